/*
 * Builds each outgoing reply as an HTTP/1.1 Beast response with a string body. Failures become
 * {"detail": …} JSON, with a stock text when only a status is given; a route's outcome becomes its
 * raw body, its JSON, or an empty head when the body is streamed.
 */
#include "http/response.h"

namespace vorlo::http {
namespace {

namespace bhttp = boost::beast::http;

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
      // Unlisted statuses fall back by class: 503 takes the internal-error text, 403 the refusal
      // text.
      return status >= 500 ? "Erreur interne du moteur." : "Requête refusée.";
  }
}

Response with_body(int status, std::string_view content_type, std::string body) {
  Response r(static_cast<bhttp::status>(status), 11);
  // An empty content type leaves the Content-Type field unset.
  if (!content_type.empty()) r.set(bhttp::field::content_type, content_type);
  r.body() = std::move(body);
  return r;
}

}  // namespace

Response json_response(int status, const nlohmann::json& body) {
  return with_body(status, "application/json", body.dump());
}

Response failure_response(const Failure& failure) {
  return json_response(failure.status, {{"detail", failure.detail}});
}

Response status_response(int status) { return failure_response({status, default_detail(status)}); }

Response response_for(Outcome<>& outcome) {
  if (!outcome) return failure_response(outcome.error());
  // The body stays empty and the producer is left in the outcome for the caller to stream.
  if (outcome->stream) return with_body(outcome->status, outcome->content_type, {});
  if (outcome->raw)
    return with_body(outcome->status, outcome->content_type, std::move(*outcome->raw));
  return json_response(outcome->status, outcome->body);
}

}  // namespace vorlo::http
