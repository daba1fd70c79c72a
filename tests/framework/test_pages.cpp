// Real pages in a real window: each case runs framework_page_probe under the test display with
// its own data and cache folders and reads the page's report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "framework/command.h"
#include "support/probe_process.h"
#include "support/temp_dir.h"

namespace vorlo {
namespace {

namespace fs = std::filesystem;
class RealPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_FALSE(home_.path().empty());
  }

  struct Outcome {
    nlohmann::json report;  // null when the probe gave none
    int status = -1;        // exit status
    std::string output;
  };

  // Runs the probe on a page and expects a clean end; returns its report.
  nlohmann::json open(const std::string& page) {
    Outcome run = probe({page});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.report;
  }

  Outcome probe(std::vector<std::string> args) {
    const std::string probe = std::string(VORLO_BUILD_DIR) + "/tests/framework_page_probe";
    args.insert(args.begin(), probe);
    auto env = testing::environment_with({{"XDG_DATA_HOME", (home_ / "data").string()},
                                          {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    auto run = testing::run_probe(std::move(args), std::move(env));
    EXPECT_TRUE(fs::is_directory(home_ / "data" / "com.vorlo.memory"));
    return Outcome{testing::probe_report(run.output), run.status, run.output};
  }

  testing::TempDir home_;
};

// A report's value at `key`, null when the report lacks it (a const JSON has no entry to add).
nlohmann::json field(const nlohmann::json& report, const std::string& key) {
  return report.is_object() ? report.value(key, nlohmann::json()) : nlohmann::json();
}

TEST_F(RealPage, StartUpPageGetsAFreshStyleNonceNamedByItsHeader) {
  auto report = open("splash.html");
  ASSERT_TRUE(report.is_object()) << report;
  // The nonced style element applies; the one without a nonce does not.
  EXPECT_EQ(report["bodyColor"], "rgb(1, 2, 3)");
  EXPECT_NE(report["plainColor"], "rgb(9, 9, 9)");
  EXPECT_EQ(report["inlineRan"], true);
  const auto& fetched = report["fetched"];
  ASSERT_EQ(fetched.size(), 2u);
  std::vector<std::string> nonces;
  for (const auto& f : fetched) {
    ASSERT_TRUE(f["nonce"].is_string() && f["csp"].is_string()) << f;
    std::string nonce = f["nonce"];
    std::string csp = f["csp"];
    std::smatch style;
    ASSERT_TRUE(std::regex_search(csp, style, std::regex("style-src [^;]*")));
    EXPECT_NE(style.str().find("'nonce-" + nonce + "'"), std::string::npos) << csp;
    nonces.push_back(nonce);
  }
  EXPECT_NE(nonces[0], nonces[1]);
}

TEST_F(RealPage, ChangedInlineScriptIsRefusedWhileExportScriptsRun) {
  auto report = open("tampered.html");
  ASSERT_TRUE(report.is_object()) << report;
  EXPECT_EQ(report["tamperedRan"], false);
  EXPECT_EQ(report["classicRan"], true);

  auto intact = open("index.html");
  ASSERT_TRUE(intact.is_object()) << intact;
  EXPECT_EQ(intact["inlineRan"], true);
  EXPECT_EQ(intact["secondInlineRan"], true);
  EXPECT_EQ(intact["classicRan"], true);
  EXPECT_EQ(intact["moduleRan"], true);
}

TEST_F(RealPage, BridgeRoundTrip) {
  auto report = open("index.html");
  ASSERT_TRUE(report.is_object()) << report;
  const nlohmann::json calls = field(report, "calls");
  const struct {
    const char* call;
    nlohmann::json expected;
  } cases[] = {
      {"value", {{"value", {{"n", 1}, {"s", "é"}}}}},
      {"rejection", {{"error", "échec voulu"}}},
      {"notFound", {{"error", fw::command_not_found_text("Echo")}}},
      {"missingKey", {{"error", fw::missing_key_text("needs_text", "text")}}},
      {"wrongType", {{"error", fw::wrong_type_text("needs_text", "text", "a string", "a number")}}},
      {"bytePayload", {{"error", fw::raw_payload_text("needs_text", "text")}}},
      {"pairedSurrogates", {{"value", "😀"}}},
      {"loneSurrogate", {{"error", fw::lone_surrogate_text("echo")}}},
      {"loneLowSurrogate", {{"error", fw::lone_surrogate_text("needs_text")}}},
      // The command is looked up first.
      {"loneSurrogateUnknown", {{"error", fw::command_not_found_text("no_such")}}},
      {"bigInt", {{"error", fw::wrong_type_text("needs_text", "text", "a string", "a BigInt")}}},
  };
  for (const auto& c : cases) EXPECT_EQ(field(calls, c.call), c.expected) << c.call;
  // A link that asks for a new window hands its address to the external-link handler once.
  EXPECT_EQ(field(calls, "opened"), nlohmann::json::array({"https://example.invalid/docs?x=1"}));
  // A message that does not carry the run's secret never reaches the handler.
  ASSERT_TRUE(field(calls, "withoutSecret").contains("error")) << calls;
}

TEST_F(RealPage, PageStorageOutlivesTheProcess) {
  auto first = open("index.html");
  auto second = open("index.html");  // same data folder
  ASSERT_TRUE(first.is_object() && second.is_object());
  EXPECT_EQ(first["stored"], nullptr);
  EXPECT_EQ(second["stored"], "kept");
}

TEST_F(RealPage, WindowRequestsAndCloseHandling) {
  Outcome run = probe({"windows"});
  const auto& r = run.report;
  ASSERT_TRUE(r.is_object()) << run.output;
  const struct {
    const char* key;
    nlohmann::json expected;
  } cases[] = {
      {"duplicate_label_refused", true},
      {"shown", true},
      // main's close request is prevented (it is hidden instead); splash closes.
      {"close_main", true},
      {"close_splash", true},
      {"has_main", true},
      {"has_splash", false},
      {"events", {"main close_requested", "splash close_requested", "splash destroyed"}},
      // Requests on a window that is gone fail; on a live one they are queued.
      {"eval_main", true},
      {"eval_splash", false},
      {"show_splash", false},
  };
  for (const auto& c : cases) EXPECT_EQ(field(r, c.key), c.expected) << c.key;
  // Closing the last window asks for the exit with code 0, and the process ends with it.
  EXPECT_NE(run.output.find("EXIT_REQUESTED 0"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0);
}

TEST_F(RealPage, ExitRequestEndsTheProcessWithItsCode) {
  Outcome run = probe({"exit", "7"});
  EXPECT_NE(run.output.find("EXIT_REQUESTED 7"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 7);
}

}  // namespace
}  // namespace vorlo
