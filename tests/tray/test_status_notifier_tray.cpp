// The tray item and its menu as a tray host sees them on the session bus: the test's fake
// watcher and host client are tests/tools/tray_host.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "framework/gtk/tray/status_notifier_tray.h"
#include "framework/gtk/tray/tray_host_watch.h"
#include "framework/gtk/ui_thread.h"
#include "tray/tray_host_tool.h"

namespace vorlo::testing {
namespace {

using fw::MouseButton;
using fw::TrayIconEvent;
using nlohmann::json;

// Two pixels, RGBA straight alpha: half-transparent red, opaque blue.
const fw::RgbaImage kIcon{2, 1, {255, 0, 0, 128, 0, 0, 255, 255}};

// Any button other than Left reads as "click middle", so the tests can only tell a left click from
// every other kind.
std::string click_text(const TrayIconEvent& e) {
  return e.button == MouseButton::Left ? "click left" : "click middle";
}

// One private session bus serves the whole suite, from SetUpTestSuite to TearDownTestSuite. Each
// test gets its own watcher, which SetUp starts after adopting this thread as the UI thread. start
// returns only once the watcher has printed "ready".
class TrayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bus_.up(); }
  static void TearDownTestSuite() { bus_.down(); }

  void SetUp() override {
    fw::gtk::adopt_ui_thread();
    watcher_.start();
  }
  // The tray is dropped before its watcher is stopped, so the tray is gone before the watcher it
  // registered with.
  void TearDown() override {
    tray_.reset();
    watcher_.stop();
  }

  // On failure this records a non-fatal failure and returns nullptr, so tray_config still yields a
  // menu and the test goes on with a null entry.
  std::shared_ptr<fw::MenuItem> item(const std::string& id, const std::string& text, bool enabled) {
    auto made = fw::gtk::create_tray_menu_item({id, text, enabled});
    EXPECT_TRUE(made) << made.error();
    return made ? *made : nullptr;
  }

  // The handlers capture this and append to the fixture's vectors. A tray built from this config
  // must therefore not outlive the fixture, which is why TearDown resets tray_ first.
  fw::TrayConfig tray_config() {
    fw::TrayConfig config;
    config.id = "vorlo";
    config.icon = kIcon;
    config.tooltip = "Vorlo";
    config.menu = {item("open", "Ouvrir Vorlo", true), item("state", "Moteur : démarrage…", false),
                   item("quit", "Quitter", true)};
    config.on_icon_event = [this](const fw::AppHandle&, const TrayIconEvent& e) {
      icon_events_.push_back(click_text(e));
    };
    config.on_menu_event = [this](const fw::AppHandle&, const fw::MenuEvent& e) {
      menu_events_.push_back(e.id);
    };
    return config;
  }

  // Each build gets an AppHandle over a newly made AppShared.
  Result<std::unique_ptr<fw::gtk::StatusNotifierTray>> build(fw::TrayConfig config) {
    return fw::gtk::StatusNotifierTray::build(std::move(config),
                                              fw::AppHandle(std::make_shared<fw::AppShared>()));
  }

  // Builds the tray and waits for the watcher to hear of it.
  void build_registered() {
    auto config = tray_config();
    // The item pointers are kept before the config is moved away, so a test can later change an
    // item's text or hand the same items to another tray.
    menu_ = config.menu;
    auto built = build(std::move(config));
    ASSERT_TRUE(built) << built.error();
    tray_ = std::move(*built);
    // next_registration gives "" when its spin budget runs out, and the assertion reports that as
    // a failed registration.
    item_ = watcher_.next_registration();
    ASSERT_FALSE(item_.empty()) << "the tray did not register";
  }

  // Example: host({"click", "Quitter"}) runs tray_host.py click Quitter --item ITEM. A failed run
  // or empty output gives a null json instead of a parse, so the caller's comparison fails instead
  // of throwing.
  json host(std::vector<std::string> args) {
    args.insert(args.end(), {"--item", item_});
    auto out = run_host_tool(args);
    EXPECT_TRUE(out) << out.error();
    return out && !out->empty() ? json::parse(*out) : json();
  }

  // The menu as label/enabled pairs.
  json menu_seen() {
    json seen = json::array();
    for (const auto& entry : host({"menu"})) {
      seen.push_back({entry["label"], entry["enabled"]});
    }
    return seen;
  }

  // This is static inline so that one bus object exists for every TrayTest; it is brought up
  // before the first test of the suite.
  static inline PrivateSessionBus bus_;
  WatcherProcess watcher_;
  std::unique_ptr<fw::gtk::StatusNotifierTray> tray_;
  std::vector<std::shared_ptr<fw::MenuItem>> menu_;
  std::string item_;
  std::vector<std::string> icon_events_;
  std::vector<std::string> menu_events_;
};

TEST_F(TrayTest, RegistersWithTheWatcherUnderItsOwnBusName) {
  build_registered();
  // The name must carry this process's id followed by one more dash-separated part, and the object
  // path must come after it.
  const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
  EXPECT_TRUE(item_.starts_with(prefix)) << item_;
  EXPECT_TRUE(item_.ends_with("/StatusNotifierItem")) << item_;
}

TEST_F(TrayTest, ExportsTheItemProperties) {
  build_registered();
  const json props = host({"props"});
  const std::vector<std::pair<std::string, json>> expected = {
      {"Id", "vorlo"},
      {"Category", "ApplicationStatus"},
      {"Status", "Active"},
      {"ItemIsMenu", false},
      {"Menu", "/MenuBar"},
      {"ToolTip",
       {{"icon_name", ""}, {"pixmaps", json::array()}, {"title", "Vorlo"}, {"description", ""}}},
      // ARGB32, network byte order: A R G B per pixel.
      {"IconPixmap", json::array({{{"width", 2}, {"height", 1}, {"argb", "80ff0000ff0000ff"}}})},
  };
  // value() gives null for a missing property, so an absent property fails with its name attached.
  // The icon traces as 255,0,0,128 giving 80 ff 00 00, then 0,0,255,255 giving ff 00 00 ff.
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(props.value(name, json()), value) << name;
  }
}

TEST_F(TrayTest, ExportsTheMenuItemsInOrderWithTheirTextsAndEnabledFlags) {
  build_registered();
  EXPECT_EQ(menu_seen(),
            json::parse(
                R"([["Ouvrir Vorlo", true], ["Moteur : démarrage…", false], ["Quitter", true]])"));
}

TEST_F(TrayTest, HostGesturesReachTheIconHandlerAsClicks) {
  build_registered();
  const struct {
    const char* command;
    std::vector<std::string> events;
  } cases[] = {
      // One gesture, one click.
      {"activate", {"click left"}},
      {"secondary-activate", {"click middle"}},
      {"context-menu", {}},  // the host opens the exported menu; nothing reaches the handler
  };
  // Every case ends with an activate, so the expected list is the case's events plus one "click
  // left". For context-menu that gives just ["click left"]. There is no spin here: the check
  // relies on the handler running while run_host_tool iterates the main loop waiting for the tool.
  for (const auto& c : cases) {
    icon_events_.clear();
    host({c.command});
    // A later activate flushes whatever the previous command might still deliver.
    host({"activate"});
    auto events = c.events;
    events.push_back("click left");
    EXPECT_EQ(icon_events_, events) << c.command;
  }
}

TEST_F(TrayTest, ClickedMenuItemsReachTheMenuHandlerWithTheirIds) {
  build_registered();
  const std::pair<const char*, const char*> cases[] = {{"Ouvrir Vorlo", "open"},
                                                       {"Quitter", "quit"}};
  for (const auto& [label, id] : cases) {
    menu_events_.clear();
    host({"click", label});
    // The menu event arrives through the main loop, so this thread spins until it is delivered.
    // The next check then requires exactly one event, carrying the item's id.
    EXPECT_TRUE(spin_until([&] { return !menu_events_.empty(); })) << label;
    EXPECT_EQ(menu_events_, std::vector<std::string>{id}) << label;
  }
}

TEST_F(TrayTest, TextSetFromAnotherThreadShowsInTheNextLayout) {
  build_registered();
  const auto& state = menu_[1];
  std::atomic<bool> done = false;
  Result<> result;
  // This thread spins instead of joining at once, because set_text called from another thread may
  // wait on the UI loop. That loop runs only while this thread iterates it.
  std::thread publisher([&] {
    result = state->set_text("Moteur : en marche");
    done = true;
  });
  EXPECT_TRUE(spin_until([&] { return done.load(); }));
  publisher.join();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(state->text(), "Moteur : en marche");
  EXPECT_EQ(
      menu_seen(),
      json::parse(R"([["Ouvrir Vorlo", true], ["Moteur : en marche", false], ["Quitter", true]])"));
}

TEST_F(TrayTest, RegistersAgainWhenTheWatcherRestarts) {
  build_registered();
  watcher_.stop();
  watcher_.start();
  // After the restart the same bus name registers again, not a new one.
  EXPECT_EQ(watcher_.next_registration(), item_);
  EXPECT_EQ(host({"props"}).value("Id", ""), "vorlo");
}

// With no watcher at build time, the build still succeeds, and registration follows once a watcher
// starts.
TEST_F(TrayTest, RegistersWhenTheWatcherAppearsAfterTheBuild) {
  watcher_.stop();
  auto built = build(tray_config());
  ASSERT_TRUE(built) << built.error();
  tray_ = std::move(*built);
  watcher_.start();
  EXPECT_FALSE(watcher_.next_registration().empty());
}

TEST_F(TrayTest, DroppingTheTrayReleasesItsNameAndMenuForTheNextOne) {
  build_registered();
  const std::string first = item_;
  tray_.reset();
  // Dropping the tray must unregister its name. The next tray must then come up under a different
  // name with a full three-item menu.
  EXPECT_TRUE(watcher_.saw("unregistered " + first));
  build_registered();
  EXPECT_NE(item_, first);
  EXPECT_EQ(menu_seen().size(), 3u);
}

TEST_F(TrayTest, ItemsOfADroppedTrayCanServeTheNextOne) {
  build_registered();
  auto config = tray_config();
  // The menu items of the live tray are put in the new config before that tray is dropped, so the
  // same item objects serve both trays.
  config.menu = menu_;
  tray_.reset();
  auto built = build(std::move(config));
  ASSERT_TRUE(built) << built.error();
  tray_ = std::move(*built);
  item_ = watcher_.next_registration();
  EXPECT_EQ(menu_seen().size(), 3u);
}

// This item is not made by create_tray_menu_item, so the tray build must refuse it as a menu of
// another kind.
class ForeignItem : public fw::MenuItem {
 public:
  const std::string& id() const override { return id_; }
  std::string text() const override { return id_; }
  bool enabled() const override { return true; }
  Result<> set_text(const std::string&) override { return {}; }

 private:
  std::string id_ = "foreign";
};

// Each case breaks one part of a valid config. The 2x1 icon needs exactly 8 bytes, so the cases
// give it 7 or 9. A normal build afterwards must still register with three items, which shows the
// refused builds left nothing behind.
TEST_F(TrayTest, RefusesConfigsItCannotShowAndLeavesNothingBehind) {
  const struct {
    const char* name;
    std::function<void(fw::TrayConfig&)> change;
  } cases[] = {
      {"an icon without pixels", [](fw::TrayConfig& s) { s.icon = fw::RgbaImage{}; }},
      {"pixel bytes short of the size", [](fw::TrayConfig& s) { s.icon.rgba.pop_back(); }},
      {"pixel bytes beyond the size", [](fw::TrayConfig& s) { s.icon.rgba.push_back(0); }},
      {"an item of another menu kind",
       [](fw::TrayConfig& s) { s.menu.push_back(std::make_shared<ForeignItem>()); }},
  };
  for (const auto& c : cases) {
    auto config = tray_config();
    c.change(config);
    auto built = build(std::move(config));
    EXPECT_FALSE(built) << c.name;
    if (!built) {
      EXPECT_FALSE(built.error().empty()) << c.name;
    }
  }
  build_registered();
  EXPECT_EQ(menu_seen().size(), 3u);
}

// A second build must fail while the first tray is shown, and leave the first tray's properties
// and menu untouched.
TEST_F(TrayTest, RefusesASecondTrayBesideTheShownOne) {
  build_registered();
  EXPECT_FALSE(build(tray_config()));
  EXPECT_EQ(host({"props"}).value("Id", ""), "vorlo");
  EXPECT_EQ(menu_seen().size(), 3u);
}

// A host is there when the watcher says one is registered: a watcher alone is not enough.
TEST_F(TrayTest, HostIsPresentOnlyWhileTheWatcherHasOne) {
  // The default watcher counts as its own host. changes records only this watch's transitions. The
  // fresh watches asked at once are separate objects, and the --no-host watcher keeps the answer
  // false, so seven alternating values remain.
  fw::gtk::TrayHostWatch watch;
  std::vector<bool> changes;
  watch.on_change([&](bool present) { changes.push_back(present); });
  const auto present = [&] { return watch.host_present(); };
  const auto absent = [&] { return !watch.host_present(); };
  EXPECT_TRUE(spin_until(present)) << "a watcher that plays its own host";
  watcher_.stop();
  EXPECT_TRUE(spin_until(absent)) << "the watcher left";
  EXPECT_FALSE(fw::gtk::TrayHostWatch().host_present()) << "no watcher, asked at once";

  watcher_.start({"watcher", "--no-host"});
  EXPECT_FALSE(fw::gtk::TrayHostWatch().host_present())
      << "a watcher without a host, asked at once";
  EXPECT_TRUE(spin_until([&] { return watcher_.saw("ready") && absent(); }));
  // A second tool process runs the "host" command, registering a host with the running --no-host
  // watcher.
  WatcherProcess host;
  host.start({"host"});
  EXPECT_TRUE(spin_until(present)) << "a host registered";
  host.stop();
  EXPECT_TRUE(spin_until(absent)) << "the host left";
  host.start({"host"});
  EXPECT_TRUE(spin_until(present)) << "another host registered";
  watcher_.stop();
  EXPECT_TRUE(spin_until(absent)) << "the watcher left with its host";
  watcher_.start();
  EXPECT_TRUE(spin_until(present)) << "a watcher with a host came back";
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true, false, true}));
}

// A watcher that hangs (a stuck panel) never holds up the answer: it is the last one the watcher
// gave, while the watcher is asked again in the background.
TEST_F(TrayTest, HostPresenceIsTheLastAnswerWhileTheWatcherHangs) {
  fw::gtk::TrayHostWatch watch;
  // The first true must be in before the watcher is made to hold its answers, so that there is a
  // last answer to fall back on.
  ASSERT_TRUE(spin_until([&] { return watch.host_present(); }));
  watcher_.send_signal(SIGUSR1);
  ASSERT_TRUE(watcher_.saw("holding"));
  WatcherProcess host;
  host.start({"host"});  // the watcher announces a host: the watch asks again
  ASSERT_TRUE(watcher_.saw("held Get"));
  // This is asked while the watcher is still holding the Get, so it must return at once with the
  // earlier true.
  EXPECT_TRUE(watch.host_present());
  watcher_.send_signal(SIGUSR2);
}

TEST(TrayMenuItemTest, SetTextFailsInsteadOfWaitingOnceTheLoopHasEnded) {
  // The threadsafe style runs the death test in a fresh run of the test program, so the child does
  // not share this process's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 2 when the item cannot be made. It exits with 0 only if set_text from
  // another thread, after the loop is marked ended, returned an error and left the text as it was.
  EXPECT_EXIT(
      {
        fw::gtk::adopt_ui_thread();
        auto made = fw::gtk::create_tray_menu_item({"state", "Moteur : démarrage…", false});
        if (!made) std::_Exit(2);
        fw::gtk::mark_ui_loop_ended();
        Result<> result;
        std::thread([&] { result = (*made)->set_text("Moteur : en marche"); }).join();
        std::_Exit(!result && (*made)->text() == "Moteur : démarrage…" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlo::testing
