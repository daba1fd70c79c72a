/*
 * Takes the single-instance lock on app.lock inside the data folder, and swaps it for a fresh one
 * when the folder changes. take_instance_lock prepares the folder, opens the file and tries the
 * lock. hold_instance_lock works under the InstanceLock mutex: it either keeps the lock it already
 * holds or takes a new one and replaces the held lock.
 */
#include "main/instance_lock.h"

#include <system_error>

#include "base/os_error.h"
#include "base/private_files.h"

namespace vorlo::shell {

Result<platform::FileLock> take_instance_lock(const std::filesystem::path& data_dir) {
  std::error_code ec;
  // An empty data_dir skips folder creation, and the path below is then the bare relative
  // "app.lock".
  if (!data_dir.empty()) ec = base::make_private_dir(data_dir);
  if (ec) {
    return fail("dossier de données inaccessible (" + data_dir.string() +
                ") : " + base::os_error_text(ec));
  }
  const auto path = data_dir / "app.lock";
  auto lock = platform::FileLock::open(path);
  if (!lock) {
    return fail("verrou d'instance impossible (" + path.string() + ") : " + lock.error());
  }
  // Held elsewhere or refused: either way another instance counts as running.
  if (!lock->try_lock()) return fail("Vorlo est déjà ouvert.");
  return std::move(*lock);
}

Result<> hold_instance_lock(InstanceLock& held, const std::filesystem::path& data_dir) {
  std::lock_guard guard(held.mutex);
  if (held.lock && held.lock->is_file_at(data_dir / "app.lock")) return {};
  // The new lock is taken before the old one is dropped, so on a refusal the held lock stays in
  // place and the error returns.
  auto taken = TRY(take_instance_lock(data_dir));
  held.lock.reset();
  held.lock.emplace(std::move(taken));
  return {};
}

}  // namespace vorlo::shell
