#pragma once
// A store in a temporary data folder and a router holding the modules under test; requests
// are dispatched in process.
#include <httplib.h>

#include "http/router.h"
#include "serve/schema_modules.h"
#include "store/store.h"
#include "support/temp_dir.h"

using vorlo::testing::TempDir;

class EngineFixture {
 public:
  EngineFixture() {
    auto opened = vorlo::store::Store::open(data.path(), vorlo::serve::schema_modules());
    if (!opened) throw std::runtime_error(opened.error());
    store = *opened;
  }

  // NOLINTNEXTLINE(bugprone-exception-escape): httplib::Headers moves with a comparator copy
  struct Answer {
    int status = 0;
    nlohmann::json body;
  };

  // target: below the tree, with its query ("/memory/list?limit=5").
  Answer call(const std::string& method, const std::string& target,
              const nlohmann::json& body = nullptr, const std::string& tree = "api") {
    vorlo::http::Request req;
    req.method = method;
    req.tree = tree;
    req.path = target.substr(0, target.find('?'));
    req.target = "/" + tree + target;
    req.body = body.is_null() ? "" : body.dump();
    auto out = router.dispatch(req);
    if (!out) return {out.error().status, {{"detail", out.error().detail}}};
    return {out->status, out->raw ? nlohmann::json::parse(*out->raw, nullptr, false) : out->body};
  }

  TempDir data;
  std::shared_ptr<vorlo::store::Store> store;
  vorlo::http::Router router;
};
