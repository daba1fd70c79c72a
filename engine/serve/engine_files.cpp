#include "serve/engine_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/os_error.h"
#include "core/ids.h"

namespace vorlo::serve {
namespace {

std::string os_error(const std::string& what, int err) {
  return what + " : " + base::os_error_text(err);
}

std::optional<std::string> read_trimmed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str();
  auto b = s.find_first_not_of(" \t\r\n\v\f"), e = s.find_last_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return std::string();
  return s.substr(b, e - b + 1);
}

}  // namespace

bool is_valid_token(const std::string& token) {
  if (token.size() < 32 || token.size() > 256) return false;
  for (char c : token)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

std::optional<std::string> read_token(const std::filesystem::path& data_dir) {
  auto t = read_trimmed(data_dir / kTokenFile);
  if (!t || !is_valid_token(*t)) return std::nullopt;
  return t;
}

fw::Result<void> write_file_atomic(const std::filesystem::path& file, const std::string& content,
                                   unsigned mode) {
  auto tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fw::fail(os_error("écriture de « " + file.string() + " »", errno));
  ::fchmod(fd, mode);
  size_t off = 0;
  while (off < content.size()) {
    ssize_t n = ::write(fd, content.data() + off, content.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fw::fail(os_error("écriture de « " + file.string() + " »", err));
    }
    off += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fw::fail(os_error("écriture de « " + file.string() + " »", err));
  }
  return {};
}

fw::Result<std::string> ensure_token(const std::filesystem::path& data_dir) {
  if (auto t = read_token(data_dir)) {
    ::chmod((data_dir / kTokenFile).c_str(), 0600);
    return *t;
  }
  auto token = core::random_hex(kTokenBytes);
  if (!token) return fw::fail(token.error());
  if (auto r = write_file_atomic(data_dir / kTokenFile, *token, 0600); !r) {
    return fw::fail(r.error());
  }
  return *token;
}

fw::Result<void> write_port(const std::filesystem::path& data_dir, int port) {
  return write_file_atomic(data_dir / kPortFile, std::to_string(port), 0644);
}

std::optional<int> read_port(const std::filesystem::path& data_dir) {
  auto t = read_trimmed(data_dir / kPortFile);
  if (!t || t->empty()) return std::nullopt;
  std::string digits = (*t)[0] == '+' ? t->substr(1) : *t;
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  int v = std::stoi(digits);
  if (v < 1 || v > 65535) return std::nullopt;
  return v;
}

}  // namespace vorlo::serve
