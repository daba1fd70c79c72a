// The JSONC editor: the input's first byte picks the dialect (even: JSON, odd: JSONC) and the
// servers key, the rest is an assistant's configuration file. When the file takes the "vorlo"
// entry, the new text must read back in the same dialect, hold the entry, and hold every other
// value as before.
#include <cstdint>
#include <string>

#include "clients/client_config.h"
#include "clients/jsonc_edit.h"
#include "fuzz_home.h"

namespace {

using namespace vorlo;
using clients::JsoncDocument;
using ojson = nlohmann::ordered_json;

const ojson& entry() {
  static const ojson e = {{"command", "/usr/lib/vorlo/vorlo-core"},
                          {"args", {"mcp"}},
                          {"env", {{"VORLO_HOME", "/home/user/.vorlo"}}}};
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto dialect = data[0] & 1 ? clients::Dialect::Jsonc : clients::Dialect::Json;
  const std::string parent = data[0] & 2 ? "servers" : "mcpServers";
  auto doc =
      JsoncDocument::read(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), dialect);
  if (!doc) return 0;
  ojson expected = doc->has_value() ? doc->to_json(doc->root()) : ojson::object();
  auto edited = clients::set_member(*doc, parent, clients::kServerName, entry());
  if (!edited) return 0;

  auto again = JsoncDocument::read(*edited, dialect);
  if (!again || !again->has_value())
    fuzz::FuzzHome::abort_with("the edited text does not read back: " +
                               (again ? std::string("no value") : again.error().reason));
  expected[parent][clients::kServerName] = entry();
  if (again->to_json(again->root()) != expected)
    fuzz::FuzzHome::abort_with("the edit changed more than the entry:\n" + *edited);
  return 0;
}
