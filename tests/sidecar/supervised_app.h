#pragma once
// A fake application with the managed states, a recording tray status item and an ordered log
// of what the supervisor did: its own steps, the tray texts and the page scripts it evaluated.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "main/engine_state.h"
#include "main/instance_lock.h"
#include "main/tray_menu.h"
#include "main/tray_state.h"
#include "support/fake_backend.h"

namespace vorlo::testing::supervisor {

class SupervisedApp;

// The tray's status item; every text set on it goes to the log.
class RecordingItem : public fw::MenuItem {
 public:
  explicit RecordingItem(SupervisedApp& app) : app_(app) {}
  const std::string& id() const override { return id_; }
  std::string text() const override { return text_; }
  bool enabled() const override { return false; }
  Result<> set_text(const std::string& text) override;

 private:
  SupervisedApp& app_;
  std::string id_ = shell::kStateItem;
  std::string text_ = shell::kStartingText;
};

class SupervisedApp {
 public:
  FakeApp fake;
  std::shared_ptr<shell::EngineState> engine_state = std::make_shared<shell::EngineState>();
  std::shared_ptr<shell::TrayState> tray_state = std::make_shared<shell::TrayState>();
  std::shared_ptr<RecordingItem> item = std::make_shared<RecordingItem>(*this);
  std::shared_ptr<shell::InstanceLock> instance_lock = std::make_shared<shell::InstanceLock>();

  SupervisedApp() {
    fake.shared->states.manage(instance_lock);
    fake.shared->states.manage(engine_state);
    fake.shared->states.manage(tray_state);
    tray_state->status_item = item;
  }
  const fw::AppHandle& app() const { return fake.handle; }
  FakeBackend& backend() { return *fake.backend; }

  void open_window(const std::string& label) {
    fw::WindowConfig config;
    config.label = label;
    (void)backend().build_window(config);
  }
  void store(std::uint16_t port, std::uint64_t generation = 1) {
    std::lock_guard lock(engine_state->mutex);
    engine_state->engine = sidecar::Engine{{}, "token", port};
    engine_state->generation = generation;
  }
  std::optional<std::uint16_t> stored_port() {
    std::lock_guard lock(engine_state->mutex);
    if (!engine_state->engine) return std::nullopt;
    return engine_state->engine->port;
  }

  // Appends `event` after the page scripts evaluated since the last entry.
  void note(const std::string& event) {
    std::lock_guard lock(mutex_);
    flush_scripts();
    log_.push_back(event);
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    flush_scripts();
    return log_;
  }

 private:
  // "eval main: up 4001" for a status script that assigns the address, "eval main: down" for the
  // bare event; scripts in other windows whole.
  void flush_scripts() {
    const auto calls = backend().calls();
    for (; seen_calls_ < calls.size(); ++seen_calls_) {
      const std::string& call = calls[seen_calls_];
      if (!call.starts_with("eval ")) continue;
      if (!call.starts_with("eval main: ")) {
        log_.push_back(call);
        continue;
      }
      std::string entry = call.substr(0, call.find(':')) + ":";
      for (const char* state : {"up", "down", "starting"})
        if (call.find(std::string("state: \"") + state + "\"") != std::string::npos)
          entry += std::string(" ") + state;
      const auto at = call.find("127.0.0.1:");
      if (at != std::string::npos)
        entry += " " + call.substr(at + 10, call.find('"', at) - at - 10);
      log_.push_back(entry);
    }
  }

  std::mutex mutex_;
  std::vector<std::string> log_;
  size_t seen_calls_ = 0;
};

inline Result<> RecordingItem::set_text(const std::string& text) {
  text_ = text;
  app_.note("tray " + text);
  return {};
}

}  // namespace vorlo::testing::supervisor
