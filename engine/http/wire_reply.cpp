/*
 * Turns route outcomes and bare statuses into their wire form. A failure becomes a {"detail": ...}
 * JSON body, and a bare status gets a default French text. A reply with neither stream nor raw is
 * serialised from its JSON body; otherwise its content type is kept and the stream or the raw text
 * is passed on.
 */
#include "http/wire_reply.h"

namespace vorlo::http {
namespace {

const char* default_detail(int status) {
  switch (status) {
    case 400:
      return "Requête invalide.";
    case 404:
      return "Chemin inconnu.";
    case 405:
      return "Méthode non prise en charge.";
    case 413:
      return "Requête trop volumineuse.";
    case 431:
      return "En-tête de requête trop volumineux.";
    default:
      return status >= 500 ? "Erreur interne du moteur." : "Requête refusée.";
  }
}

}  // namespace

WireReply json_reply(int status, const nlohmann::json& body) {
  WireReply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

WireReply failure_reply(const Failure& failure) {
  return json_reply(failure.status, {{"detail", failure.detail}});
}

WireReply status_reply(int status) { return failure_reply({status, default_detail(status)}); }

WireReply wire_reply(Outcome<> outcome) {
  if (!outcome) return failure_reply(outcome.error());
  WireReply r;
  r.status = outcome->status;
  if (!outcome->stream && !outcome->raw) {
    r.body = outcome->body.dump();
    return r;
  }
  r.content_type = std::move(outcome->content_type);
  // A stream takes precedence over raw when both are set, and the JSON body is then ignored.
  if (outcome->stream)
    r.stream = std::move(outcome->stream);
  else
    r.body = std::move(*outcome->raw);
  return r;
}

}  // namespace vorlo::http
