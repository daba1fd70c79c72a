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

 private:
  RunEventKind kind_;
  int code_;
};

using SetupFn = std::function<Result<>(const AppHandle&)>;
using WindowEventFn = std::function<void(const AppHandle&, std::string_view label, WindowEvent&)>;
using RunEventFn = std::function<void(const AppHandle&, RunEvent&)>;
// A web address (http or https) that a page link asked to open in a new window; the page itself
// stays where it is.
using ExternalLinkFn = std::function<void(const AppHandle&, const std::string& url)>;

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
  // Without a handler, such links open nothing.
  AppBuilder& on_external_link(ExternalLinkFn handler) {
    on_external_link_ = std::move(handler);
    return *this;
  }

  // Builds the application on the user-interface thread (the caller's).
  Result<std::unique_ptr<App>> build(const std::shared_ptr<const AppContext>& context);

 private:
  ManagedStates states_;
  InvokeHandler invoke_handler_;
  SetupFn setup_;
  WindowEventFn on_window_event_;
  ExternalLinkFn on_external_link_;
};

}  // namespace vorlo::fw
