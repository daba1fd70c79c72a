/*
 * Runs the nightly job once from the command line. parse accepts exactly one of --dry-run and
 * --now, each at most once, plus an optional --as-of day. run_upkeep_command checks that the store
 * file exists, then takes the folder's job lock. It opens the store, runs the job, and prints each
 * change and the cost lines.
 */
#include "upkeep/upkeep_command.h"

#include <thread>

#include "core/log.h"
#include "store/settings.h"
#include "store/store.h"
#include "upkeep/job.h"
#include "upkeep/job_lock.h"

namespace vorlo::upkeep {
namespace {

constexpr size_t kIdsShown = 20;  // per line of the report
constexpr const char* kUsage = "usage : vorlo-core upkeep --dry-run | --now [--as-of AAAA-MM-JJ]";

struct Command {
  bool dry_run = false;
  bool now = false;
  std::optional<TimePoint> as_of;
};

// A repeated flag, an --as-of without a value and an unknown word all fall to the last branch and
// are rejected; an unreadable date gets its own message.
std::optional<Command> parse(const std::vector<std::string>& args) {
  Command c;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dry-run" && !c.dry_run) {
      c.dry_run = true;
    } else if (args[i] == "--now" && !c.now) {
      c.now = true;
    } else if (args[i] == "--as-of" && i + 1 < args.size() && !c.as_of) {
      // The day keeps the current UTC time of day, so ages are measured from that day at the hour
      // the command runs.
      c.as_of = on_day(args[++i], std::chrono::system_clock::now());
      if (!c.as_of) {
        core::log_line("date invalide : " + args[i] + " (attendu : AAAA-MM-JJ)");
        return std::nullopt;
      }
    } else {
      core::log_line("argument inconnu ou invalide : " + args[i]);
      return std::nullopt;
    }
  }
  // Both flags or neither returns nullopt with no message of its own, so only the usage line is
  // logged.
  if (c.dry_run == c.now) return std::nullopt;
  return c;
}

}  // namespace

int run_upkeep_command(const std::filesystem::path& data_dir,
                       const store::MigrationRegistry& schema, const std::vector<std::string>& args,
                       std::ostream& out) {
  auto command = parse(args);
  if (!command) {
    core::log_line(kUsage);
    return 2;
  }
  std::error_code ec;
  // A missing store ends with status 0 and a message, before any store is opened or created.
  if (!std::filesystem::exists(store::store_file(data_dir), ec)) {
    out << "aucune base dans «\u00a0" << data_dir.string() << "\u00a0» : rien à entretenir\n";
    return 0;
  }
  auto lock = JobLock::try_take(data_dir);
  if (!lock) {
    core::log_line(lock.error());
    return 1;
  }
  if (!*lock) {
    core::log_line("un entretien est déjà en cours sur ce dossier : réessayez plus tard");
    return 1;
  }
  // The lock is already held here and stays held until the function returns, so a serve runner on
  // the same folder skips its runs meanwhile.
  auto store = store::Store::open(data_dir, schema, 1);
  if (!store) {
    core::log_line("base de souvenirs inutilisable : " + store.error());
    return 1;
  }
  auto db = (*store)->acquire();
  if (!db) {
    core::log_line(db.error());
    return 1;
  }
  JobOptions o;
  o.job = Job::nightly;
  o.as_of = command->as_of.value_or(std::chrono::system_clock::now());
  o.dry_run = command->dry_run;
  o.destructive =
      store::settings::get_or(**db, store::settings::kNightShiftDestructive, false) == true;
  // Beside a running engine, its requests get the store between batches.
  o.after_batch = [](std::chrono::steady_clock::duration held) {
    std::this_thread::sleep_for(held);
  };
  out << (o.dry_run ? "job nocturne (essai : rien ne sera changé)" : "job nocturne") << ", au "
      << iso_utc(o.as_of).substr(0, 10) << (o.destructive ? ", mode destructif" : "") << "\n";
  auto report = run_job(**db, o, [&](const Change& c) {
    out << (o.dry_run ? "[prévu] " : "") << c.text << " :";
    for (size_t i = 0; i < c.ids.size() && i < kIdsShown; ++i) out << " " << c.ids[i];
    // At most kIdsShown ids are printed per change; a trailing ellipsis marks that more exist.
    out << (c.ids.size() > kIdsShown ? " …\n" : "\n");
    // Only a real run logs its changes; a dry run prints them and nothing more.
    if (!o.dry_run) core::log_line("job nocturne : " + c.text);
  });
  if (!report) {
    core::log_line("job nocturne arrêté : " + report.error());
    return 1;
  }
  for (const auto& line : cost_lines(*report)) out << "coût, " << line << "\n";
  out << report->changes.size()
      << (o.dry_run ? " changement(s) prévu(s), rien n'a été changé\n" : " changement(s)\n");
  return 0;
}

}  // namespace vorlo::upkeep
