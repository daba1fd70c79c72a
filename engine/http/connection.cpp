#include "http/connection.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <limits>
#include <optional>

#include "core/log.h"
#include "http/file_request_body.h"
#include "http/gzip.h"
#include "http/request_bytes.h"
#include "http/route_call.h"
#include "http/stream_writer.h"

namespace vorlo::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using beast::error_code;

constexpr size_t kHeaderLimit = 64 * 1024;
constexpr size_t kFirstRead = 512;
constexpr size_t kBodyRead = 256 * 1024;
constexpr size_t kIdleBufferKeep = 4096;  // larger read buffers are given back between requests
constexpr size_t kLingerRead = 16 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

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
  using FileParser = bhttp::request_parser<bhttp::file_body>;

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

  // Every line of a field joined by commas, as one list; none when it is absent.
  static std::optional<std::string> joined_field(const bhttp::request<bhttp::string_body>& req,
                                                 bhttp::field name) {
    auto [line, end] = req.equal_range(name);
    if (line == end) return std::nullopt;
    std::string joined;
    for (; line != end; ++line) {
      if (!joined.empty()) joined += ',';
      joined += line->value();
    }
    return joined;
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
    if (auto coding = joined_field(req, bhttp::field::transfer_encoding)) {
      if (!is_chunked_only(*coding))
        return refuse_request(
            400,
            "Requête invalide : seul l'envoi par morceaux («\u00a0chunked\u00a0») est accepté.");
      if (req.count(bhttp::field::content_length) > 0)
        return refuse_request(400,
                              "Requête invalide : Transfer-Encoding et Content-Length à la fois.");
    }
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    head_only_ = req.method() == bhttp::verb::head;
    origin_ = std::string(req[bhttp::field::origin]);
    auto length = parser_->content_length();
    bool has_body = length ? *length > 0 : parser_->chunked();

    auto admission = context_.gate.admit(req);
    if (auto* answer = std::get_if<Response>(&admission)) {
      return send(std::move(*answer), !has_body);  // an unread body ends the connection
    }
    route_ = std::get<RouteTarget>(std::move(admission));
    const bool expects_continue = beast::iequals(req[bhttp::field::expect], "100-continue");
    if (has_body && context_.router.body_as_file(req.method_string(), route_.tree, route_.path))
      return read_body_to_file(expects_continue);
    if (length && *length > context_.max_body_bytes) return send(status_response(413), false);
    if (!has_body) return run_route(parser_->release());
    if (parser_->chunked()) {
      // Untouched capacity costs no memory; the body then grows without copies up to the limit.
      req.body().reserve(context_.max_body_bytes);
    }
    parser_->body_limit(context_.max_body_bytes);
    continue_then(expects_continue, [](Connection& self) { self.read_body(*self.parser_, false); });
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

  // The body is read in large pieces and given to the parser as they come. Its deadline is a
  // timer of its own rather than the stream's, which would close the socket: a body that takes
  // too long is answered 408.
  template <class BodyParser>
  void read_body(BodyParser& parser, bool follow_progress) {
    stream_.expires_never();
    reading_body_ = true;
    body_timed_out_ = false;
    follow_progress_ = follow_progress;
    since_progress_ = 0;
    arm_body_deadline();
    take_body_bytes(parser);
  }

  void arm_body_deadline() {
    body_deadline_.expires_after(context_.timeouts.body);
    body_deadline_.async_wait([self = shared_from_this()](error_code ec) {
      if (ec || !self->reading_body_) return;
      self->body_timed_out_ = true;
      error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
  }

  template <class BodyParser>
  void take_body_bytes(BodyParser& parser) {
    error_code ec;
    while (buffer_.size() > 0 && !parser.is_done()) {
      const size_t used = parser.put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == bhttp::error::need_more) ec = {};
      if (ec || used == 0) break;
    }
    if (ec) return body_failed(ec);
    if (parser.is_done()) {
      end_body_read();
      return run_route(parser.release());
    }
    // What waits unparsed (a chunk's size line, the trailer fields) counts toward the header
    // limit, and must end its lines as lines end.
    if (buffer_.size() > kHeaderLimit - std::min(header_bytes_, kHeaderLimit))
      return body_refused(431);
    if (parser.chunked() && has_bare_line_feed(buffered()))
      return body_refused(400, "Requête invalide : une ligne de morceau sans retour chariot.");
    stream_.async_read_some(
        buffer_.prepare(kBodyRead), [self = shared_from_this(), &parser](error_code e, size_t n) {
          if (self->body_timed_out_)
            return self->body_refused(408, "Le corps de la requête n'est pas arrivé à temps.");
          if (e == net::error::eof) {
            return self->body_refused(400, "Requête invalide : le corps s'arrête avant sa fin.");
          }
          if (e) return self->end_body_read();  // gone or evicted
          self->buffer_.commit(n);
          self->since_progress_ += n;
          if (self->follow_progress_ && self->since_progress_ >= kBodyProgress) {
            self->since_progress_ = 0;
            self->arm_body_deadline();
          }
          self->take_body_bytes(parser);
        });
  }

  void end_body_read() {
    reading_body_ = false;
    body_deadline_.cancel();
  }

  void body_failed(error_code ec) {
    if (ec == bhttp::error::body_limit) return body_refused(413);
    const bool system = ec.category() == boost::system::system_category();
    if (system && ec.value() == EFBIG) return body_refused(413);
    if (system && (ec.value() == ENOSPC || ec.value() == EDQUOT)) {
      core::log_line("corps de requête non écrit : " + ec.message());
      return body_refused(507,
                          "Espace disque insuffisant pour recevoir cette requête : libérez de la "
                          "place sur le disque du dossier de données, puis réessayez.");
    }
    if (is_parse_error(ec)) return body_refused(400);
    core::log_line("corps de requête non écrit : " + ec.message());
    body_refused(500);
  }

  // The body is not read to its end: answered, then the connection ends (the file of a body
  // taken as one goes with its parser).
  void body_refused(int status, std::string detail = {}) {
    end_body_read();
    file_parser_.reset();
    keep_alive_ = false;
    send(detail.empty() ? status_response(status) : failure_response({status, std::move(detail)}),
         false);
  }

  // The body goes to an unnamed file as it comes, whatever its size.
  void read_body_to_file(bool expects_continue) {
    auto fd = open_body_file(context_.spool_dir);
    if (!fd) {
      core::log_line(fd.error());
      return send(status_response(500), false);
    }
    file_parser_.emplace(std::move(*parser_));
    file_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    file_parser_->get().body().file().native_handle(*fd);
    continue_then(expects_continue,
                  [](Connection& self) { self.read_body(*self.file_parser_, true); });
  }

  // A request refused before its body is read (or one the client's bytes don't describe):
  // answered, then the connection ends. Its Origin is among the fields parsed so far, or still
  // in the unparsed bytes.
  void refuse_request(int status, std::string detail = {}) {
    origin_ = std::string(parser_->get()[bhttp::field::origin]);
    if (origin_.empty()) origin_ = origin_in_raw_header(buffered());
    keep_alive_ = false;
    idle_ = false;
    send(detail.empty() ? status_response(status) : failure_response({status, std::move(detail)}),
         false);
  }

  // The route runs on a worker; the reply comes back to the I/O thread.
  template <class Message>
  void run_route(Message message) {
    auto call = std::make_shared<RouteCall>();
    call->client_takes_gzip = accepts_gzip(message[bhttp::field::accept_encoding]);
    call->head_only = head_only_;
    call->request = routed_request(std::move(message), std::move(route_));
    parser_.reset();
    file_parser_.reset();
    net::post(context_.workers, [self = shared_from_this(), call] {
      auto answer =
          std::make_shared<RouteAnswer>(call_route(self->context_.router, std::move(*call)));
      net::post(self->stream_.get_executor(), [self, answer] {
        if (auto* streamed = std::get_if<StreamedReply>(answer.get()))
          self->send_streamed(std::move(*streamed));
        else
          self->send(std::get<Response>(std::move(*answer)), self->keep_alive_);
      });
    });
  }

  // The status line, the headers and the body go out in one write.
  void send(Response reply, bool keep_alive) {
    parser_.reset();
    context_.gate.add_cors(origin_, reply);
    keep_alive = keep_alive && keep_alive_;
    auto res = std::make_shared<Response>(std::move(reply));
    res->version(version_);
    res->keep_alive(keep_alive);
    res->prepare_payload();
    if (head_only_) res->body().clear();  // Content-Length stays that of the body
    stream_.expires_after(context_.timeouts.write);
    bhttp::async_write(stream_, *res,
                       [self = shared_from_this(), res, keep_alive](error_code ec, size_t) {
                         if (!ec) self->after_reply(keep_alive);
                       });
  }

  void send_streamed(StreamedReply reply) {
    context_.gate.add_cors(origin_, reply.head);
    reply.head.version(version_);
    if (version_ < 11) keep_alive_ = false;  // the body ends with the connection
    write_streamed({stream_, context_.workers, context_.timeouts.write}, std::move(reply),
                   keep_alive_,
                   [self = shared_from_this()] { self->after_reply(self->keep_alive_); });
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
  std::optional<FileParser> file_parser_;  // a body taken as a file
  RouteTarget route_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_only_ = false;
  size_t header_bytes_ = 0;
  net::steady_timer body_deadline_{stream_.get_executor()};
  bool reading_body_ = false;
  bool body_timed_out_ = false;
  bool follow_progress_ = false;
  size_t since_progress_ = 0;  // bytes of the body since its deadline was last set
  std::string origin_;
  std::unique_ptr<std::array<char, kLingerRead>> linger_buffer_;
};

}  // namespace

void serve_connection(tcp::socket socket, ConnectionContext& context) {
  error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<Connection>(std::move(socket), context)->start();
}

}  // namespace vorlo::http
