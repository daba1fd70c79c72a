#include "platform/user_dirs.h"

#include <glib.h>

namespace vorlo::platform {

std::optional<std::filesystem::path> desktop_download_dir() {
  // GLib keeps what it read first; the user may have changed the file since.
  g_reload_user_special_dirs_cache();
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

}  // namespace vorlo::platform
