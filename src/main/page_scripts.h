#pragma once
// The page scripts through which the shell hands values and events to the pages.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlo::shell {

// A JSON string literal (quotes, reverse solidus and control characters escaped).
std::string json_string_literal(std::string_view text);

std::string init_script(std::uint16_t port, std::string_view token);
// state: "starting", "up" or "down". "up" with a port first assigns the address and the token.
std::string status_script(std::string_view state, std::uint16_t port, std::string_view token);
std::string splash_failure_call(std::string_view title, std::string_view lead,
                                std::string_view detail);
// The start-up page's start script after a failure: each load of the page shows it again.
std::string splash_failure_on_load(std::string_view title, std::string_view lead,
                                   std::string_view detail);

}  // namespace vorlo::shell
