/*
 * Manages the token and port files in the data folder, turning write failures into log texts that
 * name the file. ensure_token keeps a readable token before making a new one, write_port checks
 * the range first, and remove_own_port deletes the port file only while it holds this engine's
 * port.
 */
#include "serve/engine_files.h"

#include <sys/stat.h>

#include "base/port_file.h"
#include "base/token_file.h"
#include "core/ids.h"

namespace vorlo::serve {
namespace {

std::string write_error(const base::WriteError& error, const std::filesystem::path& file) {
  return "écriture de «\u00a0" + file.string() + "\u00a0» : " + error.text;
}

}  // namespace

Result<std::string> ensure_token(const std::filesystem::path& data_dir) {
  if (auto kept = base::read_token_file(data_dir)) {
    ::chmod(base::token_file(data_dir).c_str(), 0600);
    return std::move(*kept);
  }
  const std::string token = TRY(core::random_hex(kTokenBytes));
  if (auto r = base::write_token_file(data_dir, token); !r)
    return fail(write_error(r.error(), base::token_file(data_dir)));
  return token;
}

Result<void> write_port(const std::filesystem::path& data_dir, int port) {
  if (port < 1 || port > 65535) return fail("port hors limites : " + std::to_string(port));
  if (auto r = base::write_port_file(data_dir, static_cast<std::uint16_t>(port)); !r)
    return fail(write_error(r.error(), base::port_file(data_dir)));
  return {};
}

void remove_own_port(const std::filesystem::path& data_dir, int port) {
  auto announced = base::read_port_file(data_dir);
  if (!announced || *announced != port) return;
  std::error_code ignored;
  std::filesystem::remove(base::port_file(data_dir), ignored);
}

}  // namespace vorlo::serve
