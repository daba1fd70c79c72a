/*
 * Checks made on a request's raw bytes and header values with plain string searches, beside
 * Beast's parser. Each function reads only its argument and keeps no state, so they can be called
 * in any order.
 */
#include "http/request_bytes.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

namespace vorlo::http {

namespace bhttp = boost::beast::http;

bool is_parse_error(const boost::beast::error_code& ec) {
  // Any error of Beast's HTTP category counts, except end_of_stream and partial_message, which
  // mean the stream ended rather than bad bytes; categories are compared by address.
  return ec && &ec.category() == &bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

bool has_folded_line(std::string_view header) {
  return header.find("\r\n ") != std::string_view::npos ||
         header.find("\r\n\t") != std::string_view::npos;
}

bool is_chunked_only(std::string_view transfer_encoding) {
  bool chunked = false;
  while (!transfer_encoding.empty()) {
    const size_t comma = transfer_encoding.find(',');
    auto coding = transfer_encoding.substr(0, comma);
    transfer_encoding.remove_prefix(comma == std::string_view::npos ? transfer_encoding.size()
                                                                    : comma + 1);
    const auto b = coding.find_first_not_of(" \t");
    if (b == std::string_view::npos) continue;  // an empty element of the list
    // The item is trimmed of spaces and tabs at both ends before comparing.
    coding = coding.substr(b, coding.find_last_not_of(" \t") - b + 1);
    // "chunked, gzip" fails at gzip and "chunked, chunked" at the second item; " , chunked" passes
    // because empty items are skipped; an empty value gives false.
    if (chunked || !boost::beast::iequals(coding, "chunked")) return false;
    chunked = true;
  }
  return chunked;
}

bool has_bare_line_feed(std::string_view bytes) {
  for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1))
    if (at == 0 || bytes[at - 1] != '\r') return true;
  return false;
}

std::string origin_in_raw_header(std::string_view bytes) {
  constexpr std::string_view kName = "origin:";
  size_t line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find("\r\n", line);
    if (end == std::string_view::npos) end = bytes.size();
    auto text = bytes.substr(line, end - line);
    // The line must be longer than "origin:", so a bare "Origin:" is passed over; names match in
    // any case, and the first matching line wins.
    if (text.size() > kName.size() && boost::beast::iequals(text.substr(0, kName.size()), kName)) {
      auto value = text.substr(kName.size());
      auto b = value.find_first_not_of(" \t"), e = value.find_last_not_of(" \t");
      return b == std::string_view::npos ? "" : std::string(value.substr(b, e - b + 1));
    }
    // end + 2 steps over the CRLF; with no CRLF left, end is the size and the loop ends.
    line = end + 2;
  }
  return "";
}

}  // namespace vorlo::http
