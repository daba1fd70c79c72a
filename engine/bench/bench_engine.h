#pragma once
// A vorlo-core child for the benchmark: started on a data folder, asked over one keep-alive
// connection (as WebKit does), every reply's status checked, its memory read from /proc.
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorlo::bench {

class EngineProcess {
 public:
  EngineProcess(const std::filesystem::path& exe, const std::filesystem::path& home);
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  bool ready() const { return port_ > 0; }
  pid_t pid() const { return pid_; }

  // The time of one request in ms; a reply other than 200 is counted and printed.
  double get(const std::string& path, std::string* body = nullptr,
             const httplib::Headers& headers = {});
  double post(const std::string& path, const std::string& json, std::string* body = nullptr);

  long rss_kb() const;    // resident now
  double cpu_ms() const;  // processor time used so far, every thread, user and system, in ms
  long peak_kb() const;   // resident at most since reset_peak()
  void reset_peak() const;

  static int failures() { return failures_; }

 private:
  double timed(const char* method, const std::string& path, const std::string& json,
               std::string* body, const httplib::Headers& headers = {});

  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::unique_ptr<httplib::Client> client_;
  static inline int failures_ = 0;
};

// Spawn of `vorlo-core mcp` to the answer of tools/list, in ms (negative on failure).
double mcp_start_ms(const std::filesystem::path& exe, const std::filesystem::path& home);

// Prints p50, p95 and p99 of the figures.
void report(const std::string& what, std::vector<double> ms);

}  // namespace vorlo::bench
