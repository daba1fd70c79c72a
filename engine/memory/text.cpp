/*
 * Folds text for matching and splits it into words. fold lower-cases ASCII, maps the two-byte
 * Latin letters through fold_latin and copies longer UTF-8 sequences unchanged. split_words cuts
 * folded text at every byte that is neither an ASCII word byte nor part of a multi-byte sequence,
 * and words chains the two.
 */
#include "memory/text.h"

#include <cctype>

#include "base/utf8.h"

namespace vorlo::memory {
namespace {

// Folds the two-byte Latin-1 letters (U+00C0..U+00FF) and œ/Œ; other characters unchanged.
std::string fold_latin(unsigned char b1, unsigned char b2) {
  if (b1 == 0xC5 && (b2 == 0x92 || b2 == 0x93)) return "oe";
  if (b1 != 0xC3) return std::string{static_cast<char>(b1), static_cast<char>(b2)};
  static const char* kMap =
      "aaaaaaaceeeeiiiidnooooo*ouuuuyts"   // U+00C0..U+00DF
      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // U+00E0..U+00FF
  // A two-byte sequence led by 0xC3 encodes 0xC0 + (b2 - 0x80): b2 = 0xA9 gives 0xE9, which is
  // entry 0x29 of kMap; cp is only used after the range check below.
  unsigned cp = 0xC0 + (b2 - 0x80);
  if (b2 < 0x80 || b2 > 0xBF) return std::string{static_cast<char>(b1), static_cast<char>(b2)};
  char c = kMap[cp - 0xC0];
  if (cp == 0xC6 || cp == 0xE6) return "ae";
  if (cp == 0xDF) return "ss";
  // Entries marked '*' or '/' become a space, so split_words separates the letters around them.
  if (c == '*' || c == '/') return " ";
  return std::string(1, c);
}

// Letters, digits, '+' and '#' of ASCII (C++, C#).
bool is_word_byte(unsigned char u) {
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' ||
         u == '#';
}

}  // namespace

std::string trim(std::string_view s) { return std::string(utf8::trim_space(s)); }

std::string truncate(std::string_view s, size_t max) { return std::string(utf8::truncate(s, max)); }

std::string fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {  // ASCII, most of any text: no decoding
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
      ++i;
      continue;
    }
    size_t len = utf8::decode_at(s, i).length;
    if (len == 1) {
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (len == 2 && i + 1 < s.size()) {
      out += fold_latin(c, static_cast<unsigned char>(s[i + 1]));
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

void split_words(std::string_view folded, std::vector<std::string_view>& out) {
  size_t start = 0;
  // The loop runs one step past the end with a space, so the last word is flushed. Bytes of 0x80
  // and above count as word bytes, so "c++ &x" gives "c++" and "x".
  for (size_t i = 0; i <= folded.size(); ++i) {
    auto u = i < folded.size() ? static_cast<unsigned char>(folded[i]) : ' ';
    if (u >= 0x80 || is_word_byte(u)) continue;
    if (i > start) out.push_back(folded.substr(start, i - start));
    start = i + 1;
  }
}

std::vector<std::string> words(std::string_view s) {
  // The views point into f, so they are copied into strings before f is destroyed.
  std::string f = fold(s);
  std::vector<std::string_view> views;
  split_words(f, views);
  return {views.begin(), views.end()};
}

}  // namespace vorlo::memory
