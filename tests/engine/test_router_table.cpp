// The route table: one route per method and shape.
#include <gtest/gtest.h>

#include "http/router.h"

namespace vorlo::http {
namespace {

Handler answering(const char* name) {
  // Replies with its own name so route_of can tell which route answered.
  return [name](const Request&) -> Outcome<> { return nlohmann::json{{"route", name}}; };
}

// Dispatches a request in the "api" tree and returns the answering route's name, or on error the
// status as text, such as "405".
std::string route_of(const Router& router, const char* method, const char* path) {
  Request req;
  req.method = method;
  req.tree = "api";
  req.path = path;
  auto out = router.dispatch(req);
  if (!out) return std::to_string(out.error().status);
  return out->body.value("route", "");
}

// A second route of the same shape would never be reached: declaring it ends the program.
TEST(RouterTableDeathTest, ASecondRouteOfTheSameShapeIsRefused) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"/memory/{id}", "/memory/{id}"},
               {"/memory/{id}", "/memory/{key}"},
               {"/memory/{id}/links", "/memory/{key}/links/"}};
  // Each pair differs only in parameter names or a trailing slash, so both have one shape; the
  // program must end with "deux fois : GET ".
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          Router router;
          router.get(c.first, answering("first"));
          router.get(c.second, answering("second"));
        },
        "deux fois : GET ")
        << c.first << " then " << c.second;
  }
}

TEST(RouterTable, AnotherMethodOrALiteralSegmentIsAnotherRoute) {
  Router router;
  router.get("/memory/{id}", answering("get"));
  router.del("/memory/{id}", answering("delete"));
  router.get("/memory/search", answering("search"));
  EXPECT_EQ(route_of(router, "GET", "/memory/42"), "get");
  EXPECT_EQ(route_of(router, "DELETE", "/memory/42"), "delete");
  // The path matches routes for other methods only, so the answer is 405 rather than 404.
  EXPECT_EQ(route_of(router, "POST", "/memory/42"), "405");
}

}  // namespace
}  // namespace vorlo::http
