#pragma once
// The TLS exchange itself, with OpenSSL: linked into the module vorlo-core loads on first use,
// and into the tests.
#include "http/client_exchange.h"

namespace vorlo::tls {

Result<http::ClientReply> exchange_in_process(const http::exchange_parts::Origin& origin,
                                              http::exchange_parts::Request& req,
                                              http::ClientTimeouts timeouts);

// The module's one entry point, looked up by name; it writes the outcome to its last argument.
inline constexpr const char* kModuleEntry = "vorlo_tls_exchange";
using ModuleEntry = void (*)(const http::exchange_parts::Origin*, http::exchange_parts::Request*,
                             const http::ClientTimeouts*, Result<http::ClientReply>*);

}  // namespace vorlo::tls
