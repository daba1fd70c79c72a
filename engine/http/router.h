#pragma once
// The API's routes: a method and a pattern below /api ("/memory/{id}"), matched on the raw
// (still encoded) path, so "%2F" inside a segment belongs to that segment; the segments are
// decoded afterwards. Everything below /cloud goes to one handler (the cloud account's).
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorlo::http {

struct Failure {
  int status = 400;
  std::string detail;  // the reply's `detail`, a string
};

// A body produced while it is sent. Each call appends the next part to `out` and returns true
// while more follows, false once the last part is in; an error cuts the reply short (the
// connection closes before the end of the chunked body, so the client sees it incomplete).
// Calls come one at a time on a worker thread as the client takes the parts, so only about one
// chunk is held at a time; the producer is destroyed when the reply ends or the client leaves.
using BodyProducer = std::function<Result<bool>(std::string& out)>;

struct Reply {
  Reply() = default;
  Reply(nlohmann::json b) : body(std::move(b)) {}  // NOLINT: a JSON body is the common reply
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
  std::optional<std::string> raw;  // sent as it is in place of body (with content_type)
  std::string content_type = "application/json";
  BodyProducer stream;  // when set, sent in chunks in place of body and raw (with content_type)
};

template <class T = Reply>
using Outcome = Result<T, Failure>;

inline std::unexpected<Failure> failure(int status, std::string detail) {
  return std::unexpected<Failure>(Failure{status, std::move(detail)});
}
inline std::unexpected<Failure> bad_request(std::string detail) {
  return failure(400, std::move(detail));
}
inline std::unexpected<Failure> not_found(std::string detail) {
  return failure(404, std::move(detail));
}
// A store or system error: logged, answered 500; a write refused because the store file is no
// longer at its path is answered 503 with the store's text alone.
std::unexpected<Failure> internal(const std::string& error);

struct Request {
  std::string method;
  std::string tree;                 // "api" or "cloud"
  std::string path;                 // below the tree, raw, without the query
  std::vector<std::string> params;  // the decoded {placeholders}, in order
  std::string target;               // as sent: the whole path, with its query
  std::string body;
  // The body in an unnamed file, for a route that takes it so (body is then empty).
  std::shared_ptr<std::FILE> body_file;

  // The first parameter of the target's query named so, form-decoded ("+" is a space).
  std::optional<std::string> query(const std::string& name) const;
  // The body as a JSON object; an empty body is an empty object.
  Outcome<nlohmann::json> object_body() const;
};

using Handler = std::function<Outcome<>(const Request&)>;

class Router {
 public:
  // A second route with the method and shape of an earlier one (the same segments, placeholders
  // whatever their names) would never be reached: it is a broken invariant that ends the
  // program, logged.
  void add(const std::string& method, const std::string& pattern, Handler handler);
  void get(const std::string& pattern, Handler h) { add("GET", pattern, std::move(h)); }
  void post(const std::string& pattern, Handler h) { add("POST", pattern, std::move(h)); }
  void del(const std::string& pattern, Handler h) { add("DELETE", pattern, std::move(h)); }
  // Requests to this path below /api get their body as a file (Request::body_file), without
  // the size limit of bodies held in memory.
  void take_body_as_file(const std::string& method, const std::string& path) {
    file_bodies_.emplace_back(method, path);
  }
  bool body_as_file(std::string_view method, std::string_view tree, std::string_view path) const {
    if (tree != "api") return false;
    for (const auto& [m, p] : file_bodies_)
      if (m == method && p == path) return true;
    return false;
  }
  // Handles every request below /cloud (method and path in the Request).
  void set_cloud_handler(Handler handler) { cloud_ = std::move(handler); }

  // Runs the matching handler: 404 for an unknown path, 405 for a known path and another method.
  Outcome<> dispatch(Request& req) const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
  std::vector<std::pair<std::string, std::string>> file_bodies_;
  Handler cloud_;
};

// Reads typed fields of a JSON object; a wrong type is a 400 naming the field.
namespace fields {
Outcome<std::string> string(const nlohmann::json& o, const char* key);
// Missing or null: nullopt.
Outcome<std::optional<std::string>> optional_string(const nlohmann::json& o, const char* key);
Outcome<bool> boolean(const nlohmann::json& o, const char* key);
Outcome<int64_t> integer(const nlohmann::json& o, const char* key, int64_t min, int64_t max);
// A query parameter as an integer in [min, max]; fallback when missing.
Outcome<int64_t> query_integer(const Request& r, const char* key, int64_t fallback, int64_t min,
                               int64_t max);
Outcome<bool> query_bool(const Request& r, const char* key, bool fallback);
}  // namespace fields

}  // namespace vorlo::http
