/*
 * Stops an engine through the given stop function, then deletes the data folder's port file
 * whatever the stop did.
 */
#include "main/engine_retire.h"

#include "base/port_file.h"
#include "platform/files.h"

namespace vorlo::shell {

void retire_engine(sidecar::Engine& engine, const std::function<void(sidecar::Engine&)>& stop,
                   const std::filesystem::path& data_dir) {
  stop(engine);
  (void)platform::remove_file(base::port_file(data_dir));
}

}  // namespace vorlo::shell
