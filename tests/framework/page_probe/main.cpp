// Opens one page of the test asset set in a real window and prints what the page reports:
//   framework_page_probe <page>   ->   "REPORT <json>" on standard output, exit status 0.
// "tampered.html" is served with one character of its inline script changed, while its hash
// list stays the one computed from the built page. Ends with status 3 after kProbeBudget.
#include <glib.h>

#include <cstdio>
#include <string>

#include "context/app_context.h"
#include "context/asset_table.h"
#include "framework/app_builder.h"

namespace vorlo::ctx {
extern const AssetTable kTestAssets;
}

namespace {

using namespace vorlo;

constexpr unsigned kProbeBudgetSeconds = 30;

class TamperedContext final : public ctx::AppContext {
 public:
  explicit TamperedContext(std::shared_ptr<const ctx::AppContext> built)
      : built_(std::move(built)) {}
  const ctx::Identity& identity() const override { return built_->identity(); }
  const std::string& content_security_policy() const override {
    return built_->content_security_policy();
  }
  const std::optional<fw::RgbaImage>& default_window_icon() const override {
    return built_->default_window_icon();
  }
  std::optional<std::string> asset(std::string_view path) const override {
    auto bytes = built_->asset(path);
    if (bytes && path == "/tampered.html") {
      auto at = bytes->find("__tamperedRan = 1;");
      if (at != std::string::npos) (*bytes)[at + 16] = '2';
    }
    return bytes;
  }
  bool has_asset(std::string_view path) const override { return built_->has_asset(path); }
  std::vector<std::string> script_hashes(std::string_view page) const override {
    return built_->script_hashes(page);
  }

 private:
  std::shared_ptr<const ctx::AppContext> built_;
};

bool handle_command(fw::Invoke& call) {
  const std::string& name = call.command();
  if (name == "echo") {
    call.resolve(call.args().value("value", nlohmann::json()));
  } else if (name == "fail") {
    call.reject("échec voulu");
  } else if (name == "needs_text") {
    auto text = call.string_arg("text");
    if (text)
      call.resolve(*text);
    else
      call.reject(text.error());
  } else if (name == "report") {
    std::printf("REPORT %s\n", call.args().dump().c_str());
    std::fflush(stdout);
    call.resolve(nullptr);
    call.app().backend().request_exit(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: framework_page_probe <page>\n");
    return 2;
  }
  std::string page = argv[1];
  auto built = ctx::make_app_context(ctx::kTestAssets);
  if (!built) {
    std::fprintf(stderr, "context: %s\n", built.error().c_str());
    return 2;
  }
  fw::AppBuilder builder;
  builder.invoke_handler(handle_command).setup([page](const fw::AppHandle& app) -> fw::Result<> {
    g_timeout_add_seconds(
        kProbeBudgetSeconds,
        [](gpointer) -> gboolean {
          std::fprintf(stderr, "the page did not report in time\n");
          std::_Exit(3);
        },
        nullptr);
    return app.backend().build_window(
        {.label = "probe", .page = page, .title = "probe", .inner_size = {640, 480}});
  });
  auto app = builder.build(std::make_shared<TamperedContext>(*built));
  if (!app) {
    std::fprintf(stderr, "build: %s\n", app.error().c_str());
    return 2;
  }
  (*app)->run([](const fw::AppHandle&, fw::RunEvent&) {});
}
