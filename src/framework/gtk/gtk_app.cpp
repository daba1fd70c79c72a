// The GTK application: toolkit start, the web context with its data folders and the asset
// protocol, the backend, and the event loop with the setup step and the exit path.
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>

#include "framework/app_builder.h"
#include "framework/fatal.h"
#include "framework/gtk/asset_scheme.h"
#include "framework/gtk/glib_owners.h"
#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/ui_thread.h"

namespace vorlo::fw {
namespace {

// The web view's data (the pages' local storage among it) and its cache, each in a folder named
// after the application's identifier.
gtk::GObjectPtr<WebKitWebContext> new_web_context(const Identity& identity) {
  std::string data_dir = std::string(g_get_user_data_dir()) + "/" + identity.identifier;
  std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + identity.identifier;
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  g_mkdir_with_parents(cache_dir.c_str(), 0700);
  gtk::GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  gtk::GObjectPtr<WebKitWebContext> web_context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  // Every page comes from the embedded table: no memory cache is worth keeping.
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return web_context;
}

// Replies still queued for the session bus (a tray host's last menu click among them) go out
// before the process ends; the host would otherwise see the program vanish without an answer.
void flush_session_bus() {
  gtk::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (bus) g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

class GtkApp final : public App {
 public:
  GtkApp(std::shared_ptr<AppShared> shared, std::shared_ptr<gtk::GtkBackend> backend, SetupFn setup)
      : shared_(std::move(shared)), backend_(std::move(backend)), setup_(std::move(setup)) {}

  AppHandle handle() const override { return AppHandle(shared_); }

  [[noreturn]] void run(RunEventFn on_run_event) override {
    on_run_event_ = std::move(on_run_event);
    backend_->on_exit_requested([this](int code) { exit_requested(code); });
    // A logout, a kill or Ctrl-C in a terminal ends the program as the exit request 0 does.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      g_unix_signal_add(
          signal_number,
          [](gpointer self) -> gboolean {
            static_cast<GtkApp*>(self)->backend_->request_exit(0);
            return G_SOURCE_CONTINUE;
          },
          this);
    }
    (void)gtk::post_to_ui([this] { loop_ready(); });
    gtk_main();
    gtk::mark_ui_loop_ended();
    RunEvent exit(RunEventKind::Exit, exit_code_);
    emit(exit);
    flush_session_bus();
    // The program's one exit, on its main thread.
    std::exit(exit_code_);  // NOLINT(concurrency-mt-unsafe)
  }

 private:
  void emit(RunEvent& event) {
    if (on_run_event_) on_run_event_(handle(), event);
  }

  void loop_ready() {
    if (setup_) {
      auto done = setup_(handle());
      if (!done) fatal("setup failed: " + done.error());
    }
    RunEvent ready(RunEventKind::Ready, 0);
    emit(ready);
  }

  void exit_requested(int code) {
    if (quitting_) return;
    RunEvent event(RunEventKind::ExitRequested, code);
    emit(event);
    quitting_ = true;
    exit_code_ = code;
    gtk_main_quit();
  }

  std::shared_ptr<AppShared> shared_;
  std::shared_ptr<gtk::GtkBackend> backend_;
  SetupFn setup_;
  RunEventFn on_run_event_;
  bool quitting_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result<std::unique_ptr<App>> AppBuilder::build(const std::shared_ptr<const AppContext>& context) {
  if (!context) return fail("no application context");
  if (!gtk_init_check(nullptr, nullptr)) return fail("the display could not be opened");
  gtk::adopt_ui_thread();

  auto web_context = new_web_context(context->identity());
  gtk::register_asset_scheme(web_context.get(), context);
  auto backend =
      std::make_shared<gtk::GtkBackend>(context, std::move(web_context), std::move(invoke_handler_),
                                        std::move(on_window_event_), std::move(on_external_link_));
  if (GdkPixbuf* icon = backend->default_window_pixbuf()) gtk_window_set_default_icon(icon);
  auto shared = std::make_shared<AppShared>();
  shared->backend = backend;
  shared->states = std::move(states_);
  backend->attach(shared);
  return std::unique_ptr<App>(new GtkApp(std::move(shared), std::move(backend), std::move(setup_)));
}

}  // namespace vorlo::fw
