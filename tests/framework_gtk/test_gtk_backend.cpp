/*
 * Tests the GTK backend's window icon and lifetime handling. decode_window_icon turns PNG bytes
 * into a pixbuf plus an RGBA buffer of the same pixels. GtkBackend decodes the context's default
 * icon, owns the WebKit web context it is given, and leaves the process exit to the main thread
 * once the UI loop is marked ended. EmptyContext is an AppContext with no assets, no script
 * hashes, an empty policy and an optional icon PNG. Each backend here is built from it, an
 * ephemeral web context and null for its last three arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/ui_thread.h"
#include "framework/gtk/window_icon.h"

namespace vorlo::fw::gtk {
namespace {

class EmptyContext final : public AppContext {
 public:
  explicit EmptyContext(std::vector<unsigned char> icon_png = {})
      : icon_png_(std::move(icon_png)) {}
  const Identity& identity() const override { return identity_; }
  const std::string& content_security_policy() const override { return policy_; }
  std::span<const unsigned char> default_window_icon_png() const override { return icon_png_; }
  std::optional<std::string> asset(std::string_view) const override { return std::nullopt; }
  std::vector<std::string> script_hashes(std::string_view) const override { return {}; }

 private:
  Identity identity_;
  std::string policy_;
  std::vector<unsigned char> icon_png_;
};

// Reads the 16x16 icon from the source tree as raw bytes. If the file cannot be opened the vector
// comes back empty, which the first test stops on with ASSERT_FALSE.
std::vector<unsigned char> icon_file() {
  std::ifstream in(VORLO_SOURCE_DIR "/icons/16x16.png", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One decoding gives both forms of the icon: the pixbuf the windows show and the same pixels as
// RGBA for the tray.
TEST(WindowIcon, DecodesThePngOnceIntoThePixbufAndItsRgba) {
  const auto png = icon_file();
  ASSERT_FALSE(png.empty());
  auto icon = decode_window_icon(png);
  ASSERT_TRUE(icon);
  GdkPixbuf* pixbuf = icon->pixbuf.get();
  ASSERT_EQ(icon->rgba.width, gdk_pixbuf_get_width(pixbuf));
  ASSERT_EQ(icon->rgba.height, gdk_pixbuf_get_height(pixbuf));
  ASSERT_EQ(icon->rgba.rgba.size(), static_cast<size_t>(icon->rgba.width) * icon->rgba.height * 4);
  // Four channels means the pixbuf carries alpha, so it has as many bytes per pixel as the RGBA
  // buffer and the row comparison below is byte for byte.
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  // The pixbuf row is reached through its rowstride, which may include padding. The RGBA buffer is
  // packed at width * 4 bytes per row. For a 16-pixel-wide icon, row 8 starts at byte 8 * 16 * 4 =
  // 512 of the RGBA data.
  const guchar* row = gdk_pixbuf_read_pixels(pixbuf) + gdk_pixbuf_get_rowstride(pixbuf) * 8;
  const auto* rgba_row = icon->rgba.rgba.data() + static_cast<size_t>(8) * icon->rgba.width * 4;
  EXPECT_TRUE(std::equal(rgba_row, rgba_row + icon->rgba.width * 4, row));

  const std::vector<unsigned char> not_png{'n', 'o', 'p', 'e'};
  // Bytes that are not a PNG and an empty span both give no icon at all rather than a partial one.
  EXPECT_FALSE(decode_window_icon(not_png));
  EXPECT_FALSE(decode_window_icon({}));
}

TEST(GtkBackend, DefaultWindowIconIsTheContextsPngDecoded) {
  const auto png = icon_file();
  GtkBackend backend(std::make_shared<EmptyContext>(png),
                     GObjectPtr<WebKitWebContext>(webkit_web_context_new_ephemeral()), nullptr,
                     nullptr, nullptr);
  const auto icon = backend.default_window_icon();
  ASSERT_TRUE(icon);
  // The RGBA bytes the backend hands out equal those of a fresh decode of the same PNG.
  EXPECT_EQ(icon->rgba, decode_window_icon(png)->rgba.rgba);
  EXPECT_NE(backend.default_window_pixbuf(), nullptr);

  GtkBackend without(std::make_shared<EmptyContext>(),
                     GObjectPtr<WebKitWebContext>(webkit_web_context_new_ephemeral()), nullptr,
                     nullptr, nullptr);
  // With no icon PNG in the context, both the icon and the pixbuf are absent.
  EXPECT_FALSE(without.default_window_icon());
  EXPECT_EQ(without.default_window_pixbuf(), nullptr);
}

TEST(GtkBackend, ReleasesTheWebContextWithItself) {
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  gpointer watched = web_context;
  // GLib sets the weak pointer to null when the object is finalized. watched turning null on reset
  // shows that the backend held the only reference, the one returned by
  // webkit_web_context_new_ephemeral.
  g_object_add_weak_pointer(G_OBJECT(web_context), &watched);
  auto backend = std::make_unique<GtkBackend>(std::make_shared<EmptyContext>(),
                                              GObjectPtr<WebKitWebContext>(web_context), nullptr,
                                              nullptr, nullptr);
  EXPECT_NE(watched, nullptr);
  backend.reset();
  EXPECT_EQ(watched, nullptr);
}

// Once the loop has ended, the main thread is already on its way out with the program's exit
// code: a late exit request must not race it with an exit of its own.
TEST(GtkBackendDeathTest, AnExitRequestAfterTheLoopEndedLeavesTheExitToTheMainThread) {
  // EXPECT_EXIT runs the block in a child process. Exit code 7 can only come from std::exit, so
  // request_exit(0) after mark_ui_loop_ended must neither exit with 0 nor end the process in any
  // other way.
  EXPECT_EXIT(
      {
        GtkBackend backend(std::make_shared<EmptyContext>(),
                           GObjectPtr<WebKitWebContext>(webkit_web_context_new_ephemeral()),
                           nullptr, nullptr, nullptr);
        mark_ui_loop_ended();
        backend.request_exit(0);
        std::exit(7);  // NOLINT(concurrency-mt-unsafe): stands for the main thread's own exit
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace vorlo::fw::gtk
