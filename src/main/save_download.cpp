/*
 * Writes text content to a new file in the download folder without overwriting one. save_download
 * picks the folder with download_dir and checks the name with checked_file_name. It then creates
 * the folder and tries numbered_name candidates 1 to 998 in turn, until one is created
 * exclusively, and answers that file's path.
 */
#include "main/save_download.h"

#include <cstdlib>

#include "base/data_dir.h"
#include "base/utf8.h"
#include "platform/files.h"
#include "platform/user_dirs.h"

namespace vorlo::shell {
namespace {

constexpr std::size_t kMaxNameBytes = 180;
constexpr int kLastNumber = 998;

}  // namespace

std::filesystem::path download_dir() {
  if (const char* xdg = std::getenv("XDG_DOWNLOAD_DIR"); xdg && platform::is_directory(xdg)) {
    return xdg;
  }
  if (auto desktop = platform::desktop_download_dir();
      desktop && platform::is_directory(*desktop)) {
    return *desktop;
  }
  auto home = base::home_dir();
  for (const char* sub : {"Téléchargements", "Downloads"}) {
    if (platform::is_directory(home / sub)) return home / sub;
  }
  return home;
}

Result<std::string> checked_file_name(std::string_view name) {
  const std::string_view trimmed = utf8::trim_space(name);
  // Refused after trimming: an empty name, one over 180 bytes, or one holding NUL, slash,
  // backslash or colon. A name starting with a dot is refused too, as is one with ".." anywhere,
  // so "a..b.txt" is refused as well.
  const bool refused = trimmed.empty() || trimmed.size() > kMaxNameBytes ||
                       trimmed.find_first_of(std::string_view("\0/\\:", 4)) != std::string::npos ||
                       trimmed.starts_with('.') || trimmed.find("..") != std::string::npos;
  if (refused) return fail("nom de fichier refusé");
  return std::string(trimmed);
}

std::string numbered_name(const std::string& name, int number) {
  if (number <= 1) return name;
  // The last dot splits stem from extension. "report.tar.gz" with 3 gives "report.tar (3).gz", and
  // "notes" with 3 gives "notes (3)".
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return stem + " (" + std::to_string(number) + ")" + ext;
}

Result<std::string> save_download(std::string_view name, std::string_view content) {
  const auto folder = download_dir();
  const std::string checked = TRY(checked_file_name(name));
  if (auto made = platform::create_folders(folder); !made) {
    return fail("dossier inaccessible : " + made.error());
  }
  for (int number = 1; number <= kLastNumber; ++number) {
    const auto candidate = folder / numbered_name(checked, number);
    if (platform::entry_exists(candidate)) continue;
    // Created exclusively: a file that appeared since the check counts as taken.
    auto written = platform::create_file_exclusive(candidate, content);
    if (!written && written.error().kind == platform::CreateFailure::Taken) continue;
    if (!written) return fail("écriture impossible : " + written.error().text);
    // Only the answered text goes through utf8::make_valid; the file was written under the raw
    // path.
    return utf8::make_valid(candidate.string());
  }
  return fail("trop de fichiers du même nom");
}

}  // namespace vorlo::shell
