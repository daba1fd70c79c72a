// /memory/export and /memory/import.
#include "http/handler_util.h"
#include "http/route_modules.h"
#include "memory/transfer.h"

namespace vorlo::http {

void register_transfer_routes(Router& router, EngineServices& services) {
  router.get("/memory/export", [&services](const Request& req) -> Outcome<> {
    // Export is streamed. The leased connection and the cursor live in the shared Stream that the
    // producer captures, so they are kept until the producer is destroyed.
    memory::ExportQuery q{TRY(fields::query_bool(req, "include_archived", false)),
                          req.query("project").value_or("")};
    // The connection stays on loan while the parts are sent; the cursor goes first.
    struct Stream {
      store::Store::Lease db;
      std::unique_ptr<memory::ExportCursor> cursor;
    };
    // The cursor is opened only once the lease is held, on that connection.
    auto stream = std::make_shared<Stream>(Stream{TRY(connection(services)), nullptr});
    stream->cursor = TRY(from_store(memory::ExportCursor::open(*stream->db, q)));
    Reply reply;
    reply.stream = [stream](std::string& out) -> std::expected<bool, std::string> {
      return TRY(stream->cursor->next(out));
    };
    return reply;
  });

  router.post("/memory/import", [&services](const Request& req) -> Outcome<> {
    auto body = TRY(req.object_body());
    auto data = body.find("data");
    // Import requires data to be an array. overwrite defaults to false when absent, but a present
    // value that is not a boolean is a 400.
    if (data == body.end() || !data->is_array()) {
      return bad_request("Le champ « data » doit être une liste de souvenirs.");
    }
    bool overwrite = false;
    if (body.contains("overwrite")) overwrite = TRY(fields::boolean(body, "overwrite"));
    auto db = TRY(connection(services));
    // Store errors pass through from_store, so nothing is counted in the reply once the import
    // itself fails.
    auto counts = TRY(from_store(memory::import_memories(*db, *data, overwrite)));
    return nlohmann::json{{"imported", counts.imported},
                          {"skipped", counts.skipped},
                          {"errors", counts.errors},
                          {"normalized", counts.normalized}};
  });
}

}  // namespace vorlo::http
