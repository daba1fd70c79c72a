#pragma once
// Who may talk to the engine: the page's origins (CORS), the loopback Host (a DNS-rebinding
// guard) and the bearer token.
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::http {

inline constexpr const char* kPageOrigin = "vorlo://localhost";

// kPageOrigin plus the comma-separated origins of VORLO_ALLOWED_ORIGINS.
std::vector<std::string> allowed_origins_from_env();

// True when host (a Host header) names the loopback address, with no port or with port.
bool is_loopback_host(std::string_view host, int port);
// Constant-time comparison of an Authorization header with "Bearer <token>".
bool bearer_matches(std::string_view header, const std::string& token);

}  // namespace vorlo::http
