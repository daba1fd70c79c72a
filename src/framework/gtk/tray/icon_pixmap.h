#pragma once
// The tray icon as a StatusNotifierItem pixmap list: a(iiay), ARGB32 in network byte order.
#include "base/result.h"
#include "framework/gtk/glib_owners.h"
#include "framework/tray.h"

namespace vorlo::fw::gtk {

// An a(iiay) holding the one image; fails when the image is empty or its byte count is
// not width * height * 4.
Result<GVariantPtr> icon_pixmaps(const RgbaImage& icon);

// An empty a(iiay).
GVariantPtr no_pixmaps();

}  // namespace vorlo::fw::gtk
