#pragma once
// Assembles and runs the real GTK/WebKit application.
#include <functional>
#include <memory>

#include "framework/app_context.h"
#include "framework/app_handle.h"
#include "framework/command.h"
#include "framework/window.h"

namespace vorlo::fw {

enum class RunEventKind { Ready, ExitRequested, Exit };

class RunEvent {
 public:
  RunEvent(RunEventKind kind, int code) : kind_(kind), code_(code) {}
  RunEventKind kind() const { return kind_; }
  int code() const { return code_; }
  void prevent_exit() { exit_prevented_ = true; }
  bool exit_prevented() const { return exit_prevented_; }

 private:
  RunEventKind kind_;
  int code_;
  bool exit_prevented_ = false;
};

using SetupFn = std::function<Result<>(const AppHandle&)>;
using WindowEventFn = std::function<void(const AppHandle&, std::string_view label, WindowEvent&)>;
using RunEventFn = std::function<void(const AppHandle&, RunEvent&)>;

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop on the calling thread; the process ends with the exit request's code.
  [[noreturn]] virtual void run(RunEventFn on_run_event) = 0;
  virtual AppHandle handle() const = 0;
};

class AppBuilder {
 public:
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> state) {
    states_.manage<T>(std::move(state));
    return *this;
  }
  AppBuilder& invoke_handler(InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
  }
  AppBuilder& setup(SetupFn setup) {
    setup_ = std::move(setup);
    return *this;
  }
  AppBuilder& on_window_event(WindowEventFn handler) {
    on_window_event_ = std::move(handler);
    return *this;
  }

  // Builds the application on the user-interface thread (the caller's).
  Result<std::unique_ptr<App>> build(const std::shared_ptr<const AppContext>& context);

 private:
  ManagedStates states_;
  InvokeHandler invoke_handler_;
  SetupFn setup_;
  WindowEventFn on_window_event_;
};

}  // namespace vorlo::fw
