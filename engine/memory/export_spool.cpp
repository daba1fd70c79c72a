/*
 * Runs an export on a background writer thread. start opens a read-only connection and cursor,
 * creates an unnamed file and launches write_all. write_all writes each part the cursor yields at
 * a growing offset and publishes its progress under mu_. Readers call next to read up to kPart
 * bytes behind written_, or wait_written to block until finished_; both wake on cv_. The
 * destructor sets stop_, joins the writer, then closes the file.
 */
#include "memory/export_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"
#include "base/unnamed_file.h"

namespace vorlo::memory {
namespace {

// pwrite may write fewer bytes than asked, so this loops; it retries on EINTR and treats a
// zero-byte write as failure so it cannot spin.
bool write_at(int fd, std::string_view bytes, size_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<ExportSpool>> ExportSpool::start(const std::filesystem::path& store_file,
                                                        const std::filesystem::path& spool_dir,
                                                        const ExportQuery& q) {
  auto db =
      std::make_unique<store::Db>(TRY(store::Db::open(store_file, store::Db::Access::ReadOnly)));
  // A sort the query still needs goes to a file rather than to memory.
  TRY(db->exec("PRAGMA temp_store=FILE"));
  auto cursor = TRY(ExportCursor::open(*db, q));
  const int fd = TRY(base::create_unnamed_file(spool_dir, "fichier d'export"));
  std::unique_ptr<ExportSpool> spool(new ExportSpool(fd, std::move(db), std::move(cursor)));
  // The thread holds a raw pointer, which the destructor's join keeps valid while the thread runs.
  spool->writer_ = std::thread([s = spool.get()] { s->write_all(); });
  return spool;
}

ExportSpool::~ExportSpool() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  writer_.join();
  ::close(fd_);
}

void ExportSpool::write_all() {
  std::string part;
  size_t offset = 0;
  for (bool more = true; more;) {
    part.clear();
    auto r = cursor_->next(part);
    std::string error;
    bool full = false;
    if (!r) {
      error = r.error();
    } else if (!write_at(fd_, part, offset)) {
      const int err = errno;
      error = "fichier d'export non écrit : " + base::os_error_text(err);
      full = err == ENOSPC || err == EDQUOT;
    }
    // Ends on the cursor's false, on any cursor error, or on a failed write.
    more = r && *r && error.empty();
    offset += part.size();
    std::lock_guard lock(mu_);
    disk_full_ = full;
    // On failure written_ keeps the last good offset; error_ is set and finished_ becomes true, so
    // every waiter wakes.
    if (error.empty()) written_ = offset;
    error_ = error;
    finished_ = !more;
    cv_.notify_all();
    // stop_ is read only between parts, so the destructor waits for at most one cursor step and
    // one write.
    if (stop_) break;
  }
  cursor_.reset();  // the snapshot ends, then the connection closes
  db_.reset();
}

Result<void> ExportSpool::wait_written() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return finished_; });
  if (!error_.empty()) return fail(error_);
  return {};
}

// Once the writer reports an error, every call fails, even with written bytes unread. With 150 KiB
// written and finished, three calls read 64, 64 and 22 KiB, and only the last returns false.
Result<bool> ExportSpool::next(std::string& out) {
  size_t until = 0;
  {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return written_ > read_ || finished_; });
    if (!error_.empty()) return fail(error_);
    until = std::min(written_, read_ + kPart);
  }
  const size_t start = out.size();
  out.resize(start + (until - read_));
  size_t done = 0;
  while (read_ + done < until) {
    ssize_t n = ::pread(fd_, out.data() + start + done, until - read_ - done,
                        static_cast<off_t>(read_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("fichier d'export illisible : " + base::os_error_text(errno));
    done += static_cast<size_t>(n);
  }
  read_ = until;
  std::lock_guard lock(mu_);
  return !(finished_ && read_ == written_);
}

}  // namespace vorlo::memory
