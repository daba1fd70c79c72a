#include "main/autostart.h"

#include <cstdlib>

#include "base/data_dir.h"
#include "base/utf8.h"
#include "platform/desktop_entry.h"
#include "platform/files.h"

namespace vorlo::shell {
namespace {

// A desktop-entry Exec line starting the program: its path in double quotes, with \, ", ` and $
// escaped and % doubled. GLib's loader looks for the program under its written name, before
// %% becomes %, so a path holding % is started through env, which receives the expanded name.
std::string exec_command(const std::string& path) {
  std::string quoted = path.find('%') == std::string::npos ? "\"" : "env \"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The string value's own escapes: \ and the control characters a line could hold.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\r':
        value += "\\r";
        break;
      case '\t':
        value += "\\t";
        break;
      default:
        value += c;
    }
  }
  return value;
}

}  // namespace

std::filesystem::path autostart_entry_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base =
      config && config[0] == '/' ? std::filesystem::path(config) : base::home_dir() / ".config";
  return base / "autostart" / "Vorlo.desktop";
}

Result<std::string> autostart_program_path() {
  if (const char* appimage = std::getenv("APPIMAGE");
      appimage && platform::is_regular_file(appimage)) {
    return utf8::make_valid(appimage);
  }
  auto exe = platform::executable_path();
  if (!exe) return fail("chemin de l'application illisible : " + exe.error());
  return utf8::make_valid(exe->string());
}

std::string autostart_entry(const std::string& program_path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vorlo\n"
         "Exec=" +
         exec_command(program_path) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool autostart_registered() { return platform::autostart_entry_enabled(autostart_entry_path()); }

Result<bool> autostart_set(bool enabled) {
  const std::string program = TRY(autostart_program_path());
  const auto entry = autostart_entry_path();
  if (enabled) {
    if (auto written = platform::write_file_atomically(entry, autostart_entry(program)); !written) {
      return fail("démarrage automatique non inscrit : " + written.error());
    }
  } else {
    // A missing entry, or one that cannot be removed, is left to the read-back.
    (void)platform::remove_file(entry);
  }
  return autostart_registered();
}

}  // namespace vorlo::shell
