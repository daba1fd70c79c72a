// The shell's commands and start-up page in real windows: each case runs shell_webview_probe
// under the test display, with every folder it may write to inside a temporary folder, and reads
// the page's report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/command.h"
#include "shell_webview/probe/splash_texts.h"
#include "support/probe_process.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace vorlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
const std::string kProbe = std::string(VORLO_BUILD_DIR) + "/tests/shell_webview_probe";

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_FALSE(root_.path().empty());
    fs::create_directories(downloads());
  }

  fs::path downloads() const { return root_ / "home" / "dl"; }
  fs::path config() const { return root_ / "config"; }

  // Runs the probe in a mode and returns its report (null when it gave none).
  // own_display: in a virtual display of its own, for a probe that reads the screen's pixels,
  // which another test's window shown at the same place would cover.
  json probe(const std::string& mode, bool own_display = false) {
    auto env = testing::environment_with({
        {"VORLO_HOME", (root_ / "data").string()},
        {"HOME", (root_ / "home").string()},
        {"XDG_DATA_HOME", (root_ / "share").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_CONFIG_HOME", config().string()},
        {"XDG_DOWNLOAD_DIR", downloads().string()},
    });
    std::erase_if(env, [](const std::string& kv) { return kv.starts_with("APPIMAGE="); });
    auto command = own_display ? testing::in_virtual_display({kProbe, mode})
                               : testing::on_private_session_bus({kProbe, mode});
    auto run = testing::run_probe(std::move(command), std::move(env));
    EXPECT_EQ(run.status, 0) << run.output;
    return testing::probe_report(run.output);
  }

  testing::TempDir root_;
};

json value(json v) { return {{"value", std::move(v)}}; }
json error(std::string text) { return {{"error", std::move(text)}}; }

TEST_F(RealWindow, CommandsFromThePageAnswerThroughTheBridge) {
  const json report = probe("commands");
  ASSERT_TRUE(report.is_object() && report.contains("calls")) << report;
  const json& calls = report["calls"];
  const std::string saved = (downloads() / "export.json").string();
  const std::string saved_again = (downloads() / "export (2).json").string();
  const struct {
    const char* call;
    json expected;
  } cases[] = {
      {"autostartBefore", value(false)},
      {"autostartOn", value(true)},
      {"autostartAfter", value(true)},
      {"autostartTextFlag",
       error(fw::wrong_type_text("autostart_set", "enabled", "a boolean", "a string"))},
      {"saved", value(saved)},
      {"savedAgain", value(saved_again)},
      {"escapingName", error("nom de fichier refusé")},
      {"nameMissing", error(fw::missing_key_text("save_download", "name"))},
      {"scriptAddress", error("adresse refusée : seuls http et https sont ouverts")},
      {"webAddress", value(nullptr)},
      {"urlMissing", error(fw::missing_key_text("open_external", "url"))},
      {"bigIntUrl", error(fw::wrong_type_text("open_external", "url", "a string", "a BigInt"))},
      {"surrogateUnknown", error(fw::command_not_found_text("open_externals"))},
      {"otherCase", error(fw::command_not_found_text("Open_external"))},
      {"retry", value(nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(calls[c.call], c.expected) << c.call;

  // Only the addresses that passed the checks reach the browser, the init script's opener too.
  EXPECT_EQ(report["opened"],
            json::array({"https://example.invalid/a b?x=1", "https://example.invalid/from-page"}));
  EXPECT_EQ(report["retries"], 1);

  // The init script's globals hold the address and the token unchanged.
  EXPECT_EQ(report["api"], "http://127.0.0.1:" + std::to_string(probe::kInitPort));
  EXPECT_EQ(report["token"], std::string(probe::kInitToken));

  // What the commands left on disk: the entry starts the probe by its quoted path; the trimmed
  // name holds the content byte for byte; the refused name wrote nothing anywhere.
  const std::string entry = testing::read_file(config() / "autostart" / "Vorlo.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + kProbe + "\"\n"), std::string::npos) << entry;
  EXPECT_EQ(testing::read_file(saved), "{\"note\":\"é\"}\n");
  EXPECT_EQ(testing::read_file(saved_again), "");
  EXPECT_FALSE(fs::exists(downloads().parent_path() / "x.json"));
  EXPECT_FALSE(fs::exists(downloads() / "x.json"));
}

TEST_F(RealWindow, StartupPageShowsFailuresAsTextAndRetriesOnce) {
  const json report = probe("splash");
  ASSERT_TRUE(report.is_object() && report.contains("first")) << report;
  EXPECT_EQ(report["setupStarts"], 1);

  // A failing start reported at once, before the page could have loaded, still reaches it; the
  // markup in the texts stays text.
  const json& first = report["first"];
  EXPECT_EQ(first["failed"], true);
  EXPECT_EQ(first["title"], std::string(probe::kFirstTitle));
  EXPECT_EQ(first["lead"], std::string(probe::kFirstLead));
  EXPECT_EQ(first["detail"], std::string(probe::kFirstDetail));
  EXPECT_EQ(first["markupElements"], 0);
  EXPECT_EQ(first["injected"], nullptr);
  EXPECT_EQ(first["retryShown"], true);
  EXPECT_EQ(first["detailShown"], true);

  // One click: one retry_engine call, the starting texts back, the button gone from under the
  // pointer.
  const json& after = report["afterClick"];
  EXPECT_EQ(after["failed"], false);
  EXPECT_EQ(after["title"], "Démarrage du moteur…");
  EXPECT_EQ(after["lead"], "Votre mémoire reste sur cet ordinateur.");
  EXPECT_EQ(after["retryShown"], false);
  EXPECT_EQ(after["detailShown"], false);
  EXPECT_EQ(after["buttonUnderPointer"], false);
  EXPECT_EQ(report["retries"], 1);

  // The retried start's failure replaces the texts and brings the button back; no detail
  // leaves the block empty.
  const json& second = report["second"];
  EXPECT_EQ(second["failed"], true);
  EXPECT_EQ(second["title"], std::string(probe::kSecondTitle));
  EXPECT_EQ(second["lead"], std::string(probe::kSecondLead));
  EXPECT_EQ(second["detail"], "");
  EXPECT_EQ(second["retryShown"], true);
}

// A load of the start-up page shows the state the shell is in: after a failure, the failure with
// its detail and the retry button; once a retried start is under way, the starting state.
TEST_F(RealWindow, StartupPageReloadShowsTheCurrentState) {
  const json report = probe("splash-reload");
  ASSERT_TRUE(report.is_object() && report.contains("reloaded")) << report;
  const struct {
    const char* key;
    json reloaded;               // after the failure
    json retried_then_reloaded;  // with the retried start under way
  } cases[] = {
      {"failed", true, false},
      {"title", probe::kFirstTitle, "Démarrage du moteur…"},
      {"lead", probe::kFirstLead, "Votre mémoire reste sur cet ordinateur."},
      {"detail", probe::kFirstDetail, ""},
      {"retryShown", true, false},
      {"detailShown", true, false},
      {"barShown", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report["reloaded"][c.key], c.reloaded) << c.key;
    EXPECT_EQ(report["retriedThenReloaded"][c.key], c.retried_then_reloaded) << c.key;
  }
  EXPECT_EQ(report["retries"], 1);
}

// The failure display holds in the fixed 560 x 360 window whatever the detail: the wrapper keeps
// its width, the detail wraps and scrolls, and the mark, the texts and the button stay in view.
TEST_F(RealWindow, StartupPageFailureFitsItsWindow) {
  const json report = probe("splash-layout");
  ASSERT_TRUE(report.is_object() && report.contains("longWord")) << report;
  for (const char* state : {"longWord", "longDetail"}) {
    const json& m = report[state];
    SCOPED_TRACE(std::string(state) + ": " + m.dump());
    ASSERT_EQ(m["viewport"], json({{"width", 560}, {"height", 360}}));
    EXPECT_LE(m["page"]["width"].get<double>(), 560);
    EXPECT_LE(m["page"]["height"].get<double>(), 360);
    EXPECT_LE(m["wrap"]["width"].get<double>(), 520);
    EXPECT_GE(m["wrap"]["left"].get<double>(), 20);
    EXPECT_LE(m["wrap"]["right"].get<double>(), 540);
    for (const char* part : {"logo", "title", "lead", "retry", "detail"}) {
      const json& b = m[part];
      EXPECT_GE(b["top"].get<double>(), 0) << part;
      EXPECT_LE(b["bottom"].get<double>(), 360) << part;
      EXPECT_GE(b["left"].get<double>(), 0) << part;
      EXPECT_LE(b["right"].get<double>(), 560) << part;
      EXPECT_GT(b["height"].get<double>(), 0) << part;
    }
    EXPECT_EQ(m["logo"]["height"], 36);
    EXPECT_EQ(m["leadLines"], 2);
    // The French quotes around "vorlo-core doctor" never break from the command.
    ASSERT_EQ(m["quoteLines"].size(), 2u);
    EXPECT_EQ(m["quoteLines"][0], m["quoteLines"][1]);
    // Wrapped, never wider than its block.
    EXPECT_LE(m["detailContent"]["scrollWidth"], m["detailContent"]["clientWidth"]);
  }
  const json& scrolled = report["longDetail"]["detailContent"];
  EXPECT_GT(scrolled["scrollHeight"].get<double>(), scrolled["clientHeight"].get<double>());
  EXPECT_LE(report["longDetail"]["detail"]["height"].get<double>(), 180 + 2 * 12);
}

// Where the page has painted nothing yet, both windows show its background, never a light one.
TEST_F(RealWindow, WindowsShowThePageBackgroundBeforeThePagePaints) {
  const json report = probe("backgrounds", true);
  ASSERT_TRUE(report.is_object() && report.contains("windows")) << report;
  const struct {
    const char* size;
    json colour;
  } cases[] = {{"560x360", {10, 10, 10}}, {"1280x840", {7, 7, 7}}};
  for (const auto& c : cases) {
    const json& window = report["windows"][c.size];
    EXPECT_EQ(window["shown"], c.colour) << c.size << ": " << window;
    EXPECT_EQ(window["own"], c.colour) << c.size << ": " << window;
  }
}

// Whatever loads `main` again (its context menu's "Reload" once offered it) starts with the engine
// announced up last: its address and token, which the announcement itself carried too.
TEST_F(RealWindow, ReloadOfMainAfterARestartStartsWithTheNewAddressAndToken) {
  const json report = probe("reload");
  ASSERT_TRUE(report.is_object() && report.contains("reloaded")) << report;
  const json first = {{"api", "http://127.0.0.1:" + std::to_string(probe::kInitPort)},
                      {"token", probe::kInitToken}};
  const json restarted = {{"api", "http://127.0.0.1:" + std::to_string(probe::kNewPort)},
                          {"token", probe::kNewToken}};
  EXPECT_EQ(report["first"], first);
  json event = restarted;
  event["state"] = "up";
  EXPECT_EQ(report["event"], event);
  EXPECT_EQ(report["reloaded"], restarted);
}

// A right click offers nothing on the page itself (no Back, Forward, Stop or Reload), and cut,
// copy and paste in a text field, in the page's language.
TEST_F(RealWindow, RightClickOffersOnlyEditingInTextFieldsInThePageLanguage) {
  const json report = probe("menu");
  ASSERT_TRUE(report.is_object() && report.contains("requests")) << report;
  EXPECT_EQ(report["requests"], json::array({nullptr, json::array({"Couper", "Copier", "Coller"}),
                                             json::array({"Cut", "Copy", "Paste"})}));
}

}  // namespace
}  // namespace vorlo
