#pragma once
// The two jobs over a store, step after step, each step in small batches that are each their own
// transaction (a write waits for one batch at most, and a killed run loses at most the batch under
// way; every step finds what is left to do from the store, so a rerun ends the work and never
// does it twice).
//
// Nightly: consolidation; with the destructive mode, duplicates spotted and merged, then the
// memories not consulted for kStaleAfter archived; weaving last, over the store as the other
// steps left it. Daily upkeep: duplicates spotted and recorded (nothing merged or deleted), then
// weaving. Weaving covers the memories never woven (or changed since) and refreshes up to
// refresh_per_run others, where the last run stopped.
//
// Every change is an activity event (kinds kLinkEvent ...) and is handed to on_change.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "store/db.h"
#include "upkeep/upkeep_clock.h"

namespace vorlo::upkeep {

enum class Job { nightly, daily };
const char* job_name(Job job);  // "nightly" | "daily"

inline constexpr std::chrono::days kStaleAfter{90};
inline constexpr std::chrono::days kConsolidateAfter{7};

inline constexpr const char* kLinkEvent = "upkeep.link";
inline constexpr const char* kDuplicateEvent = "upkeep.duplicate";
inline constexpr const char* kConsolidateEvent = "upkeep.consolidate";
inline constexpr const char* kMergeEvent = "upkeep.merge";
inline constexpr const char* kArchiveEvent = "upkeep.archive";

struct Change {
  std::string kind;  // the activity event's
  std::vector<std::string> ids;
  std::string text;  // a line for the log
};

struct JobOptions {
  Job job = Job::nightly;
  TimePoint as_of = std::chrono::system_clock::now();    // "now" for the ages of memories
  TimePoint started = std::chrono::system_clock::now();  // when the run is recorded to start
  bool destructive = false;
  bool dry_run = false;  // report what would change, change nothing
  int batch = 200;
  size_t refresh_per_run = 10000;
  // After each batch, given how long it held the store: the runner waits as long, so that other
  // writers and searches get the store between batches.
  std::function<void(std::chrono::steady_clock::duration)> after_batch;
  // Inside each batch's transaction, before it commits (tests stop a run there).
  std::function<void()> before_commit;
  // Asked before each batch: true ends the run there (it is finished by the next one).
  std::function<bool()> stopping;
};

// What a step of a run cost: the processor time of the running thread, the time it took in all
// (yields between batches included) and how many memories it read or weighed.
struct StepCost {
  std::string step;  // "consultations", "consolidation", "doublons", "déduplication", ...
  std::chrono::nanoseconds processor{0};
  std::chrono::nanoseconds wall{0};
  size_t memories = 0;
};

struct JobReport {
  std::vector<Change> changes;
  std::vector<StepCost> steps;  // in the order they ran
};

// A line per step: "tissage : 1.20 s processeur, 2.41 s en tout, 1000 souvenirs (1.20 ms par
// souvenir)".
std::vector<std::string> cost_lines(const JobReport& report);

Result<JobReport> run_job(store::Db& db, const JobOptions& options,
                          const std::function<void(const Change&)>& on_change = {});

// Only the weaving of the memories never woven or changed since (an upgraded store, an import, a
// correction), recorded as no run: the runner does it between the jobs, so the graph's links
// need not wait for the night.
Result<JobReport> weave_unwoven(store::Db& db, const JobOptions& options,
                                const std::function<void(const Change&)>& on_change = {});

// The runs the store remembers.
struct LastRun {
  TimePoint started;
  bool finished = false;
  TimePoint as_of;
  bool destructive = false;
};
Result<std::optional<LastRun>> last_run(store::Db& db, Job job);

}  // namespace vorlo::upkeep
