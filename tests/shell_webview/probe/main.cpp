// Runs the shell's own commands, windows and start-up page in real windows and prints what the
// pages report as "REPORT <json>" on standard output:
//   shell_webview_probe commands  ->  `main` built by open_main_window with an init script, its
//                                     test page calling every command through the page bridge
//                                     and the shell's invoke_handler.
//   shell_webview_probe splash    ->  the setup step with the program's own pages: an engine
//                                     start that fails at once, the failure display, one click
//                                     on "Réessayer" and the failure of that second start.
//   shell_webview_probe splash-layout -> the same start-up window showing the longest failure
//                                     texts; the page reports its element boxes.
//   shell_webview_probe backgrounds ->  both windows as the shell builds them, showing a page
//                                     that paints nothing: the colour each one shows.
//   shell_webview_probe splash-reload -> the start-up page reloaded after a failure, then
//                                     after a click on "Réessayer" (the retried start under way).
//   shell_webview_probe reload | menu -> `main` driven from the shell's side
//                                     (main_window_modes.h).
// The browser opener and the engine start are stand-ins that only count and record. Ends with
// status 3 after kProbeBudgetSeconds.
#include <glib.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "context/app_context.h"
#include "context/asset_table.h"
#include "framework/app_builder.h"
#include "framework/gtk/glib_owners.h"
#include "main/commands.h"
#include "main/engine_state.h"
#include "main/page_scripts.h"
#include "main/setup.h"
#include "main/tray_state.h"
#include "main/windows.h"
#include "shell_webview/probe/main_window_modes.h"
#include "shell_webview/probe/splash_texts.h"

namespace vorlo::ctx {
extern const AssetTable kShellWebviewAssets;
}

namespace {

using namespace vorlo;
using nlohmann::json;
using namespace vorlo::probe;

constexpr unsigned kProbeBudgetSeconds = 45;
constexpr unsigned kDriverRepeatMs = 100;

// What the stand-ins saw; touched from the user-interface thread and the start threads.
struct Seen {
  std::mutex mutex;
  json opened = json::array();
  int setup_starts = 0;
  int retries = 0;
};
Seen seen;

void print_report(json report) {
  {
    std::lock_guard lock(seen.mutex);
    report["opened"] = seen.opened;
    report["setupStarts"] = seen.setup_starts;
    report["retries"] = seen.retries;
  }
  std::printf("REPORT %s\n", report.dump().c_str());
  std::fflush(stdout);
}

// The start-up page's failure display as a failing engine start gives it, from a thread of its
// own.
void fail_start_from_thread(const fw::AppHandle& app, std::string title, std::string lead,
                            std::string detail) {
  std::thread([app, title = std::move(title), lead = std::move(lead), detail = std::move(detail)] {
    shell::show_splash_failure(app, title, lead, detail);
  }).detach();
}

// Reads the start-up page back: `until` resolves once the page's class list makes a condition
// hold (the probe's budget bounds it); `snapshot` is what the page shows.
constexpr char kSplashReading[] = R"JS(
  const body = document.body;
  const retry = document.getElementById("retry");
  const text = (id) => document.getElementById(id).textContent;
  const shown = (element) => element.getClientRects().length > 0;
  function until(condition) {
    return new Promise((resolve) => {
      if (condition()) return resolve();
      const watch = new MutationObserver(() => {
        if (!condition()) return;
        watch.disconnect();
        resolve();
      });
      watch.observe(body, { attributes: true, attributeFilter: ["class"] });
    });
  }
  const failed = () => body.classList.contains("failed");
  function snapshot() {
    return {
      failed: failed(),
      title: text("title"),
      lead: text("lead"),
      detail: text("detail"),
      markupElements: document.querySelectorAll("#title *, #lead *, #detail *").length,
      injected: window.__injected === undefined ? null : window.__injected,
      retryShown: shown(retry),
      detailShown: shown(document.getElementById("detail")),
      barShown: shown(document.querySelector(".bar")),
    };
  }
)JS";

// The drivers are evaluated again and again until the page has loaded; each runs once a load.
std::string splash_driver(const char* steps) {
  return std::string(
             "(function () {\n"
             "  if (document.readyState !== \"complete\" || window.__probeRunning) "
             "return;\n"
             "  window.__probeRunning = true;") +
         kSplashReading + steps + "})();";
}

// The first failure, one click on "Réessayer", the second failure.
constexpr char kSplashSteps[] = R"JS(
  (async () => {
    await until(failed);
    const first = snapshot();
    const box = retry.getBoundingClientRect();
    retry.click();
    const afterClick = snapshot();
    // What a second click at the same place would reach.
    const below = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    afterClick.buttonUnderPointer = below === retry;
    await until(failed);
    const second = snapshot();
    window.__VORLO_BRIDGE__.invoke("report", { first, afterClick, second });
  })();
)JS";

// The first failure, a reload, a click on "Réessayer", a reload again; the stage is kept in the
// page's session storage.
constexpr char kSplashReloadSteps[] = R"JS(
  const bridge = window.__VORLO_BRIDGE__;
  const stage = sessionStorage.getItem("probe-stage");
  if (stage === null) {
    until(failed).then(() => {
      sessionStorage.setItem("probe-stage", "failed");
      bridge.invoke("reload", {});
    });
  } else if (stage === "failed") {
    sessionStorage.setItem("probe-reloaded", JSON.stringify(snapshot()));
    sessionStorage.setItem("probe-stage", "retried");
    retry.click();
    bridge.invoke("reload", {});
  } else {
    bridge.invoke("report", {
      reloaded: JSON.parse(sessionStorage.getItem("probe-reloaded")),
      retriedThenReloaded: snapshot(),
    });
  }
)JS";

// Measures the failure display: once with the shell's failure (a long word as detail), once with
// a detail far longer than its block. Runs once, like the driver above.
constexpr char kLayoutDriver[] = R"JS((function () {
  if (document.readyState !== "complete" || window.__probeRunning) return;
  if (!document.body.classList.contains("failed")) return;
  window.__probeRunning = true;
  const byId = (id) => document.getElementById(id);
  function box(element) {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
             height: r.height };
  }
  // The line (its top) on which each French quote of the lead lies.
  function quoteLines(lead) {
    const node = lead.firstChild;
    const text = node.textContent;
    const lineOf = (at) => {
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + 1);
      return Math.round(range.getBoundingClientRect().top);
    };
    return [...text].flatMap((c, i) => (c === "«" || c === "»" ? [lineOf(i)] : []));
  }
  function measure() {
    const lead = byId("lead");
    const detail = byId("detail");
    return {
      quoteLines: quoteLines(lead),
      viewport: { width: innerWidth, height: innerHeight },
      page: { width: document.documentElement.scrollWidth,
              height: document.documentElement.scrollHeight },
      wrap: box(document.querySelector(".wrap")),
      logo: box(document.querySelector(".logo")),
      title: box(byId("title")),
      lead: box(lead),
      leadLines: Math.round(lead.getBoundingClientRect().height /
                            parseFloat(getComputedStyle(lead).lineHeight)),
      retry: box(byId("retry")),
      detail: box(detail),
      detailContent: { scrollWidth: detail.scrollWidth, clientWidth: detail.clientWidth,
                       scrollHeight: detail.scrollHeight, clientHeight: detail.clientHeight },
    };
  }
  const longWord = measure();
  window.__vorloFailed(byId("title").textContent, byId("lead").textContent, "x".repeat(%LONG%));
  window.__VORLO_BRIDGE__.invoke("report", { longWord, longDetail: measure() });
})();)JS";

void repeat_driver(const fw::AppHandle& app, std::string driver) {
  struct Driver {
    fw::AppHandle app;
    std::string script;
  };
  g_timeout_add(
      kDriverRepeatMs,
      [](gpointer data) -> gboolean {
        auto* driver = static_cast<Driver*>(data);
        (void)driver->app.backend().eval_script("splash", driver->script);
        return G_SOURCE_CONTINUE;
      },
      new Driver{app, std::move(driver)});
}

// What the one shown top-level window shows at its centre (read back from the display), and its
// own background colour, under its inner size.
void add_shown_window(json& seen) {
  const fw::gtk::Owned<GList, g_list_free> windows(gtk_window_list_toplevels());
  for (GList* item = windows.get(); item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (!gtk_widget_get_visible(widget) || !surface) continue;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    json window;
    const fw::gtk::GObjectPtr<GdkPixbuf> pixel(
        gdk_pixbuf_get_from_window(surface, width / 2, height / 2, 1, 1));
    if (pixel) {
      const guchar* rgb = gdk_pixbuf_get_pixels(pixel.get());
      window["shown"] = json::array({rgb[0], rgb[1], rgb[2]});
    }
    GdkRGBA* color = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL,
                          "background-color", &color, nullptr);
    const fw::gtk::Owned<GdkRGBA, gdk_rgba_free> own(color);
    if (own) {
      window["own"] = json::array({static_cast<int>(std::lround(own->red * 255)),
                                   static_cast<int>(std::lround(own->green * 255)),
                                   static_cast<int>(std::lround(own->blue * 255))});
    }
    seen[std::to_string(width) + "x" + std::to_string(height)] = window;
  }
}

// One of the shell's windows, shown at once with the page that paints nothing.
fw::WindowConfig blank_page(fw::WindowConfig window) {
  window.page = "blank.html";
  window.visible = true;
  return window;
}

std::string layout_driver() {
  std::string driver = kLayoutDriver;
  driver.replace(driver.find("%LONG%"), 6, std::to_string(kLongDetailLength));
  return driver;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool test_pages =
      mode == "commands" || mode == "backgrounds" || mode == "reload" || mode == "menu";
  if (!test_pages && mode != "splash" && mode != "splash-layout" && mode != "splash-reload") {
    std::fprintf(stderr,
                 "usage: shell_webview_probe commands | splash | splash-layout | splash-reload | "
                 "backgrounds | reload | menu\n");
    return 2;
  }
  auto context =
      test_pages ? ctx::make_app_context(ctx::kShellWebviewAssets) : ctx::create_app_context();
  if (!context) {
    std::fprintf(stderr, "context: %s\n", context.error().c_str());
    return 2;
  }

  const shell::CommandServices services{
      .start_engine_thread =
          [mode](const fw::AppHandle& app) {
            {
              std::lock_guard lock(seen.mutex);
              ++seen.retries;
            }
            // A start that stays under way, as the real one is while it waits for the engine.
            if (mode == "splash-reload") return shell::show_splash_starting(app);
            fail_start_from_thread(app, kSecondTitle, kSecondLead, "");
          },
      .open_url = [](const std::string& url) -> Result<> {
        std::lock_guard lock(seen.mutex);
        seen.opened.push_back(url);
        return {};
      },
  };
  auto handle_call = [services](fw::Invoke& call) {
    // The start-up window is read alone on the display, then makes way for `main`.
    if (call.command() == "painted") {
      call.resolve(nullptr);
      static json seen = json::object();
      add_shown_window(seen);
      auto& backend = call.app().backend();
      if (backend.has_window("main")) {
        print_report({{"windows", seen}});
        backend.request_exit(0);
      } else {
        (void)backend.hide_window("splash");
        (void)backend.build_window(blank_page(shell::main_window_config("")));
      }
      return true;
    }
    if (probe::handle_main_window_call(call, print_report)) return true;
    if (call.command() == "reload") {
      call.resolve(nullptr);
      probe::reload_page();
      return true;
    }
    if (call.command() != "report") return shell::invoke_handler(call, services);
    print_report(call.args());
    call.resolve(nullptr);
    call.app().backend().request_exit(0);
    return true;
  };

  fw::AppBuilder builder;
  builder.manage(std::make_shared<shell::EngineState>())
      .manage(std::make_shared<shell::TrayState>())
      .invoke_handler(handle_call)
      .on_window_event(shell::on_window_event)
      .setup([mode](const fw::AppHandle& app) -> Result<> {
        g_timeout_add_seconds(
            kProbeBudgetSeconds,
            [](gpointer) -> gboolean {
              std::fprintf(stderr, "the page did not report in time\n");
              std::_Exit(3);
            },
            nullptr);
        if (mode == "backgrounds") {
          return app.backend().build_window(blank_page(shell::splash_window_config()));
        }
        if (mode == "reload") return probe::start_reload_mode(app);
        if (mode == "menu") return probe::start_menu_mode(app);
        if (mode == "commands") {
          shell::open_main_window(app, shell::init_script(kInitPort, kInitToken));
          return {};
        }
        if (mode == "splash-layout") {
          auto done = shell::setup_app(app, [](const fw::AppHandle& app) {
            fail_start_from_thread(app, kLayoutTitle, kLayoutLead,
                                   "/" + std::string(kLongWordLength - 1, 'a'));
          });
          if (done) repeat_driver(app, layout_driver());
          return done;
        }
        auto done = shell::setup_app(app, [](const fw::AppHandle& app) {
          {
            std::lock_guard lock(seen.mutex);
            ++seen.setup_starts;
          }
          fail_start_from_thread(app, kFirstTitle, kFirstLead, kFirstDetail);
        });
        if (done)
          repeat_driver(app, splash_driver(mode == "splash" ? kSplashSteps : kSplashReloadSteps));
        return done;
      });
  auto app = builder.build(*context);
  if (!app) {
    std::fprintf(stderr, "build: %s\n", app.error().c_str());
    return 2;
  }
  (*app)->run([](const fw::AppHandle&, fw::RunEvent&) {});
} catch (const std::exception& e) {
  std::fprintf(stderr, "shell_webview_probe: %s\n", e.what());
  return 1;
}
