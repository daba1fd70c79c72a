#!/usr/bin/env bash
# Draws every icon file from icon.svg (white mark on a near-black rounded square) and
# favicon.svg (the mark alone): icons/*.png, icons/icon.ico and the dashboard's public icons.
# Needs rsvg-convert (librsvg2-bin) and python3. The outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"
public=../ui/public

for size in 16 24 32 48 64 128 180 192 256 512; do
  rsvg-convert -w "$size" -h "$size" icon.svg -o "${size}x${size}.png"
done
python3 make_ico.py icon.ico 16x16.png 24x24.png 32x32.png 48x48.png 64x64.png 256x256.png

mkdir -p "$public"
python3 make_ico.py "$public/favicon.ico" 16x16.png 32x32.png 48x48.png
cp favicon.svg "$public/favicon.svg"
for size in 16 32 48; do cp "${size}x${size}.png" "$public/favicon-$size.png"; done
cp 192x192.png "$public/icon-192.png"
cp 512x512.png "$public/icon-512.png"
cp 512x512.png "$public/icon.png"
cp 180x180.png "$public/apple-icon.png"
