/*
 * Decides whether an XDG autostart entry would run at login: GLib loads the file, then the entry
 * must be loaded, not hidden, shown in the current desktop and not switched off by the GNOME key.
 */
#include "platform/desktop_entry.h"

#include <gio/gdesktopappinfo.h>

#include <memory>

namespace vorlo::platform {
namespace {

constexpr const char* kGnomeEnabledKey = "X-GNOME-Autostart-enabled";

// Deleter for unique_ptr, so the loaded entry is unreferenced on every return below.
struct Unref {
  void operator()(GDesktopAppInfo* info) const { g_object_unref(info); }
};

}  // namespace

bool autostart_entry_enabled(const std::filesystem::path& entry) {
  const std::unique_ptr<GDesktopAppInfo, Unref> info(
      g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!info) return false;
  if (g_desktop_app_info_get_is_hidden(info.get())) return false;
  if (!g_desktop_app_info_get_show_in(info.get(), nullptr)) return false;
  // A missing key counts as enabled; a present key decides by its boolean value.
  return !g_desktop_app_info_has_key(info.get(), kGnomeEnabledKey) ||
         g_desktop_app_info_get_boolean(info.get(), kGnomeEnabledKey);
}

}  // namespace vorlo::platform
