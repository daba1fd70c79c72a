// `serve` as a process over its life: one per data folder, what it leaves when it ends, and a
// data folder removed under it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "engine_fixture.h"
#include "mcp_process.h"

namespace vorlo::testing {
namespace {

namespace fs = std::filesystem;

// A process that waits to be killed, for an engine to watch as its parent.
struct StandInParent {
  // The child blocks in pause() until a signal ends it; its _exit skips the atexit handlers and
  // static destructors it inherited from the test process. A failed fork leaves pid at -1, which
  // end() treats as nothing to stop.
  StandInParent() {
    pid = ::fork();
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~StandInParent() { end(); }
  // Can be called more than once: the first call sets pid to -1, so the destructor after an
  // explicit end(), as in the "parent gone" case, neither signals nor waits again. waitpid reaps
  // the child so it does not linger as a zombie.
  void end() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  pid_t pid = -1;
};

// A missing file reads as size zero: once the engine has ended, the log file may be gone, and that
// counts as an empty log.
std::uintmax_t size_or_zero(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

TEST(ServeLock, SecondServeOnOneFolderExitsAndMcpWorksBeside) {
  TempDir home;
  EngineProcess first(home.path());
  ASSERT_GT(first.port(), 0);

  // wait_port is off because this engine is expected to exit with status 1 instead of announcing a
  // port.
  EngineProcess second(home.path(), {.wait_port = false});
  EXPECT_EQ(second.wait_exit(), 1);
  EXPECT_NE(second.stderr_text().find("un autre moteur sert déjà"), std::string::npos)
      << second.stderr_text();
  EXPECT_EQ(read_file(home.path() / "port"), std::to_string(first.port()))
      << "the first engine's port stays announced";
  EXPECT_EQ(first.call("GET", "/api/memory/stats").status, 200);

  McpProcess mcp(home.path());
  ASSERT_TRUE(mcp.initialize().contains("result"));
  auto stored = mcp.tool("memory_store", {{"content", "écrit par un assistant"}});
  EXPECT_FALSE(stored["result"].value("isError", false)) << stored.dump();
  EXPECT_EQ(mcp.finish(), 0);
  // The memory written by the MCP process shows in the first engine's count, so both reach the
  // same store while the engine holds the folder.
  EXPECT_EQ(first.call("GET", "/api/memory/stats").body["total"], 1);
}

TEST(ServeEnd, RemovesItsPortFileAndEmptiesTheLogOnEveryWayOfEnding) {
  struct Case {
    const char* name;
    std::function<void(EngineProcess&, StandInParent&)> end;
    bool port_is_another_engines = false;  // a later engine wrote its own port meanwhile
  } cases[] = {
      {"SIGTERM", [](EngineProcess& e, StandInParent&) { e.signal(SIGTERM); }},
      {"SIGINT", [](EngineProcess& e, StandInParent&) { e.signal(SIGINT); }},
      {"SIGHUP", [](EngineProcess& e, StandInParent&) { e.signal(SIGHUP); }},
      {"SIGQUIT", [](EngineProcess& e, StandInParent&) { e.signal(SIGQUIT); }},
      {"SIGUSR1", [](EngineProcess& e, StandInParent&) { e.signal(SIGUSR1); }},
      {"SIGALRM", [](EngineProcess& e, StandInParent&) { e.signal(SIGALRM); }},
      {"parent gone", [](EngineProcess&, StandInParent& p) { p.end(); }},
      {"SIGTERM, port of another engine",
       [](EngineProcess& e, StandInParent&) { e.signal(SIGTERM); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    StandInParent parent;
    EngineProcess engine(home.path(), {.parent_pid = parent.pid});
    ASSERT_GT(engine.port(), 0);
    // Twenty writes make sure the write-ahead log has content. Without them, a zero-size log at
    // the end would prove nothing.
    for (int i = 0; i < 20; ++i) {
      auto stored =
          engine.call("POST", "/api/memory/smart-store",
                      nlohmann::json{{"content", "souvenir " + std::to_string(i)}}.dump());
      ASSERT_EQ(stored.status, 200);
    }
    ASSERT_GT(size_or_zero(home.path() / "vorlo.db-wal"), 0u);
    // A port that cannot be this engine's own: 65000, or 65001 when the engine itself took 65000.
    const std::string other = std::to_string(engine.port() == 65000 ? 65001 : 65000);
    // Written after the engine announced its port, as another engine would. Ending must then leave
    // this file alone and remove only a port file that still holds the engine's own port.
    if (c.port_is_another_engines) std::ofstream(home.path() / "port") << other;

    c.end(engine, parent);
    // Exit status 0 is expected for every way of ending, the signals and the parent's death alike.
    EXPECT_EQ(engine.wait_exit(), 0) << engine.stderr_text();
    if (c.port_is_another_engines)
      EXPECT_EQ(read_file(home.path() / "port"), other);
    else
      EXPECT_FALSE(fs::exists(home.path() / "port"));
    EXPECT_EQ(size_or_zero(home.path() / "vorlo.db-wal"), 0u) << "the log is copied into the store";
  }
}

TEST(ServeStoreGone, HealthSaysNotReadyAndWritesAreRefused) {
  TempDir home;
  EngineProcess engine(home.path());
  ASSERT_EQ(engine.call("GET", "/health", "", httplib::Headers{}).status, 200);
  ASSERT_EQ(engine.call("POST", "/api/memory/smart-store", R"({"content":"avant"})").status, 200);

  // The data folder is removed while the engine runs. Health must then answer 503.
  fs::remove_all(home.path());

  EXPECT_EQ(engine.call("GET", "/health", "", httplib::Headers{}).status, 503);
  // Each write is refused with the store's own words, not as a fault of the engine.
  const std::string refusal = "la base «\u00a0" + (home.path() / "vorlo.db").string() +
                              "\u00a0» n'est plus à sa place (dossier de données supprimé ou "
                              "déplacé) : écriture refusée";
  const struct {
    const char* path;
    const char* body;
  } writes[] = {{"/api/memory/smart-store", R"({"content":"après"})"},
                {"/api/memory/import", R"({"data":[{"content":"importé"}]})"},
                {"/api/settings/ui-lang", R"({"lang":"en"})"}};
  for (const auto& w : writes) {
    auto write = engine.call("POST", w.path, w.body);
    EXPECT_EQ(write.status, 503) << w.path << " " << write.body.dump();
    EXPECT_EQ(write.body.value("detail", ""), refusal) << w.path;
  }
  fs::create_directories(home.path());  // for the engine's output files, read on failure
}

}  // namespace
}  // namespace vorlo::testing
