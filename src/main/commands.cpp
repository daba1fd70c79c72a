/*
 * Routes page commands by name to the engine retry, external-link, autostart and download code,
 * and turns each result into a reply. is_command screens the name first, so unknown commands stay
 * unanswered for other handlers.
 */
#include "main/commands.h"

#include "main/autostart.h"
#include "main/save_download.h"

namespace vorlo::shell {
namespace {

fw::Reply as_reply(Result<> done) {
  // An error becomes the reply; a success answers JSON null.
  TRY(std::move(done));
  return nullptr;
}

template <class T>
fw::Reply as_reply(Result<T> value) {
  return nlohmann::json(TRY(std::move(value)));
}

fw::Reply dispatch(const fw::Invoke& call, const CommandServices& services) {
  const std::string& name = call.command();
  if (name == "retry_engine") {
    services.start_engine_thread(call.app());
    return nullptr;
  }
  if (name == "open_external") {
    const std::string url = TRY(call.string_arg("url"));
    return as_reply(open_external(url, services.open_url));
  }
  if (name == "autostart_get") return autostart_registered();
  if (name == "autostart_set") {
    const bool enabled = TRY(call.bool_arg("enabled"));
    return as_reply(autostart_set(enabled));
  }
  // save_download
  const std::string file_name = TRY(call.string_arg("name"));
  const std::string content = TRY(call.string_arg("content"));
  return as_reply(save_download(file_name, content));
}

bool is_command(const std::string& name) {
  for (const char* known :
       {"retry_engine", "open_external", "autostart_get", "autostart_set", "save_download"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

bool invoke_handler(fw::Invoke& call, const CommandServices& services) {
  if (!is_command(call.command())) return false;
  call.answer(dispatch(call, services));
  return true;
}

}  // namespace vorlo::shell
