#include "main/page_scripts.h"

#include <nlohmann/json.hpp>

#include "framework/command.h"

namespace vorlo::shell {
namespace {

// The engine's address and token, the first two lines of the init script and of an "up".
std::string engine_assignments(std::uint16_t port, std::string_view token) {
  return "window.__VORLO_API__ = \"http://127.0.0.1:" + std::to_string(port) + "\";\n" +
         "window.__VORLO_TOKEN__ = " + json_string_literal(token) + ";";
}

}  // namespace

std::string json_string_literal(std::string_view text) {
  // Non-ASCII stays as it is; an invalid UTF-8 sequence becomes U+FFFD instead of failing.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string init_script(std::uint16_t port, std::string_view token) {
  const std::string bridge(fw::kBridgeGlobal);
  return engine_assignments(port, token) + "\n" +        //
         "window.__VORLO_OPEN__ = function (url) {\n" +  //
         "  if (window." + bridge + ") window." + bridge +
         ".invoke(\"open_external\", { url: url });\n" +  //
         "};";
}

std::string status_script(std::string_view state, std::uint16_t port, std::string_view token) {
  std::string event =
      "window.dispatchEvent(new CustomEvent(\"vorlo-engine\", { detail: { state: \"" +
      std::string(state) + "\" } }));";
  if (state == "up" && port != 0) return engine_assignments(port, token) + "\n" + event;
  return event;
}

std::string splash_failure_call(std::string_view title, std::string_view lead,
                                std::string_view detail) {
  return "window.__vorloFailed(" + json_string_literal(title) + ", " + json_string_literal(lead) +
         ", " + json_string_literal(detail) + ")";
}

std::string splash_failure_on_load(std::string_view title, std::string_view lead,
                                   std::string_view detail) {
  // The page defines __vorloFailed in its own script, which has run once the document is parsed.
  return "document.addEventListener(\"DOMContentLoaded\", function () {\n  " +
         splash_failure_call(title, lead, detail) + ";\n});";
}

}  // namespace vorlo::shell
