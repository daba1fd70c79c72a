#include "http/client.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vorlo::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

constexpr unsigned kHttp11 = 11;
constexpr uint32_t kReplyHeaderLimit = 64 * 1024;

struct Origin {
  bool tls = false;
  std::string host;
  std::string port;
  std::string authority;  // the Host header: as written in the origin
};

std::optional<Origin> parse_origin(std::string_view text) {
  Origin o;
  if (text.starts_with("https://")) {
    o.tls = true;
    text.remove_prefix(8);
  } else if (text.starts_with("http://")) {
    text.remove_prefix(7);
  } else if (text.find("://") != std::string_view::npos) {
    return std::nullopt;
  }
  if (text.empty() || text.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  o.authority = std::string(text);
  std::string_view port;
  bool port_given = false;
  if (text.starts_with('[')) {
    auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    o.host = std::string(text.substr(1, close - 1));
    auto rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    port_given = !rest.empty();
    if (port_given) port = rest.substr(1);
  } else {
    auto colon = text.find(':');
    o.host = std::string(text.substr(0, colon));
    port_given = colon != std::string_view::npos;
    if (port_given) port = text.substr(colon + 1);
  }
  if (o.host.empty() || (port_given && port.empty())) return std::nullopt;
  o.port = port.empty() ? (o.tls ? "443" : "80") : std::string(port);
  return o;
}

// Runs one asynchronous step to its end; its error (a timeout cancels it).
template <class Start>
error_code run(net::io_context& io, Start&& start) {
  error_code result = net::error::operation_aborted;
  start([&result](error_code ec, auto&&...) { result = ec; });
  io.restart();
  io.run();
  return result;
}

template <class Stream>
Result<ClientReply> send_and_read(net::io_context& io, Stream& stream,
                                  bhttp::request<bhttp::string_body>& req) {
  if (auto ec = run(io, [&](auto h) { bhttp::async_write(stream, req, h); }))
    return fail("envoi impossible : " + ec.message());
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.header_limit(kReplyHeaderLimit);
  // No bound, as before (an unset limit is compared as a zero one by this Beast).
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  if (auto ec = run(io, [&](auto h) { bhttp::async_read(stream, buffer, parser, h); }))
    return fail("réponse illisible ou absente : " + ec.message());
  auto& res = parser.get();
  return ClientReply{static_cast<int>(res.result_int()), std::move(res.body()),
                     std::string(res[bhttp::field::content_type])};
}

}  // namespace

Result<ClientReply> exchange(const std::string& origin_text, const ClientRequest& request,
                             ClientTimeouts timeouts) {
  auto origin = parse_origin(origin_text);
  if (!origin) return fail("adresse invalide : " + origin_text);

  bhttp::request<bhttp::string_body> req;
  req.version(kHttp11);
  req.method_string(request.method);
  req.target(request.target);
  req.set(bhttp::field::host, origin->authority);
  req.set(bhttp::field::accept, "*/*");
  req.set(bhttp::field::user_agent, "vorlo-core");
  req.set(bhttp::field::connection, "close");
  for (const auto& [name, value] : request.headers) req.insert(name, value);
  if (request.body) {
    if (!request.content_type.empty()) req.set(bhttp::field::content_type, request.content_type);
    req.body() = *request.body;
  }
  req.prepare_payload();

  net::io_context io{1};
  error_code ec;
  auto endpoints = tcp::resolver(io).resolve(origin->host, origin->port, ec);
  if (ec) return fail("nom inconnu : " + origin->host + " (" + ec.message() + ")");

  beast::tcp_stream tcp_stream(io);
  tcp_stream.expires_after(timeouts.connect);
  if (auto e = run(io, [&](auto h) { tcp_stream.async_connect(endpoints, h); }))
    return fail("connexion impossible : " + e.message());
  tcp_stream.expires_after(timeouts.exchange);
  if (!origin->tls) return send_and_read(io, tcp_stream, req);

  ssl::context tls(ssl::context::tls_client);
  tls.set_default_verify_paths(ec);
  if (ec) return fail("autorités de certification illisibles : " + ec.message());
  tls.set_verify_mode(ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp_stream), tls);
  stream.set_verify_callback(ssl::host_name_verification(origin->host));
  if (!SSL_set_tlsext_host_name(stream.native_handle(), origin->host.c_str()))
    return fail("TLS : nom du serveur non transmis");
  if (auto e = run(io, [&](auto h) { stream.async_handshake(ssl::stream_base::client, h); }))
    return fail("TLS : " + e.message());
  return send_and_read(io, stream, req);
}

}  // namespace vorlo::http
