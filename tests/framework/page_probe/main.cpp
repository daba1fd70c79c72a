// Opens one page of the test asset set in a real window and prints what the page reports:
//   framework_page_probe <page>   ->   "REPORT <json>" on standard output, exit status 0.
// "tampered.html" is served with one character of its inline script changed, while its hash
// list stays the one computed from the built page.
//   framework_page_probe windows  ->  window requests and events once both pages have loaded,
//                                    then the last window closes.
//   framework_page_probe exit <n> ->  asks for the exit with code n during setup.
// Every exit request is printed as "EXIT_REQUESTED <code>". Ends with status 3 after
// kProbeBudgetSeconds.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "context/app_context.h"
#include "context/asset_table.h"
#include "framework/app_builder.h"
#include "tests/support/forwarding_context.h"

namespace vorlo::ctx {
extern const AssetTable kTestAssets;
}

namespace {

using namespace vorlo;

constexpr unsigned kProbeBudgetSeconds = 30;

class TamperedContext final : public testing::ForwardingContext {
 public:
  using ForwardingContext::ForwardingContext;
  std::optional<std::string> asset(std::string_view path) const override {
    auto bytes = ForwardingContext::asset(path);
    if (bytes && path == "/tampered.html") {
      auto at = bytes->find("__tamperedRan = 1;");
      if (at != std::string::npos) (*bytes)[at + 16] = '2';
    }
    return bytes;
  }
};

// What a scenario does with a page's "report" call; pages never end the run themselves.
using ReportSink = std::function<void(const fw::AppHandle&, const nlohmann::json&)>;

// The web addresses that page links asked to open in a new window, in order.
nlohmann::json opened = nlohmann::json::array();

void external_link(const fw::AppHandle& app, const std::string& url) {
  opened.push_back(url);
  // Tells the page, which waits for this before it asks what was opened.
  (void)app.backend().eval_script("probe", "window.dispatchEvent(new Event('vorlo-probe-opened'))");
}

bool handle_command(fw::Invoke& call, const ReportSink& on_report) {
  const std::string& name = call.command();
  if (name == "click") {
    std::string id = call.args().value("id", "");
    std::string script = "document.getElementById(" + nlohmann::json(id).dump() + ").click()";
    if (auto queued = call.app().backend().eval_script("probe", script)) {
      call.resolve(nullptr);
    } else {
      call.reject(queued.error());
    }
  } else if (name == "opened") {
    call.resolve(opened);
  } else if (name == "echo") {
    auto value = call.value_arg("value");
    if (value)
      call.resolve(*value);
    else
      call.reject(value.error());
  } else if (name == "fail") {
    call.reject("échec voulu");
  } else if (name == "needs_text") {
    auto text = call.string_arg("text");
    if (text)
      call.resolve(*text);
    else
      call.reject(text.error());
  } else if (name == "report") {
    call.resolve(nullptr);
    on_report(call.app(), call.args());
  } else {
    return false;
  }
  return true;
}

void print_report(const nlohmann::json& report) {
  std::printf("REPORT %s\n", report.dump().c_str());
  std::fflush(stdout);
}

// One page in one window: its report is the run's, then the run ends.
void page_reported(const fw::AppHandle& app, const nlohmann::json& report) {
  print_report(report);
  app.backend().request_exit(0);
}

// Both pages load; then main refuses its first close request (and hides) while splash closes;
// once splash is gone, the state is reported and main closes for good. Each step follows the
// event before it.
struct WindowScenario {
  nlohmann::json report;
  nlohmann::json events = nlohmann::json::array();
  std::set<std::string> loaded_pages;
  bool closing = false;
  bool main_may_close = false;

  void on_page_report(const fw::AppHandle& app, const nlohmann::json& page) {
    loaded_pages.insert(page.value("page", ""));
    if (closing || !loaded_pages.contains("/index.html") || !loaded_pages.contains("/splash.html"))
      return;
    closing = true;
    auto& ui = app.backend();
    report["close_main"] = ui.close_window("main").has_value();
    report["close_splash"] = ui.close_window("splash").has_value();
  }

  void on_event(const fw::AppHandle& app, std::string_view label, fw::WindowEvent& event) {
    const char* kinds[] = {"close_requested", "destroyed", "focused", "unfocused"};
    auto kind = kinds[static_cast<int>(event.kind())];
    if (event.kind() == fw::WindowEventKind::Focused ||
        event.kind() == fw::WindowEventKind::Unfocused) {
      return;
    }
    events.push_back(std::string(label) + " " + kind);
    if (label == "main" && event.kind() == fw::WindowEventKind::CloseRequested && !main_may_close) {
      event.prevent_close();
      (void)app.backend().hide_window(label);
    }
    if (label == "splash" && event.kind() == fw::WindowEventKind::Destroyed) {
      // Outside the destroy handler, once the toolkit is done with the window.
      (void)app.backend().run_on_ui_thread([this, app] { finish(app); });
    }
  }

  void finish(const fw::AppHandle& app) {
    auto& ui = app.backend();
    report["has_main"] = ui.has_window("main");
    report["has_splash"] = ui.has_window("splash");
    report["eval_main"] = ui.eval_script("main", "1").has_value();
    report["eval_splash"] = ui.eval_script("splash", "1").has_value();
    report["show_splash"] = ui.show_window("splash").has_value();
    report["events"] = events;
    print_report(report);
    main_may_close = true;
    (void)ui.close_window("main");  // the last window: the exit request follows
  }

  Result<> setup(const fw::AppHandle& app) {
    auto& ui = app.backend();
    if (auto r = ui.build_window({.label = "main",
                                  .page = "index.html",
                                  .title = "main",
                                  .inner_size = {800, 600},
                                  .min_inner_size = fw::Size{400, 300},
                                  .visible = false});
        !r) {
      return r;
    }
    if (auto r = ui.build_window({.label = "splash",
                                  .page = "splash.html",
                                  .title = "splash",
                                  .inner_size = {560, 360},
                                  .resizable = false,
                                  .centered = true});
        !r) {
      return r;
    }
    report["duplicate_label_refused"] = !ui.build_window({.label = "splash", .page = "x"});
    report["shown"] = ui.show_window("main").has_value() && ui.focus_window("main").has_value();
    return {};
  }
};

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 2) {
    std::fprintf(stderr, "usage: framework_page_probe <page> | windows | exit <code>\n");
    return 2;
  }
  std::string page = argv[1];
  WindowScenario windows;
  auto built = ctx::make_app_context(ctx::kTestAssets);
  if (!built) {
    std::fprintf(stderr, "context: %s\n", built.error().c_str());
    return 2;
  }
  fw::AppBuilder builder;
  const int exit_code = page == "exit" && argc > 2 ? std::atoi(argv[2]) : 0;
  ReportSink on_report = page_reported;
  if (page == "windows") {
    on_report = [&](const fw::AppHandle& app, const nlohmann::json& r) {
      windows.on_page_report(app, r);
    };
  }
  builder.invoke_handler([&](fw::Invoke& call) { return handle_command(call, on_report); })
      .on_window_event([&](const fw::AppHandle& app, std::string_view label, fw::WindowEvent& e) {
        windows.on_event(app, label, e);
      })
      .on_external_link(external_link)
      .setup([&](const fw::AppHandle& app) -> Result<> {
        g_timeout_add_seconds(
            kProbeBudgetSeconds,
            [](gpointer) -> gboolean {
              std::fprintf(stderr, "the page did not report in time\n");
              std::_Exit(3);
            },
            nullptr);
        if (page == "windows") return windows.setup(app);
        if (page == "exit") {
          app.backend().request_exit(exit_code);
          return {};
        }
        return app.backend().build_window(
            {.label = "probe", .page = page, .title = "probe", .inner_size = {640, 480}});
      });
  auto app = builder.build(std::make_shared<TamperedContext>(*built));
  if (!app) {
    std::fprintf(stderr, "build: %s\n", app.error().c_str());
    return 2;
  }
  (*app)->run([](const fw::AppHandle&, fw::RunEvent& event) {
    if (event.kind() != fw::RunEventKind::ExitRequested) return;
    std::printf("EXIT_REQUESTED %d\n", event.code());
    std::fflush(stdout);
  });
} catch (const std::exception& e) {
  std::fprintf(stderr, "framework_page_probe: %s\n", e.what());
  return 1;
}
