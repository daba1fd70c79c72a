#pragma once
// UTF-8 text: validation, repair, length and truncation in code points, Unicode white space.
// Invalid input is read as the Unicode standard's "maximal subparts": each one stands for a
// single U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorlo::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// One step of decoding: the code point at a position (U+FFFD for an invalid subpart) and how many
// bytes it takes (at least one).
struct Decoded {
  char32_t code_point = kReplacement;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the sequence starting at byte `at` (at < text.size()).
Decoded decode_at(std::string_view text, std::size_t at);

bool is_valid(std::string_view bytes);

// The text with each invalid subpart replaced by U+FFFD.
std::string make_valid(std::string_view bytes);

// Number of code points, an invalid subpart counting as one.
std::size_t length(std::string_view text);

// The longest prefix of at most max_code_points code points; never splits a sequence.
std::string_view truncate(std::string_view text, std::size_t max_code_points);

// Unicode white space (White_Space property): tab to CR, space, NEL, NBSP, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_space(char32_t c);

// Removes Unicode white space at both ends; stops at the first invalid subpart from either side.
std::string_view trim_space(std::string_view text);

// Appends the UTF-8 form of a valid code point.
void append(std::string& out, char32_t c);

}  // namespace vorlo::utf8
