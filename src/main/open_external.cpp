/*
 * Checks a web address and hands it to a browser opener. open_external calls the opener only after
 * check_external_url passes, and it prefixes the opener's error text with its own message.
 * open_in_browser is the program's opener.
 */
#include "main/open_external.h"

#include "platform/spawn_detached.h"

namespace vorlo::shell {
namespace {

constexpr std::size_t kMaxUrlBytes = 2000;

}  // namespace

Result<> check_external_url(const std::string& url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) {
    return fail("adresse refusée : seuls http et https sont ouverts");
  }
  // The scheme is checked first, so an over-long address with a bad scheme gets the scheme message
  // rather than the bare refusal.
  if (url.size() > kMaxUrlBytes) return fail("adresse refusée");
  // These three are single bytes in UTF-8 and never part of a longer sequence.
  if (url.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
    return fail("adresse refusée");
  }
  return {};
}

Result<> open_in_browser(const std::string& url) {
  return platform::spawn_detached("xdg-open", {url});
}

Result<> open_external(const std::string& url, const UrlOpener& opener) {
  TRY(check_external_url(url));
  if (auto opened = opener(url); !opened) {
    return fail("le navigateur n'a pas pu être ouvert : " + opened.error());
  }
  return {};
}

}  // namespace vorlo::shell
