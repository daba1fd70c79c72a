// The `token` file reader: the input is the file's content. A token read from it must be one the
// engine accepts in a header and reads back unchanged, and reading the file itself must agree
// with reading its content.
#include <cstdint>
#include <string_view>

#include "base/token_file.h"
#include "fuzz_home.h"

using namespace vorlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FuzzHome home;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto token = base::parse_token(content);
  if (token && (!base::is_valid_token(*token) || base::parse_token(*token) != token))
    fuzz::FuzzHome::abort_with("a token that does not read back");
  home.expect_file_reads_as(base::kTokenFileName, content, token, base::read_token_file);
  return 0;
}
