#pragma once
// HTTP/1.1 over a plain loopback socket, byte for byte as written: for clients that misbehave
// (slow, idle, oversized) and for reusing one connection on purpose.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/wait_until.h"

namespace vorlo::testing {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Socket& operator=(Socket&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A blocking connection to 127.0.0.1:port (invalid when refused); receives give up after
// `receive_limit_ms` so that a test or benchmark never hangs on a server that stays silent.
inline Socket connect_loopback(int port,
                               int receive_limit_ms = static_cast<int>(kEventBound.count())) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Socket();
  int on = 1;
  ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // as browsers do
  timeval limit{receive_limit_ms / 1000, (receive_limit_ms % 1000) * 1000};
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return s;
}

inline bool send_all(const Socket& s, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(s.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "GET /path HTTP/1.1" with a Host line and the given header lines ("Name: value\r\n" each).
inline std::string request_text(std::string_view method, std::string_view target,
                                std::string_view header_lines = "", std::string_view body = "") {
  std::string r = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  r += "Host: 127.0.0.1\r\n";
  r += header_lines;
  if (!body.empty() || method == "POST")
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "\r\n";
  r += body;
  return r;
}

struct RawReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // as sent (not decompressed, chunks joined)
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

// Reads one reply on a connection; `pending` keeps bytes that came after it. None when the
// connection ends (or goes silent) before a whole reply.
class ReplyReader {
 public:
  explicit ReplyReader(const Socket& s) : socket_(s) {}

  std::optional<RawReply> next() {
    RawReply reply;
    size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!more()) return std::nullopt;
    std::string head = pending_.substr(0, end);
    pending_.erase(0, end + 4);
    size_t line_end = head.find("\r\n");
    std::string status_line = head.substr(0, line_end);
    if (status_line.size() < 12) return std::nullopt;
    reply.status = std::stoi(status_line.substr(9, 3));
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        auto& slot = reply.headers[name];
        if (!slot.empty()) slot += ", ";
        slot += value;
      }
      pos = e + 2;
    }
    bool body_allowed = reply.status != 204 && reply.status != 304 && reply.status / 100 != 1;
    if (!body_allowed) return reply;
    if (reply.header("transfer-encoding").find("chunked") != std::string::npos) {
      if (!read_chunked(reply.body)) return std::nullopt;
    } else if (auto length = reply.header("content-length"); !length.empty()) {
      size_t n = std::stoull(length);
      while (pending_.size() < n)
        if (!more()) return std::nullopt;
      reply.body = pending_.substr(0, n);
      pending_.erase(0, n);
    } else {
      while (more()) {
      }
      reply.body = std::move(pending_);
      pending_.clear();
    }
    return reply;
  }

 private:
  bool more() {
    char buf[16384];
    ssize_t n = ::recv(socket_.fd(), buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    return true;
  }

  bool read_chunked(std::string& body) {
    for (;;) {
      size_t e;
      while ((e = pending_.find("\r\n")) == std::string::npos)
        if (!more()) return false;
      size_t size = std::stoull(pending_.substr(0, e), nullptr, 16);
      pending_.erase(0, e + 2);
      while (pending_.size() < size + 2)
        if (!more()) return false;
      if (size == 0) {
        pending_.erase(0, 2);  // no trailers are sent
        return true;
      }
      body.append(pending_, 0, size);
      pending_.erase(0, size + 2);
    }
  }

  const Socket& socket_;
  std::string pending_;
};

// One request on a fresh connection, and its reply.
inline std::optional<RawReply> exchange(int port, const std::string& request) {
  auto s = connect_loopback(port);
  if (!s.valid() || !send_all(s, request)) return std::nullopt;
  return ReplyReader(s).next();
}

// Room for many sockets in this process (the soft limit is often 1,024).
inline void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace vorlo::testing
