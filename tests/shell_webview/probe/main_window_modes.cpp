/*
 * Runs two probe modes against the shell's `main` window and reports what the page saw back to the
 * probe. In reload mode, the page's "loaded" and "engine-event" calls advance a small state
 * machine: the first load triggers an engine-up announcement, the event triggers a reload, and the
 * second load reports and exits. In menu mode, an emission hook and a view handler watch the
 * "context-menu" signal, and each menu request schedules the next synthetic right click until
 * three clicks have been made. Each mode keeps its state in a function-local static that its
 * handlers share.
 */
#include "shell_webview/probe/main_window_modes.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <thread>

#include "main/engine_status.h"
#include "main/page_scripts.h"
#include "main/windows.h"
#include "shell_webview/probe/splash_texts.h"

namespace vorlo::probe {
namespace {

using nlohmann::json;

// `main` as the shell builds it, shown at once with a test page.
Result<> build_main(const fw::AppHandle& app, const char* page) {
  // The init script carries kInitPort and kInitToken, which the page reports at its first load.
  fw::WindowConfig window = shell::main_window_config(shell::init_script(kInitPort, kInitToken));
  window.page = page;
  window.visible = true;
  return app.backend().build_window(window);
}

// The web view of the one window (user-interface thread).
WebKitWebView* only_view() {
  // The list's widgets are not referenced, so only the list itself is freed below; the result is
  // null when no toplevel holds a web view directly.
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* item = windows; item && !view; item = item->next) {
    // GTK_BIN needs a GtkWindow, so other toplevels are skipped.
    if (!GTK_IS_WINDOW(item->data)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  return view;
}

// ---- reload ------------------------------------------------------------------------------------

struct ReloadRun {
  // The arguments of the first "loaded" call, kept until the second load reports them.
  std::optional<json> first;
  // The arguments of the page's "engine-event" call; the report holds null if it never came.
  std::optional<json> event;
  int loads = 0;
};
ReloadRun& reload_run() {
  static ReloadRun run;
  return run;
}

bool handle_reload_call(fw::Invoke& call, const ReportFn& report) {
  if (call.command() == "loaded") {
    call.resolve(nullptr);
    // Only the first load announces the restart, and any later load reports and exits; without
    // this count, each reload would announce again.
    if (++reload_run().loads == 1) {
      reload_run().first = call.args();
      // The watchdog's announcement of a restarted engine, from its own thread.
      std::thread([app = call.app()] {
        shell::publish_engine_state(app, shell::EngineStatus::Up, kNewPort, kNewToken);
      }).detach();
      return true;
    }
    report({{"first", reload_run().first.value_or(nullptr)},
            {"event", reload_run().event.value_or(nullptr)},
            {"reloaded", call.args()}});
    call.app().backend().request_exit(0);
    return true;
  }
  if (call.command() == "engine-event") {
    call.resolve(nullptr);
    reload_run().event = call.args();
    // The reload comes only after the page has the event, so the reloaded page must start from the
    // new port and token.
    reload_page();
    return true;
  }
  return false;
}

// ---- menu --------------------------------------------------------------------------------------

// Each right click asks for a menu (the emission hook sees every request); the probe's own
// handler, connected after the program's, sees only the menus the program lets through, and
// keeps them from showing.
struct MenuRun {
  fw::AppHandle* app = nullptr;
  ReportFn report;
  json plain;
  json field;
  // One entry per menu request: null if the program held the menu back, or the list of item labels
  // if it let the menu through.
  json requests = json::array();
  int step = 0;
};
MenuRun& menu_run() {
  static MenuRun run;
  return run;
}

// Sends a synthetic secondary-button press and release at page coordinates; the root coordinates
// add the window origin, e.g. origin (100, 50) and {x: 10, y: 20} give (110, 70).
void right_click(const json& at) {
  WebKitWebView* view = only_view();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The window is referenced because gdk_event_free releases it.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = at["x"].get<double>();
    event->button.y = at["y"].get<double>();
    event->button.x_root = origin_x + event->button.x;
    event->button.y_root = origin_y + event->button.y;
    event->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
  }
}

void next_menu_step() {
  fw::Backend& backend = menu_run().app->backend();
  // The post-increment switches on the old value: step 0 comes from the "targets" call, and steps
  // 1 to 3 come from the idle callback after each request, so the report follows the third
  // request.
  switch (menu_run().step++) {
    case 0:
      right_click(menu_run().plain);
      break;
    case 1:
      right_click(menu_run().field);
      break;
    case 2:
      // The page switches to English; the click is queued after the change reaches it.
      (void)backend.eval_script("main", "document.documentElement.lang = \"en\";");
      (void)backend.run_on_ui_thread([] { right_click(menu_run().field); });
      break;
    default:
      menu_run().report({{"requests", menu_run().requests}});
      backend.request_exit(0);
  }
}

gboolean on_menu_requested(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  // A placeholder that on_menu_let_through replaces if the program lets this menu through.
  menu_run().requests.push_back(nullptr);
  // Deferring to idle lets the current signal emission finish before the next click or the report.
  g_idle_add(
      [](gpointer) -> gboolean {
        next_menu_step();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // An emission hook that returns TRUE stays installed for later requests.
  return TRUE;
}

// The deprecated GtkAction is the only way to read an item's label back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
gboolean on_menu_let_through(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                             WebKitHitTestResult*, gpointer) {
  json items = json::array();
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      items.push_back("-");
      continue;
    }
    GtkAction* action = webkit_context_menu_item_get_action(item);
    items.push_back(action ? gtk_action_get_label(action) : "?");
  }
  // Fills the entry that the emission hook pushed for this same request.
  menu_run().requests.back() = items;
  return TRUE;
}
#pragma GCC diagnostic pop

bool handle_menu_call(fw::Invoke& call, const ReportFn& report) {
  if (call.command() != "targets") return false;
  call.resolve(nullptr);
  menu_run().report = report;
  // Each target is an object with "x" and "y", as right_click reads it.
  menu_run().plain = call.args()["plain"];
  menu_run().field = call.args()["field"];
  next_menu_step();
  return true;
}

}  // namespace

void reload_page() { webkit_web_view_reload(only_view()); }

Result<> start_reload_mode(const fw::AppHandle& app) { return build_main(app, "reload.html"); }

Result<> start_menu_mode(const fw::AppHandle& app) {
  TRY(build_main(app, "menu.html"));
  // A static copy keeps the handle alive after this call returns, so the pointer stays valid; the
  // copy is made only on the first call.
  static fw::AppHandle kept = app;
  menu_run().app = &kept;
  WebKitWebView* view = only_view();
  if (!view) return fail("no web view");
  // The hook sees every WebKitWebView's "context-menu" emission, including those the program
  // stops.
  g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0,
                             on_menu_requested, nullptr, nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_menu_let_through), nullptr);
  return {};
}

bool handle_main_window_call(fw::Invoke& call, const ReportFn& report) {
  // Reload commands are tried first; a call neither mode knows returns false.
  return handle_reload_call(call, report) || handle_menu_call(call, report);
}

}  // namespace vorlo::probe
