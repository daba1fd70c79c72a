/*
 * Configures and drives the two windows: `splash`, shown at start, and `main`, built hidden with
 * the engine's init script. open_main_window builds `main` once, shows it and closes `splash`, and
 * later calls only show it again. The splash failure and starting helpers set the splash page's
 * start script, so a reload keeps showing the last state.
 */
#include "main/windows.h"

#include "main/page_scripts.h"

namespace vorlo::shell {
namespace {

constexpr std::string_view kMain = "main";
constexpr std::string_view kSplash = "splash";
// The background of each page (the start-up page's body, the dashboard's dark theme).
constexpr fw::Color kSplashBackground{0x0a, 0x0a, 0x0a};
constexpr fw::Color kDashboardBackground{0x07, 0x07, 0x07};

// Errors from show and focus are dropped; the window is then left as it is.
void show_and_focus(fw::Backend& backend, std::string_view label) {
  (void)backend.show_window(label);
  (void)backend.focus_window(label);
}

}  // namespace

fw::WindowConfig splash_window_config() {
  fw::WindowConfig config;
  config.label = kSplash;
  config.page = "splash.html";
  config.title = "Vorlo";
  config.inner_size = {560, 360};
  config.resizable = false;
  config.centered = true;
  config.visible = true;
  config.background = kSplashBackground;
  return config;
}

fw::WindowConfig main_window_config(std::string init_script) {
  fw::WindowConfig config;
  config.label = kMain;
  config.page = "index.html";
  config.title = "Vorlo";
  config.inner_size = {1280, 840};
  config.min_inner_size = fw::Size{960, 640};
  config.resizable = true;
  config.centered = false;
  // Built hidden; open_main_window shows and focuses it only after the build succeeds.
  config.visible = false;
  config.init_script = std::move(init_script);
  config.background = kDashboardBackground;
  return config;
}

void open_main_window(const fw::AppHandle& app, std::string init_script) {
  auto& backend = app.backend();
  if (backend.has_window(kMain)) {
    show_and_focus(backend, kMain);
    return;
  }
  auto built = backend.build_window(main_window_config(std::move(init_script)));
  if (!built) {
    // `splash` stays open here so the build error has a page to appear on.
    show_splash_failure(app, "La fenêtre n'a pas pu s'ouvrir", "Redémarrez l'application.",
                        built.error());
    return;
  }
  show_and_focus(backend, kMain);
  // `splash` is closed only after `main` has been shown.
  if (backend.has_window(kSplash)) (void)backend.close_window(kSplash);
}

void show_main_window(const fw::AppHandle& app) {
  auto& backend = app.backend();
  if (backend.has_window(kMain)) {
    show_and_focus(backend, kMain);
  } else if (backend.has_window(kSplash)) {
    show_and_focus(backend, kSplash);
  }
}

void show_hidden_main_window(const fw::AppHandle& app) {
  auto& backend = app.backend();
  if (backend.has_window(kMain) && !backend.window_visible(kMain)) show_and_focus(backend, kMain);
}

void on_window_event(const fw::AppHandle& app, std::string_view label, fw::WindowEvent& event) {
  if (event.kind() != fw::WindowEventKind::CloseRequested || label != kMain) return;
  // A close of `main` is always prevented, so the window is hidden or the application exits, never
  // the window alone destroyed.
  event.prevent_close();
  auto& backend = app.backend();
  // Without a tray host nothing could bring a hidden window back, nor quit: closing quits.
  if (backend.tray_host_present()) {
    (void)backend.hide_window(label);
  } else {
    backend.request_exit(0);
  }
}

void show_splash_failure(const fw::AppHandle& app, const std::string& title,
                         const std::string& lead, const std::string& detail) {
  auto& backend = app.backend();
  if (!backend.has_window(kSplash)) return;
  (void)backend.set_init_script(kSplash, splash_failure_on_load(title, lead, detail));
  (void)backend.eval_script(kSplash, splash_failure_call(title, lead, detail));
}

void show_splash_starting(const fw::AppHandle& app) {
  auto& backend = app.backend();
  // An empty init script clears the failure for later loads, while the page already shown keeps
  // what it displays.
  if (backend.has_window(kSplash)) (void)backend.set_init_script(kSplash, "");
}

}  // namespace vorlo::shell
