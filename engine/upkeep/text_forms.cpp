/*
 * Builds the keys two texts are compared by, and splits text into sentences. Both forms fold the
 * text, split it into words and join them with single spaces; near_form also drops articles.
 * sentences scans the bytes for terminators and cuts after each one.
 */
#include "upkeep/text_forms.h"

#include <array>

#include "base/utf8.h"
#include "memory/text.h"

namespace vorlo::upkeep {
namespace {

constexpr std::array<std::string_view, 15> kArticles = {
    "le", "la", "les", "l", "un", "une", "des", "du", "de", "d", "au", "aux", "the", "a", "an"};

bool is_article(std::string_view w) {
  for (auto a : kArticles)
    if (a == w) return true;
  return false;
}

std::string joined_words(std::string_view text, bool drop_articles) {
  const std::string folded = memory::fold(text);
  std::vector<std::string_view> words;
  memory::split_words(folded, words);
  std::string out;
  out.reserve(folded.size());
  for (auto w : words) {
    if (drop_articles && is_article(w)) continue;
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Past the end counts as blank, so a final "." ends a sentence; in "3.5" a digit follows the dot,
// so no cut is made.
bool blank_at(std::string_view text, size_t i) {
  return i >= text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
         text[i] == '\r';
}

}  // namespace

std::string exact_form(std::string_view text) { return joined_words(text, false); }
std::string near_form(std::string_view text) { return joined_words(text, true); }

std::vector<std::string_view> sentences(std::string_view text) {
  static constexpr std::string_view kEllipsis = "\u2026";
  std::vector<std::string_view> out;
  size_t begin = 0;
  // Each cut trims the span since the last cut and keeps it only if something is left. So "Oui.\n"
  // yields one sentence, and blank lines yield none; begin always moves to the cut.
  auto close = [&](size_t end) {
    auto s = utf8::trim_space(text.substr(begin, end - begin));
    if (!s.empty()) out.push_back(s);
    begin = end;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || ((c == '.' || c == '!' || c == '?') && blank_at(text, i + 1))) {
      close(i + 1);
    } else if (text.substr(i, kEllipsis.size()) == kEllipsis &&
               blank_at(text, i + kEllipsis.size())) {
      // Skips the ellipsis's remaining bytes so the cut falls right after its last byte.
      i += kEllipsis.size() - 1;
      close(i + 1);
    }
  }
  close(text.size());
  return out;
}

}  // namespace vorlo::upkeep
