#pragma once
#include <filesystem>
#include <ostream>

#include "store/migrations.h"

namespace vorlo::doctor {

// `vorlo-core doctor`: checks the data folder, the store, the port and token files and a running
// engine; prints one line per check to out. Returns 0 when every check passes, else 1.
int run_doctor(const std::filesystem::path& data_dir, const store::MigrationRegistry& schema,
               std::ostream& out);

}  // namespace vorlo::doctor
