/*
 * Matches API requests to handlers and reads their inputs. Router::add splits each pattern into
 * segments and aborts on a second route of the same method and shape. dispatch sends /cloud
 * requests to the single cloud handler, then walks the routes in registration order, comparing raw
 * segments and decoding only placeholder segments into Request::params. Request::query and
 * object_body read the target's query and the body, and the fields helpers turn JSON fields and
 * query parameters into typed values, where each wrong input is a 400 Failure the handler returns
 * as is.
 */
#include "http/router.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/utf8.h"
#include "core/json_read.h"
#include "core/log.h"
#include "store/db.h"

namespace vorlo::http {

std::unexpected<Failure> internal(const std::string& error) {
  // A refusal the store itself explains is no fault of the engine's: its text is the answer.
  if (store::is_moved_store_text(error)) return failure(503, error);
  // Only the engine's own faults are logged; a moved-store refusal has already returned above, so
  // it leaves no log line.
  core::log_line("erreur interne : " + error);
  return failure(500, "Erreur interne du moteur : " + error);
}

namespace {

// Empty segments are dropped: "/a//b/" and "a/b" both give {"a","b"}, and "/" gives none, so a
// doubled or trailing slash reaches the same route.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

// At least one character must sit between the braces: "{}" stays a literal segment, "{id}" is a
// placeholder.
bool is_placeholder(const std::string& s) {
  return s.size() > 2 && s.front() == '{' && s.back() == '}';
}

// A result of -1 marks a non-hex character, so a malformed escape such as "%G1" is copied
// literally by decode_component.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URI component: percent escapes decoded, "+" kept as it is unless it stands for a space.
// Decoded bytes that are not UTF-8 are repaired, as every text that may reach a reply.
std::string decode_component(std::string_view s, bool plus_is_space = false) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (plus_is_space && s[i] == '+') {
      out.push_back(' ');
      continue;
    }
    // The test i + 2 < size guarantees both hex digits exist; "%41" becomes 4 * 16 + 1 = 65, while
    // a trailing "%" or "%4" is copied as it is.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return utf8::make_valid(out);
}

}  // namespace

// Returns the first pair whose decoded key equals name, skipping empty keys. A key without "="
// gives an empty string, not nullopt, so "?flag" counts as present. Because keys are decoded
// first, "a%20b" and "a+b" both match "a b".
std::optional<std::string> Request::query(const std::string& name) const {
  auto q = target.find('?');
  if (q == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(target).substr(q + 1);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    auto pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    auto eq = pair.find('=');
    auto key = pair.substr(0, eq);
    if (key.empty() || decode_component(key, true) != name) continue;
    return eq == std::string_view::npos ? std::string()
                                        : decode_component(pair.substr(eq + 1), true);
  }
  return std::nullopt;
}

Outcome<nlohmann::json> Request::object_body() const {
  // A body that is empty or only whitespace reads as {}, so a POST whose fields are all optional
  // may be sent without a body.
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return nlohmann::json::object();
  auto read = core::read_json(body);
  // Too-deep nesting is told apart from other parse errors, so that the reply names the depth
  // limit.
  if (!read && read.error() == core::JsonFault::TooDeep) {
    return bad_request(core::body_too_deep_text());
  }
  if (!read) return bad_request("Le corps de la requête n'est pas du JSON valide.");
  if (!read->is_object()) return bad_request("Le corps de la requête doit être un objet JSON.");
  return std::move(*read);
}

// Shapes collide when every segment is equal or both are placeholders. For example, GET
// /memory/{id} and GET /memory/{key} collide, while /memory/{id} and /memory/export do not.
void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
  auto segments = split_path(pattern);
  const auto same_shape = [&](const Route& r) {
    if (r.method != method || r.segments.size() != segments.size()) return false;
    for (size_t i = 0; i < segments.size(); ++i) {
      const bool both_placeholders = is_placeholder(r.segments[i]) && is_placeholder(segments[i]);
      if (!both_placeholders && r.segments[i] != segments[i]) return false;
    }
    return true;
  };
  for (const auto& r : routes_) {
    if (same_shape(r)) {
      std::string line = "route déclarée deux fois : ";
      line.append(method).append(" ").append(r.pattern).append(" puis ").append(pattern);
      core::log_line(line);
      // Aborting while routes are registered keeps a shadowed route from going unnoticed, since
      // dispatch could only ever reach the first one.
      std::abort();
    }
  }
  routes_.push_back({method, pattern, std::move(segments), std::move(handler)});
}

// The first route in registration order whose segments and method match wins. A path match with
// another method only marks the path as known, so the scan goes on, and a 405 comes only when no
// route of that shape has the request's method.
Outcome<> Router::dispatch(Request& req) const {
  if (req.tree == "cloud") {
    if (!cloud_) return failure(503, "Vorlo Cloud n'est pas disponible dans ce moteur.");
    return cloud_(req);
  }
  auto segs = split_path(req.path);
  bool path_known = false;
  for (const auto& r : routes_) {
    if (r.segments.size() != segs.size()) continue;
    std::vector<std::string> params;
    bool match = true;
    // Literal segments are compared still encoded. Only placeholders are decoded, so
    // "/memory/a%2Fb" against "/memory/{id}" gives params {"a/b"}.
    for (size_t i = 0; i < segs.size() && match; ++i) {
      if (is_placeholder(r.segments[i]))
        params.push_back(decode_component(segs[i]));
      else
        match = r.segments[i] == segs[i];
    }
    if (!match) continue;
    path_known = true;
    if (r.method != req.method) continue;
    // params is set only for the chosen route, so a handler sees exactly its own placeholders, in
    // pattern order.
    req.params = std::move(params);
    return r.handler(req);
  }
  if (path_known) return failure(405, "Méthode non prise en charge sur ce chemin.");
  // The raw path may hold bytes that are not UTF-8, so it is repaired before it goes into the JSON
  // detail.
  return not_found("Chemin inconnu : " + utf8::make_valid(req.path));
}

namespace fields {

// No conversion is done: a number or null under this key is a 400.
Outcome<std::string> string(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) {
    return bad_request(std::string("Le champ «\u00a0") + key + "\u00a0» doit être un texte.");
  }
  return it->get<std::string>();
}

Outcome<std::optional<std::string>> optional_string(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) {
    return bad_request(std::string("Le champ «\u00a0") + key +
                       "\u00a0» doit être un texte ou null.");
  }
  return std::optional<std::string>{it->get<std::string>()};
}

Outcome<bool> boolean(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_boolean()) {
    return bad_request(std::string("Le champ «\u00a0") + key + "\u00a0» doit être true ou false.");
  }
  return it->get<bool>();
}

// Takes JSON integers, and also floats that are whole and below 1e15 in magnitude. So 5.0 gives 5,
// while 5.5 or 1e20 count as non-integers; the range check then applies either way.
Outcome<int64_t> integer(const nlohmann::json& o, const char* key, int64_t min, int64_t max) {
  auto it = o.find(key);
  std::optional<int64_t> v;
  if (it != o.end() && it->is_number_integer()) {
    v = it->get<int64_t>();
  } else if (it != o.end() && it->is_number_float()) {  // 5.0 is a whole number too
    double d = it->get<double>();
    // The 1e15 bound keeps the cast inside int64_t and within the range where a double holds every
    // whole number exactly.
    if (std::floor(d) == d && std::fabs(d) < 1e15) v = static_cast<int64_t>(d);
  }
  if (!v)
    return bad_request(std::string("Le champ «\u00a0") + key + "\u00a0» doit être un entier.");
  if (*v < min || *v > max) {
    return bad_request(std::string("Le champ «\u00a0") + key + "\u00a0» doit être entre " +
                       std::to_string(min) + " et " + std::to_string(max) + ".");
  }
  return *v;
}

// from_chars must consume the whole text: "12" passes, while "12abc", " 12", "+12", an empty value
// and an out-of-range number are all a 400. Only a missing parameter gives the fallback.
Outcome<int64_t> query_integer(const Request& r, const char* key, int64_t fallback, int64_t min,
                               int64_t max) {
  auto text = r.query(key);
  if (!text) return fallback;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size()) {
    return bad_request(std::string("Le paramètre «\u00a0") + key + "\u00a0» doit être un entier.");
  }
  if (v < min || v > max) {
    return bad_request(std::string("Le paramètre «\u00a0") + key + "\u00a0» doit être entre " +
                       std::to_string(min) + " et " + std::to_string(max) + ".");
  }
  return v;
}

// Only the exact spellings true, 1, false and 0 are accepted; "TRUE" or an empty "?x=" is a 400
// rather than the fallback.
Outcome<bool> query_bool(const Request& r, const char* key, bool fallback) {
  auto text = r.query(key);
  if (!text) return fallback;
  if (*text == "true" || *text == "1") return true;
  if (*text == "false" || *text == "0") return false;
  return bad_request(std::string("Le paramètre «\u00a0") + key +
                     "\u00a0» doit être true ou false.");
}

}  // namespace fields
}  // namespace vorlo::http
