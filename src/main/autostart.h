#pragma once
// Start at login through the XDG autostart entry Vorlo.desktop; the entry is the only record.
#include <filesystem>
#include <string>

#include "base/result.h"

namespace vorlo::shell {

// $XDG_CONFIG_HOME/autostart/Vorlo.desktop, or ~/.config/autostart/Vorlo.desktop.
std::filesystem::path autostart_entry_path();

// APPIMAGE when it names an existing file (links followed), else the program's own executable.
Result<std::string> autostart_program_path();

// The entry's text, starting the given program with no arguments.
std::string autostart_entry(const std::string& program_path);

// Whether the desktop will start the program at login: the entry loads and is not turned off.
bool autostart_registered();

// Writes or removes the entry, then answers the state read back.
Result<bool> autostart_set(bool enabled);

}  // namespace vorlo::shell
