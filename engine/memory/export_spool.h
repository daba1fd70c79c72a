#pragma once
// An export written ahead into an unnamed file in the data folder by a thread of its own, from
// a connection of its own; the reply reads the file behind the writer. The store is read as
// fast as SQLite goes, so the read transaction ends then, whatever the speed of the client, and
// no connection of the pool is held meanwhile. Memory holds one part; the disk holds the rest.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "memory/transfer.h"

namespace vorlo::memory {

class ExportSpool {
 public:
  // Opens the store file and the export's snapshot (its errors come back here, before any
  // byte is sent), then starts writing the document into a file in spool_dir.
  static Result<std::unique_ptr<ExportSpool>> start(const std::filesystem::path& store_file,
                                                    const std::filesystem::path& spool_dir,
                                                    const ExportQuery& q);
  ~ExportSpool();  // stops the writer and lets the file go
  ExportSpool(const ExportSpool&) = delete;
  ExportSpool& operator=(const ExportSpool&) = delete;

  // Waits until the whole document is in the file: its error (a full disk…) then comes while a
  // status can still be sent.
  Result<void> wait_written();
  // The write failed for want of space.
  bool disk_full() const { return disk_full_; }

  // Appends the next part written (up to kPart bytes, waiting for the writer when it is behind)
  // to out: true while more follows.
  Result<bool> next(std::string& out);

  static constexpr size_t kPart = 64 * 1024;

 private:
  ExportSpool(int fd, std::unique_ptr<store::Db> db, std::unique_ptr<ExportCursor> cursor)
      : fd_(fd), db_(std::move(db)), cursor_(std::move(cursor)) {}
  void write_all();

  int fd_;
  std::unique_ptr<store::Db> db_;  // the cursor reads it
  std::unique_ptr<ExportCursor> cursor_;
  std::mutex mu_;
  std::condition_variable cv_;
  size_t written_ = 0;
  size_t read_ = 0;
  bool finished_ = false;
  bool stop_ = false;
  std::string error_;
  bool disk_full_ = false;
  std::thread writer_;
};

}  // namespace vorlo::memory
