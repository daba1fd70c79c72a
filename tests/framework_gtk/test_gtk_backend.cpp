#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/ui_thread.h"

namespace vorlo::fw::gtk {
namespace {

class EmptyContext final : public AppContext {
 public:
  const Identity& identity() const override { return identity_; }
  const std::string& content_security_policy() const override { return policy_; }
  const std::optional<RgbaImage>& default_window_icon() const override { return icon_; }
  std::optional<std::string> asset(std::string_view) const override { return std::nullopt; }
  std::vector<std::string> script_hashes(std::string_view) const override { return {}; }

 private:
  Identity identity_;
  std::string policy_;
  std::optional<RgbaImage> icon_;
};

TEST(GtkBackend, ReleasesTheWebContextWithItself) {
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  gpointer watched = web_context;
  g_object_add_weak_pointer(G_OBJECT(web_context), &watched);
  auto backend = std::make_unique<GtkBackend>(std::make_shared<EmptyContext>(),
                                              GObjectPtr<WebKitWebContext>(web_context), nullptr,
                                              nullptr, nullptr);
  EXPECT_NE(watched, nullptr);
  backend.reset();
  EXPECT_EQ(watched, nullptr);
}

// Once the loop has ended, the main thread is already on its way out with the program's exit
// code: a late exit request must not race it with an exit of its own.
TEST(GtkBackendDeathTest, AnExitRequestAfterTheLoopEndedLeavesTheExitToTheMainThread) {
  EXPECT_EXIT(
      {
        GtkBackend backend(std::make_shared<EmptyContext>(),
                           GObjectPtr<WebKitWebContext>(webkit_web_context_new_ephemeral()),
                           nullptr, nullptr, nullptr);
        mark_ui_loop_ended();
        backend.request_exit(0);
        std::exit(7);  // NOLINT(concurrency-mt-unsafe): stands for the main thread's own exit
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace vorlo::fw::gtk
