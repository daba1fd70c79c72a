#pragma once
// Engine log: one UTF-8 line per call on standard error (the shell copies it to engine.log).
#include <string>
#include <string_view>

namespace vorlo::core {

// Writes "vorlo-core: <text>" and a line feed. Invalid UTF-8 and line breaks in text are
// replaced, so that no line can stop the shell's log copy.
void log_line(std::string_view text);

// Inside a catch block: the message of the exception being handled ("exception" when it is not
// a std::exception).
std::string current_exception_text();

}  // namespace vorlo::core
