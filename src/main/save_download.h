#pragma once
// Saving a text file into the user's download folder under a name not taken yet.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorlo::shell {

// The first existing folder of: the XDG_DOWNLOAD_DIR variable, the desktop's download folder
// (user-dirs.dirs), "Téléchargements" or "Downloads" in the home folder; else the home folder.
std::filesystem::path download_dir();

// The name with white space trimmed at both ends, or "nom de fichier refusé".
Result<std::string> checked_file_name(std::string_view name);

// The candidate for a number: 1 is the plain name; 2 up give "stem (n).ext".
std::string numbered_name(const std::string& name, int number);

// The body of `save_download`: answers the path written.
Result<std::string> save_download(std::string_view name, std::string_view content);

}  // namespace vorlo::shell
