/*
 * Three independent checks of who may reach the engine: the CORS origins read from the
 * environment, the loopback Host test and the bearer-token comparison. They share no state.
 */
#include "http/access.h"

#include <cstdlib>

namespace vorlo::http {

std::vector<std::string> allowed_origins_from_env() {
  std::vector<std::string> out = {kPageOrigin};
  const char* env = std::getenv("VORLO_ALLOWED_ORIGINS");
  if (!env) return out;
  std::string all = env;
  size_t i = 0;
  // The <= also visits the item after a final comma, so "a, ,b," gives "a" and "b". Empty and
  // all-space items are dropped; only spaces are trimmed.
  while (i <= all.size()) {
    size_t j = all.find(',', i);
    if (j == std::string::npos) j = all.size();
    auto item = all.substr(i, j - i);
    auto b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
    i = j + 1;
  }
  return out;
}

bool is_loopback_host(std::string_view host, int port) {
  for (std::string name : {"127.0.0.1", "localhost"}) {
    if (host == name || host == name + ":" + std::to_string(port)) return true;
  }
  return false;
}

bool bearer_matches(std::string_view header, const std::string& token) {
  std::string expected = "Bearer " + token;
  // An empty token matches no header at all.
  if (token.empty() || header.size() != expected.size()) return false;
  // Every byte is compared, so the time taken says nothing of where they differ.
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(header[i] ^ expected[i]);
  return difference == 0;
}

}  // namespace vorlo::http
