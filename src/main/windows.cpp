#include "main/windows.h"

#include "main/page_scripts.h"

namespace vorlo::shell {
namespace {

constexpr std::string_view kMain = "main";
constexpr std::string_view kSplash = "splash";

void show_and_focus(fw::Backend& backend, std::string_view label) {
  (void)backend.show_window(label);
  (void)backend.focus_window(label);
}

}  // namespace

fw::WindowSpec splash_window_spec() {
  fw::WindowSpec spec;
  spec.label = kSplash;
  spec.page = "splash.html";
  spec.title = "Vorlo";
  spec.inner_size = {560, 360};
  spec.resizable = false;
  spec.centered = true;
  spec.visible = true;
  return spec;
}

fw::WindowSpec main_window_spec(std::string init_script) {
  fw::WindowSpec spec;
  spec.label = kMain;
  spec.page = "index.html";
  spec.title = "Vorlo";
  spec.inner_size = {1280, 840};
  spec.min_inner_size = fw::Size{960, 640};
  spec.resizable = true;
  spec.centered = false;
  spec.visible = false;
  spec.init_script = std::move(init_script);
  return spec;
}

void open_main_window(const fw::AppHandle& app, std::string init_script) {
  auto& backend = app.backend();
  if (backend.has_window(kMain)) {
    show_and_focus(backend, kMain);
    return;
  }
  auto built = backend.build_window(main_window_spec(std::move(init_script)));
  if (!built) {
    show_splash_failure(app, "La fenêtre n'a pas pu s'ouvrir", "Redémarrez l'application.",
                        built.error());
    return;
  }
  show_and_focus(backend, kMain);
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

void on_window_event(const fw::AppHandle& app, std::string_view label, fw::WindowEvent& event) {
  if (event.kind() != fw::WindowEventKind::CloseRequested || label != kMain) return;
  event.prevent_close();
  auto& backend = app.backend();
  // Without a tray host the tray cannot bring a hidden window back: minimise it instead.
  if (backend.tray_host_present()) {
    (void)backend.hide_window(label);
  } else {
    (void)backend.iconify_window(label);
  }
}

void show_splash_failure(const fw::AppHandle& app, const std::string& title,
                         const std::string& lead, const std::string& detail) {
  auto& backend = app.backend();
  if (!backend.has_window(kSplash)) return;
  (void)backend.eval_script(kSplash, splash_failure_call(title, lead, detail));
}

}  // namespace vorlo::shell
