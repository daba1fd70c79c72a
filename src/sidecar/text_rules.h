#pragma once
// Text rules shared by the engine files, the probe and the log: UTF-8 validity and trimming.
#include <string>
#include <string_view>

namespace vorlo::sidecar {

bool is_valid_utf8(std::string_view bytes);

// Removes Unicode white space (space, tab, CR, LF, NBSP, the U+2000 spaces, ...) at both ends of
// valid UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace vorlo::sidecar
