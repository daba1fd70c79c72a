/*
 * Serves the embedded assets for page requests: uri_path strips scheme, host, query and fragment,
 * resolve_asset_key maps the path to a key that exists, and serve_asset fetches the bytes, picks a
 * content type and, for HTML, fills the nonce placeholders and builds the security policy.
 * compose_csp rewrites the configured policy directive by directive, extending only script-src and
 * style-src and appending them when absent. Nonces come from a caller-supplied generator, by
 * default random_nonce over kernel random bytes.
 */
#include "framework/asset_server.h"

#include <sys/random.h>

#include <array>
#include <cstdint>

namespace vorlo::fw {
namespace {

// Either case of hex digit is accepted; -1 marks a character that cannot be part of an escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes stay as they are.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape is decoded only when two hex digits follow the percent sign: "a%20b" becomes "a b"
    // and i skips both digits, while "%zz" is copied unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Replaces each occurrence of placeholder by a fresh nonce; returns the nonces in page order.
std::vector<std::string> fill_nonces(std::string& page, std::string_view placeholder,
                                     const std::function<std::string()>& next_nonce) {
  std::vector<std::string> nonces;
  // The next search starts after the inserted nonce rather than the placeholder's length, so nonce
  // text is never rescanned; two placeholders yield two distinct nonces in page order.
  for (size_t at = page.find(placeholder); at != std::string::npos;
       at = page.find(placeholder, at + nonces.back().size())) {
    nonces.push_back(next_nonce());
    page.replace(at, placeholder.size(), nonces.back());
  }
  return nonces;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string extend_directive(std::string_view directive, const CspSources& sources) {
  std::string out(directive);
  // 'self' is added only when it is not already present as a space-preceded token, so "script-src
  // 'self' 'unsafe-inline'" is not given a second one.
  if (out.find(" 'self'") == std::string::npos) out += " 'self'";
  for (const auto& n : sources.nonces) out += " 'nonce-" + n + "'";
  for (const auto& h : sources.hashes) out += " '" + h + "'";
  return out;
}

}  // namespace

std::string uri_path(std::string_view uri) {
  auto scheme = uri.find("://");
  if (scheme != std::string_view::npos) {
    uri.remove_prefix(scheme + 3);
    auto slash = uri.find('/');
    uri = slash == std::string_view::npos ? std::string_view() : uri.substr(slash);
  }
  uri = uri.substr(0, uri.find_first_of("?#"));
  return std::string(uri);
}

std::string resolve_asset_key(const AppContext& context, std::string_view request_path) {
  // Only one trailing slash is dropped, and before decoding, so "/docs/" tries "/docs",
  // "/docs.html", "/docs/index.html" while an encoded trailing "%2F" stays.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.starts_with('/')) path.insert(0, "/");
  if (path == "/") return "/index.html";
  // The first candidate that exists wins; an unmatched path falls back to "/index.html".
  for (std::string candidate : {path, path + ".html", path + "/index.html"}) {
    if (context.has_asset(candidate)) return candidate;
  }
  return "/index.html";
}

std::string random_nonce() {
  // 16 bytes give 128 bits and 32 hex digits; getrandom may return fewer bytes than asked, so the
  // loop keeps filling until all are set.
  std::array<std::uint8_t, 16> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    // High nibble first, then low: byte 0xa3 becomes "a3".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::optional<AssetResponse> serve_asset(const AppContext& context, std::string_view request_path,
                                         const std::function<std::string()>& next_nonce) {
  AssetResponse response;
  response.key = resolve_asset_key(context, request_path);
  auto bytes = context.asset(response.key);
  // The key always names an asset when the context was made by make_app_context, so nullopt here
  // comes from asset() failing.
  if (!bytes) return std::nullopt;
  response.body = std::move(*bytes);
  // The type follows the resolved key, so a path that falls back to "/index.html" is served as
  // HTML.
  response.content_type = content_type_for(response.key, response.body);
  // Only HTML gets nonces and a policy; script placeholders are filled before style ones, so the
  // generator is called for all script nonces first.
  if (response.key.ends_with(".html")) {
    CspSources script{fill_nonces(response.body, kScriptNoncePlaceholder, next_nonce),
                      context.script_hashes(response.key)};
    CspSources style{fill_nonces(response.body, kStyleNoncePlaceholder, next_nonce), {}};
    response.content_security_policy =
        compose_csp(context.content_security_policy(), script, style);
  }
  return response;
}

std::string compose_csp(std::string_view policy, const CspSources& script,
                        const CspSources& style) {
  // Returns the sources only for script-src or style-src that have at least one nonce or hash;
  // every other directive, and these when empty, is copied unchanged.
  auto wanted = [&](std::string_view name) -> const CspSources* {
    const CspSources* s = name == "script-src" ? &script : name == "style-src" ? &style : nullptr;
    return s && (!s->nonces.empty() || !s->hashes.empty()) ? s : nullptr;
  };
  std::string out;
  bool saw_script = false, saw_style = false;
  auto add = [&](std::string_view directive) {
    if (!out.empty()) out += "; ";
    out += directive;
  };
  // The policy is split on ';', each piece trimmed of spaces and empty pieces skipped; a
  // directive's name is its text up to the first space, and pieces are rejoined with "; ".
  while (!policy.empty()) {
    auto end = policy.find(';');
    std::string_view directive = trim(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);
    if (directive.empty()) continue;
    std::string_view name = directive.substr(0, directive.find(' '));
    saw_script |= name == "script-src";
    saw_style |= name == "style-src";
    const CspSources* sources = wanted(name);
    add(sources ? extend_directive(directive, *sources) : std::string(directive));
  }
  // A needed directive missing from the policy is appended: "default-src 'self'" with script nonce
  // n becomes "default-src 'self'; script-src 'self' 'nonce-n'".
  if (!saw_script && wanted("script-src")) add(extend_directive("script-src", script));
  if (!saw_style && wanted("style-src")) add(extend_directive("style-src", style));
  return out;
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  struct ByExtension {
    std::string_view extension, type;
  };
  static constexpr ByExtension kText[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The key's extension is checked first and the first match wins.
  for (const auto& t : kText) {
    if (key.ends_with(t.extension)) return std::string(t.type);
  }
  struct ByContent {
    std::string_view magic, type;
  };
  static constexpr ByContent kBinary[] = {
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {"wOF2", "font/woff2"},
      {"wOFF", "font/woff"},
      {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
      {"OTTO", "font/otf"},
      {"\xff\xd8\xff", "image/jpeg"},
      {"GIF8", "image/gif"},
  };
  // Keys without a known extension are typed by their leading bytes; anything unmatched is
  // octet-stream.
  for (const auto& b : kBinary) {
    if (bytes.starts_with(b.magic)) return std::string(b.type);
  }
  // A RIFF container counts as WebP only with the WEBP tag at offset 8, which needs at least 12
  // bytes.
  if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return "application/octet-stream";
}

}  // namespace vorlo::fw
