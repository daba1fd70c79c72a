#pragma once
// The page scripts through which the shell hands values and events to the pages.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlo::shell {

// A JSON string literal (quotes, reverse solidus and control characters escaped).
std::string json_string_literal(std::string_view text);

std::string init_script(std::uint16_t port, std::string_view token);
// state: "starting", "up" or "down".
std::string status_script(std::string_view state, std::uint16_t port);
std::string splash_failure_call(std::string_view title, std::string_view lead,
                                std::string_view detail);

}  // namespace vorlo::shell
