#pragma once
// Text helpers for sorting and linking memories (UTF-8 in, UTF-8 out).
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::memory {

inline constexpr size_t kMaxContentChars = 10000;  // code points
inline constexpr size_t kMaxProjectChars = 80;

// s without Unicode white space at either end.
std::string trim(std::string_view s);
// The first max code points of s.
std::string truncate(std::string_view s, size_t max);
// Lower case with the Latin accents removed ("Élève" -> "eleve", "œ" -> "oe").
std::string fold(std::string_view s);
// The folded words of s (letters and digits; other characters separate words).
std::vector<std::string> words(std::string_view s);
// The words of text already folded, as views into it, appended to out.
void split_words(std::string_view folded, std::vector<std::string_view>& out);

}  // namespace vorlo::memory
