/*
 * Converts an RGBA image into the a(iiay) variant a StatusNotifierItem host reads, after checking
 * its size against its byte count. Also builds the empty list used for unset icons. Both return a
 * sunk, owned reference.
 */
#include "framework/gtk/tray/icon_pixmap.h"

#include <cstddef>
#include <vector>

namespace vorlo::fw::gtk {
namespace {

constexpr std::size_t kBytesPerPixel = 4;
const GVariantType* pixmap_type() { return G_VARIANT_TYPE("(iiay)"); }

}  // namespace

Result<GVariantPtr> icon_pixmaps(const RgbaImage& icon) {
  if (icon.width <= 0 || icon.height <= 0) return fail("the tray icon is empty");
  const auto pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
  // For example, a 16×16 icon needs exactly 1024 bytes.
  if (icon.rgba.size() != pixels * kBytesPerPixel) {
    return fail("the tray icon's pixel data does not match its size");
  }
  // RGBA bytes in memory order become A, R, G, B: a big-endian ARGB32 word per pixel.
  std::vector<std::uint8_t> argb(icon.rgba.size());
  for (std::size_t i = 0; i < icon.rgba.size(); i += kBytesPerPixel) {
    argb[i] = icon.rgba[i + 3];
    argb[i + 1] = icon.rgba[i];
    argb[i + 2] = icon.rgba[i + 1];
    argb[i + 3] = icon.rgba[i + 2];
  }
  GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap = g_variant_new("(ii@ay)", icon.width, icon.height, data);
  return GVariantPtr(g_variant_ref_sink(g_variant_new_array(pixmap_type(), &pixmap, 1)));
}

GVariantPtr no_pixmaps() {
  // With no children the element type must be given, which is why pixmap_type is passed here as
  // well.
  return GVariantPtr(g_variant_ref_sink(g_variant_new_array(pixmap_type(), nullptr, 0)));
}

}  // namespace vorlo::fw::gtk
