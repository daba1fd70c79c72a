#pragma once
// Opening a web address in the user's default browser.
#include <functional>
#include <string>

#include "base/result.h"

namespace vorlo::shell {

// Starts the browser on an address that passed the checks; the error is the system's text.
using UrlOpener = std::function<Result<>(const std::string& url)>;

// The address checks, in order: scheme (lower-case "https://" or "http://"), at most 2,000
// bytes, no NUL, line feed or carriage return.
Result<> check_external_url(const std::string& url);

// xdg-open, started without waiting.
Result<> open_in_browser(const std::string& url);

// The body of `open_external`.
Result<> open_external(const std::string& url, const UrlOpener& opener);

}  // namespace vorlo::shell
