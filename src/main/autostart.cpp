#include "main/autostart.h"

#include <cstdlib>

#include "main/data_dir.h"
#include "platform/files.h"
#include "platform/utf8_text.h"

namespace vorlo::shell {
namespace {

// A desktop-entry Exec argument in double quotes: the quoting level escapes " ` $ and \, the
// field codes need % doubled, and the string value escapes \ and control characters again.
std::string quoted_exec(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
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
      config && config[0] == '/' ? std::filesystem::path(config) : home_dir() / ".config";
  return base / "autostart" / "Vorlo.desktop";
}

fw::Result<std::string> autostart_program_path() {
  if (const char* appimage = std::getenv("APPIMAGE");
      appimage && platform::is_regular_file(appimage)) {
    return platform::lossy_utf8(appimage);
  }
  auto exe = platform::executable_path();
  if (!exe) return fw::fail("chemin de l'application illisible : " + exe.error());
  return platform::lossy_utf8(exe->string());
}

std::string autostart_entry(const std::string& program_path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vorlo\n"
         "Exec=" +
         quoted_exec(program_path) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool autostart_registered() { return platform::entry_exists(autostart_entry_path()); }

fw::Result<bool> autostart_set(bool enabled) {
  auto program = autostart_program_path();
  if (!program) return fw::fail(program.error());
  const auto entry = autostart_entry_path();
  if (enabled) {
    if (auto written = platform::write_file_atomically(entry, autostart_entry(*program));
        !written) {
      return fw::fail("démarrage automatique non inscrit : " + written.error());
    }
  } else {
    // A missing entry, or one that cannot be removed, is left to the read-back.
    (void)platform::remove_file(entry);
  }
  return autostart_registered();
}

}  // namespace vorlo::shell
