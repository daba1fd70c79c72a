#pragma once
// The desktop's own folder settings (xdg-user-dirs), read afresh at every call.
#include <filesystem>
#include <optional>

namespace vorlo::platform {

// The download folder that the user's desktop names (XDG_DOWNLOAD_DIR in user-dirs.dirs), when
// it names one.
std::optional<std::filesystem::path> desktop_download_dir();

}  // namespace vorlo::platform
