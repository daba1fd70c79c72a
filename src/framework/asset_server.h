#pragma once
// The asset server behind the custom protocol: resolves a request path to an embedded asset,
// fills the pages' nonce placeholders and composes their content security policy. Toolkit-free;
// the GTK scheme handler (gtk/asset_scheme.cpp) only carries requests and responses.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.h"

namespace vorlo::fw {

// Written by the pages where a nonce belongs (`<style nonce="__VORLO_STYLE_NONCE__">`); each
// occurrence is replaced by a fresh nonce when the page is served.
inline constexpr std::string_view kScriptNoncePlaceholder = "__VORLO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VORLO_STYLE_NONCE__";

struct AssetResponse {
  std::string key;  // the asset served, "/index.html"
  std::string body;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// The path of a request URI without query and fragment: "vorlo://localhost/a%20b?x" -> "/a%20b".
std::string uri_path(std::string_view uri);

// The asset key for a request path: one trailing "/" dropped, percent escapes decoded, then the
// first that exists of the path, path + ".html", path + "/index.html" and "/index.html".
std::string resolve_asset_key(const AppContext& context, std::string_view request_path);

// A fresh random nonce of 128 bits, as hexadecimal digits.
std::string random_nonce();

// Serves a request path. next_nonce gives one fresh nonce per placeholder occurrence.
std::optional<AssetResponse> serve_asset(
    const AppContext& context, std::string_view request_path,
    const std::function<std::string()>& next_nonce = random_nonce);

struct CspSources {
  std::vector<std::string> nonces;
  std::vector<std::string> hashes;  // "sha256-..."
};

// The configured policy with script-src and style-src extended: when a directive gets any nonce
// or hash, 'self' is made sure of, then each 'nonce-<n>' and each quoted hash is appended.
std::string compose_csp(std::string_view policy, const CspSources& script, const CspSources& style);

// By extension for the usual text types, by content for the rest (fonts, images).
std::string content_type_for(std::string_view key, std::string_view bytes);

}  // namespace vorlo::fw
