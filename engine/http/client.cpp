/*
 * Sends one HTTP request to an origin given as text and returns the reply. parse_origin splits
 * that text into the TLS flag, host, port and Host header. exchange builds a Beast request from
 * ClientRequest, then either hands it to the TLS path or resolves, connects and sends over plain
 * TCP on an io_context of its own.
 */
#include "http/client.h"

#include <string_view>

#include "http/client_exchange.h"

namespace vorlo::http {
namespace {

namespace bhttp = boost::beast::http;
using exchange_parts::Origin;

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
  // Only a bare authority is accepted: any path, query, fragment or user part is refused, as is a
  // scheme other than http or https.
  if (text.empty() || text.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  o.authority = std::string(text);
  std::string_view port;
  bool port_given = false;
  // A bracketed IPv6 literal keeps its colons: "[::1]:8080" gives host "::1" and port "8080".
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

}  // namespace

Result<ClientReply> exchange(const std::string& origin_text, const ClientRequest& request,
                             ClientTimeouts timeouts) {
  auto origin = parse_origin(origin_text);
  if (!origin) return fail("adresse invalide : " + origin_text);

  exchange_parts::Request req;
  req.version(exchange_parts::kHttp11);
  req.method_string(request.method);
  req.target(request.target);
  req.set(bhttp::field::host, origin->authority);
  req.set(bhttp::field::accept, "*/*");
  req.set(bhttp::field::user_agent, "vorlo-core");
  req.set(bhttp::field::connection, "close");
  // Caller headers are inserted after the defaults, so a repeated name adds a second field rather
  // than replacing the first.
  for (const auto& [name, value] : request.headers) req.insert(name, value);
  if (request.body) {
    if (!request.content_type.empty()) req.set(bhttp::field::content_type, request.content_type);
    req.body() = *request.body;
  }
  req.prepare_payload();

  if (origin->tls) return exchange_parts::tls_exchange(*origin, req, timeouts);
  boost::asio::io_context io{1};
  auto stream = TRY(exchange_parts::connect(io, *origin, timeouts));
  return exchange_parts::send_and_read(io, stream, req);
}

}  // namespace vorlo::http
