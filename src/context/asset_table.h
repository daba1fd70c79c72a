#pragma once
// The embedded asset table as the build step generates it (generate_assets.mjs): every file of
// the static export keyed by its URL path, Brotli-compressed, with the pages' script hashes.
#include <cstddef>
#include <span>
#include <string_view>

namespace vorlo::ctx {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html"
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed
};

struct PageHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;  // inline scripts, in document order
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;            // sorted by path
  std::span<const std::string_view> global_hashes;  // one per script file
  std::span<const PageHashes> pages;
  std::span<const unsigned char> icon_png;  // the default window icon; empty when missing
};

// The dashboard's export, compiled into the program.
extern const AssetTable kDashboardAssets;

}  // namespace vorlo::ctx
