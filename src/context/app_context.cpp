/*
 * Builds the application context from a compiled asset table: a private class answers identity,
 * security policy, icon and asset lookups straight from the table it refers to, decompressing an
 * asset's Brotli bytes on each request. Both asset and has_asset go through one binary search over
 * the table's path-sorted assets. make_app_context refuses a table without "/index.html", and
 * create_app_context applies it to the dashboard table. The context keeps only a reference to the
 * table, so the table must outlive it; the compiled dashboard table has static storage.
 */
#include "context/app_context.h"

#include <brotli/decode.h>

#include <algorithm>

#include "context/asset_table.h"

namespace vorlo::ctx {

// The bridge carries calls as script messages, not over the network: connect-src lists only the
// own origin and the local engine.
const char kContentSecurityPolicy[] =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; script-src 'self' 'unsafe-inline'; "
    "connect-src 'self' http://127.0.0.1:*";

namespace {

Identity vorlo_identity() {
  return {
      .product_name = "Vorlo",
      .version = "0.1.1",
      .identifier = "com.vorlo.memory",
      .package_name = "vorlo",
      .package_description = "Vorlo — votre mémoire, sur votre ordinateur",
  };
}

class EmbeddedContext final : public AppContext {
 public:
  explicit EmbeddedContext(const AssetTable& table)
      : table_(table), identity_(vorlo_identity()), csp_(kContentSecurityPolicy) {}

  const Identity& identity() const override { return identity_; }
  const std::string& content_security_policy() const override { return csp_; }
  std::span<const unsigned char> default_window_icon_png() const override {
    return table_.icon_png;
  }

  std::optional<std::string> asset(std::string_view path) const override {
    const EmbeddedAsset* entry = find(path);
    if (!entry) return std::nullopt;
    // Nothing is cached: every request decompresses its own copy.
    std::string bytes(entry->size, '\0');
    size_t size = bytes.size();
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    // A decoder failure, or output whose length differs from the recorded size, returns nullopt,
    // so the caller treats a damaged entry the same as an absent one.
    if (BrotliDecoderDecompress(entry->brotli.size(), entry->brotli.data(), &size, out) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != entry->size) {
      return std::nullopt;
    }
    return bytes;
  }

  bool has_asset(std::string_view path) const override { return find(path) != nullptr; }

  // The global hashes come first, then those of every page entry whose path equals page_path
  // exactly; a path with no entry gets only the global list.
  std::vector<std::string> script_hashes(std::string_view page_path) const override {
    std::vector<std::string> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
    for (const auto& page : table_.pages) {
      if (page.path == page_path)
        hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
    }
    return hashes;
  }

  // lower_bound is only correct if table_.assets is sorted by path in string_view order; the
  // equality test then rejects the first path greater than the one sought.
  const EmbeddedAsset* find(std::string_view path) const {
    auto it =
        std::lower_bound(table_.assets.begin(), table_.assets.end(), path,
                         [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    return it != table_.assets.end() && it->path == path ? &*it : nullptr;
  }

 private:
  // A reference: the table must live at least as long as this context.
  const AssetTable& table_;
  Identity identity_;
  std::string csp_;
};

}  // namespace

Result<std::shared_ptr<const AppContext>> make_app_context(const AssetTable& table) {
  auto context = std::make_shared<EmbeddedContext>(table);
  // Checked once at build time because resolve_asset_key falls back to "/index.html" for any path
  // it cannot match.
  if (!context->find("/index.html")) return fail("asset not found: index.html");
  return std::shared_ptr<const AppContext>(std::move(context));
}

Result<std::shared_ptr<const AppContext>> create_app_context() {
  return make_app_context(kDashboardAssets);
}

}  // namespace vorlo::ctx
