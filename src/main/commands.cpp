#include "main/commands.h"

#include "main/autostart.h"
#include "main/save_download.h"

namespace vorlo::shell {
namespace {

fw::Reply as_reply(const fw::Result<>& done) {
  if (!done) return std::unexpected(done.error());
  return nullptr;
}

template <class T>
fw::Reply as_reply(const fw::Result<T>& value) {
  if (!value) return std::unexpected(value.error());
  return nlohmann::json(*value);
}

fw::Reply dispatch(const fw::Invoke& call, const CommandServices& services) {
  const std::string& name = call.command();
  if (name == "retry_engine") {
    services.start_engine_thread(call.app());
    return nullptr;
  }
  if (name == "open_external") {
    auto url = call.string_arg("url");
    if (!url) return std::unexpected(url.error());
    return as_reply(open_external(*url, services.open_url));
  }
  if (name == "autostart_get") return autostart_registered();
  if (name == "autostart_set") {
    auto enabled = call.bool_arg("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    return as_reply(autostart_set(*enabled));
  }
  // save_download
  auto file_name = call.string_arg("name");
  if (!file_name) return std::unexpected(file_name.error());
  auto content = call.string_arg("content");
  if (!content) return std::unexpected(content.error());
  return as_reply(save_download(*file_name, *content));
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
