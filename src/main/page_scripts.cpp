#include "main/page_scripts.h"

#include <nlohmann/json.hpp>

#include "framework/command.h"

namespace vorlo::shell {
namespace {

std::string api_assignment(std::uint16_t port) {
  return "window.__VORLO_API__ = \"http://127.0.0.1:" + std::to_string(port) + "\";";
}

}  // namespace

std::string json_string_literal(std::string_view text) {
  // Non-ASCII stays as it is; an invalid UTF-8 sequence becomes U+FFFD instead of failing.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string init_script(std::uint16_t port, std::string_view token) {
  const std::string bridge(fw::kBridgeGlobal);
  return api_assignment(port) + "\n" +                                       //
         "window.__VORLO_TOKEN__ = " + json_string_literal(token) + ";\n" +  //
         "window.__VORLO_OPEN__ = function (url) {\n" +                      //
         "  if (window." + bridge + ") window." + bridge +
         ".invoke(\"open_external\", { url: url });\n" +  //
         "};";
}

std::string status_script(std::string_view state, std::uint16_t port) {
  std::string event =
      "window.dispatchEvent(new CustomEvent(\"vorlo-engine\", { detail: { state: \"" +
      std::string(state) + "\" } }));";
  if (state == "up" && port != 0) return api_assignment(port) + "\n" + event;
  return event;
}

std::string splash_failure_call(std::string_view title, std::string_view lead,
                                std::string_view detail) {
  return "window.__vorloFailed(" + json_string_literal(title) + ", " + json_string_literal(lead) +
         ", " + json_string_literal(detail) + ")";
}

}  // namespace vorlo::shell
