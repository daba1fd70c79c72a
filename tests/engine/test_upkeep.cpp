// The nightly job and the daily upkeep on real stores: consolidation, duplicates, deduplication,
// stale archiving, weaving; reruns, dry runs and kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "mcp/tools.h"
#include "memory/graph.h"
#include "memory/graph_links.h"
#include "serve/schema_modules.h"
#include "store/activity.h"
#include "store/memories.h"
#include "store/memory_duplicates.h"
#include "store/memory_links.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "support/temp_dir.h"
#include "upkeep/job.h"
#include "upkeep/runner.h"
#include "upkeep/text_forms.h"

namespace vorlo::upkeep {
namespace {

using std::chrono::days;
using std::chrono::hours;

// Exact forms ignore case, accents, spacing and punctuation (the first two rows). Near forms also
// tolerate a missing leading article (row three). A change of place, date, number, name, pronoun,
// word order or negation keeps even the near forms apart.
TEST(TextForms, WhatTheNearFormSetsAsideAndWhatItKeeps) {
  struct Case {
    const char* a;
    const char* b;
    bool exact, near;
  } cases[] = {
      {"Le serveur tourne sous Debian.", "le  SERVEUR tourne, sous debian", true, true},
      {"Élodie préfère le thé", "Elodie prefere le the !", true, true},
      {"Le serveur tourne sous Debian", "Serveur tourne sous Debian", false, true},
      {"Alice habite à Lyon", "Alice habite à Paris", false, false},                // a place
      {"Réunion le 12 mars", "Réunion le 13 mars", false, false},                   // a date
      {"Le budget est de 300 euros", "Le budget est de 3000 euros", false, false},  // a number
      {"Paul aime le jazz", "Marc aime le jazz", false, false},                     // a name
      {"Il aime le café", "Elle aime le café", false, false},                       // a pronoun
      {"Alice aime Bob", "Bob aime Alice", false, false},                           // the order
      {"Je bois du café", "Je ne bois pas du café", false, false},                  // a negation
  };
  for (const auto& c : cases) {
    // Forms are compared only by equality, so each form serves as a key for grouping duplicates.
    EXPECT_EQ(exact_form(c.a) == exact_form(c.b), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(near_form(c.a) == near_form(c.b), c.near) << c.a << " / " << c.b;
  }
}

TEST(TextForms, SentencesEndAtStopsFollowedByABlank) {
  // "3.5" is not split because its stop has no blank after it. The newline after "!" counts as a
  // blank, "…" ends a sentence, and a last piece with no stop is kept as it is.
  auto s = sentences("Version 3.5 livrée. Pourquoi ? Parce que!\nLigne deux… fin");
  std::vector<std::string> got(s.begin(), s.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Version 3.5 livrée.", "Pourquoi ?", "Parce que!",
                                           "Ligne deux…", "fin"}));
}

TEST(JobTimes, WhenTheJobsAreDue) {
  // night is the most recent nightly hour at or before now; going by the cases below, that hour is
  // 3:00.
  const TimePoint night = latest_nightly_hour(std::chrono::system_clock::now());
  auto run = [](TimePoint started, bool finished = true) {
    return std::optional<LastRun>(LastRun{started, finished, started, false});
  };
  // Due when the last run started before this night's hour, and not due when it started at that
  // hour.
  EXPECT_TRUE(nightly_due(night + std::chrono::minutes(1), run(night - days(1))));
  EXPECT_FALSE(nightly_due(night + std::chrono::minutes(1), run(night)));
  // With night at 3:00, this checks at 8:00 against a run started at midnight, 8 hours earlier:
  // not due. The next case's run started at 6:00 two days before, 50 hours earlier: due.
  EXPECT_FALSE(nightly_due(night + hours(5), run(night - hours(3)))) << "ran at midnight";
  EXPECT_TRUE(nightly_due(night + hours(5), run(night - hours(21) - days(1))))
      << "the engine was off at 3:00 and the last run is more than a day old";
  // A run that never finished is due again, however recent it was.
  EXPECT_TRUE(nightly_due(night + hours(5), run(night - hours(1), false))) << "a killed run";
  EXPECT_TRUE(nightly_due(night, std::nullopt));
  // With the upkeep disabled, it is not due even if it never ran.
  EXPECT_FALSE(daily_due(night, false, std::nullopt)) << "disabled";
  EXPECT_TRUE(daily_due(night, true, run(night - days(1))));
  // 23 hours after the last run is not yet a day, so the upkeep is not due.
  EXPECT_FALSE(daily_due(night, true, run(night - hours(23))));
}

// A memory that arrived and was last consulted long ago.
std::string add(store::Db& db, const std::string& project, const std::string& content,
                const std::string& created = "2025-01-10T08:00:00Z",
                std::vector<std::string> tags = {}, int importance = 5) {
  store::Memory m{.content = content,
                  .project = project,
                  .importance = importance,
                  .tags = std::move(tags),
                  .created_at = created};
  auto saved = store::memories::insert(db, m);
  EXPECT_TRUE(saved) << saved.error();
  // Backdates arrival and consultation through memory_use, found by the record's seq. Without
  // this, each memory would look just arrived, like the two inserted directly in plant(), which
  // the stale archiving and consolidation leave alone.
  auto st = db.prepare(
      "UPDATE memory_use SET arrived_at = '2025-02-01T00:00:00Z',"
      " consulted_at = '2025-02-01T00:00:00Z' WHERE seq = (SELECT seq FROM memories WHERE id = "
      "?1)");
  EXPECT_TRUE(st && st->bind(1, saved->id).run());
  return saved->id;
}

// The copy of "Réunion d'équipe chaque lundi à 9h." that differs only in case and the final stop.
// The destructive mode deletes it, so the tests leave it out of the texts that must survive.
constexpr const char* kExactCopy = "réunion d'équipe chaque LUNDI à 9h";
// The near copy of "Le dentiste s'appelle Martin.", without the article or stop. It is deleted in
// the same way as kExactCopy.
constexpr const char* kNearCopy = "Dentiste s'appelle Martin";

// What every test plants: a memory and one whose sentence it already says (consolidated),
// paraphrases apart by a place or a number, an exact and a near duplicate across projects, a
// recent pair, and a memory an assistant was just handed.
struct Planted {
  // Ids of the planted memories that tests look at. originals holds the text of every memory in
  // the store after planting, those without an id here included.
  std::string cover, part, exact_a, exact_b, near_a, near_b, fresh;
  std::vector<std::string> originals;
};

Planted plant(store::Db& db) {
  Planted p;
  // cover (importance 4, tag maison, 01-05) and part (importance 7, tag eau, 01-03) are
  // consolidated. The merged memory must take the oldest date, the highest importance and both
  // tags.
  p.cover = add(db, "maison", "Le chauffe-eau est dans le garage. Il a été changé en 2024.",
                "2025-01-05T08:00:00Z", {"maison"}, 4);
  p.part =
      add(db, "maison", "Le chauffe-eau est dans le garage.", "2025-01-03T08:00:00Z", {"eau"}, 7);
  // Two pairs that differ by a place and by a number. They must stay separate memories in every
  // mode.
  add(db, "maison", "Le compteur est dans la cave.");
  add(db, "maison", "Le compteur est dans le garage.");
  add(db, "maison", "Le code du portail est 4512.");
  add(db, "maison", "Le code du portail est 4521.");
  // In both duplicate pairs the memory created first is the one the daily test expects as keeper,
  // and each pair spans two projects.
  p.exact_a = add(db, "travail", "Réunion d'équipe chaque lundi à 9h.", "2025-01-02T08:00:00Z");
  p.exact_b = add(db, "perso", kExactCopy, "2025-01-04T08:00:00Z", {"agenda"}, 8);
  p.near_a = add(db, "perso", "Le dentiste s'appelle Martin.", "2025-01-06T08:00:00Z");
  p.near_b = add(db, "travail", kNearCopy, "2025-01-07T08:00:00Z");
  // Two days ago, the same for every store planted today.
  const auto recent =
      iso_utc(std::chrono::system_clock::now() - days(2)).substr(0, 10) + "T00:00:00Z";
  // A recent pair in the same shape as cover and part: the second says the first's sentence and
  // one more. Inserted without backdating, it must be neither consolidated nor archived as stale.
  EXPECT_TRUE(store::memories::insert(
      db, {.content = "La box internet est au salon.", .project = "maison", .created_at = recent}));
  EXPECT_TRUE(
      store::memories::insert(db, {.content = "La box internet est au salon. Elle redémarre.",
                                   .project = "maison",
                                   .created_at = recent}));
  p.fresh = add(db, "perso", "Le vélo est rangé sous l'escalier.");
  // Recorded as recalled, this memory counts as handed to an assistant, so the destructive mode
  // does not archive it as stale.
  EXPECT_TRUE(store::activity::record(db, store::activity::kRecall, {p.fresh}));
  auto list = store::memories::list(db, {.limit = 1000, .include_archived = true});
  for (const auto& m : *list) p.originals.push_back(m.content);
  return p;
}

class UpkeepTest : public vorlo::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    auto db = store_->acquire();
    planted_ = plant(**db);
  }

  // as_of is fixed when the fixture is built, so reruns judge staleness at the same instant.
  Result<JobReport> run(Job job, bool destructive, bool dry = false) {
    auto db = store_->acquire();
    JobOptions o;
    o.job = job;
    o.as_of = as_of_;
    o.destructive = destructive;
    o.dry_run = dry;
    // Batches of two make each run commit several times, so idempotence and dry runs are checked
    // across batch boundaries.
    o.batch = 2;
    return run_job(**db, o);
  }

  // Every row of the memories and of the upkeep's tables, as text.
  std::string dump() {
    auto db = store_->acquire();
    std::string out;
    static const std::string kMemories =
        "SELECT id || '|' || content || '|' || project || '|' || importance || '|' || tags"
        " || '|' || created_at || '|' || archived FROM memories ORDER BY seq";
    // The activity count is part of the dump, so a dry run that logged activity would show as a
    // change.
    for (const char* sql :
         {kMemories.c_str(),
          "SELECT source || '>' || target FROM memory_links ORDER BY source, target",
          "SELECT seq || '=' || keeper || '/' || exact FROM memory_duplicates ORDER BY seq",
          "SELECT seq || '@' || consulted_at FROM memory_use ORDER BY seq",
          "SELECT original || '>' || replacement FROM memory_replaced ORDER BY original",
          "SELECT count(*) FROM activity"}) {
      auto st = (*db)->prepare(sql);
      EXPECT_TRUE(st) << st.error();
      while (st->next().value_or(false)) out += st->text(0) + "\n";
    }
    return out;
  }

  // Keyed by id; the limit is far above the number of planted memories, archived ones included.
  std::map<std::string, store::Memory> all() {
    auto db = store_->acquire();
    std::map<std::string, store::Memory> out;
    auto list = store::memories::list(**db, {.limit = 100000, .include_archived = true});
    EXPECT_TRUE(list) << list.error();
    for (auto& m : *list) out[m.id] = m;
    return out;
  }

  // A multiset, so a text held by two memories counts twice.
  std::multiset<std::string> texts() {
    std::multiset<std::string> out;
    for (const auto& [id, m] : all()) out.insert(m.content);
    return out;
  }

  // Every original's text is among the memories, archived ones included, unless `removed`.
  void expect_texts_kept(const std::set<std::string>& removed = {}) {
    auto now = texts();
    for (const auto& t : planted_.originals)
      if (!removed.contains(t)) EXPECT_TRUE(now.contains(t)) << t;
  }

  Planted planted_;
  TimePoint as_of_ = std::chrono::system_clock::now();
};

TEST_F(UpkeepTest, TheNightlyJobConsolidatesAndArchivesOnlyOriginals) {
  auto first = run(Job::nightly, false);
  ASSERT_TRUE(first) << first.error();
  auto after = all();
  // Consolidation archives both originals rather than deleting them, and adds one live memory with
  // the cover's text.
  EXPECT_TRUE(after[planted_.cover].archived);
  EXPECT_TRUE(after[planted_.part].archived);
  std::vector<store::Memory> merged;
  for (const auto& [id, m] : after)
    if (m.content == after[planted_.cover].content && !m.archived) merged.push_back(m);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].created_at, "2025-01-03T08:00:00Z") << "the oldest date";
  EXPECT_EQ(merged[0].importance, 7) << "the highest importance";
  EXPECT_EQ(std::set<std::string>(merged[0].tags.begin(), merged[0].tags.end()),
            (std::set<std::string>{"maison", "eau"}));
  size_t live = 0;
  for (const auto& [id, m] : after) live += m.archived ? 0 : 1;
  // 13 planted memories, minus the 2 archived originals, plus the 1 merged memory: 12 live.
  EXPECT_EQ(live, planted_.originals.size() - 2 + 1)
      << "paraphrases, duplicates across projects and recent memories stay as they were";
  expect_texts_kept();
  const auto state = dump();
  // A second run on the same store must report and change nothing.
  auto second = run(Job::nightly, false);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->changes.empty());
  EXPECT_EQ(dump(), state);
}

TEST_F(UpkeepTest, TheDestructiveModeMergesDuplicatesAndArchivesWhatNobodyConsulted) {
  auto first = run(Job::nightly, true);
  ASSERT_TRUE(first) << first.error();
  auto after = all();
  // The cover's text now belongs to the merged memory, so the archived cover is deleted as its
  // copy.
  EXPECT_FALSE(after.contains(planted_.cover)) << "a copy of the consolidated memory";
  EXPECT_FALSE(after.contains(planted_.exact_b));
  EXPECT_FALSE(after.contains(planted_.near_b));
  ASSERT_TRUE(after.contains(planted_.exact_a));
  // The keeper takes the copy's higher importance (8) and its tag.
  EXPECT_EQ(after[planted_.exact_a].importance, 8);
  EXPECT_EQ(after[planted_.exact_a].tags, std::vector<std::string>{"agenda"});
  // Its consultation was backdated, which leaves it unconsulted long enough to be archived as
  // stale.
  EXPECT_TRUE(after[planted_.exact_a].archived) << "not consulted for 90 days";
  EXPECT_FALSE(after[planted_.fresh].archived) << "handed to an assistant";
  size_t recent_live = 0;
  for (const auto& [id, m] : after)
    if (m.content.starts_with("La box internet")) recent_live += m.archived ? 0 : 1;
  EXPECT_EQ(recent_live, 2u) << "arrived now: neither stale nor consolidated";
  expect_texts_kept({kExactCopy, kNearCopy});
  const auto state = dump();
  auto second = run(Job::nightly, true);
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->changes.empty());
  EXPECT_EQ(dump(), state);
}

TEST_F(UpkeepTest, ADryRunReportsAndChangesNothing) {
  for (bool destructive : {false, true}) {
    const auto before = dump();
    // Both modes are tried on the same store. Each must plan changes yet leave the dump identical.
    auto dry = run(Job::nightly, destructive, true);
    ASSERT_TRUE(dry) << dry.error();
    EXPECT_FALSE(dry->changes.empty());
    EXPECT_EQ(dump(), before);
  }
}

TEST_F(UpkeepTest, TheDailyUpkeepRecordsDuplicatesAndMergesNothing) {
  const auto before = texts();
  auto first = run(Job::daily, false);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(texts(), before);
  {
    auto db = store_->acquire();
    // An empty project takes every project: the expected pairs lie in both travail and perso.
    auto groups = store::duplicates::groups(**db, "", 10);
    ASSERT_TRUE(groups);
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& g : *groups)
      for (const auto& c : g.copies) pairs.insert({g.keeper.id, c.id});
    EXPECT_EQ(pairs,
              (std::set<std::pair<std::string, std::string>>{{planted_.exact_a, planted_.exact_b},
                                                             {planted_.near_a, planted_.near_b}}));
  }
  // Duplicates recorded by the first run are not reported again.
  auto second = run(Job::daily, false);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->changes.empty());

  // The MCP tools open the same folder, so they see the duplicates the daily run recorded.
  mcp::LazyStore lazy(home_.path(), serve::schema_modules());
  auto tools = mcp::all_tools(lazy);
  auto call = [&](const std::string& name, const nlohmann::json& args) -> Result<std::string> {
    auto t = std::ranges::find(tools, name, &mcp::Tool::name);
    if (t == tools.end()) return fail("no tool " + name);
    return t->call(args, mcp::Caller{});
  };
  auto up = call("memory_whats_up", nlohmann::json::object());
  ASSERT_TRUE(up) << up.error();
  EXPECT_NE(up->find("Duplicates: 2 groups of duplicates (2 copies)"), std::string::npos) << *up;
  EXPECT_NE(up->find("[" + planted_.exact_a + "] repeated by [" + planted_.exact_b + "]"),
            std::string::npos);
  auto listed = call("memory_duplicates", {{"project", "travail"}});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_NE(listed->find(planted_.exact_a), std::string::npos);
  // memory_duplicates filters by the keeper's project. The near pair's copy is in travail, but its
  // keeper is in perso.
  EXPECT_EQ(listed->find(planted_.near_a), std::string::npos) << "its keeper is in perso";
  // A zero limit, a limit given as text, a project given as a number and an unknown key are each
  // refused.
  for (const auto& bad : {nlohmann::json{{"limit", 0}}, nlohmann::json{{"limit", "3"}},
                          nlohmann::json{{"project", 4}}, nlohmann::json{{"other", true}}})
    EXPECT_FALSE(call("memory_duplicates", bad)) << bad.dump();
}

// A run weaves what changed since the last weaving, without refreshing the others: the memories
// whose links went to one archived or deleted since, and one brought back from the archive.
class WeaveChanges : public vorlo::testing::StoreTest {
 protected:
  // Six memories of one project that share most words, so each finds the others as neighbours to
  // link to.
  void SetUp() override {
    StoreTest::SetUp();
    {
      auto db = store_->acquire();
      for (const char* text : {"Les tomates du potager craignent le mildiou en juillet",
                               "Le mildiou attaque les tomates du potager humide",
                               "Traiter les tomates du potager contre le mildiou",
                               "Arroser les tomates du potager sans mouiller contre le mildiou",
                               "Le mildiou des tomates du potager revient chaque été",
                               "Des tomates du potager perdues au mildiou cette année"}) {
        auto m = store::memories::insert(**db, {.content = text, .project = "jardin"});
        ASSERT_TRUE(m) << m.error();
        ids_.push_back(m->id);
      }
    }
    // The first run weaves all six, since none had links yet. The second must weave nothing, which
    // is the state every test starts from.
    EXPECT_EQ(changed_now().size(), ids_.size()) << "every memory woven";
    ASSERT_TRUE(changed_now().empty());
  }

  // Runs the daily upkeep with no refresh: what it wove again.
  std::set<std::string> changed_now() {
    auto db = store_->acquire();
    JobOptions o;
    o.job = Job::daily;
    // No refresh, so the report lists only memories woven because something changed.
    o.refresh_per_run = 0;
    auto report = run_job(**db, o);
    EXPECT_TRUE(report) << report.error();
    std::set<std::string> woven;
    // Link events carry the ids woven; the other kinds of change are ignored here.
    for (const auto& c : report ? report->changes : std::vector<Change>{})
      if (c.kind == kLinkEvent) woven.insert(c.ids.begin(), c.ids.end());
    return woven;
  }

  // The memories `id` chose to link to, by id.
  std::set<std::string> chosen(const std::string& id) {
    auto db = store_->acquire();
    auto st = (*db)->prepare(
        "SELECT t.id FROM memory_links l JOIN memories s ON s.seq = l.source"
        " JOIN memories t ON t.seq = l.target WHERE s.id = ?1");
    EXPECT_TRUE(st) << st.error();
    st->bind(1, id);
    std::set<std::string> out;
    while (st->next().value_or(false)) out.insert(st->text(0));
    return out;
  }

  void set_archived(const std::string& id, bool archived) {
    auto db = store_->acquire();
    auto st = (*db)->prepare("UPDATE memories SET archived = ?2 WHERE id = ?1");
    ASSERT_TRUE(st && st->bind(1, id).bind(2, archived ? 1 : 0).run());
  }

  std::vector<std::string> ids_;
};

TEST_F(WeaveChanges, LinksToAMemoryArchivedOrDeletedAreWovenAgain) {
  const std::string kept = ids_[0];
  ASSERT_EQ(chosen(kept).size(), memory::kLinksPerNode);
  // Archiving one of kept's targets must make the next run weave kept again and replace that link.
  const std::string archived = *chosen(kept).begin();
  set_archived(archived, true);
  EXPECT_TRUE(changed_now().contains(kept));
  EXPECT_FALSE(chosen(kept).contains(archived));
  EXPECT_EQ(chosen(kept).size(), memory::kLinksPerNode) << "another in its place";
  EXPECT_TRUE(changed_now().empty()) << "a second run changes nothing";

  // The same check with a target deleted outright instead of archived.
  const std::string deleted = *chosen(kept).begin();
  {
    auto db = store_->acquire();
    ASSERT_TRUE(store::memories::remove(**db, deleted));
  }
  EXPECT_TRUE(changed_now().contains(kept));
  EXPECT_EQ(chosen(kept).size(), memory::kLinksPerNode) << "the one left out until now";
}

TEST_F(WeaveChanges, AMemoryBroughtBackFromTheArchiveIsWovenAgain) {
  const std::string back = ids_[3];
  set_archived(back, true);
  // Runs the weaving once while back is archived, so only the later return from the archive is
  // left as a change.
  changed_now();
  {
    auto db = store_->acquire();
    // Its own links are deleted, so that links found after the return can only come from weaving
    // it again.
    ASSERT_TRUE(
        (*db)->exec("DELETE FROM memory_links WHERE source = (SELECT seq FROM memories"
                    " WHERE id = '" +
                    back + "')"));
  }
  set_archived(back, false);
  EXPECT_TRUE(changed_now().contains(back));
  EXPECT_FALSE(chosen(back).empty());
}

// Ids and tags are left out, so the states of two stores planted separately can be compared.
std::multiset<std::string> final_state(store::Db& db) {
  std::multiset<std::string> out;
  auto list = store::memories::list(db, {.limit = 1000, .include_archived = true});
  for (const auto& m : *list)
    out.insert(m.content + "|" + m.project + "|" + std::to_string(m.importance) + "|" +
               m.created_at + "|" + (m.archived ? "a" : "l"));
  return out;
}

// A run killed inside a batch, at several points: nothing is lost, and the next run ends the
// work as one run alone would have.
TEST(UpkeepKill, AKilledRunLosesNothingAndTheNextOneEndsTheWork) {
  JobOptions o;
  o.destructive = true;
  // Batches of two give the job several commits, so the kill points below fall in different
  // batches.
  o.batch = 2;
  // The state one uninterrupted destructive run reaches on a fresh planted store.
  std::multiset<std::string> expected;
  {
    vorlo::testing::TempDir home;
    auto store = store::Store::open(home.path(), serve::schema_modules(), 1);
    ASSERT_TRUE(store);
    auto db = (*store)->acquire();
    plant(**db);
    ASSERT_TRUE(run_job(**db, o));
    expected = final_state(**db);
  }
  // The run is killed just before the 1st, 2nd, 4th and 7th commit. The batch being committed is
  // lost, and the earlier ones are kept.
  for (int kill_at : {1, 2, 4, 7}) {
    vorlo::testing::TempDir home;
    std::vector<std::string> originals;
    {
      auto store = store::Store::open(home.path(), serve::schema_modules(), 1);
      ASSERT_TRUE(store);
      auto db = (*store)->acquire();
      originals = plant(**db).originals;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = store::Store::open(home.path(), serve::schema_modules(), 1);
      // Exit status 3 marks a failed open, and 0 a job that finished before reaching kill_at
      // batches. Either fails the check below, which requires death by SIGKILL.
      if (!store) _exit(3);
      auto db = (*store)->acquire();
      if (!db) _exit(3);
      int batches = 0;
      JobOptions k = o;
      k.before_commit = [&] {
        if (++batches == kill_at) raise(SIGKILL);
      };
      (void)run_job(**db, k);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at " << kill_at;

    auto store = store::Store::open(home.path(), serve::schema_modules(), 1);
    ASSERT_TRUE(store);
    auto db = (*store)->acquire();
    std::set<std::string> left;
    auto list = store::memories::list(**db, {.limit = 1000, .include_archived = true});
    ASSERT_TRUE(list);
    for (const auto& m : *list) left.insert(m.content);
    // After the kill, only the two copies that the destructive mode deletes may be gone.
    for (const auto& t : originals)
      if (t != kExactCopy && t != kNearCopy)
        EXPECT_TRUE(left.contains(t)) << t << " (killed at " << kill_at << ")";
    auto last = last_run(**db, Job::nightly);
    ASSERT_TRUE(last && *last);
    // The killed run's record stays unfinished, which makes the job due again.
    EXPECT_FALSE((*last)->finished);
    // The next run must end in the same state as a single uninterrupted run.
    ASSERT_TRUE(run_job(**db, o));
    EXPECT_EQ(final_state(**db), expected) << "killed at " << kill_at;
  }
}

TEST_F(UpkeepTest, TheRunnerRunsTheNightlyJobAtThreeAndTheUpkeepOnceADay) {
  {
    auto db = store_->acquire();
    // The daily upkeep runs only when this setting is on.
    ASSERT_TRUE(store::settings::set(**db, store::settings::kUpkeep, true));
  }
  // A clock fixed 30 seconds past a nightly hour two days ahead. Neither job has run, so both are
  // due.
  const TimePoint at_three =
      latest_nightly_hour(std::chrono::system_clock::now() + days(2)) + std::chrono::seconds(30);
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Job> ran;
  RunnerOptions o;
  o.now = [at_three] { return at_three; };
  o.tick = std::chrono::milliseconds(5);
  o.start_delay = std::chrono::milliseconds(0);
  o.yield = false;
  o.after_run = [&](Job job, const Result<JobReport>& r) {
    EXPECT_TRUE(r) << r.error();
    std::lock_guard lock(mu);
    ran.push_back(job);
    cv.notify_all();
  };
  {
    UpkeepRunner runner(home_.path(), o);
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return ran.size() >= 2; });
  }
  // Exactly two runs in this order: with the clock fixed, neither job becomes due again after
  // running.
  EXPECT_EQ(ran, (std::vector<Job>{Job::nightly, Job::daily})) << "each once, on a fixed clock";
  auto db = store_->acquire();
  auto d = store::duplicates::summary(**db);
  ASSERT_TRUE(d);
  // The nightly run merged cover and part, and its archived original is not counted as a live
  // copy. This leaves the exact and near pairs: 2 groups.
  EXPECT_EQ(d->groups, 2) << "the consolidated memory's archived original is no live copy";
}

// Memories that came without links (an upgraded store, an import) are woven between the jobs,
// while neither job is due.
TEST_F(UpkeepTest, TheRunnerWeavesMemoriesThatHaveNoLinksWithoutWaitingForTheNight) {
  {
    auto db = store_->acquire();
    auto unwoven = store::links::unwoven(**db, 0, 10);
    ASSERT_TRUE(unwoven);
    ASSERT_FALSE(unwoven->empty()) << "the planted memories were stored without their links";
  }
  std::mutex mu;
  std::condition_variable cv;
  int weaves = 0;
  RunnerOptions o;
  o.tick = std::chrono::milliseconds(5);
  o.start_delay = std::chrono::milliseconds(0);
  o.yield = false;
  // Any job run fails the test, so the weaving waited for comes from the runner's pass between
  // jobs.
  o.after_run = [](Job job, const Result<JobReport>&) {
    ADD_FAILURE() << job_name(job) << " ran though it was not due";
  };
  o.after_weave = [&](const Result<JobReport>& r) {
    EXPECT_TRUE(r) << r.error();
    std::lock_guard lock(mu);
    ++weaves;
    cv.notify_all();
  };
  {
    UpkeepRunner runner(home_.path(), o);
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return weaves >= 1; });
  }
  auto db = store_->acquire();
  auto unwoven = store::links::unwoven(**db, 0, 10);
  ASSERT_TRUE(unwoven);
  EXPECT_TRUE(unwoven->empty());
  auto links = store::query_int(**db, "SELECT count(*) FROM memory_links");
  ASSERT_TRUE(links);
  EXPECT_GT(*links, 0) << "the graph has its links";
}

// `vorlo-core upkeep` on the folder: a dry run prints and changes nothing, --now changes what it
// printed, and bad arguments change nothing either.
TEST_F(UpkeepTest, TheCommandRunsTheNightlyJobOnTheFolder) {
  // Runs the binary on this folder with stderr discarded. It returns the exit status, or -1 if the
  // process did not exit normally, together with everything printed on stdout.
  auto command = [&](const std::string& args) {
    const std::string line = "VORLO_HOME='" + home_.path().string() +
                             "' " VORLO_BUILD_DIR "/vorlo-core upkeep " + args + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(line.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  };
  const auto before = dump();
  // Exit status 2 for no mode, for --now with --dry-run, for the impossible date February 30 and
  // for an unknown flag. The dump is compared only after the dry run, so these must change nothing
  // either.
  for (const char* bad : {"", "--now --dry-run", "--now --as-of 2026-02-30", "--later"})
    EXPECT_EQ(command(bad).first, 2) << bad;
  // The dry run's lines carry the "[prévu]" prefix. The real run below prints the same
  // consolidation without it.
  auto [dry_status, dry] = command("--dry-run --as-of 2030-01-01");
  EXPECT_EQ(dry_status, 0);
  EXPECT_NE(dry.find("[prévu] consolidation : 2 souvenirs du projet «\u00a0maison\u00a0» réunis"),
            std::string::npos)
      << dry;
  EXPECT_EQ(dump(), before);
  auto [status, done] = command("--now");
  EXPECT_EQ(status, 0);
  EXPECT_NE(done.find("consolidation : 2 souvenirs du projet «\u00a0maison\u00a0» réunis en "),
            std::string::npos)
      << done;
  // The real run archived the consolidated original it reported.
  EXPECT_TRUE(all()[planted_.part].archived);
}

}  // namespace
}  // namespace vorlo::upkeep
