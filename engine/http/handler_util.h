#pragma once
// Helpers shared by the route modules.
#include "http/router.h"
#include "store/settings.h"
#include "store/store.h"

namespace vorlo::http {

// Unwraps a store result into an Outcome (a store error is a 500).
template <class T>
Outcome<T> from_store(Result<T> r) {
  if (!r) return internal(r.error());
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*r);
}

// A store connection for one request; 503 when none frees up in time.
inline Outcome<store::Store::Lease> connection(store::Store& store) {
  auto lease = store.acquire();
  if (!lease) return failure(503, "Le moteur est occupé, réessayez : " + lease.error() + ".");
  return std::move(*lease);
}

using store::settings::english_ui;

// What a module's route file names without `http::`: `using namespace http::route_names;`.
namespace route_names {
using http::bad_request;
using http::connection;
using http::english_ui;
using http::failure;
using http::from_store;
using http::internal;
using http::not_found;
using http::Outcome;
using http::Reply;
using http::Request;
using http::Router;
namespace fields = http::fields;
}  // namespace route_names

}  // namespace vorlo::http
