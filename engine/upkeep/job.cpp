/*
 * Runs one upkeep job. The job is recorded in upkeep_runs, and run_job calls each step through
 * Run::step, which times it and counts the memories it touches. A step splits its work into
 * Run::batch calls, each committing its writes together with the activity events they produce; a
 * dry run performs the reads only. The nightly job consolidates and, when destructive, also
 * records duplicates, deduplicates and archives stale memories. The daily job only records
 * duplicates. Both jobs then weave links. At the end the run row is closed, along with any earlier
 * unfinished run of the same job.
 */
#include "upkeep/job.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "memory/graph_links.h"
#include "store/activity.h"
#include "store/memory_duplicates.h"
#include "store/memory_links.h"
#include "store/memory_use.h"
#include "upkeep/consolidate.h"
#include "upkeep/deduplicate.h"
#include "upkeep/duplicates.h"

namespace vorlo::upkeep {
namespace {

// Stored cursor holding the seq after which refresh weaving resumes on the next run.
constexpr const char* kRefreshCursor = "weave.refresh";

// For example, count_text(1, "copie", "copies") gives "1 copie"; 0 takes the plural.
std::string count_text(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// CPU time of the calling thread only, so step costs leave out work done by other threads.
std::chrono::nanoseconds thread_processor_time() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

class Run {
 public:
  Run(store::Db& db, const JobOptions& o, const std::function<void(const Change&)>& on_change)
      : db_(db), o_(o), on_change_(on_change) {}

  // One batch: fn's writes and its changes' events in one transaction (none in a dry run).
  Result<void> batch(const std::function<Result<void>(std::vector<Change>&)>& fn) {
    // The stop check runs before each batch, so an interruption falls after the last committed
    // batch.
    if (o_.stopping && o_.stopping()) return fail("entretien interrompu");
    std::vector<Change> changes;
    const auto start = std::chrono::steady_clock::now();
    // In a dry run fn runs outside any transaction, and its changes are reported but not recorded
    // as events.
    if (o_.dry_run) {
      TRY(fn(changes));
    } else {
      TRY(db_.write([&]() -> Result<void> {
        // Before this batch's events push older ones out of the activity feed.
        TRY(store::use::gather_consulted(db_));
        TRY(fn(changes));
        // Events are written in the same transaction as the writes, so both commit or roll back
        // together.
        for (const auto& c : changes) TRY(store::activity::record(db_, c.kind, c.ids));
        if (o_.before_commit) o_.before_commit();
        return {};
      }));
    }
    // Changes reach on_change_ and the report only after the batch succeeded; a failed batch
    // returns before this.
    for (auto& c : changes) {
      if (on_change_) on_change_(c);
      report.changes.push_back(std::move(c));
    }
    if (o_.after_batch) o_.after_batch(std::chrono::steady_clock::now() - start);
    return {};
  }

  // Runs one step, its cost added to the report (whether it ended or failed).
  template <class Fn>
  auto step(const char* name, Fn&& fn) {
    // seen_ is reset so that each step counts only its own memories.
    StepCost cost{name};
    seen_ = 0;
    const auto processor = thread_processor_time();
    const auto wall = std::chrono::steady_clock::now();
    auto r = fn();
    cost.processor = thread_processor_time() - processor;
    cost.wall = std::chrono::steady_clock::now() - wall;
    cost.memories = seen_;
    report.steps.push_back(std::move(cost));
    return r;
  }

  // An empty id means the memory is gone.
  Result<std::string> id_of(int64_t seq) {
    auto st = TRY(db_.cached("SELECT id FROM memories WHERE seq = ?1"));
    if (!TRY(st->bind(1, seq).next())) return std::string();
    return st->text(0);
  }

  // The key of the memory's text (store::text_key), 0 when it is gone.
  Result<int64_t> text_of(int64_t seq) {
    auto st = TRY(db_.cached("SELECT text_key FROM memories WHERE seq = ?1"));
    if (!TRY(st->bind(1, seq).next())) return 0;
    return st->integer(0);
  }

  // The cutoff is as_of minus kConsolidateAfter. Groups are planned once and then applied o_.batch
  // groups per transaction. seen_ counts every planned original, including those in groups that no
  // longer hold.
  Result<void> consolidation() {
    const auto before = iso_utc(o_.as_of - kConsolidateAfter);
    const auto groups = TRY(plan_consolidations(db_, before));
    for (const auto& g : groups) seen_ += g.originals.size();
    const auto per_batch = static_cast<size_t>(o_.batch);
    for (size_t at = 0; at < groups.size(); at += per_batch) {
      TRY(batch([&](std::vector<Change>& out) -> Result<void> {
        for (size_t i = at; i < groups.size() && i < at + per_batch; ++i) {
          const auto& group = groups[i];
          // A dry run only builds the merge; the real run writes it through consolidate.
          auto done = o_.dry_run ? TRY(merge_group(db_, group)) : TRY(consolidate(db_, group));
          if (!done) continue;
          // The event lists the new memory first, then the originals; the message leaves out the
          // new id in a dry run.
          std::vector<std::string> ids{done->merged.id};
          ids.insert(ids.end(), done->originals.begin(), done->originals.end());
          out.push_back(
              {kConsolidateEvent, ids,
               "consolidation : " + count_text(done->originals.size(), "souvenir", "souvenirs") +
                   " du projet «\u00a0" + group.project + "\u00a0» réunis" +
                   (o_.dry_run ? "" : " en " + done->merged.id) + " (originaux archivés)"});
        }
        return {};
      }));
    }
    return {};
  }

  // Compares the duplicates found now with those already recorded. Identical records are left
  // alone, new or changed ones are written, and records whose seq is no longer a copy are
  // forgotten. For example, with 5 recorded and 5 and 9 found unchanged, only 9 is written; a
  // recorded 7 no longer found is forgotten. The groups are returned for deduplication.
  Result<std::vector<DuplicateGroup>> record_duplicates() {
    auto groups = TRY(find_duplicates(db_));
    for (const auto& g : groups) seen_ += 1 + g.copies.size();
    std::unordered_map<int64_t, store::duplicates::Recorded> wanted;
    for (const auto& g : groups)
      for (const auto& c : g.copies) wanted.emplace(c.seq, c);
    auto kept = TRY(store::duplicates::all(db_));
    std::vector<int64_t> gone;
    for (const auto& r : kept) {
      auto it = wanted.find(r.seq);
      if (it != wanted.end() && it->second == r)
        wanted.erase(it);
      else if (it == wanted.end())
        gone.push_back(r.seq);
    }
    std::vector<store::duplicates::Recorded> fresh;
    fresh.reserve(wanted.size());
    for (const auto& [seq, r] : wanted) fresh.push_back(r);
    // Sorting by seq makes the batches and event ids follow a fixed order.
    std::sort(fresh.begin(), fresh.end(),
              [](const auto& a, const auto& b) { return a.seq < b.seq; });
    // Each batch takes the same index slice [at, at + batch) from both lists, and the loop runs to
    // the longer one.
    for (size_t at = 0; at < std::max(fresh.size(), gone.size());
         at += static_cast<size_t>(o_.batch)) {
      TRY(batch([&](std::vector<Change>& out) -> Result<void> {
        Change c{kDuplicateEvent, {}, ""};
        for (size_t i = at; i < fresh.size() && i < at + static_cast<size_t>(o_.batch); ++i) {
          if (!o_.dry_run) TRY(store::duplicates::record(db_, fresh[i]));
          // The event lists only new or changed copies; forgotten records appear in no event.
          c.ids.push_back(TRY(id_of(fresh[i].seq)));
        }
        for (size_t i = at; i < gone.size() && i < at + static_cast<size_t>(o_.batch); ++i)
          if (!o_.dry_run) TRY(store::duplicates::forget(db_, gone[i]));
        if (!c.ids.empty()) {
          c.text = "doublons : " + count_text(c.ids.size(), "copie repérée", "copies repérées") +
                   " (rien n'est fusionné ni supprimé)";
          out.push_back(std::move(c));
        }
        return {};
      }));
    }
    return groups;
  }

  // One transaction per group. A dry run reports every copy found without checking again, while
  // deduplicate may remove fewer copies or none.
  Result<void> deduplication(const std::vector<DuplicateGroup>& groups) {
    for (const auto& g : groups) {
      seen_ += 1 + g.copies.size();
      TRY(batch([&](std::vector<Change>& out) -> Result<void> {
        std::optional<Deduplicated> done;
        if (o_.dry_run) {
          done = Deduplicated{TRY(id_of(g.keeper)), {}};
          for (const auto& c : g.copies) done->removed.push_back(TRY(id_of(c.seq)));
        } else {
          done = TRY(deduplicate(db_, g));
        }
        if (!done) return {};
        std::vector<std::string> ids{done->keeper};
        ids.insert(ids.end(), done->removed.begin(), done->removed.end());
        out.push_back(
            {kMergeEvent, ids,
             "déduplication : " + done->keeper + " garde " +
                 count_text(done->removed.size(), "copie supprimée", "copies supprimées")});
        return {};
      }));
    }
    return {};
  }

  // The cutoff is as_of minus kStaleAfter. A real run first writes the pending consultations into
  // the store so that unconsulted takes them into account; a dry run cannot write, so it reads
  // their ids and skips them itself.
  Result<void> stale_archiving() {
    const auto before = iso_utc(o_.as_of - kStaleAfter);
    std::unordered_set<std::string> consulted;
    if (o_.dry_run)
      consulted = TRY(store::use::ungathered_ids(db_));
    else
      TRY(store::use::gather_consulted(db_));
    int64_t after = 0;
    for (;;) {
      // Pages by seq after the last one seen, so each memory is read once even when it is not
      // archived.
      auto rows = TRY(store::use::unconsulted(db_, before, after, o_.batch));
      if (rows.empty()) return {};
      after = rows.back().first;
      seen_ += rows.size();
      TRY(batch([&](std::vector<Change>& out) -> Result<void> {
        auto archive =
            TRY(db_.cached("UPDATE memories SET archived = 1 WHERE seq = ?1 AND archived = 0"));
        Change c{kArchiveEvent, {}, ""};
        for (const auto& [seq, id] : rows) {
          if (consulted.contains(id)) continue;
          if (!o_.dry_run) {
            archive->reset();
            TRY(archive->bind(1, seq).run());
            if (db_.changes() == 0) continue;
          }
          c.ids.push_back(id);
        }
        if (!c.ids.empty()) {
          c.text = "archivage : " +
                   count_text(c.ids.size(), "souvenir non consulté", "souvenirs non consultés") +
                   " depuis 90 jours archivé(s)";
          out.push_back(std::move(c));
        }
        return {};
      }));
    }
  }

  // Weaves `seqs`. The links are computed first, outside any transaction (the word counts kept
  // for the whole batch), then written in the batch's transaction for the memories whose text
  // is still the one they were computed from (another changed meanwhile is woven next time).
  Result<void> weave_batch(const std::vector<int64_t>& seqs, int64_t refresh_cursor) {
    // The text key taken with the links, used to tell whether the text changed before they are
    // written.
    struct Computed {
      int64_t seq, text;
      std::vector<store::links::Link> links;
    };
    std::vector<Computed> computed;
    computed.reserve(seqs.size());
    seen_ += seqs.size();
    // In one read transaction: the batch's statements take the file's locks and read the index's
    // structure once, and see one state of the store; writers go on meanwhile.
    const bool own = sqlite3_get_autocommit(db_.handle()) != 0;
    if (own) TRY(db_.exec("BEGIN"));
    auto links = [&]() -> Result<void> {
      for (int64_t seq : seqs)
        computed.push_back({seq, TRY(text_of(seq)), TRY(memory::links_for(db_, seq))});
      return {};
    }();
    // On failure the read transaction is rolled back, ignoring that rollback's own result, and the
    // original error is returned.
    if (!links) {
      if (own) (void)db_.exec("ROLLBACK");
      return links;
    }
    if (own) TRY(db_.exec("COMMIT"));
    return batch([&](std::vector<Change>& out) -> Result<void> {
      Change c{kLinkEvent, {}, ""};
      for (const auto& w : computed) {
        bool changed = false;
        if (o_.dry_run)
          changed = TRY(memory::links_differ(db_, w.seq, w.links));
        else if (TRY(text_of(w.seq)) == w.text)
          changed = TRY(memory::keep_links(db_, w.seq, w.links));
        // Only memories whose links actually differ, or were rewritten, are reported.
        if (changed) c.ids.push_back(TRY(id_of(w.seq)));
      }
      // The cursor is saved in the transaction that writes the batch's links, so a stopped run
      // resumes after the last committed batch; -1 marks a batch outside the refresh walk.
      if (refresh_cursor >= 0 && !o_.dry_run)
        TRY(store::use::set_cursor(db_, kRefreshCursor, refresh_cursor));
      if (!c.ids.empty()) {
        c.text = "tissage : " + count_text(c.ids.size(), "souvenir relié", "souvenirs reliés") +
                 " autrement";
        out.push_back(std::move(c));
      }
      return {};
    });
  }

  // Never woven, or changed since: every one, in seq order, the walk going on from the last one
  // seen (one changed again while it was woven is left to the next run).
  Result<void> unwoven_weaving() {
    for (int64_t after = 0;;) {
      auto seqs = TRY(store::links::unwoven(db_, after, o_.batch));
      if (seqs.empty()) return {};
      after = seqs.back();
      TRY(weave_batch(seqs, -1));
    }
  }

  // Refresh weaves at most refresh_per_run memories and at most the count of live woven ones, so a
  // small store is not woven twice in one run.
  Result<void> weaving() {
    TRY(unwoven_weaving());
    // Then a slice of the others, on from where the last run stopped, wrapping once.
    int64_t cursor = TRY(store::use::cursor(db_, kRefreshCursor));
    bool wrapped = false;
    const auto woven = static_cast<size_t>(
        TRY(store::query_int(db_,
                             "SELECT count(*) FROM memory_woven w JOIN memories m ON m.seq = w.seq"
                             " WHERE m.archived = 0")));
    for (size_t done = 0; done < std::min(o_.refresh_per_run, woven);) {
      // For example, with refresh_per_run 250, batch 100 and done 200, this batch asks for 50.
      const auto left = static_cast<int>(
          std::min<size_t>(static_cast<size_t>(o_.batch), o_.refresh_per_run - done));
      auto seqs = TRY(store::links::woven(db_, cursor, left));
      if (seqs.empty()) {
        // An empty page after a nonzero cursor restarts the walk from seq 0 once; a second empty
        // page, or one that started at 0, ends it.
        if (wrapped || cursor == 0) break;
        wrapped = true;
        cursor = 0;
        continue;
      }
      cursor = seqs.back();
      done += seqs.size();
      TRY(weave_batch(seqs, cursor));
    }
    return {};
  }

  // Public so that run_job can read the steps and changes after the steps have run.
  JobReport report;

 private:
  size_t seen_ = 0;  // memories the step under way read or weighed
  store::Db& db_;
  // These are references: a Run must not outlive the options and callback it was built with.
  const JobOptions& o_;
  const std::function<void(const Change&)>& on_change_;
};

// The row is written in its own transaction, so a run that fails later still leaves a row with no
// end date. The returned rowid is used to close it.
Result<int64_t> start_record(store::Db& db, const JobOptions& o) {
  TRY(db.write([&]() -> Result<void> {
    auto st = TRY(db.cached(
        "INSERT INTO upkeep_runs(job, as_of, destructive, started_at) VALUES (?1, ?2, ?3, ?4)"));
    return st->bind(1, job_name(o.job))
        .bind(2, iso_utc(o.as_of))
        .bind(3, o.destructive ? 1 : 0)
        .bind(4, iso_utc(o.started))
        .run();
  }));
  return db.last_insert_rowid();
}

}  // namespace

// Any job other than nightly is named "daily".
const char* job_name(Job job) { return job == Job::nightly ? "nightly" : "daily"; }

Result<JobReport> run_job(store::Db& db, const JobOptions& o,
                          const std::function<void(const Change&)>& on_change) {
  Run run(db, o, on_change);
  // A dry run writes no run row and uses 0 in place of its seq.
  const int64_t record = o.dry_run ? 0 : TRY(start_record(db, o));
  if (o.job == Job::nightly) {
    TRY(run.step("consolidation", [&] { return run.consolidation(); }));
    if (o.destructive) {
      auto groups = TRY(run.step("doublons", [&] { return run.record_duplicates(); }));
      TRY(run.step("déduplication", [&] { return run.deduplication(groups); }));
      // Stale archiving runs only in destructive nightly jobs.
      TRY(run.step("archivage", [&] { return run.stale_archiving(); }));
    }
  } else {
    TRY(run.step("doublons", [&] { return run.record_duplicates(); }));
  }
  TRY(run.step("tissage", [&] { return run.weaving(); }));
  if (!o.dry_run) {
    auto st = TRY(db.cached(
        "UPDATE upkeep_runs SET ended_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), changes = ?2"
        " WHERE seq = ?1"));
    // The recorded count is the number of change entries, not the number of memories they name.
    TRY(st->bind(1, record).bind(2, static_cast<int64_t>(run.report.changes.size())).run());
    // Runs killed before they ended count as ended by this one.
    auto older =
        TRY(db.cached("UPDATE upkeep_runs SET ended_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')"
                      " WHERE job = ?1 AND ended_at IS NULL AND seq < ?2"));
    TRY(older->bind(1, job_name(o.job)).bind(2, record).run());
  }
  return std::move(run.report);
}

Result<JobReport> weave_unwoven(store::Db& db, const JobOptions& o,
                                const std::function<void(const Change&)>& on_change) {
  Run run(db, o, on_change);
  TRY(run.step("tissage", [&] { return run.unwoven_weaving(); }));
  return std::move(run.report);
}

// For example, 1.5 s of processor time over 300 memories adds " (5.000 ms par souvenir)". Lines
// longer than the buffer are cut.
std::vector<std::string> cost_lines(const JobReport& report) {
  std::vector<std::string> out;
  auto seconds = [](std::chrono::nanoseconds d) {
    return std::chrono::duration<double>(d).count();
  };
  for (const auto& s : report.steps) {
    char line[256];
    std::snprintf(line, sizeof line, "%s : %.2f s processeur, %.2f s en tout, %zu souvenir(s)",
                  s.step.c_str(), seconds(s.processor), seconds(s.wall), s.memories);
    std::string text = line;
    if (s.memories > 0) {
      std::snprintf(line, sizeof line, " (%.3f ms par souvenir)",
                    seconds(s.processor) * 1000 / static_cast<double>(s.memories));
      text += line;
    }
    out.push_back(std::move(text));
  }
  return out;
}

// Takes the job's most recent row, finished or not; none when there is no row or when either date
// fails to parse.
Result<std::optional<LastRun>> last_run(store::Db& db, Job job) {
  auto st =
      TRY(db.cached("SELECT started_at, ended_at IS NOT NULL, as_of, destructive FROM upkeep_runs"
                    " WHERE job = ?1 ORDER BY seq DESC LIMIT 1"));
  if (!TRY(st->bind(1, job_name(job)).next())) return std::nullopt;
  auto started = parse_iso_utc(st->text_view(0));
  auto as_of = parse_iso_utc(st->text_view(2));
  if (!started || !as_of) return std::nullopt;
  return LastRun{*started, st->integer(1) != 0, *as_of, st->integer(3) != 0};
}

}  // namespace vorlo::upkeep
