/*
 * Performs the same backed-up replacement as the header describes, but delegates each atomic write
 * to base::write_file_atomically. Its WriteError becomes a French message naming the target when
 * the rename failed, or the temporary file for any earlier step. read_file returns the whole
 * content, or an empty FileText when the file is missing or its existence cannot be checked.
 */
#include "clients/backed_up_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/os_error.h"

namespace vorlo::clients {
namespace fs = std::filesystem;
namespace {

Result<void> write(const fs::path& target, const std::string& text, base::FileMode mode) {
  auto written = base::write_file_atomically(target, text, mode);
  if (written) return {};
  const base::WriteError& error = written.error();
  if (error.kind == base::WriteFailure::Replace)
    return fail("remplacement de " + target.string() + " impossible : " + error.text);
  return fail("écriture de " + error.temp.string() + " impossible : " + error.text);
}

}  // namespace

Result<FileText> read_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return FileText{};
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return fail("lecture de " + file.string() + " impossible : " + base::os_error_text(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return FileText{true, text.str()};
}

Result<void> replace_file(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(file, ec)) {
    target = fs::canonical(file, ec);
    if (ec) return fail("lien " + file.string() + " sans cible : " + base::os_error_text(ec));
  }
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return fail("dossier " + target.parent_path().string() +
                " impossible à créer : " + base::os_error_text(ec));

  // The backup is made only when the target already exists and no backup is there yet; TRY returns
  // the first failure from reading or writing it before the target is touched.
  if (struct stat st{}; ::stat(target.c_str(), &st) == 0) {
    const fs::path backup = target.string() + kBackupSuffix;
    if (!fs::exists(backup, ec)) {  // else it holds the user's first file: left as it is
      const FileText previous = TRY(read_file(target));
      TRY(write(backup, previous.text, base::FileMode::exactly(st.st_mode & 07777)));
    }
  }
  return write(target, text, base::FileMode::kept());
}

}  // namespace vorlo::clients
