#pragma once
// Where the program keeps its data, and the home folder that the download folder also uses.
// Both read environment variables only and create nothing.
#include <filesystem>

namespace vorlo::shell {

// HOME if set, else USERPROFILE if set, else the system's temporary folder; used as given.
std::filesystem::path home_dir();

// VORLO_HOME unchanged when set, else home_dir() / ".vorlo".
std::filesystem::path data_dir();

}  // namespace vorlo::shell
