/*
 * A scripted backend that records requests and applies them to an in-memory map of windows keyed
 * by label. One mutex guards the windows, the closure queue, the call log and the menu items, so
 * test threads and shell code can call in concurrently. Each window request except build fails
 * with "no window <label>" when the label is absent. FakeApp wires a fresh backend into an
 * AppShared and ends its event loop on destruction, so closures still queued are dropped with the
 * test.
 */
#pragma once
// A recording stand-in for the GTK backend: shell logic is tested against it. Every request is
// appended to `calls` as "verb label" (or "verb label: detail"); closures queued for the
// user-interface thread wait in a queue until the test runs them with run_ui_tasks().
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/app_handle.h"
#include "framework/backend.h"

namespace vorlo::testing {

// The text and the failure switch share one mutex, so set_text from another thread and text() from
// the test see a consistent value; set_text_count counts only successful changes.
class FakeMenuItem : public fw::MenuItem {
 public:
  explicit FakeMenuItem(fw::MenuItemConfig config) : config_(std::move(config)) {}
  const std::string& id() const override { return config_.id; }
  std::string text() const override {
    std::lock_guard lock(mutex_);
    return config_.text;
  }
  bool enabled() const override { return config_.enabled; }
  Result<> set_text(const std::string& text) override {
    std::lock_guard lock(mutex_);
    // The switch is not cleared by a failure: every set_text fails and keeps the old text until
    // fail_set_text(false).
    if (fail_next_set_text_) return fail("event loop ended");
    config_.text = text;
    ++set_text_count;
    return {};
  }
  void fail_set_text(bool fail) {
    std::lock_guard lock(mutex_);
    fail_next_set_text_ = fail;
  }
  int set_text_count = 0;

 private:
  mutable std::mutex mutex_;
  fw::MenuItemConfig config_;
  bool fail_next_set_text_ = false;
};

// A snapshot of the build config plus the state the backend changes; the config's init_script is
// updated by set_init_script.
struct FakeWindow {
  fw::WindowConfig config;
  bool visible = false;
  bool focused = false;
  std::vector<std::string> scripts;  // evaluated scripts, in order
};

class FakeBackend : public fw::Backend {
 public:
  // Test controls.
  std::set<std::string> fail_builds;  // labels whose build fails with build_error
  std::string build_error = "window build failed";
  // Returned as-is by tray_host_present; set false to model a desktop without a tray host.
  bool tray_host = true;
  bool ui_loop_ended = false;
  // Returned by default_window_icon; set to nullopt to model a missing icon.
  std::optional<fw::RgbaImage> icon = fw::RgbaImage{1, 1, {0, 0, 0, 255}};
  std::optional<int> exit_code;
  std::optional<fw::TrayConfig> tray;

  // The build is recorded even when it fails, and a label listed in fail_builds fails before the
  // duplicate check.
  Result<> build_window(const fw::WindowConfig& config) override {
    std::lock_guard lock(mutex_);
    record("build " + config.label);
    if (fail_builds.contains(config.label)) return fail(build_error);
    if (windows_.contains(config.label))
      return fail("a window labelled " + config.label + " exists");
    // A new window starts visible only if its config asked for it, and unfocused.
    windows_[config.label] = FakeWindow{config, config.visible};
    return {};
  }
  bool has_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    return windows_.contains(std::string(label));
  }
  Result<> show_window(std::string_view label) override {
    return with_window("show", label, [](FakeWindow& w) { w.visible = true; });
  }
  Result<> focus_window(std::string_view label) override {
    return with_window("focus", label, [](FakeWindow& w) { w.focused = true; });
  }
  Result<> hide_window(std::string_view label) override {
    // Hiding also drops focus, so a later show without focus_window leaves focused false.
    return with_window("hide", label, [](FakeWindow& w) {
      w.visible = false;
      w.focused = false;
    });
  }
  Result<> close_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    record("close " + std::string(label));
    // erase returns the number removed, so 0 means the label was unknown.
    if (windows_.erase(std::string(label)) == 0) return fail("no window " + std::string(label));
    return {};
  }
  bool window_visible(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(label));
    return it != windows_.end() && it->second.visible;
  }
  Result<> set_init_script(std::string_view label, std::string script) override {
    std::lock_guard lock(mutex_);
    record("init " + std::string(label) + ": " + script);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return fail("no window " + std::string(label));
    // An empty script clears the init script instead of storing an empty one.
    if (script.empty()) {
      it->second.config.init_script.reset();
    } else {
      it->second.config.init_script = std::move(script);
    }
    return {};
  }
  Result<> eval_script(std::string_view label, std::string script) override {
    std::lock_guard lock(mutex_);
    record("eval " + std::string(label) + ": " + script);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return fail("no window " + std::string(label));
    it->second.scripts.push_back(std::move(script));
    return {};
  }
  // Queued closures are not recorded in calls; after end_ui_loop every new one is refused.
  Result<> run_on_ui_thread(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (ui_loop_ended) return fail("event loop ended");
    ui_tasks_.push_back(std::move(task));
    return {};
  }
  void request_exit(int code) override {
    std::lock_guard lock(mutex_);
    record("exit " + std::to_string(code));
    exit_code = code;
  }
  Result<std::shared_ptr<fw::MenuItem>> create_menu_item(
      const fw::MenuItemConfig& config) override {
    auto item = std::make_shared<FakeMenuItem>(config);
    std::lock_guard lock(mutex_);
    items_.push_back(item);
    return std::shared_ptr<fw::MenuItem>(item);
  }
  // A later tray replaces the earlier config in `tray`.
  Result<> build_tray(fw::TrayConfig config) override {
    std::lock_guard lock(mutex_);
    record("tray " + config.id);
    tray = std::move(config);
    return {};
  }
  bool tray_host_present() override { return tray_host; }
  std::optional<fw::RgbaImage> default_window_icon() override { return icon; }

  // Runs the queued user-interface closures (and any they queue) on the calling thread.
  int run_ui_tasks() {
    // Each closure is taken out under the lock but run outside it, so a task can call back into
    // this backend (the mutex is not recursive) and queue more tasks, which this same loop then
    // runs; the count includes those.
    int ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (ui_tasks_.empty()) return ran;
        task = std::move(ui_tasks_.front());
        ui_tasks_.pop_front();
      }
      task();
      ++ran;
    }
  }
  // The event loop's end: closures still queued are dropped, as the real loop drops them, and
  // later ones refused. A queued closure holds the application, which holds this backend.
  void end_ui_loop() {
    std::deque<std::function<void()>> dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    ui_loop_ended = true;
    dropped.swap(ui_tasks_);
  }
  size_t pending_ui_tasks() {
    std::lock_guard lock(mutex_);
    return ui_tasks_.size();
  }
  std::optional<FakeWindow> window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // Returns the first item created with that id, or nullptr; items are kept for the backend's
  // lifetime.
  std::shared_ptr<FakeMenuItem> item(const std::string& id) {
    std::lock_guard lock(mutex_);
    for (auto& i : items_)
      if (i->id() == id) return i;
    return nullptr;
  }

 private:
  // Callers already hold mutex_.
  void record(std::string call) { calls_.push_back(std::move(call)); }
  template <class F>
  Result<> with_window(const char* verb, std::string_view label, F change) {
    std::lock_guard lock(mutex_);
    record(std::string(verb) + " " + std::string(label));
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return fail("no window " + std::string(label));
    change(it->second);
    return {};
  }

  std::mutex mutex_;
  std::map<std::string, FakeWindow> windows_;
  std::deque<std::function<void()>> ui_tasks_;
  std::vector<std::string> calls_;
  std::vector<std::shared_ptr<FakeMenuItem>> items_;
};

// An application handle over a fresh fake backend, with nothing registered yet.
struct FakeApp {
  // Member order matters: shared's initializer reads backend and handle reads shared, so
  // reordering these would read unset pointers.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<fw::AppShared> shared = [this] {
    auto s = std::make_shared<fw::AppShared>();
    s->backend = backend;
    return s;
  }();
  fw::AppHandle handle{shared};

  FakeApp() = default;
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;
  // Ending the loop drops closures that hold the application, which would otherwise keep the
  // backend alive through them.
  ~FakeApp() { backend->end_ui_loop(); }
};

}  // namespace vorlo::testing
