// TLS linked in: the tests and benchmarks call OpenSSL directly.
#include "tls/tls_client.h"

namespace vorlo::http::exchange_parts {

Result<ClientReply> tls_exchange(const Origin& origin, Request& req, ClientTimeouts timeouts) {
  return tls::exchange_in_process(origin, req, timeouts);
}

}  // namespace vorlo::http::exchange_parts
