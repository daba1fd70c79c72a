#pragma once
// The forms under which two memories' texts are compared.
//
// Exact form: the words of the text, lower case and without accents, one blank apart (case,
// accents, spacing and punctuation set aside).
// Near form: the exact form without the articles (le, la, les, l', un, une, des, du, de, d', au,
// aux; the, a, an). Every other word, and the order of the words, count: two texts that differ by
// a name, a number, a place, a date, a pronoun or a negation have different near forms.
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::upkeep {

std::string exact_form(std::string_view text);
std::string near_form(std::string_view text);

// The sentences of a text, trimmed, in order: a sentence ends at a line break, or at ".", "!",
// "?" or "…" followed by a blank or the end (so "3.5" and "v1.2" stay whole).
std::vector<std::string_view> sentences(std::string_view text);

}  // namespace vorlo::upkeep
