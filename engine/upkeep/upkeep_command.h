#pragma once
// `vorlo-core upkeep --dry-run | --now [--as-of YYYY-MM-DD]`: the nightly job once on the data
// folder, beside a running `serve` or alone, with the folder's destructive setting. --dry-run
// prints what a run would change and changes nothing; --now runs it and prints what it changed;
// --as-of runs either as if on that day.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "store/migrations.h"

namespace vorlo::upkeep {

// Returns the exit status: 0 done, 1 failed, 2 bad arguments.
int run_upkeep_command(const std::filesystem::path& data_dir,
                       const store::MigrationRegistry& schema, const std::vector<std::string>& args,
                       std::ostream& out);

}  // namespace vorlo::upkeep
