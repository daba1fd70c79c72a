// /memory/export and /memory/import.
#include <atomic>
#include <optional>
#include <utility>

#include "core/json_read.h"
#include "core/log.h"
#include "http/handler_util.h"
#include "memory/export_spool.h"
#include "memory/import_reader.h"
#include "memory/memory_routes.h"
#include "memory/transfer.h"

namespace vorlo::memory {

using namespace http::route_names;

namespace {

// Each export under way holds a thread, a connection while it reads and a file of its size
// until its client has it all: past this many, the next is refused at once.
constexpr int kExportsAtOnce = 4;
// An export being written holds a route worker until its file is whole: past this many, the
// next is refused at once, so that workers stay for the other requests.
constexpr int kExportsBeingWritten = 2;

// A place among the exports under way, given back when the reply ends or its client leaves.
class ExportSlot {
 public:
  static std::optional<ExportSlot> take(const std::shared_ptr<std::atomic<int>>& taken,
                                        int at_most) {
    if (taken->fetch_add(1) >= at_most) {
      taken->fetch_sub(1);
      return std::nullopt;
    }
    return ExportSlot(taken);
  }
  ExportSlot(ExportSlot&& other) noexcept = default;
  ExportSlot& operator=(ExportSlot&&) = delete;
  ExportSlot(const ExportSlot&) = delete;
  ~ExportSlot() {
    if (taken_) taken_->fetch_sub(1);
  }

 private:
  explicit ExportSlot(std::shared_ptr<std::atomic<int>> taken) : taken_(std::move(taken)) {}
  std::shared_ptr<std::atomic<int>> taken_;
};

constexpr const char* kExportDiskFull =
    "Espace disque insuffisant : l'export n'a pas pu être préparé. Libérez de la place sur le "
    "disque du dossier de données, puis réessayez.";

std::string import_refusal(memory::ImportBodyFault fault) {
  switch (fault) {
    case memory::ImportBodyFault::NotJson:
      return "Le corps de la requête n'est pas du JSON valide.";
    case memory::ImportBodyFault::NotObject:
      return "Le corps de la requête doit être un objet JSON.";
    case memory::ImportBodyFault::TooDeep:
      return core::body_too_deep_text();
    case memory::ImportBodyFault::NoList:
    case memory::ImportBodyFault::Item:
      break;
  }
  return "Le champ «\u00a0data\u00a0» doit être une liste de souvenirs.";
}

}  // namespace

void register_transfer_routes(Router& router, store::Store& store) {
  auto exports = std::make_shared<std::atomic<int>>(0);
  auto being_written = std::make_shared<std::atomic<int>>(0);
  router.get("/memory/export", [&store, exports, being_written](const Request& req) -> Outcome<> {
    memory::ExportQuery q{TRY(fields::query_bool(req, "include_archived", false)),
                          req.query("project").value_or("")};
    auto slot = ExportSlot::take(exports, kExportsAtOnce);
    auto writing = ExportSlot::take(being_written, kExportsBeingWritten);
    if (!slot || !writing) {
      return failure(503, "Trop d'exports en cours : réessayez quand l'un d'eux sera terminé.");
    }
    // Destroyed last, once the spool has freed what it held.
    struct EndNotice {
      store::Store* store;
      explicit EndNotice(store::Store* s) : store(s) {}
      EndNotice(const EndNotice&) = delete;
      EndNotice& operator=(const EndNotice&) = delete;
      EndNotice(EndNotice&& other) noexcept : store(std::exchange(other.store, nullptr)) {}
      EndNotice& operator=(EndNotice&&) = delete;
      ~EndNotice() {
        if (store) store->outside_work_ended();
      }
    };
    struct Stream {
      EndNotice end;
      ExportSlot slot;
      std::unique_ptr<memory::ExportSpool> spool;
    };
    auto stream = std::make_shared<Stream>(Stream{
        EndNotice{&store}, std::move(*slot),
        TRY(from_store(memory::ExportSpool::start(store.file(), store.file().parent_path(), q)))});
    // The whole document is written before the status goes out, so that a failed write is
    // answered as one rather than as a body cut short.
    auto written = stream->spool->wait_written();
    writing.reset();
    if (!written) {
      core::log_line(written.error());
      if (stream->spool->disk_full()) return failure(507, kExportDiskFull);
      return internal(written.error());
    }
    Reply reply;
    reply.stream = [stream](std::string& out) -> Result<bool> {
      return TRY(stream->spool->next(out));
    };
    return reply;
  });

  // Whatever was exported imports back: the body goes to a file, and its items are read one
  // at a time.
  router.take_body_as_file("POST", "/memory/import");
  router.post("/memory/import", [&store](const Request& req) -> Outcome<> {
    const memory::ImportSource source =
        req.body_file ? memory::ImportSource(req.body_file.get()) : std::string_view(req.body);
    auto head = memory::read_import_head(source);
    if (!head) return bad_request(import_refusal(head.error().kind));
    bool overwrite = false;
    if (head->has_overwrite)
      overwrite = TRY(fields::boolean(nlohmann::json{{"overwrite", head->overwrite}}, "overwrite"));
    auto db = TRY(connection(store));
    memory::Importer importer(*db, overwrite);
    auto each = memory::for_each_import_item(
        source, *head, [&](const nlohmann::json& item) { return importer.add(item); });
    if (!each) return internal(each.error().text);
    if (auto rest = importer.finish(); !rest) return internal(rest.error());
    const auto& counts = importer.counts();
    return nlohmann::json{{"imported", counts.imported},
                          {"skipped", counts.skipped},
                          {"errors", counts.errors},
                          {"normalized", counts.normalized}};
  });
}

}  // namespace vorlo::memory
