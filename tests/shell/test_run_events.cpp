#include <gtest/gtest.h>
#include <signal.h>

#include "main/engine_state.h"
#include "main/run_events.h"
#include "shell_fixtures.h"
#include "support/fake_backend.h"

namespace vorlo::shell {
namespace {

class ExitPath : public ::testing::Test {
 protected:
  ExitPath() {
    app.shared->states.manage(engine_state);
    env.set("VORLO_HOME", tmp.path().string());
    testing::write_file(tmp / "port", "4242");
  }

  // A stored engine whose process is a real child that would run for a long time.
  pid_t store_engine() {
    auto child = platform::ChildProcess::spawn({.program = "/bin/sleep", .args = {"60"}});
    EXPECT_TRUE(child) << child.error();
    const pid_t pid = child->pid();
    engine_state->engine = sidecar::Engine{std::move(*child), "token", 4242};
    return pid;
  }

  void send(fw::RunEventKind kind) {
    fw::RunEvent event(kind, 0);
    on_run_event(app.handle, event);
  }

  testing::TempDir tmp;
  testing::ScopedEnv env;
  testing::FakeApp app;
  std::shared_ptr<EngineState> engine_state = std::make_shared<EngineState>();
};

TEST_F(ExitPath, ExitRequestedStopsAndTakesTheStoredEngine) {
  const pid_t pid = store_engine();
  send(fw::RunEventKind::Ready);
  send(fw::RunEventKind::Exit);
  ASSERT_TRUE(engine_state->engine);
  EXPECT_EQ(::kill(pid, 0), 0);

  send(fw::RunEventKind::ExitRequested);
  EXPECT_FALSE(engine_state->engine);
  EXPECT_NE(::kill(pid, 0), 0);  // stopped and reaped
  EXPECT_FALSE(std::filesystem::exists(tmp / "port")) << "the stopped engine's address is gone";
}

TEST_F(ExitPath, ExitRequestedWithoutAnEngineStopsNothing) {
  send(fw::RunEventKind::ExitRequested);
  EXPECT_FALSE(engine_state->engine);
  // An engine still starting owns its port file; the exit path leaves it alone.
  EXPECT_TRUE(std::filesystem::exists(tmp / "port"));
}

}  // namespace
}  // namespace vorlo::shell
