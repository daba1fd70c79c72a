#include "platform/utf8_text.h"

#include <nlohmann/json.hpp>

namespace vorlo::platform {

std::string lossy_utf8(std::string_view bytes) {
  // The JSON writer's replacing mode does the decoding; strip the quotes and escapes it adds by
  // reading the literal back.
  auto literal = nlohmann::json(std::string(bytes))
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(literal).get<std::string>();
}

}  // namespace vorlo::platform
