// Starting and stopping the test engine for real, with shortened waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "fake_engine.h"
#include "sidecar/engine_launch.h"
#include "support/scoped_env.h"

namespace vorlo::sidecar {
namespace {

using namespace std::chrono_literals;
using testing::supervisor::EngineHome;
using testing::supervisor::fake_engine_path;
using testing::supervisor::process_ended;
using testing::supervisor::short_timings;

// Every start uses the test engine in the given folder, with the short timings unless a case
// passes others.
Result<Engine> start(const EngineHome& home, EngineTimings timings = short_timings()) {
  return start_engine(fake_engine_path(), home.path(), timings);
}

TEST(StartEngine, ReturnsPortAndTrimmedTokenAndPumpsTheLog) {
  // The expected token shows that the surrounding spaces and the trailing newline are trimmed, and
  // that the doubled backslash in the config comes back as one.
  EngineHome home(
      "stderr=hello\\r\\nworld\\n\ntoken=  tok\"en\\\\-0123456789abcdef0123456789 \\n\n");
  // A port file left from an earlier run must not be taken as this engine's port.
  testing::write_file(home.dir / "port", "1234");  // a stale port from an earlier run
  auto engine = start(home);
  ASSERT_TRUE(engine) << engine.error();
  EXPECT_NE(engine->port, 1234);
  EXPECT_TRUE(check_engine_health(engine->port));
  EXPECT_EQ(engine->token, "tok\"en\\-0123456789abcdef0123456789");
  EXPECT_FALSE(engine->child.has_stderr()) << "the pipe went to the log pump";
  EXPECT_EQ(engine->child.pid(), home.started());

  ASSERT_TRUE(stop_engine(*engine, short_timings()));
  EXPECT_TRUE(process_ended(home.started()));
  // The pump ends with the engine's output; its lines are then all in the log.
  testing::wait_until(
      [&] { return testing::read_file(engine_log_path(home.path())).size() >= 12; });
  EXPECT_EQ(testing::read_file(engine_log_path(home.path())), "hello\nworld\n");
}

TEST(StartEngine, EngineGetsItsArgumentsNullStreamsOwnGroupAndNoOtherDescriptor) {
  EngineHome home;
  // An inherited descriptor (as a lock file would be without close-on-exec) and an inherited
  // VORLO_HOME must both stay behind.
  const int leaked = ::open((home.dir / "app.lock").c_str(), O_RDWR | O_CREAT, 0644);
  // Any descriptor above 0 to 2 would show in the child's "fds" line if it were inherited.
  ASSERT_GE(leaked, 3);
  // ScopedEnv restores the environment when the lambda returns, so the override lasts only for the
  // start.
  auto engine = [&] {
    testing::ScopedEnv env;
    env.set("VORLO_HOME", "/nonexistent");
    return start(home);
  }();
  ::close(leaked);
  ASSERT_TRUE(engine) << engine.error();
  // The child must see only descriptors 0 to 2, so the leaked one is absent, and the parent pid it
  // is given is this test's own.
  EXPECT_EQ(testing::read_file(home.dir / "launch"),
            "args serve --port 0 --parent-pid " + std::to_string(::getpid()) +
                "\nfds 0 1 2\nfd0 /dev/null\nfd1 /dev/null\npgid 1\n");
  EXPECT_TRUE(stop_engine(*engine, short_timings()));
}

TEST(StartEngine, AcceptsThesePortFiles) {
  // A late port file, a port followed by \r\n, a leading plus sign, surrounding spaces and a slow
  // health answer must all still end in a running engine.
  for (const char* config : {"port_delay_ms=300", "port_text={port}\\r\\n", "port_text=+{port}",
                             "port_text= {port} ", "health_delay_ms=400"}) {
    EngineHome home(config);
    auto engine = start(home);
    ASSERT_TRUE(engine) << config << ": " << engine.error();
    EXPECT_TRUE(stop_engine(*engine, short_timings()));
  }
}

TEST(StartEngine, InvalidPortsTimeOutAndStopTheEngine) {
  auto timings = short_timings();
  timings.ready_budget = 400ms;
  const struct {
    const char* port_text;
    bool folder;  // a folder that cannot be deleted before the start stands at `port`
  } cases[] = {{"0", false},     {"", false},     {"-5", false}, {"abc", false},
               {"70000", false}, {"none", false}, {"none", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port_text) + (c.folder ? ", a folder" : ""));
    EngineHome home(std::string("port_text=") + c.port_text);
    if (c.folder) std::filesystem::create_directories(home.dir / "port" / "inside");
    auto engine = start(home, timings);
    ASSERT_FALSE(engine);
    // {secs} is the budget, rounded to whole seconds.
    EXPECT_EQ(engine.error(),
              "le moteur " + fake_engine_path().string() + " n'a pas annoncé son port en 0 s");
    EXPECT_TRUE(process_ended(home.started()));
  }
}

TEST(StartEngine, EarlyExitReportsTheLastLines) {
  const struct {
    const char* config;
    const char* lines;
  } cases[] = {
      {"stderr=a\\nb\\nc\\nd\\n", "d / c / b"},
      {"stderr=x\\n\\ny\\n", "y /  / x"},
      {"stderr=bad \\xff\\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EngineHome home(std::string(c.config) + "\nexit_before_port=3");
    auto engine = start(home);
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error(), std::string("le moteur s'est arrêté au démarrage : ") + c.lines);
  }
}

TEST(StartEngine, NoHealthyAnswerGivesTheHealthTimeout) {
  auto timings = short_timings();
  // The message may read 1 s or 0 s here, so both are accepted.
  timings.ready_budget = 600ms;
  for (const char* health : {"503", "silent"}) {
    EngineHome home(std::string("health=") + health + "\nport_text={port}");
    auto engine = start(home, timings);
    ASSERT_FALSE(engine);
    const std::string prefix = "le moteur Vorlo n'a pas répondu sur le port ";
    EXPECT_TRUE(engine.error().starts_with(prefix)) << engine.error();
    EXPECT_TRUE(engine.error().ends_with(" en 1 s") || engine.error().ends_with(" en 0 s"))
        << engine.error();
    EXPECT_TRUE(process_ended(home.started()));
  }
}

// A token the engine would not accept (too short, a space inside) counts as none.
TEST(StartEngine, MissingBlankOrInvalidTokenStopsTheEngine) {
  for (const char* token :
       {"none", " \\r\\n\\x09", "short-token\\n", "0123456789abcdef 0123456789abcdef"}) {
    EngineHome home(std::string("token=") + token);
    auto engine = start(home);
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error(), "le moteur n'a pas écrit son jeton local");
    EXPECT_TRUE(process_ended(home.started()));
  }
}

TEST(StartEngine, MissingExecutableGivesTheSystemText) {
  EngineHome home;
  const auto exe = home.dir / "vorlo-core";
  // The executable does not exist, so the spawn itself fails and the OS text is passed through.
  auto engine = start_engine(exe, home.path(), short_timings());
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error(), "le moteur " + exe.string() +
                                " n'a pas pu démarrer : No such file or directory (os error 2)");
}

TEST(StopEngine, StopsTheWholeTree) {
  EngineHome home("grandchild=1");
  auto engine = start(home);
  ASSERT_TRUE(engine) << engine.error();
  // The test engine writes the grandchild's pid once it has started it.
  const pid_t grandchild = std::stoi(testing::read_file(home.dir / "grandchild.pid"));
  ASSERT_EQ(::kill(grandchild, 0), 0) << "the grandchild runs";
  EXPECT_TRUE(stop_engine(*engine, short_timings()));
  EXPECT_TRUE(process_ended(engine->child.pid()));
  EXPECT_TRUE(process_ended(grandchild))
      << "the grandchild left the group; the /proc walk finds it";
}

TEST(StopEngine, EndedEngineStopsWithoutError) {
  EngineHome home;
  auto engine = start(home);
  ASSERT_TRUE(engine) << engine.error();
  ASSERT_TRUE(stop_engine(*engine, short_timings()));
  // Stopping an engine that has already ended must also report success.
  EXPECT_TRUE(stop_engine(*engine, short_timings())) << "a second stop finds it ended";
}

}  // namespace
}  // namespace vorlo::sidecar
