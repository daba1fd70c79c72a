#include "sidecar/text_rules.h"

#include <cstdint>
#include <optional>

namespace vorlo::sidecar {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the UTF-8 sequence led by `lead`, 0 for a byte that cannot lead one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the well-formed sequence at `at`, or none.
std::optional<char32_t> decode_at(std::string_view s, size_t at, int* length) {
  const auto lead = static_cast<unsigned char>(s[at]);
  const int n = sequence_length(lead);
  if (n == 0 || at + n > s.size()) return std::nullopt;
  if (n == 1) {
    *length = 1;
    return lead;
  }
  auto c = static_cast<char32_t>(lead & (0x7F >> n));
  for (int i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | static_cast<char32_t>(b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  *length = n;
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    int n = 0;
    if (!decode_at(bytes, i, &n)) return false;
    i += n;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    int n = 0;
    const auto c = decode_at(text, begin, &n);
    if (!c || !is_unicode_space(*c)) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the lead byte of the last sequence.
    size_t lead = end - 1;
    while (lead > begin && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    int n = 0;
    const auto c = decode_at(text, lead, &n);
    if (!c || lead + n != end || !is_unicode_space(*c)) break;
    end = lead;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vorlo::sidecar
