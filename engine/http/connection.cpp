#include "http/connection.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <optional>
#include <sstream>

#include "core/log.h"
#include "http/file_request_body.h"
#include "http/gzip.h"
#include "http/route_call.h"
#include "http/streamed_body.h"

namespace vorlo::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using beast::error_code;

constexpr size_t kHeaderLimit = 64 * 1024;
constexpr size_t kFirstRead = 512;
constexpr size_t kIdleBufferKeep = 4096;  // larger read buffers are given back between requests
constexpr size_t kLingerRead = 16 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A fault in what the client sent (not the connection ending or timing out).
bool is_parse_error(const error_code& ec) {
  return ec && &ec.category() == &bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// True when a line of the header (after the request line) starts with white space: an obsolete
// folded continuation, or a line a proxy may read otherwise.
bool has_folded_line(std::string_view header) {
  return header.find("\r\n ") != std::string_view::npos ||
         header.find("\r\n\t") != std::string_view::npos;
}

// The Origin line of a header that could not be parsed, from its raw bytes.
std::string origin_in_raw_header(std::string_view bytes) {
  constexpr std::string_view kName = "origin:";
  size_t line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find("\r\n", line);
    if (end == std::string_view::npos) end = bytes.size();
    auto text = bytes.substr(line, end - line);
    if (text.size() > kName.size() && iequals(text.substr(0, kName.size()), kName)) {
      auto value = text.substr(kName.size());
      auto b = value.find_first_not_of(" \t"), e = value.find_last_not_of(" \t");
      return b == std::string_view::npos ? "" : std::string(value.substr(b, e - b + 1));
    }
    line = end + 2;
  }
  return "";
}

// A step of a streamed body (gathering or framing a chunk); what it throws is an error like the
// ones it returns, so that it ends that reply only.
template <class Step>
auto body_step(const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    return std::unexpected("erreur interne : " + core::current_exception_text());
  }
}

class Connection : public Evictable, public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ConnectionContext& context)
      : stream_(std::move(socket)), context_(context) {}
  ~Connection() override {
    if (registered_) context_.limit.remove(entry_);
  }

  void start() {
    entry_ = context_.limit.add(shared_from_this());
    registered_ = true;
    wait_request();
  }
  bool idle() const override { return idle_; }
  void evict() override {
    idle_ = false;
    stream_.close();
  }

 private:
  using Parser = bhttp::request_parser<bhttp::string_body>;

  // Idle until the next request's first bytes, then its header within the header time.
  void wait_request() {
    idle_ = true;
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // Checked once the header says what comes (an empty limit would refuse every length).
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    if (buffer_.size() > 0) return read_header();
    if (buffer_.capacity() > kIdleBufferKeep) buffer_.shrink_to_fit();
    stream_.expires_after(context_.timeouts.idle);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](error_code ec, size_t n) {
                              if (ec) return;  // gone, timed out or evicted
                              self->buffer_.commit(n);
                              self->read_header();
                            });
  }

  // The parser takes the header only once all of it is in: until then more is read. Before it
  // does, the whole header is looked at for folded lines, which the parser would join.
  void read_header() {
    stream_.expires_after(context_.timeouts.header);
    parse_header();
  }

  void parse_header() {
    const auto bytes = buffered();
    const auto end = bytes.find("\r\n\r\n");
    if (end != std::string_view::npos && has_folded_line(bytes.substr(0, end + 2)))
      return refuse_request(400, "Requête invalide : un en-tête replié sur plusieurs lignes.");
    error_code ec;
    const size_t used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec != bhttp::error::need_more) {
      header_bytes_ = used;
      return on_header(ec);
    }
    stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kHeaderLimit)),
                            [self = shared_from_this()](error_code e, size_t n) {
                              if (e) return;  // gone, timed out or evicted
                              self->buffer_.commit(n);
                              self->parse_header();
                            });
  }

  std::string_view buffered() const {
    auto bytes = buffer_.data();
    return {static_cast<const char*>(bytes.data()), bytes.size()};
  }

  void on_header(error_code ec) {
    if (ec == bhttp::error::header_limit) return refuse_request(431);
    if (is_parse_error(ec)) return refuse_request(400);
    if (ec) return;
    idle_ = false;
    auto& req = parser_->get();
    if (req.count(bhttp::field::host) > 1)
      return refuse_request(400, "Requête invalide : plusieurs en-têtes Host.");
    if (req.version() < 11 && parser_->chunked())
      return refuse_request(400, "Requête invalide : envoi par morceaux en HTTP/1.0.");
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    head_only_ = req.method() == bhttp::verb::head;
    origin_ = std::string(req[bhttp::field::origin]);
    RequestHead head{req.method_string(),
                     req.target(),
                     req[bhttp::field::host],
                     origin_,
                     req[bhttp::field::authorization],
                     req.count("Access-Control-Request-Private-Network") > 0};
    auto length = parser_->content_length();
    bool has_body = length ? *length > 0 : parser_->chunked();

    auto admission = context_.gate.admit(head);
    if (auto* answer = std::get_if<WireReply>(&admission)) {
      return send(std::move(*answer), !has_body);  // an unread body ends the connection
    }
    route_ = std::get<RouteTarget>(std::move(admission));
    const bool expects_continue = iequals(req[bhttp::field::expect], "100-continue");
    if (has_body && context_.router.body_as_file(req.method_string(), route_.tree, route_.path))
      return read_body_to_file(expects_continue);
    if (length && *length > context_.max_body_bytes) return send(status_reply(413), false);
    if (!has_body) return run_route();
    if (parser_->chunked()) {
      // Untouched capacity costs no memory; the body then grows without copies up to the limit.
      req.body().reserve(context_.max_body_bytes);
    }
    parser_->body_limit(context_.max_body_bytes);
    continue_then(expects_continue, [](Connection& self) { self.read_body(*self.parser_); });
  }

  // Says "100 Continue" first when the client waits for it, then reads the body.
  template <class Read>
  void continue_then(bool expects_continue, Read read) {
    if (!expects_continue) return read(*this);
    stream_.expires_after(context_.timeouts.write);
    net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                     [self = shared_from_this(), read](error_code ec, size_t) {
                       if (!ec) read(*self);
                     });
  }

  template <class BodyParser>
  void read_body(BodyParser& parser) {
    stream_.expires_after(context_.timeouts.body);
    // What waits unparsed in the buffer while the body comes (a chunk's size line, the trailer
    // fields) counts toward the header limit.
    buffer_.max_size(std::max(kHeaderLimit - std::min(header_bytes_, kHeaderLimit), kFirstRead));
    bhttp::async_read(stream_, buffer_, parser, [self = shared_from_this()](error_code ec, size_t) {
      self->buffer_.max_size(std::numeric_limits<size_t>::max());
      if (ec == bhttp::error::body_limit) return self->send(status_reply(413), false);
      if (ec == bhttp::error::buffer_overflow) return self->send(status_reply(431), false);
      if (is_parse_error(ec)) return self->send(status_reply(400), false);
      if (ec) return;
      self->run_route();
    });
  }

  // The body goes to an unnamed file as it comes, whatever its size, within the body time.
  void read_body_to_file(bool expects_continue) {
    auto fd = open_body_file();
    if (!fd) {
      core::log_line(fd.error());
      return send(status_reply(500), false);
    }
    file_parser_.emplace(std::move(*parser_));
    file_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    file_parser_->get().body().file().native_handle(*fd);
    continue_then(expects_continue, [](Connection& self) { self.read_body(*self.file_parser_); });
  }

  // A request refused before its body is read (or one the client's bytes don't describe):
  // answered, then the connection ends. Its Origin is among the fields parsed so far, or still
  // in the unparsed bytes.
  void refuse_request(int status, std::string detail = {}) {
    origin_ = std::string(parser_->get()[bhttp::field::origin]);
    if (origin_.empty()) {
      auto bytes = buffer_.data();
      origin_ = origin_in_raw_header(
          std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
    }
    keep_alive_ = false;
    idle_ = false;
    send(detail.empty() ? status_reply(status) : failure_reply({status, std::move(detail)}), false);
  }

  // The route runs on a worker; the reply comes back to the I/O thread.
  void run_route() {
    auto request = std::make_shared<ParsedRequest>();
    bool gzip = false;
    if (file_parser_) {
      auto& req = file_parser_->get();
      gzip = take_head(req, *request);
      request->body_file = share_body_file(req.body().file().native_handle());
      file_parser_.reset();  // closes its own descriptor on the file
    } else {
      auto& req = parser_->get();
      gzip = take_head(req, *request);
      request->body = std::move(req.body());
    }
    parser_.reset();
    net::post(context_.workers, [self = shared_from_this(), request, gzip] {
      self->answer_on_worker(std::move(*request), gzip);
    });
  }

  // The request line and header fields; whether the client takes gzip.
  template <class Message>
  static bool take_head(const Message& req, ParsedRequest& request) {
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    request.version = static_cast<int>(req.version());
    for (const auto& field : req)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return accepts_gzip(req[bhttp::field::accept_encoding]);
  }

  void answer_on_worker(ParsedRequest request, bool gzip) {
    auto reply =
        std::make_shared<WireReply>(call_route(context_.router, route_, std::move(request), gzip));
    std::shared_ptr<StreamedBody> body;
    if (reply->stream && head_only_) reply->stream = nullptr;
    if (reply->stream) {
      body = std::make_shared<StreamedBody>(std::move(reply->stream), gzip, version_ >= 11);
      reply->stream = nullptr;
      if (auto first = body_step([&] { return body->gather(); }); !first) {
        core::log_line("réponse non produite : " + first.error());
        *reply = status_reply(500);
        body.reset();
      } else if (body->finished()) {  // small enough to go out whole
        reply->body = body->take_plain();
        gzip_if_worthwhile(*reply, gzip);
        body.reset();
      }
    }
    std::shared_ptr<std::string> first_wire;
    if (body) {
      auto wire = body_step([&] { return body->take_wire(); });
      if (!wire) {
        core::log_line("réponse non produite : " + wire.error());
        *reply = status_reply(500);
        body.reset();
      } else {
        first_wire = std::make_shared<std::string>(std::move(*wire));
      }
    }
    net::post(stream_.get_executor(), [self = shared_from_this(), reply, body, first_wire] {
      if (body)
        self->send_stream_head(std::move(*reply), body, *first_wire);
      else
        self->send(std::move(*reply), self->keep_alive_);
    });
  }

  void apply_headers(const WireReply& reply, bhttp::fields& fields) const {
    if (!reply.content_type.empty()) fields.set(bhttp::field::content_type, reply.content_type);
    for (const auto& [name, value] : reply.headers) fields.insert(name, value);
  }

  // The status line, the headers and the body go out in one write.
  void send(WireReply reply, bool keep_alive) {
    parser_.reset();
    context_.gate.add_cors(origin_, reply);
    keep_alive = keep_alive && keep_alive_;
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>(
        static_cast<bhttp::status>(reply.status), version_);
    apply_headers(reply, *res);
    res->keep_alive(keep_alive);
    res->body() = std::move(reply.body);
    res->prepare_payload();
    if (head_only_) res->body().clear();  // Content-Length stays that of the body
    stream_.expires_after(context_.timeouts.write);
    bhttp::async_write(stream_, *res,
                       [self = shared_from_this(), res, keep_alive](error_code ec, size_t) {
                         if (!ec) self->after_reply(keep_alive);
                       });
  }

  void send_stream_head(WireReply reply, std::shared_ptr<StreamedBody> body,
                        const std::string& first) {
    context_.gate.add_cors(origin_, reply);
    bhttp::response<bhttp::empty_body> res(static_cast<bhttp::status>(reply.status), version_);
    apply_headers(reply, res);
    res.insert(bhttp::field::vary, "Accept-Encoding");
    if (body->gzipped()) res.set(bhttp::field::content_encoding, "gzip");
    bool chunked = version_ >= 11;
    if (chunked)
      res.chunked(true);
    else
      keep_alive_ = false;  // the body ends with the connection
    res.keep_alive(keep_alive_);
    std::ostringstream head;
    head << res.base();
    write_stream(std::move(body), head.str() + first);
  }

  void write_stream(std::shared_ptr<StreamedBody> body, std::string wire) {
    out_ = std::move(wire);
    stream_.expires_after(context_.timeouts.write);
    net::async_write(stream_, net::buffer(out_),
                     [self = shared_from_this(), body = std::move(body)](error_code ec, size_t) {
                       if (ec) return;
                       if (body->finished()) {
                         self->out_ = std::string();
                         return self->after_reply(self->keep_alive_);
                       }
                       net::post(self->context_.workers, [self, body] {
                         auto gathered = body_step([&] { return body->gather(); });
                         auto wire = gathered ? body_step([&] { return body->take_wire(); })
                                              : std::expected<std::string, std::string>(
                                                    std::unexpect, std::move(gathered.error()));
                         net::post(self->stream_.get_executor(), [self, body, wire] {
                           if (!wire) {
                             // The head is out: all that is left is to cut the body short.
                             core::log_line("réponse interrompue : " + wire.error());
                             return self->stream_.close();
                           }
                           self->write_stream(body, *wire);
                         });
                       });
                     });
  }

  void after_reply(bool keep_alive) {
    head_only_ = false;
    if (keep_alive) return wait_request();
    linger_close();
  }

  // Ends the connection after its last reply: the sending side is shut, and what the client is
  // still sending is read and dropped for a moment, so closing with unread bytes does not reset
  // the connection before the client has read the reply.
  void linger_close() {
    idle_ = true;
    error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    linger_buffer_ = std::make_unique<std::array<char, kLingerRead>>();
    stream_.expires_after(context_.timeouts.linger);
    discard();
  }

  void discard() {
    stream_.async_read_some(net::buffer(*linger_buffer_),
                            [self = shared_from_this()](error_code ec, size_t) {
                              if (!ec) self->discard();
                            });
  }

  beast::tcp_stream stream_;
  ConnectionContext& context_;
  ConnectionLimit::Entry entry_;
  bool registered_ = false;
  bool idle_ = false;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::optional<bhttp::request_parser<bhttp::file_body>> file_parser_;  // a body taken as a file
  RouteTarget route_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_only_ = false;
  size_t header_bytes_ = 0;
  std::string origin_;
  std::string out_;
  std::unique_ptr<std::array<char, kLingerRead>> linger_buffer_;
};

}  // namespace

void serve_connection(tcp::socket socket, ConnectionContext& context) {
  error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<Connection>(std::move(socket), context)->start();
}

}  // namespace vorlo::http
