/*
 * Detects payment card numbers, secret keys and passwords in free text with three independent
 * checks. Card numbers come from digit runs, which may be broken by spaces or dashes, tested
 * window by window with the Luhn checksum. Keys match known token shapes by regex, or else a long
 * token mixing capitals, small letters and digits. Passwords need a keyword, a separator and a
 * value. The two regexes are function-local statics, built on first call.
 */
#include "plans/sensitive_content.h"

#include <cctype>
#include <regex>
#include <string>
#include <vector>

namespace vorlo::plans {
namespace {

constexpr std::size_t kMinCardDigits = 13;
constexpr std::size_t kMaxCardDigits = 19;
constexpr std::size_t kMinGenericKeyLength = 32;

// Walks from the rightmost digit, doubling every second one and taking 9 off a doubled value above
// 9; "79927398713" sums to 70 and passes. Expects digits only.
bool luhn_valid(const std::string& digits) {
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// Any window of 13 to 19 digits inside a run of digits, spaces and dashes that passes the
// Luhn check.
bool run_holds_card(const std::string& digits) {
  // Every start and every length from 13 to 19 that fits is tried, so a valid number inside a
  // longer run still counts.
  for (std::size_t start = 0; start + kMinCardDigits <= digits.size(); ++start)
    for (std::size_t len = kMinCardDigits; len <= kMaxCardDigits && start + len <= digits.size();
         ++len)
      if (luhn_valid(digits.substr(start, len))) return true;
  return false;
}

bool is_key_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

bool holds_card_number(std::string_view text) {
  std::string digits;
  // Runs one past the end with a NUL so the last run is tested too. "4111 1111-1111 1111" gathers
  // 16 digits; a space or dash before any digit is dropped.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if ((c == ' ' || c == '-') && !digits.empty()) {
      continue;
    } else {
      if (digits.size() >= kMinCardDigits && run_holds_card(digits)) return true;
      digits.clear();
    }
  }
  return false;
}

bool holds_secret_key(std::string_view text) {
  static const std::regex known(
      R"(-----BEGIN [A-Z ]*PRIVATE KEY-----|\b(sk|pk|rk)_(live|test)_[A-Za-z0-9]{10,}|\bsk-[A-Za-z0-9_-]{16,}|\bgh[pousr]_[A-Za-z0-9]{20,}|\bgithub_pat_[A-Za-z0-9_]{20,}|\bxox[abprs]-[A-Za-z0-9-]{10,}|\bAKIA[0-9A-Z]{16}\b|\bAIza[0-9A-Za-z_-]{30,}|\bglpat-[A-Za-z0-9_-]{16,})");
  const std::string s(text);
  if (std::regex_search(s, known)) return true;
  // A long token mixing capitals, small letters and digits reads as a generated secret; plain hex
  // (hashes, identifiers) does not.
  std::size_t i = 0;
  while (i < s.size()) {
    if (!is_key_char(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool upper = false, lower = false, digit = false;
    for (; j < s.size() && is_key_char(s[j]); ++j) {
      const auto c = static_cast<unsigned char>(s[j]);
      upper |= std::isupper(c) != 0;
      lower |= std::islower(c) != 0;
      digit |= std::isdigit(c) != 0;
    }
    // A 40-character lowercase hex hash lacks capitals and is not flagged.
    if (j - i >= kMinGenericKeyLength && upper && lower && digit) return true;
    i = j;
  }
  return false;
}

bool holds_password(std::string_view text) {
  static const std::regex said(
      R"((password|passwd|pwd|passphrase|mot de passe|mdp)\s*(:|=|est|is)\s*\S+)",
      std::regex::icase);
  return std::regex_search(std::string(text), said);
}

}  // namespace vorlo::plans
