#pragma once
// The jobs' runner of `serve` (one per data folder, as the engine is): a thread of its own, with a
// connection of its own, that looks every `tick` whether a job is due and runs it.
//
// The nightly job is due at kNightlyHour local time, or, when the engine was not running then,
// once soon after the next start when its last run is more than a day old; the daily upkeep, while
// it is enabled, when its last run is a day old. A run the engine did not end (killed) is run
// again. The consulted times of memories are gathered at every tick, and the memories never woven
// or changed since are woven then.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "upkeep/job.h"

namespace vorlo::upkeep {

inline constexpr std::chrono::hours kRunEvery{24};
// Past the nightly hour, a run started this much later still counts as that night's.
inline constexpr std::chrono::hours kNightlyWindow{1};

bool nightly_due(TimePoint now, const std::optional<LastRun>& last);
bool daily_due(TimePoint now, bool enabled, const std::optional<LastRun>& last);

struct RunnerOptions {
  std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); };
  std::chrono::milliseconds tick{std::chrono::minutes(1)};
  std::chrono::milliseconds start_delay{std::chrono::minutes(2)};  // after the engine's start
  int batch = 200;
  bool yield = true;  // after each batch, wait as long as it held the store
  std::function<void(Job, const Result<JobReport>&)> after_run;
  std::function<void(const Result<JobReport>&)> after_weave;  // after each tick's weaving
};

class UpkeepRunner {
 public:
  UpkeepRunner(std::filesystem::path data_dir, RunnerOptions options);
  ~UpkeepRunner();  // after the batch under way
  UpkeepRunner(const UpkeepRunner&) = delete;
  UpkeepRunner& operator=(const UpkeepRunner&) = delete;

 private:
  void run();
  bool wait(std::chrono::milliseconds d);  // false once stopping
  void run_due(store::Db& db);
  void run_one(store::Db& db, Job job, const std::optional<LastRun>& last, bool destructive);
  void weave_new(store::Db& db);
  JobOptions batch_options();  // batch size, yield and stop as the runner's options say

  std::filesystem::path data_dir_;
  RunnerOptions options_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vorlo::upkeep
