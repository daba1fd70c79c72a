// A stand-in for vorlo-core in supervisor tests. It reads `fake-engine.cfg` from $VORLO_HOME,
// one key=value a line (values take \n, \r, \\ and \xHH escapes):
//   stderr=TEXT            written to standard error at once
//   exit_before_port=CODE  exit with CODE right after that, before any port
//   token=TEXT             the token file's content (default a valid token); token=none: no file
//   port_delay_ms=N        wait before writing the port file
//   port_text=TEXT         the port file's content, {port} standing for the port (default
//                          "{port}"); port_text=none: never written
//   health=ok|503|silent   how GET /health is answered (default ok)
//   health_delay_ms=N      answer 503 until N ms after the start
//   stop_after_ms=N        stop answering (close the listener) N ms after the start
//   grandchild=1           fork a grandchild in a session of its own; its pid goes to
//                          grandchild.pid
// Every start writes what it was given to `launch` and appends its pid to `starts`, every request
// its line to `requests`. It ends when its parent ends.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 'r')
      out += '\r';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

std::map<std::string, std::string> read_config(const std::string& home) {
  std::map<std::string, std::string> config;
  std::ifstream in(home + "/fake-engine.cfg");
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) config[line.substr(0, eq)] = unescape(line.substr(eq + 1));
  }
  return config;
}

void write_file(const std::string& path, const std::string& content) {
  const std::string tmp = path + ".tmp";
  std::ofstream(tmp, std::ios::binary) << content;
  std::rename(tmp.c_str(), path.c_str());
}

long number(const std::map<std::string, std::string>& config, const std::string& key) {
  auto it = config.find(key);
  return it == config.end() ? -1 : std::stol(it->second);
}

// The value of header `name` (lower case) in a request head, or "".
std::string header(const std::string& request, const std::string& name) {
  std::string lower = request;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  auto begin = at + 3 + name.size();
  while (begin < request.size() && request[begin] == ' ') ++begin;
  return request.substr(begin, request.find("\r\n", begin) - begin);
}

// Answers one connection: GET /health by `health`, an API preflight with the CORS headers, any
// other request with an empty JSON object. Every request line and its Authorization go to
// `requests` in the data folder.
void answer(int fd, const std::string& health, const std::string& home) {
  std::string request;
  char buf[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  const std::string line = request.substr(0, request.find("\r\n"));
  std::ofstream(home + "/requests", std::ios::app)
      << line << " | " << header(request, "authorization") << "\n";
  std::string reply;
  if (line.starts_with("GET /health ")) {
    if (health == "silent") return;  // the descriptor stays open, unanswered
    reply = health == "ok" ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                           : "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
  } else {
    const std::string cors = "Access-Control-Allow-Origin: " + header(request, "origin") +
                             "\r\nAccess-Control-Allow-Headers: authorization, content-type"
                             "\r\nAccess-Control-Allow-Methods: GET, POST, DELETE, OPTIONS\r\n";
    reply = line.starts_with("OPTIONS ")
                ? "HTTP/1.1 204 No Content\r\n" + cors + "Connection: close\r\n\r\n"
                : "HTTP/1.1 200 OK\r\n" + cors +
                      "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: "
                      "close\r\n\r\n{}";
  }
  (void)::write(fd, reply.data(), reply.size());
  ::close(fd);
}

// What the engine was given: its arguments, its open descriptors and where 0 and 1 lead.
void write_launch_report(const std::string& home, int argc, char** argv) {
  std::string report = "args";
  for (int i = 1; i < argc; ++i) report += std::string(" ") + argv[i];
  report += "\nfds";
  std::vector<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd != ::dirfd(dir)) fds.push_back(fd);
    }
    ::closedir(dir);
  }
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) report += " " + std::to_string(fd);
  std::error_code ec;
  for (int fd : {0, 1}) {
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    report += "\nfd" + std::to_string(fd) + " " + target.string();
  }
  report += "\npgid " + std::to_string(::getpgid(0) == ::getpid() ? 1 : 0) + "\n";
  write_file(home + "/launch", report);
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  const char* home_env = std::getenv("VORLO_HOME");
  if (!home_env) return 2;
  const std::string home = home_env;
  pid_t parent = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--parent-pid") parent = static_cast<pid_t>(std::atol(argv[i + 1]));
  auto config = read_config(home);
  std::ofstream(home + "/starts", std::ios::app) << ::getpid() << "\n";
  write_launch_report(home, argc, argv);

  if (config.contains("stderr")) {
    const std::string& text = config["stderr"];
    (void)::write(2, text.data(), text.size());
  }
  if (config.contains("exit_before_port")) return std::stoi(config["exit_before_port"]);

  if (config["grandchild"] == "1") {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      for (;;) ::pause();
    }
    write_file(home + "/grandchild.pid", std::to_string(pid));
  }

  // The parent's end ends this engine too.
  std::thread([parent] {
    for (;;) {
      if (parent > 0 && ::getppid() != parent) std::_Exit(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }).detach();

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len) != 0)
    return 3;
  const int port = ntohs(address.sin_port);

  const std::string token =
      config.contains("token") ? config["token"] : "fake-token-0123456789abcdef0123456789\n";
  if (token != "none") write_file(home + "/token", token);

  if (const long stop_after = number(config, "stop_after_ms"); stop_after >= 0) {
    std::thread([listener, stop_after] {
      std::this_thread::sleep_for(std::chrono::milliseconds(stop_after));
      ::shutdown(listener, SHUT_RDWR);
      ::close(listener);
      for (;;) ::pause();
    }).detach();
  }

  const std::string port_text = config.contains("port_text") ? config["port_text"] : "{port}";
  if (port_text != "none") {
    std::thread([=] {
      if (const long delay = number(config, "port_delay_ms"); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      std::string text = port_text;
      if (const auto at = text.find("{port}"); at != std::string::npos)
        text.replace(at, 6, std::to_string(port));
      write_file(home + "/port", text);
    }).detach();
  }

  const std::string health = config.contains("health") ? config["health"] : "ok";
  const long health_delay = number(config, "health_delay_ms");
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      for (;;) ::pause();  // stopped answering; lives on until its parent or a signal ends it
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const bool early = health_delay > 0 && elapsed < std::chrono::milliseconds(health_delay);
    answer(fd, early ? "503" : health, home);
  }
}
