#pragma once
// How the desktop reads an XDG autostart entry, through GLib's own desktop-entry loader.
#include <filesystem>

namespace vorlo::platform {

// Whether the desktop would start this entry at login: it loads (its program found), is not
// Hidden, is shown in the current desktop and is not turned off by X-GNOME-Autostart-enabled.
bool autostart_entry_enabled(const std::filesystem::path& entry);

}  // namespace vorlo::platform
