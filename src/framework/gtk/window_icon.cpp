/*
 * Decodes a PNG through a GdkPixbufLoader and keeps both the pixbuf and a tightly packed RGBA copy
 * of its pixels. The decode fails as a whole when the data, the loader or the pixel format is
 * unusable.
 */
#include "framework/gtk/window_icon.h"

namespace vorlo::fw::gtk {
namespace {

constexpr std::size_t kRgbaBytes = 4;

// An RGB pixbuf with or without alpha, 8 bits a sample: what the PNG loader gives.
std::optional<RgbaImage> rgba_of(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return std::nullopt;
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  RgbaImage image{width, height, {}};
  image.rgba.reserve(static_cast<std::size_t>(width) * height * kRgbaBytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are stride bytes apart, which can be more than width * channels, so each pixel is
      // found from its row start; for example, x = 3 with 3 channels reads bytes 9 to 11 of the
      // row.
      const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      // A pixbuf without alpha gets 255, which is fully opaque.
      image.rgba.insert(image.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
    }
  }
  return image;
}

}  // namespace

std::optional<WindowIcon> decode_window_icon(std::span<const unsigned char> png) {
  if (png.empty()) return std::nullopt;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  // The loader is closed even after a failed write, and either failure rejects the icon.
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf) return std::nullopt;
  auto rgba = rgba_of(pixbuf);
  if (!rgba) return std::nullopt;
  return WindowIcon{ref_object(pixbuf), std::move(*rgba)};
}

}  // namespace vorlo::fw::gtk
