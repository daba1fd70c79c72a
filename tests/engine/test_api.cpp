// The HTTP operations against a real engine: one table of requests, run in order on one store.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// One request of the table and what its reply must show. All steps share one engine and run in
// array order, so later steps see the state earlier ones left: "the choice is kept" reads back the
// "local" posted just before it.
struct Step {
  const char* name;
  const char* method;
  const char* path;
  const char* body;
  int status;
  const char* pointer;  // a field of the reply to check ("" for none)
  json expected;        // its value; a discarded value only checks that it is there
};

// A discarded json stands for "the field only has to be there", since RequestTable skips the value
// comparison when expected.is_discarded(). nullptr cannot mark this because it is itself a real
// expected value, as in the first-run mode.
const json kPresent = json(json::value_t::discarded);

// The order carries the checks. Each setting is posted and then read back, and each group of
// refused posts is followed by a read showing nothing changed. The ui-lang is set to auto and back
// to en around the lang= queries, and the memory totals count the single successful smart-store (1
// after it, still 1 after the failures).
const Step kSteps[] = {
    {"mode is null on a first run", "GET", "/api/app/mode", "", 200, "/mode", nullptr},
    {"mode reply carries the account", "GET", "/api/app/mode", "", 200, "/account/signed_in",
     false},
    {"choosing local", "POST", "/api/app/mode", R"({"mode":"local"})", 200, "/mode", "local"},
    {"the choice is kept", "GET", "/api/app/mode", "", 200, "/mode", "local"},
    {"unknown mode", "POST", "/api/app/mode", R"({"mode":"elsewhere"})", 400, "/detail", kPresent},
    {"malformed JSON", "POST", "/api/app/mode", R"({"mode":)", 400, "/detail", kPresent},
    {"a body that is not an object", "POST", "/api/app/mode", R"(["local"])", 400, "/detail",
     kPresent},
    {"wrong type", "POST", "/api/app/mode", R"({"mode":3})", 400, "/detail", kPresent},
    {"the failed posts changed nothing", "GET", "/api/app/mode", "", 200, "/mode", "local"},

    {"no model is needed", "GET", "/api/models/status", "", 200, "/installed", true},
    {"not downloading", "GET", "/api/models/status", "", 200, "/state", "not_required"},
    {"download without a body", "POST", "/api/models/download", "", 200, "/installed", true},

    {"language defaults to auto", "GET", "/api/me", "", 200, "/ui_lang", "auto"},
    {"set the language", "POST", "/api/settings/ui-lang", R"({"lang":"en"})", 200, "", nullptr},
    {"me reflects the language", "GET", "/api/me", "", 200, "/ui_lang", "en"},
    {"unknown language", "POST", "/api/settings/ui-lang", R"({"lang":"de"})", 400, "/detail",
     kPresent},
    {"me counts memories", "GET", "/api/me", "", 200, "/memory_count", 0},

    {"save mode defaults to auto", "GET", "/api/settings/save-mode", "", 200, "/mode", "auto"},
    {"save mode ask", "POST", "/api/settings/save-mode", R"({"mode":"ask"})", 200, "/mode", "ask"},
    {"save mode kept", "GET", "/api/settings/save-mode", "", 200, "/mode", "ask"},
    {"upkeep off by default", "GET", "/api/settings/memory-upkeep", "", 200, "/enabled", false},
    {"upkeep needs a boolean", "POST", "/api/settings/memory-upkeep", R"({"enabled":"yes"})", 400,
     "/detail", kPresent},
    {"upkeep on", "POST", "/api/settings/memory-upkeep", R"({"enabled":true})", 200, "/enabled",
     true},
    {"upkeep kept", "GET", "/api/settings/memory-upkeep", "", 200, "/enabled", true},
    {"night shift not destructive", "GET", "/api/settings/night-shift", "", 200,
     "/apply_destructive", false},
    {"night shift destructive", "POST", "/api/settings/night-shift",
     R"({"apply_destructive":true})", 200, "/apply_destructive", true},
    {"recall levels editable", "GET", "/api/settings/retrieval", "", 200, "/editable", true},
    {"recall level default", "GET", "/api/settings/retrieval", "", 200, "/level", "balanced"},
    {"recall order", "GET", "/api/settings/retrieval", "", 200, "/order",
     json::array({"light", "balanced", "deep"})},
    {"recall level labels in the ui language", "GET", "/api/settings/retrieval", "", 200,
     "/levels/deep/label", "Deep"},
    {"recall levels in the language asked for", "GET", "/api/settings/retrieval?lang=fr", "", 200,
     "/levels/deep/label", "Approfondi"},
    {"recall level texts in that language too", "GET", "/api/settings/retrieval?lang=fr", "", 200,
     "/levels/deep/desc", "Un large contexte, pour les sujets riches."},
    {"the engine's language on auto", "POST", "/api/settings/ui-lang", R"({"lang":"auto"})", 200,
     "", nullptr},
    {"recall levels in English asked on auto", "GET", "/api/settings/retrieval?lang=en", "", 200,
     "/levels/deep/label", "Deep"},
    {"unknown language for the levels", "GET", "/api/settings/retrieval?lang=de", "", 400,
     "/detail", kPresent},
    {"the engine's language back to English", "POST", "/api/settings/ui-lang", R"({"lang":"en"})",
     200, "", nullptr},
    {"recall level change", "POST", "/api/settings/retrieval", R"({"level":"deep"})", 200, "/level",
     "deep"},
    {"unknown recall level", "POST", "/api/settings/retrieval", R"({"level":"max"})", 400,
     "/detail", kPresent},

    {"blank memory", "POST", "/api/memory/smart-store", R"({"content":"   ","type":"note"})", 400,
     "/detail", kPresent},
    {"tags must be a list", "POST", "/api/memory/smart-store",
     R"({"content":"x","extra_tags":"a"})", 400, "/detail", kPresent},
    {"store a memory", "POST", "/api/memory/smart-store",
     R"({"content":"On a décidé d'utiliser SQLite","type":"note","extra_tags":[],"force_project":"Vorlo"})",
     200, "/memory/project", "Vorlo"},
    {"stats count it", "GET", "/api/memory/stats", "", 200, "/total", 1},
    {"projects list it", "GET", "/api/projects", "", 200, "/projects/0",
     json{{"name", "Vorlo"}, {"count", 1}}},
    {"unknown id", "DELETE", "/api/memory/nope", "", 404, "/detail", kPresent},
    {"bad limit", "GET", "/api/memory/list?limit=abc", "", 400, "/detail", kPresent},
    {"graph limit above 1000", "GET", "/api/memory/graph?limit=5000", "", 400, "/detail", kPresent},
    {"import needs a list", "POST", "/api/memory/import", R"({"data":{},"overwrite":false})", 400,
     "/detail", kPresent},
    {"search needs a query text", "POST", "/api/memory/search", R"({"query":5})", 400, "/detail",
     kPresent},
    {"unknown path", "GET", "/api/nothing/here", "", 404, "/detail", kPresent},
    {"wrong method", "GET", "/api/memory/smart-store", "", 405, "/detail", kPresent},
    {"nothing stored by the failures", "GET", "/api/memory/stats", "", 200, "/total", 1},
};

// One engine process on a fresh folder runs the whole table, so the first step truly sees a first
// run with no mode chosen.
TEST(EngineApi, RequestTable) {
  TempDir home;
  EngineProcess engine(home.path());
  // A port of 0 or less means the engine never came up. Its stderr is printed to say why, and
  // ASSERT stops here rather than letting every step fail.
  ASSERT_GT(engine.port(), 0) << engine.stderr_text();
  for (const auto& step : kSteps) {
    // Every failure in the loop is tagged with the step's name, so a broken step can be told apart
    // from the others.
    SCOPED_TRACE(step.name);
    auto a = engine.call(step.method, step.path, step.body);
    EXPECT_EQ(a.status, step.status) << a.body.dump();
    // Whatever the step expects, any reply with status 400 or above must have an object body with
    // a string detail.
    if (a.status >= 400) {
      ASSERT_TRUE(a.body.is_object());
      EXPECT_TRUE(a.body["detail"].is_string()) << "error bodies carry a string detail";
    }
    // An empty pointer string begins with its terminating zero, so *step.pointer is false and the
    // step checks only the status.
    if (*step.pointer) {
      json::json_pointer ptr(step.pointer);
      // contains(ptr) is checked first because the non-const operator[] with a json_pointer would
      // create a missing field instead of failing. ASSERT ends the table here, since later steps
      // rely on what this one should have done.
      ASSERT_TRUE(a.body.is_object() && a.body.contains(ptr)) << a.body.dump();
      if (!step.expected.is_discarded()) {
        // This is json equality, so an array or object must match in full: /projects/0 must be
        // exactly {name: Vorlo, count: 1}, with no extra keys.
        EXPECT_EQ(a.body[ptr], step.expected);
      }
    }
  }
}

// The body is over the size bound, so the engine must refuse it with 413 and a string detail, and
// store nothing. The refusal must still echo the request's Origin in its cross-origin header.
TEST(EngineApi, BodyOverTheLimitIsRefused) {
  TempDir home;
  EngineProcess engine(home.path());
  // About 65 MiB of padding sits inside a JSON string, so the body stays well formed and only its
  // size can cause the refusal.
  std::string huge = R"({"content":"x","pad":")" + std::string(65u * 1024 * 1024, 'x') + "\"}";
  auto h = engine.auth();
  // The Origin header is added on top of the auth headers, so the request is both authorised and
  // cross-origin.
  h.emplace("Origin", "vorlo://localhost");
  auto a = engine.call("POST", "/api/memory/smart-store", huge, h);
  EXPECT_EQ(a.status, 413);
  EXPECT_TRUE(a.body["detail"].is_string());
  // The echoed origin shows that even a refusal made before the body is read carries the
  // cross-origin header.
  EXPECT_EQ(a.headers.find("Access-Control-Allow-Origin")->second, "vorlo://localhost");
  // A total of 0 shows the oversized memory was not stored, even partly.
  EXPECT_EQ(engine.call("GET", "/api/memory/stats").body["total"], 0);
}

}  // namespace
}  // namespace vorlo::testing
