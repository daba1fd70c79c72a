#!/usr/bin/env bash
# Installs what building and testing Vorlo needs on Debian 12, then the dashboard's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config python3 python3-gi gir1.2-glib-2.0
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  libsqlite3-dev libcpp-httplib-dev libboost-dev zlib1g-dev nlohmann-json3-dev libssl-dev
  libbrotli-dev
  libstemmer-dev
  libgtest-dev libgmock-dev
  clang-format-16 clang-tidy-16
  clang-16
  libclang-rt-16-dev
  lld
  ninja-build
  ccache
  gir1.2-gtk-3.0 gir1.2-webkit2-4.1 fonts-dejavu-core
  xvfb xauth dbus dbus-x11 chromium librsvg2-bin
  libxtst6
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

# One dpkg query for the whole list: the names it reports as installed ("ii").
declare -A installed=()
while read -r name state; do
  [ "$state" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these Debian packages are missing; install them as root: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.vorlo-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
  (cd ui && npm ci --no-audit --no-fund)
  cp ui/package-lock.json "$stamp"
fi
