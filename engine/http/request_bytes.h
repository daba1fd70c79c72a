#pragma once
// What the connection reads in a request's bytes besides the parser: faults of the client's
// making, folded header lines, and the Origin of a header the parser could not take.
#include <boost/beast/core/error.hpp>
#include <string>
#include <string_view>

namespace vorlo::http {

// A fault in what the client sent (not the connection ending or timing out).
bool is_parse_error(const boost::beast::error_code& ec);

// True when a line of the header (after the request line) starts with white space: an obsolete
// folded continuation, or a line a proxy may read otherwise.
bool has_folded_line(std::string_view header);

// The Origin line of a header that could not be parsed, from its raw bytes.
std::string origin_in_raw_header(std::string_view bytes);

}  // namespace vorlo::http
