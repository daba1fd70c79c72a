/*
 * Runs the doctor. It checks the data folder, then the store file, then a running engine, and
 * prints one tagged line per finding to out. Report collects these lines and records whether any
 * was a failure, which makes run_doctor return 1 instead of 0. Info lines mark states the engine
 * settles itself at start, such as a missing store or token.
 */
#include "doctor/doctor.h"

#include <unistd.h>

#include <chrono>
#include <string>

#include "base/port_file.h"
#include "base/token_file.h"
#include "http/client.h"
#include "store/db.h"
#include "store/memories.h"
#include "store/memory_duplicates.h"
#include "store/migrations.h"
#include "store/store.h"

namespace vorlo::doctor {
namespace {

constexpr std::chrono::seconds kHealthTimeout{1};

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void ok(const std::string& text) { out_ << "[ok]     " << text << "\n"; }
  void info(const std::string& text) { out_ << "[info]   " << text << "\n"; }
  // Only fail marks the report; ok and info lines never change the exit code.
  void fail(const std::string& text) {
    out_ << "[échec]  " << text << "\n";
    failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  std::ostream& out_;
  bool failed_ = false;
};

void check_folder(const std::filesystem::path& dir, Report& r) {
  std::error_code ec;
  // The checks run in order and only the first problem is reported: absence, then read and search
  // rights, then write rights.
  if (!std::filesystem::is_directory(dir, ec)) {
    r.fail("dossier de données «\u00a0" + dir.string() + "\u00a0» absent");
  } else if (::access(dir.c_str(), R_OK | X_OK) != 0) {
    r.fail("dossier de données «\u00a0" + dir.string() + "\u00a0» illisible (droits d'accès)");
  } else if (::access(dir.c_str(), W_OK) != 0) {
    r.fail("dossier de données «\u00a0" + dir.string() +
           "\u00a0» en lecture seule : le moteur ne peut pas y enregistrer vos souvenirs");
  } else {
    r.ok("dossier de données «\u00a0" + dir.string() + "\u00a0»");
  }
}

// SQLite's integrity check: its verdict ("ok" when intact), or the error that kept it from
// running.
struct Integrity {
  bool ran = false;
  std::string verdict;
  int error_code = 0;
};

Integrity integrity(store::Db& db) {
  auto st = db.prepare("PRAGMA integrity_check");
  // Only the first row is read: "ok" for an intact file, otherwise the first problem SQLite lists.
  if (st && st->next().value_or(false)) return {true, st->text(0), 0};
  return {false, db.last_error(), db.last_error_code()};
}

bool stopped_by_read_only(int code) {
  // Extended SQLite codes keep the primary code in the low 8 bits, so the code is masked before
  // comparing.
  return (code & 0xFF) == SQLITE_READONLY || (code & 0xFF) == SQLITE_CANTOPEN;
}

// What the daily upkeep recorded: it merges nothing, the destructive mode would.
void check_duplicates(store::Db& db, Report& r) {
  auto d = store::duplicates::summary(db);
  // r.fail returns void, so this return ends the check right after the report.
  if (!d) return r.fail("doublons illisibles : " + d.error());
  if (d->groups == 0) return r.ok("aucun doublon repéré");
  r.info(std::to_string(d->groups) + " groupe(s) de doublons repérés (" +
         std::to_string(d->copies) +
         " copie(s)) : rien n'est fusionné sans le mode destructif du job nocturne");
}

void check_store(const std::filesystem::path& dir, const store::MigrationRegistry& modules,
                 Report& r) {
  auto file = store::store_file(dir);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    r.info("base «\u00a0" + file.string() +
           "\u00a0» pas encore créée (le moteur la crée au démarrage)");
    return;
  }
  auto db = store::Db::open(file, store::Db::Access::ReadOnly);
  if (!db) return r.fail(db.error());
  auto check = integrity(*db);
  // The folder counts too, because SQLite writes its journal files beside the store.
  const bool read_only = ::access(file.c_str(), W_OK) != 0 || ::access(dir.c_str(), W_OK) != 0;
  if (read_only) {
    r.fail("base «\u00a0" + file.string() +
           "\u00a0» en lecture seule : le moteur ne peut pas y enregistrer vos souvenirs");
    // Reading a WAL store writes its shared-memory index; without it, read the file as it is.
    if (!check.ran && stopped_by_read_only(check.error_code)) {
      db = store::Db::open(file, store::Db::Access::Snapshot);
      if (!db) return r.fail(db.error());
      check = integrity(*db);
    }
  }
  // A check that did not run reports SQLite's last error as its verdict.
  if (check.ran && check.verdict == "ok")
    r.ok("base «\u00a0" + file.string() + "\u00a0» intègre");
  else
    r.fail("base «\u00a0" + file.string() + "\u00a0» abîmée : " + check.verdict);

  auto schema = store::schema_state(*db, modules);
  if (!schema) {
    r.fail("version du schéma illisible : " + schema.error());
  } else if (!schema->unknown.empty()) {
    r.fail("schéma plus récent que ce programme (" + std::to_string(schema->unknown.size()) +
           " étape(s) inconnue(s)) : mettez Vorlo à jour");
  } else if (!schema->pending.empty()) {
    r.info("schéma version " + std::to_string(schema->applied) + "/" +
           std::to_string(schema->known) + " : le moteur appliquera le reste au démarrage");
  } else {
    r.ok("schéma à jour (version " + std::to_string(schema->applied) + ")");
  }
  // Counts and duplicates are read only when no schema step is pending, so the tables match what
  // this program knows.
  if (schema && schema->pending.empty()) {
    auto c = store::memories::counts(*db);
    auto events = store::query_int(*db, "SELECT count(*) FROM activity");
    if (c && events) {
      r.ok(std::to_string(c->total) + " souvenir(s), " + std::to_string(c->archived) +
           " archivé(s), " + std::to_string(*events) + " événement(s) d'activité");
    } else {
      // When both counts fail, the memories count's error is the one shown.
      r.fail("comptage impossible : " + (c ? events.error() : c.error()));
    }
    check_duplicates(*db, r);
  }
}

void check_engine(const std::filesystem::path& dir, Report& r) {
  auto token = base::read_token_file(dir);
  if (token)
    r.ok("jeton local présent");
  else if (token.error().kind == base::ReadFailure::Missing)
    r.info("pas encore de jeton local (le moteur l'écrit au démarrage)");
  else
    r.fail("jeton local «\u00a0" + base::token_file(dir).string() +
           "\u00a0» invalide (le moteur le remplacera)");

  auto port = base::read_port_file(dir);
  // A missing port file means no engine has announced itself, so there is nothing to probe, and
  // this is not a failure.
  if (!port && port.error().kind == base::ReadFailure::Missing) {
    r.info("aucun moteur annoncé (pas de fichier port) : Vorlo n'est pas lancé");
    return;
  }
  if (!port)
    return r.fail("fichier port «\u00a0" + base::port_file(dir).string() + "\u00a0» invalide");
  // This is a GET of /health with one second for both time limits, and only status 200 counts as
  // an answer. Silence is reported as info, not as a failure.
  auto res = http::exchange("127.0.0.1:" + std::to_string(*port), {.target = "/health"},
                            {kHealthTimeout, kHealthTimeout});
  if (res && res->status == 200)
    r.ok("un moteur répond sur 127.0.0.1:" + std::to_string(*port));
  else
    r.info("aucun moteur ne répond sur 127.0.0.1:" + std::to_string(*port) +
           " (Vorlo n'est pas lancé, ou le moteur redémarre)");
}

}  // namespace

int run_doctor(const std::filesystem::path& data_dir, const store::MigrationRegistry& schema,
               std::ostream& out) {
  Report r(out);
  out << "vorlo-core doctor\n";
  check_folder(data_dir, r);
  check_store(data_dir, schema, r);
  check_engine(data_dir, r);
  out << (r.failed() ? "Des problèmes ont été trouvés.\n" : "Tout va bien.\n");
  // The exit status is 1 when any check failed.
  return r.failed() ? 1 : 0;
}

}  // namespace vorlo::doctor
