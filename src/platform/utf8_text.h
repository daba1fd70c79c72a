#pragma once
// Bytes turned into valid UTF-8 text: each invalid sequence becomes U+FFFD.
#include <string>
#include <string_view>

namespace vorlo::platform {

std::string lossy_utf8(std::string_view bytes);

}  // namespace vorlo::platform
