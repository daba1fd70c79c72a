// TLS for vorlo-core: the module beside the program is opened on the first TLS exchange, so that
// the commands that never need it (mcp above all) never load OpenSSL.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "base/os_error.h"
#include "tls/tls_client.h"

namespace vorlo::http::exchange_parts {
namespace {

constexpr const char* kModuleFile = "vorlo-core-tls.so";

Result<tls::ModuleEntry> load_module() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("TLS : programme introuvable : " + base::os_error_text(ec));
  const auto module = program.parent_path() / kModuleFile;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(std::string("TLS : module non chargé : ") + ::dlerror());
  void* entry = ::dlsym(handle, tls::kModuleEntry);
  if (!entry) return fail("TLS : module sans point d'entrée : " + module.string());
  return reinterpret_cast<tls::ModuleEntry>(entry);
}

}  // namespace

Result<ClientReply> tls_exchange(const Origin& origin, Request& req, ClientTimeouts timeouts) {
  // Loaded once, and kept for the life of the process.
  static std::once_flag once;
  static Result<tls::ModuleEntry> entry = fail("TLS : module non chargé");
  std::call_once(once, [] { entry = load_module(); });
  if (!entry) return fail(entry.error());
  Result<ClientReply> outcome = fail("TLS : le module n'a rien répondu");
  (*entry)(&origin, &req, &timeouts, &outcome);
  return outcome;
}

}  // namespace vorlo::http::exchange_parts
