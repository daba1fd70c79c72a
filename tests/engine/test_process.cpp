// The engine as a process: its files, its streams, its end with the parent, doctor, and the
// store surviving a forced kill and several writers at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <set>

#include "engine_fixture.h"
#include "serve/schema_modules.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/search_memories.h"
#include "store/store.h"

namespace vorlo::testing {
namespace {

using nlohmann::json;

// User and group id given to setpriv and chown when the tests must run as an unprivileged user.
constexpr uid_t kNobody = 65534;

// Runs `vorlo-core doctor` on home (as the unprivileged user `nobody` when as_nobody); its exit
// status and standard output.
std::pair<int, std::string> run_doctor(const std::filesystem::path& home, bool as_nobody = false) {
  // setpriv switches both user and group ids and drops supplementary groups before doctor runs.
  std::string as = as_nobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Standard error is discarded; only standard output is captured.
  std::string cmd = "VORLO_HOME='" + home.string() + "' " + as + VORLO_BUILD_DIR +
                    "/vorlo-core doctor 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose gives a wait status; -1 is returned when doctor did not exit normally, for example on a
  // signal.
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(EngineProcessFiles, TokenIsPrivateAndSurvivesRestarts) {
  TempDir home;
  std::string first;
  {
    EngineProcess engine(home.path());
    ASSERT_GT(engine.port(), 0);
    first = engine.token();
    EXPECT_EQ(first.size(), 64u);
    struct stat st {};
    ASSERT_EQ(::stat((home.path() / "token").c_str(), &st), 0);
    // The 0777 mask keeps only permission bits: only the owner may read or write the token.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(read_file(home.path() / "port"), std::to_string(engine.port()));
  }
  {
    EngineProcess again(home.path());
    // The second engine reads back the token file instead of making a new one.
    EXPECT_EQ(again.token(), first) << "the page keeps the first token it got";
    EXPECT_EQ(again.call("GET", "/api/me").status, 200);
  }
  // A token file holding only whitespace counts as blank; the next engine writes a new
  // 64-character token.
  std::ofstream(home.path() / "token") << "  \n";
  EngineProcess replaced(home.path());
  EXPECT_EQ(replaced.token().size(), 64u) << "a blank token is replaced";
  EXPECT_NE(replaced.token(), first);
}

TEST(EngineProcessFiles, LogsGoToStandardErrorOnly) {
  TempDir home;
  EngineProcess engine(home.path());
  engine.call("POST", "/api/memory/smart-store", R"({"content":"\u00e9t\u00e9 \ud83c\udf1e"})");
  engine.call("POST", "/api/app/mode", "{broken");
  engine.kill();
  // Nothing at all on standard output, even after a request with non-ASCII text and one with a
  // malformed body.
  EXPECT_EQ(engine.stdout_text(), "");
  auto err = engine.stderr_text();
  EXPECT_NE(err.find(std::to_string(engine.port())), std::string::npos);
  // The last log line is ended by a newline even though the engine was killed.
  EXPECT_EQ(err.back(), '\n');
}

TEST(EngineProcessFiles, EndsWhenItsParentIsGone) {
  // The child only blocks in pause until killed; its pid is given to the engine as the parent to
  // watch.
  pid_t parent = ::fork();
  if (parent == 0) {
    ::pause();
    ::_exit(0);
  }
  TempDir home;
  EngineProcess engine(home.path(), {"", parent});
  ASSERT_GT(engine.port(), 0);
  EXPECT_EQ(engine.call("GET", "/health").status, 200) << "alive while the parent is";
  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  // Once the watched process is killed and reaped, the engine must exit on its own with status 0.
  EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(EngineDoctor, ReportsHealthAndFaults) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    int status;
    const char* says;
  } cases[] = {
      {"all well after a run", [](const auto&) {}, 0, "Tout va bien"},
      {"damaged store",
       [](const auto& home) {
         // The WAL and shared-memory files go first, so nothing can rebuild the store from them;
         // the main file then keeps the format header followed by filler bytes.
         std::filesystem::remove(home / "vorlo.db-wal");
         std::filesystem::remove(home / "vorlo.db-shm");
         std::ofstream f(home / "vorlo.db", std::ios::binary | std::ios::trunc);
         f << "SQLite format 3" << std::string(4096, '\x7f');
       },
       1, "[échec]"},
      {"invalid token", [](const auto& home) { std::ofstream(home / "token") << "short"; }, 1,
       "jeton"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    {
      // One run of the engine creates the store, token and port files that each damage then works
      // on.
      EngineProcess engine(home.path());
      engine.call("POST", "/api/memory/smart-store", R"({"content":"un souvenir"})");
    }
    c.damage(home.path());
    auto [status, out] = run_doctor(home.path());
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

// The folder and its files can no longer be written. Root writes anywhere, so under root the
// files go to `nobody`, who then only has read access.
bool make_read_only(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  // Root bypasses permission bits, so under root the entries must also change owner.
  const bool root = ::geteuid() == 0;
  for (const auto& entry : fs::directory_iterator(home)) {
    if (root && ::chown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
    fs::permissions(entry.path(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  if (root && ::chown(home.c_str(), kNobody, kNobody) != 0) return false;
  // The folder keeps read and execute bits so its files can still be listed and opened.
  fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // True only under root: the caller then runs doctor as kNobody so the read-only bits apply.
  return root;
}

TEST(EngineDoctor, ReadOnlyFolderIsSaidReadOnlyNotDamaged) {
  struct Case {
    const char* name;
    bool closed_cleanly;  // the last connection closed: no WAL or shared-memory file left
  } cases[] = {{"after a forced stop", false}, {"after a clean close", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    {
      EngineProcess engine(home.path());
      engine.call("POST", "/api/memory/smart-store", R"({"content":"un souvenir"})");
    }
    if (c.closed_cleanly) {
      // Opening and then closing one more connection makes it the last to close, which removes the
      // WAL file, as checked next.
      auto db = store::Db::open(store::store_file(home.path()));
      ASSERT_TRUE(db);
    }
    // Confirms each case starts from the intended files: WAL present after the forced stop only.
    ASSERT_EQ(std::filesystem::exists(home.path() / "vorlo.db-wal"), !c.closed_cleanly);
    const bool as_nobody = make_read_only(home.path());
    auto [status, out] = run_doctor(home.path(), as_nobody);
    EXPECT_EQ(status, 1) << out;
    // Doctor must call the folder and the store file read-only, the file intact, and must never
    // say it is damaged.
    EXPECT_NE(out.find("«\u00a0" + home.path().string() + "\u00a0» en lecture seule"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("vorlo.db\u00a0» en lecture seule"), std::string::npos) << out;
    EXPECT_NE(out.find("vorlo.db\u00a0» intègre"), std::string::npos) << out;
    EXPECT_EQ(out.find("abîmée"), std::string::npos) << out;
    // Gives the owner full rights back so the temporary folder can be removed.
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
  }
}

TEST(EngineDoctor, SeesARunningEngine) {
  TempDir home;
  EngineProcess engine(home.path());
  auto [status, out] = run_doctor(home.path());
  EXPECT_EQ(status, 0) << out;
  // With an engine running, doctor reports that one answers and exits with 0.
  EXPECT_NE(out.find("un moteur répond"), std::string::npos) << out;
}

// Every write the engine acknowledged is there after SIGKILL in the middle of a burst, and
// found by a search for its own word.
TEST(EngineCrashSafety, KillDuringWritesLosesNothingAcknowledged) {
  TempDir home;
  std::map<std::string, std::string> acknowledged;  // id: the word only its content holds
  std::string token;
  // Three rounds on one home: each engine reopens the store the previous kill left, and must keep
  // the same token.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EngineProcess engine(home.path());
    ASSERT_GT(engine.port(), 0) << engine.stderr_text();
    if (round == 0) token = engine.token();
    EXPECT_EQ(engine.token(), token);
    std::mutex mu;
    std::atomic<bool> stop{false};
    std::atomic<int> acked{0}, writing{3};
    std::vector<std::thread> writers;
    writers.reserve(3);
    for (int w = 0; w < 3; ++w) {
      writers.emplace_back([&, w] {
        for (int i = 0; !stop; ++i) {
          std::string id =
              "r" + std::to_string(round) + "w" + std::to_string(w) + "i" + std::to_string(i);
          json item = {{"id", id}, {"content", "burst " + id}};
          // Writer 0 uses smart-store, whose id comes from the reply; writers 1 and 2 import with
          // their own ids.
          auto a = w == 0 ? engine.call("POST", "/api/memory/smart-store",
                                        json{{"content", "burst " + id}}.dump())
                          : engine.call("POST", "/api/memory/import",
                                        json{{"data", {item}}, {"overwrite", false}}.dump());
          // Once the engine is killed calls fail and the writer stops; only 200 replies are
          // recorded.
          if (a.status != 200) break;
          std::lock_guard lock(mu);
          acknowledged[w == 0 ? a.body["memory"]["id"].get<std::string>() : id] = id;
          ++acked;
        }
        --writing;
      });
    }
    // The kill lands while the writers are busy, a little later in each round.
    const int kill_after = 4 + 4 * round;
    EXPECT_TRUE(vorlo::testing::wait_until([&] { return acked >= kill_after || writing == 0; }));
    // Killed before stop is set, so writes are in flight when the engine dies.
    engine.kill();
    stop = true;
    for (auto& t : writers) t.join();
  }
  ASSERT_GT(acknowledged.size(), 10u);

  auto db = store::Db::open(store::store_file(home.path()));
  ASSERT_TRUE(db) << db.error();
  auto st = db->prepare("PRAGMA integrity_check");
  // integrity_check must return a single row, "ok".
  ASSERT_TRUE(st && st->next().value_or(false));
  EXPECT_EQ(st->text(0), "ok");
  for (const auto& [id, word] : acknowledged) {
    auto found = store::memories::exists(*db, id);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found) << id;
    auto searched = store::memories::search(*db, {.text = word, .project = "", .limit = 8});
    ASSERT_TRUE(searched) << searched.error();
    // A search for the memory's own word must put that memory first.
    EXPECT_TRUE(!searched->empty() && searched->front().id == id) << word;
  }
  // Doctor must also find the store healthy after three kills.
  EXPECT_EQ(run_doctor(home.path()).first, 0);
}

// Four processes (as the engine and several MCP servers would) writing the same store at once.
TEST(StoreSharing, FourProcessesWritingAtOnceLoseNothing) {
  // 4 × 150 = 600 memories and 600 activity events are expected.
  constexpr int kProcesses = 4, kEach = 150;
  TempDir home;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto s = store::Store::open(home.path(), serve::schema_modules(),
                                  1);  // each also races to migrate a new store
      // Exit 2 means the store did not open, 3 that a write or its activity record failed.
      if (!s) ::_exit(2);
      auto db = (*s)->acquire().value();
      for (int i = 0; i < kEach; ++i) {
        store::Memory m;
        m.content = "process " + std::to_string(p) + " item " + std::to_string(i);
        auto saved = store::memories::insert(*db, m);
        // Each insert is followed by its activity record, so event and memory counts must match.
        if (!saved || !store::activity::record(*db, store::activity::kStore, {saved->id})) {
          ::_exit(3);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto s = store::Store::open(home.path(), serve::schema_modules(), 1);
  ASSERT_TRUE(s) << s.error();
  auto db = (*s)->acquire().value();
  // The limit (610) is above the 600 expected, so the list cannot hide a loss.
  auto all = store::memories::list(*db, {kProcesses * kEach + 10, "", true});
  ASSERT_TRUE(all);
  std::set<std::string> contents;
  for (const auto& m : *all) contents.insert(m.content);
  // Every process/item pair gives a distinct text, so 600 distinct contents means none was lost or
  // overwritten.
  EXPECT_EQ(contents.size(), static_cast<size_t>(kProcesses * kEach));
  // "0" as the cursor returns every event recorded, one per insert.
  auto events = store::activity::after(*db, "0");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->events.size(), static_cast<size_t>(kProcesses * kEach));
}

}  // namespace
}  // namespace vorlo::testing
