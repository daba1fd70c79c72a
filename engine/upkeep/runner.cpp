/*
 * Drives the upkeep jobs from a thread of its own. run opens its own store connection, then at
 * each tick gathers consultation times and calls run_due. run_due reads both jobs' last runs and
 * the settings, runs each due job through run_one, then weaves new memories. The destructor sets
 * stop_ under mu_ and wakes wait, which ends the loop and cuts short any pause between batches.
 * batch_options hands stop_ to the job, so a run stops before its next batch.
 */
#include "upkeep/runner.h"

#include <pthread.h>

#include "core/log.h"
#include "store/memory_use.h"
#include "store/settings.h"
#include "store/store.h"
#include "upkeep/job_lock.h"

namespace vorlo::upkeep {

// A missing or unfinished last run is always due. With the night at 03:00 and the last run started
// yesterday at 15:00, a check at 03:20 is due because it falls inside the window. A check at 05:00
// waits until 15:00, when 24 hours have passed.
bool nightly_due(TimePoint now, const std::optional<LastRun>& last) {
  if (!last || !last->finished) return true;
  const TimePoint night = latest_nightly_hour(now);
  if (last->started >= night) return false;
  return now - night < kNightlyWindow || now - last->started >= kRunEvery;
}

bool daily_due(TimePoint now, bool enabled, const std::optional<LastRun>& last) {
  if (!enabled) return false;
  return !last || !last->finished || now - last->started >= kRunEvery;
}

UpkeepRunner::UpkeepRunner(std::filesystem::path data_dir, RunnerOptions options)
    : data_dir_(std::move(data_dir)), options_(std::move(options)), thread_([this] { run(); }) {}

UpkeepRunner::~UpkeepRunner() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

bool UpkeepRunner::wait(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return !cv_.wait_for(lock, d, [&] { return stop_; });
}

void UpkeepRunner::run() {
  pthread_setname_np(pthread_self(), "vorlo-upkeep");  // its own line in top and the debugger
  // A stop during the start delay ends the thread before any store is opened.
  if (!wait(options_.start_delay)) return;
  std::optional<store::Db> db;
  do {
    if (!db) {
      auto opened = store::Db::open(store::store_file(data_dir_));
      if (!opened) {
        core::log_line("entretien : base inaccessible : " + opened.error());
        // In a do-while, continue jumps to the condition, so a store that failed to open is tried
        // again after the next tick, or the thread ends if it is stopping.
        continue;
      }
      db.emplace(std::move(*opened));
    }
    // A failed gathering is only logged; the due jobs still run on this tick.
    if (auto r = store::use::gather_consulted(*db); !r)
      core::log_line("entretien : consultations non relevées : " + r.error());
    run_due(*db);
  } while (wait(options_.tick));
}

void UpkeepRunner::run_due(store::Db& db) {
  const TimePoint now = options_.now();
  auto nightly = last_run(db, Job::nightly);
  auto daily = last_run(db, Job::daily);
  if (!nightly || !daily) {
    core::log_line("entretien : historique illisible : " +
                   (nightly ? daily.error() : nightly.error()));
    return;
  }
  namespace settings = store::settings;
  const bool enabled = settings::get_or(db, settings::kUpkeep, false) == true;
  const bool destructive = settings::get_or(db, settings::kNightShiftDestructive, false) == true;
  // The nightly job runs before the daily one in the same tick. Each takes the folder lock and
  // drops it again when run_one returns.
  if (nightly_due(now, *nightly)) run_one(db, Job::nightly, *nightly, destructive);
  if (daily_due(options_.now(), enabled, *daily)) run_one(db, Job::daily, *daily, false);
  weave_new(db);
}

JobOptions UpkeepRunner::batch_options() {
  JobOptions o;
  o.batch = options_.batch;
  if (options_.yield)
    o.after_batch = [this](std::chrono::steady_clock::duration held) {
      wait(std::chrono::duration_cast<std::chrono::milliseconds>(held));
    };
  o.stopping = [this] {
    std::lock_guard lock(mu_);
    return stop_;
  };
  return o;
}

void UpkeepRunner::weave_new(store::Db& db) {
  auto lock = JobLock::try_take(data_dir_);
  // A lock held elsewhere and a lock error both skip this tick's weaving without a log line.
  if (!lock || !*lock) return;
  JobOptions o = batch_options();
  o.started = o.as_of = options_.now();
  auto report = weave_unwoven(db, o, [](const Change& c) { core::log_line(c.text); });
  if (!report) core::log_line("tissage : arrêté : " + report.error());
  if (options_.after_weave) options_.after_weave(report);
}

void UpkeepRunner::run_one(store::Db& db, Job job, const std::optional<LastRun>& last,
                           bool destructive) {
  auto lock = JobLock::try_take(data_dir_);
  if (!lock || !*lock) return;  // another run holds the folder: looked at again next tick
  JobOptions o = batch_options();
  o.job = job;
  o.started = options_.now();
  // A run that was killed is run again as it began.
  const bool resumed = last && !last->finished;
  // A resumed run keeps its first as_of and mode, so ages are measured from the same instant and
  // the destructive setting read now is ignored.
  o.as_of = resumed ? last->as_of : o.started;
  o.destructive = resumed ? last->destructive : destructive;
  const std::string name = job == Job::nightly ? "job nocturne" : "entretien quotidien";
  core::log_line(name + " : début" + (o.destructive ? " (mode destructif)" : ""));
  auto report = run_job(db, o, [&](const Change& c) { core::log_line(name + " : " + c.text); });
  if (report) {
    core::log_line(name + " : fin, " + std::to_string(report->changes.size()) + " changement(s)");
    const std::string cost = name + " : coût, ";
    for (const auto& line : cost_lines(*report)) core::log_line(cost + line);
  } else {
    core::log_line(name + " : arrêté : " + report.error());
  }
  // after_run receives the report whether the run succeeded or failed.
  if (options_.after_run) options_.after_run(job, report);
}

}  // namespace vorlo::upkeep
