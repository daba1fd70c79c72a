// The `port` file reader: the input is the file's content. A port read from it must be one that
// the engine writes the same way and reads back, and reading the file itself must agree with
// reading its content.
#include <cstdint>
#include <string_view>

#include "base/port_file.h"
#include "fuzz_home.h"

using namespace vorlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzHome home;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto port = base::parse_port(content);
  if (port && (*port == 0 || base::parse_port(base::format_port(*port)) != port))
    fuzz::FuzzHome::abort_with("a port that does not read back");
  home.expect_file_reads_as(base::kPortFileName, content, port, base::read_port_file);
  return 0;
}
