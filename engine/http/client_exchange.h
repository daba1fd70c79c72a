#pragma once
// What the plain and the TLS exchange share: the parsed origin, the request as Beast sends it,
// and one asynchronous step run to its end under the stream's time limit.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdint>
#include <limits>
#include <string>

#include "http/client.h"

namespace vorlo::http::exchange_parts {

struct Origin {
  bool tls = false;
  std::string host;
  std::string port;
  std::string authority;  // the Host header: as written in the origin
};

using Request = boost::beast::http::request<boost::beast::http::string_body>;

inline constexpr unsigned kHttp11 = 11;
inline constexpr uint32_t kReplyHeaderLimit = 64 * 1024;

// Runs one asynchronous step to its end; its error (a timeout cancels it).
template <class Start>
boost::system::error_code run(boost::asio::io_context& io, Start&& start) {
  boost::system::error_code result = boost::asio::error::operation_aborted;
  start([&result](boost::system::error_code ec, auto&&...) { result = ec; });
  io.restart();
  io.run();
  return result;
}

template <class Stream>
Result<ClientReply> send_and_read(boost::asio::io_context& io, Stream& stream, Request& req) {
  namespace bhttp = boost::beast::http;
  if (auto ec = run(io, [&](auto h) { bhttp::async_write(stream, req, h); }))
    return fail("envoi impossible : " + ec.message());
  boost::beast::flat_buffer buffer;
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

// A connection to the origin, its time limit set for the whole exchange.
inline Result<boost::beast::tcp_stream> connect(boost::asio::io_context& io, const Origin& origin,
                                                ClientTimeouts timeouts) {
  boost::system::error_code ec;
  auto endpoints = boost::asio::ip::tcp::resolver(io).resolve(origin.host, origin.port, ec);
  if (ec) return fail("nom inconnu : " + origin.host + " (" + ec.message() + ")");
  boost::beast::tcp_stream stream(io);
  stream.expires_after(timeouts.connect);
  if (auto e = run(io, [&](auto h) { stream.async_connect(endpoints, h); }))
    return fail("connexion impossible : " + e.message());
  stream.expires_after(timeouts.exchange);
  return stream;
}

// The TLS exchange: resolve, connect, handshake with the system's certificate authorities and
// the host name checked, send, read. vorlo-core loads it from a module on first use, so that
// its other commands never load OpenSSL.
Result<ClientReply> tls_exchange(const Origin& origin, Request& req, ClientTimeouts timeouts);

}  // namespace vorlo::http::exchange_parts
