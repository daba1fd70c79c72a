/*
 * Tests the shell's window handling against the fake backend: the splash and main configurations,
 * open_main_window and show_main_window, the start-up page's failure display, and close
 * interception in on_window_event. open_splash builds the splash and clears the call log so each
 * test sees only the calls its own step causes.
 */
#include <gtest/gtest.h>

#include "main/page_scripts.h"
#include "main/windows.h"
#include "support/fake_backend.h"

namespace vorlo::shell {
namespace {

using Calls = std::vector<std::string>;

class Windows : public ::testing::Test {
 protected:
  testing::FakeApp app;
  testing::FakeBackend& backend = *app.backend;

  void open_splash() {
    ASSERT_TRUE(backend.build_window(splash_window_config()));
    backend.clear_calls();
  }
};

// main is built hidden with its init script, so open_main_window must show it itself; only the
// splash is shown as built, at a fixed size.
TEST_F(Windows, SplashAndMainAttributes) {
  const auto splash = splash_window_config();
  EXPECT_EQ(splash.label, "splash");
  EXPECT_EQ(splash.page, "splash.html");
  EXPECT_EQ(splash.title, "Vorlo");
  EXPECT_EQ(splash.inner_size.width, 560);
  EXPECT_EQ(splash.inner_size.height, 360);
  EXPECT_FALSE(splash.min_inner_size);
  EXPECT_FALSE(splash.resizable);
  EXPECT_TRUE(splash.centered);
  EXPECT_TRUE(splash.visible);
  EXPECT_FALSE(splash.init_script);

  const auto main = main_window_config("init();");
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Vorlo");
  EXPECT_EQ(main.inner_size.width, 1280);
  EXPECT_EQ(main.inner_size.height, 840);
  ASSERT_TRUE(main.min_inner_size);
  EXPECT_EQ(main.min_inner_size->width, 960);
  EXPECT_EQ(main.min_inner_size->height, 640);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.centered);
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.init_script, "init();");
}

// The splash is closed only after main is built, shown and focused.
TEST_F(Windows, OpenMainBuildsShowsFocusesThenClosesSplash) {
  open_splash();
  open_main_window(app.handle, "init();");
  EXPECT_EQ(backend.calls(), (Calls{"build main", "show main", "focus main", "close splash"}));
  auto main = backend.window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->visible && main->focused);
  EXPECT_EQ(main->config.init_script, "init();");
  EXPECT_FALSE(backend.window("splash"));
}

// A second open finds main built: it only shows and focuses it, keeps the first script and leaves
// the splash open.
TEST_F(Windows, OpenMainAgainOnlyShowsItKeepingTheFirstScriptAndSplash) {
  open_main_window(app.handle, "first();");
  ASSERT_TRUE(backend.hide_window("main"));
  open_splash();
  open_main_window(app.handle, "second();");
  EXPECT_EQ(backend.calls(), (Calls{"show main", "focus main"}));
  EXPECT_EQ(backend.window("main")->config.init_script, "first();");
  EXPECT_TRUE(backend.window("main")->visible);
  EXPECT_TRUE(backend.window("splash"));
}

// The build error becomes the third argument of __vorloFailed, its quotes escaped for a JavaScript
// string; only the first and third calls are checked.
TEST_F(Windows, FailedMainBuildShowsTheFailureOnSplashAndLeavesItOpen) {
  open_splash();
  backend.fail_builds.insert("main");
  backend.build_error = "no \"web\" view";
  open_main_window(app.handle, "init();");
  const auto calls = backend.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "build main");
  EXPECT_EQ(calls[2],
            "eval splash: window.__vorloFailed(\"La fenêtre n'a pas pu s'ouvrir\", "
            "\"Redémarrez l'application.\", \"no \\\"web\\\" view\")");
  EXPECT_TRUE(backend.window("splash"));
}

// What a load of the start-up page shows follows the shell: a failure until the next start
// begins, then the starting state.
TEST_F(Windows, StartupPageLoadsShowTheShellsCurrentState) {
  // show_splash_failure stores the failure as the splash's init script so a reload shows it again;
  // show_splash_starting clears it.
  open_splash();
  show_splash_failure(app.handle, "T", "L", "D");
  EXPECT_EQ(backend.window("splash")->config.init_script, splash_failure_on_load("T", "L", "D"));
  show_splash_starting(app.handle);
  EXPECT_FALSE(backend.window("splash")->config.init_script);
}

// With neither window nothing happens; otherwise main is chosen over the splash.
TEST_F(Windows, ShowMainPrefersMainThenSplashThenNothing) {
  show_main_window(app.handle);
  EXPECT_EQ(backend.calls(), Calls{});

  open_splash();
  show_main_window(app.handle);
  EXPECT_EQ(backend.calls(), (Calls{"show splash", "focus splash"}));

  open_main_window(app.handle, "init();");
  ASSERT_TRUE(backend.hide_window("main"));
  backend.clear_calls();
  show_main_window(app.handle);
  EXPECT_EQ(backend.calls(), (Calls{"show main", "focus main"}));
  EXPECT_TRUE(backend.window("main")->visible);
}

struct CloseCase {
  const char* name;
  const char* label;
  fw::WindowEventKind kind;
  bool tray_host;
  bool prevented;
  Calls calls;
};

class WindowEvents : public Windows, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowEvents, OnlyClosingMainIsIntercepted) {
  const auto& c = GetParam();
  backend.tray_host = c.tray_host;
  fw::WindowEvent event(c.kind);
  on_window_event(app.handle, c.label, event);
  EXPECT_EQ(event.close_prevented(), c.prevented);
  EXPECT_EQ(backend.calls(), c.calls);
}

// Only CloseRequested on the exact label main is prevented: it hides the window when a tray host
// can bring it back, and otherwise exits with code 0.
INSTANTIATE_TEST_SUITE_P(
    Shell, WindowEvents,
    ::testing::Values(
        CloseCase{"MainHidesWithTray",
                  "main",
                  fw::WindowEventKind::CloseRequested,
                  true,
                  true,
                  {"hide main"}},
        // Nothing could bring it back: the program ends as the tray's quit ends it.
        CloseCase{"MainQuitsWithoutTrayHost",
                  "main",
                  fw::WindowEventKind::CloseRequested,
                  false,
                  true,
                  {"exit 0"}},
        CloseCase{
            "SplashClosesNormally", "splash", fw::WindowEventKind::CloseRequested, true, false, {}},
        CloseCase{
            "LabelComparedExactly", "Main", fw::WindowEventKind::CloseRequested, true, false, {}},
        CloseCase{
            "OtherEventsOfMainIgnored", "main", fw::WindowEventKind::Focused, true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no splash window the failure display makes no backend call.
TEST_F(Windows, SplashFailureAfterSplashClosedDoesNothing) {
  show_splash_failure(app.handle, "t", "l", "d");
  EXPECT_EQ(backend.calls(), Calls{});
}

}  // namespace
}  // namespace vorlo::shell
