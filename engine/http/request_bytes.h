#pragma once
// What the connection reads in a request's bytes besides the parser: faults of the client's
// making, folded header lines, the transfer coding, bare line feeds, and the Origin of a header
// the parser could not take.
#include <boost/beast/core/error.hpp>
#include <string>
#include <string_view>

namespace vorlo::http {

// A fault in what the client sent (not the connection ending or timing out).
bool is_parse_error(const boost::beast::error_code& ec);

// True when a line of the header (after the request line) starts with white space: an obsolete
// folded continuation, or a line a proxy may read otherwise.
bool has_folded_line(std::string_view header);

// Whether a Transfer-Encoding value (its lines joined by commas) names chunked and nothing else:
// the one coding a body is read in.
bool is_chunked_only(std::string_view transfer_encoding);

// True when the bytes hold a line feed without the carriage return before it: a chunk's line
// or a trailer that does not end as a line must.
bool has_bare_line_feed(std::string_view bytes);

// The Origin line of a header that could not be parsed, from its raw bytes.
std::string origin_in_raw_header(std::string_view bytes);

}  // namespace vorlo::http
