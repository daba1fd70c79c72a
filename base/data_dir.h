#pragma once
// Where both programs keep their data, and the home folder that the download folder also uses.
// Both read environment variables only and create nothing. A variable set to an empty value
// counts as unset.
#include <filesystem>

namespace vorlo::base {

// HOME, else USERPROFILE, else the system's temporary folder; used as given.
std::filesystem::path home_dir();

// VORLO_HOME unchanged, else home_dir() / ".vorlo".
std::filesystem::path data_dir();

}  // namespace vorlo::base
