/*
 * Escapes text for JSON by copying runs of bytes that need no change in one append each. A run
 * stops only at a byte that must be escaped or at invalid UTF-8.
 */
#include "core/json_text.h"

#include <charconv>

#include "base/utf8.h"

namespace vorlo::core {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Bytes that go out as they are: printable ASCII but the quote and the backslash.
bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void append_control(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
  }
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  // Plain ASCII and valid multi-byte sequences both stay in the current run.
  size_t run = 0;  // start of the bytes not yet copied
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (plain(c)) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      auto d = utf8::decode_at(text, i);
      if (d.valid) {
        i += d.length;
        continue;
      }
      // The pending run is copied out first, then one U+FFFD stands for the d.length bytes the
      // decoder rejected.
      out.append(text.substr(run, i - run));
      out += kReplacement;
      i += d.length;
      run = i;
      continue;
    }
    out.append(text.substr(run, i - run));
    append_control(out, c);
    run = ++i;
  }
  out.append(text.substr(run));
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_json_escaped(out, text);
  out += '"';
}

void append_json_integer(std::string& out, int64_t value) {
  // 24 bytes hold any int64_t; the longest value, INT64_MIN, takes 20 characters.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace vorlo::core
