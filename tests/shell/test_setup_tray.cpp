#include <gtest/gtest.h>

#include "main/setup.h"
#include "main/tray_menu.h"
#include "main/tray_state.h"
#include "main/windows.h"
#include "support/fake_backend.h"

namespace vorlo::shell {
namespace {

using Calls = std::vector<std::string>;

class Setup : public ::testing::Test {
 protected:
  Setup() { app.shared->states.manage(tray_state); }

  Result<> run_setup() {
    return setup_app(app.handle, [this](const fw::AppHandle& handle) {
      // The start thread comes last, once the tray state holds the status item.
      std::lock_guard lock(handle.state<TrayState>().mutex);
      started_with_item = handle.state<TrayState>().status_item != nullptr;
      ++engine_threads;
    });
  }

  testing::FakeApp app;
  testing::FakeBackend& backend = *app.backend;
  std::shared_ptr<TrayState> tray_state = std::make_shared<TrayState>();
  int engine_threads = 0;
  bool started_with_item = false;
};

// Setup builds the splash, then the tray, then starts the engine once; the disabled middle menu
// item is the engine status, and TrayState holds that same item.
TEST_F(Setup, OpensSplashThenTrayThenStartsTheEngine) {
  ASSERT_TRUE(run_setup());
  EXPECT_EQ(backend.calls(), (Calls{"build splash", "tray vorlo"}));
  EXPECT_TRUE(backend.window("splash")->visible);
  EXPECT_EQ(engine_threads, 1);
  EXPECT_TRUE(started_with_item);

  ASSERT_TRUE(backend.tray);
  const auto& tray = *backend.tray;
  EXPECT_EQ(tray.id, "vorlo");
  EXPECT_EQ(tray.tooltip, "Vorlo");
  EXPECT_FALSE(tray.menu_on_left_click);
  EXPECT_EQ(tray.icon.rgba, backend.icon->rgba);
  ASSERT_EQ(tray.menu.size(), 3u);
  const std::vector<std::tuple<std::string, std::string, bool>> expected{
      {"open", "Ouvrir Vorlo", true},
      {"state", "Moteur : d\u00e9marrage\u2026", false},
      {"quit", "Quitter", true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::make_tuple(tray.menu[i]->id(), tray.menu[i]->text(), tray.menu[i]->enabled()),
              expected[i]);
  }
  // The stored status item is the one the menu shows.
  EXPECT_EQ(tray_state->status_item, tray.menu[1]);
}

// The icon is read after the splash is built but before the tray, so its absence leaves no tray,
// no status item and no engine start.
TEST_F(Setup, MissingIconFailsBeforeTheTrayAndTheEngine) {
  backend.icon.reset();
  auto result = run_setup();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "icône de l'application");
  EXPECT_EQ(backend.calls(), (Calls{"build splash"}));
  EXPECT_FALSE(tray_state->status_item);
  EXPECT_EQ(engine_threads, 0);
}

// The backend's error comes back unchanged and setup stops before the tray.
TEST_F(Setup, SplashBuildFailureIsReturned) {
  backend.fail_builds.insert("splash");
  auto result = run_setup();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), backend.build_error);
  EXPECT_FALSE(backend.tray);
  EXPECT_EQ(engine_threads, 0);
}

class TrayHandlers : public Setup {
 protected:
  // Setup's own calls are cleared so each test sees only what its event caused.
  void SetUp() override {
    ASSERT_TRUE(run_setup());
    backend.clear_calls();
  }
  void icon_event(fw::TrayIconEvent event) { backend.tray->on_icon_event(app.handle, event); }
  void menu_event(const std::string& id) { backend.tray->on_menu_event(app.handle, {id}); }
};

// With no main window a left click raises the splash; once main exists, even hidden, it is shown
// instead.
TEST_F(TrayHandlers, LeftClickShowsTheWindow) {
  icon_event({fw::MouseButton::Left});
  EXPECT_EQ(backend.calls(), (Calls{"show splash", "focus splash"}));

  open_main_window(app.handle, "init();");
  ASSERT_TRUE(backend.hide_window("main"));
  backend.clear_calls();
  icon_event({fw::MouseButton::Left});
  EXPECT_EQ(backend.calls(), (Calls{"show main", "focus main"}));
}

// A host leaving while `main` is hidden would leave nothing to bring it back: it is shown.
TEST_F(TrayHandlers, HostLeavingShowsAHiddenMainWindow) {
  // Only a host leaving while main is hidden shows it; a host appearing does nothing.
  const auto host_change = [&](bool present) { backend.tray->on_host_change(app.handle, present); };
  host_change(false);
  EXPECT_EQ(backend.calls(), Calls{}) << "only the start-up window: nothing to bring back";

  open_main_window(app.handle, "init();");
  backend.clear_calls();
  host_change(false);
  EXPECT_EQ(backend.calls(), Calls{}) << "main shown already";

  ASSERT_TRUE(backend.hide_window("main"));
  backend.clear_calls();
  host_change(true);
  EXPECT_EQ(backend.calls(), Calls{}) << "a host came: it can bring main back";
  host_change(false);
  EXPECT_EQ(backend.calls(), (Calls{"show main", "focus main"}));
  EXPECT_TRUE(backend.window("main")->visible);
}

TEST_F(TrayHandlers, MiddleClickDoesNothing) {
  icon_event({fw::MouseButton::Middle});
  EXPECT_EQ(backend.calls(), Calls{});
}

// Menu ids are compared exactly: state and Quit do nothing, and only quit requests exit with code
// 0.
TEST_F(TrayHandlers, MenuItems) {
  menu_event("open");
  EXPECT_EQ(backend.calls(), (Calls{"show splash", "focus splash"}));
  backend.clear_calls();
  menu_event("state");
  menu_event("Quit");
  EXPECT_EQ(backend.calls(), Calls{});
  EXPECT_FALSE(backend.exit_code);
  menu_event("quit");
  EXPECT_EQ(backend.exit_code, 0);
}

}  // namespace
}  // namespace vorlo::shell
