/*
 * Runs one HTTPS exchange on its own single-threaded io_context. It connects over TCP with the
 * given timeouts, then runs a TLS client handshake that verifies the peer against the system's
 * certificate authorities and the host name, with the name sent as SNI. It then sends and reads
 * through the shared exchange_parts helpers. Each call builds and discards its own TLS context.
 */
#include "tls/tls_client.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace vorlo::tls {

namespace ssl = boost::asio::ssl;
using http::exchange_parts::run;

Result<http::ClientReply> exchange_in_process(const http::exchange_parts::Origin& origin,
                                              http::exchange_parts::Request& req,
                                              http::ClientTimeouts timeouts) {
  boost::asio::io_context io{1};
  auto tcp_stream = TRY(http::exchange_parts::connect(io, origin, timeouts));
  boost::system::error_code ec;
  ssl::context context(ssl::context::tls_client);
  context.set_default_verify_paths(ec);
  // Without the system authorities no peer could be verified, so the exchange stops here.
  if (ec) return fail("autorités de certification illisibles : " + ec.message());
  context.set_verify_mode(ssl::verify_peer);
  boost::beast::ssl_stream<boost::beast::tcp_stream> stream(std::move(tcp_stream), context);
  stream.set_verify_callback(ssl::host_name_verification(origin.host));
  // SNI lets a server that hosts several names present the certificate for origin.host.
  if (!SSL_set_tlsext_host_name(stream.native_handle(), origin.host.c_str()))
    return fail("TLS : nom du serveur non transmis");
  if (auto e = run(io, [&](auto h) { stream.async_handshake(ssl::stream_base::client, h); }))
    return fail("TLS : " + e.message());
  return http::exchange_parts::send_and_read(io, stream, req);
}

}  // namespace vorlo::tls
