// The module vorlo-core opens for its first TLS exchange.
#include "tls/tls_client.h"

// The outcome goes to *out: a C entry point returns no C++ type.
extern "C" __attribute__((visibility("default"))) void vorlo_tls_exchange(
    const vorlo::http::exchange_parts::Origin* origin, vorlo::http::exchange_parts::Request* req,
    const vorlo::http::ClientTimeouts* timeouts, vorlo::Result<vorlo::http::ClientReply>* out) {
  *out = vorlo::tls::exchange_in_process(*origin, *req, *timeouts);
}
