/*
 * Serves the embedded assets to WebKit through the custom scheme. A request outside the own origin
 * or without an asset is finished with a not-found error; otherwise serve_asset's body, content
 * type and optional Content-Security-Policy go out with status 200. The SchemeData handed to
 * WebKit keeps the application context alive while the scheme is registered, and WebKit's destroy
 * callback deletes it.
 */
#include "framework/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include "framework/asset_server.h"
#include "framework/gtk/glib_owners.h"

namespace vorlo::fw::gtk {
namespace {

struct SchemeData {
  std::shared_ptr<const AppContext> context;
};

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& context = *static_cast<SchemeData*>(user_data)->context;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_origin(uri)) return finish_with_error(request, "unknown host");
  auto served = serve_asset(context, uri_path(uri));
  if (!served) return finish_with_error(request, "asset not found");

  // The body moves to the heap so the GBytes can point at it without a copy; the free function
  // deletes the string when the last reference to the bytes is dropped, which can be after this
  // handler returns.
  auto* body = new std::string(std::move(served->body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  // Without Content-Type among the headers, scripts are refused under nosniff.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

bool is_own_origin(std::string_view uri) {
  return uri == kOrigin || (uri.starts_with(kOrigin) && uri[sizeof(kOrigin) - 1] == '/');
}

void register_asset_scheme(WebKitWebContext* web_context,
                           std::shared_ptr<const AppContext> context) {
  webkit_web_context_register_uri_scheme(
      web_context, kScheme, on_request, new SchemeData{std::move(context)},
      [](gpointer data) { delete static_cast<SchemeData*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace vorlo::fw::gtk
