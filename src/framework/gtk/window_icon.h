#pragma once
// The application's default window icon, decoded once from its embedded PNG: the pixbuf the
// windows show, and the same pixels as RGBA for the tray.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <span>

#include "framework/gtk/glib_owners.h"
#include "framework/tray.h"

namespace vorlo::fw::gtk {

struct WindowIcon {
  GObjectPtr<GdkPixbuf> pixbuf;
  RgbaImage rgba;  // straight alpha, as the pixbuf holds it
};

// None when the PNG is missing or cannot be decoded.
std::optional<WindowIcon> decode_window_icon(std::span<const unsigned char> png);

}  // namespace vorlo::fw::gtk
