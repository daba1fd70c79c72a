// /memory/export and /memory/import.
#include "http/handler_util.h"
#include "http/route_modules.h"
#include "memory/transfer.h"

namespace vorlo::http {

void register_transfer_routes(Router& router, EngineServices& services) {
  router.get("/memory/export", [&services](const Request& req) -> Outcome<> {
    auto archived = fields::query_bool(req, "include_archived", false);
    if (!archived) return std::unexpected(archived.error());
    memory::ExportQuery q{*archived, req.query("project").value_or("")};
    // The connection stays on loan while the parts are sent; the cursor goes first.
    struct Stream {
      store::Store::Lease db;
      std::unique_ptr<memory::ExportCursor> cursor;
    };
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto stream = std::make_shared<Stream>(Stream{std::move(*db), nullptr});
    auto cursor = from_store(memory::ExportCursor::open(*stream->db, q));
    if (!cursor) return std::unexpected(cursor.error());
    stream->cursor = std::move(*cursor);
    Reply reply;
    reply.stream = [stream](std::string& out) -> std::expected<bool, std::string> {
      auto more = stream->cursor->next(out);
      if (!more) return std::unexpected(more.error());
      return *more;
    };
    return reply;
  });

  router.post("/memory/import", [&services](const Request& req) -> Outcome<> {
    auto body = req.object_body();
    if (!body) return std::unexpected(body.error());
    auto data = body->find("data");
    if (data == body->end() || !data->is_array()) {
      return bad_request("Le champ « data » doit être une liste de souvenirs.");
    }
    bool overwrite = false;
    if (body->contains("overwrite")) {
      auto o = fields::boolean(*body, "overwrite");
      if (!o) return std::unexpected(o.error());
      overwrite = *o;
    }
    auto db = connection(services);
    if (!db) return std::unexpected(db.error());
    auto counts = from_store(memory::import_memories(*db, *data, overwrite));
    if (!counts) return std::unexpected(counts.error());
    return nlohmann::json{
        {"imported", counts->imported}, {"skipped", counts->skipped}, {"errors", counts->errors}};
  });
}

}  // namespace vorlo::http
