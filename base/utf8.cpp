/*
 * Decodes UTF-8 one sequence at a time with decode_at, and builds validation, repair, counting,
 * truncation and trimming on top of it. Each caller advances by the returned length, which is at
 * least one, so every loop ends. A sequence stops at the first byte that cannot continue it, which
 * gives the maximal subparts.
 */
#include "base/utf8.h"

namespace vorlo::utf8 {
namespace {

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace

Decoded decode_at(std::string_view text, std::size_t at) {
  const unsigned char lead = byte_at(text, at);
  // ASCII decodes to itself in one byte.
  if (lead < 0x80) return {lead, 1, true};
  std::size_t n = 0;
  char32_t c = 0;
  // Allowed range of the second byte, which rules out overlong forms, surrogates and values past
  // U+10FFFF; later bytes are plain continuation bytes.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so they are left out; F5 to FF and stray
  // continuation bytes fall to the default invalid one-byte result.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
    // E0 needs at least A0 to avoid overlong three-byte forms, and ED takes at most 9F to keep out
    // the surrogates D800 to DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
    // F0 needs at least 90 and F4 takes at most 8F, which bounds four-byte forms to
    // U+10000..U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (std::size_t k = 1; k < n; ++k) {
    // A sequence cut off by the end of the text is invalid, with a length covering the lead and
    // the bytes that fit; E2 82 at the end gives length 2.
    if (at + k >= text.size()) return {kReplacement, k, false};
    const unsigned char b = byte_at(text, at + k);
    const bool fits = k == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    if (!fits) return {kReplacement, k, false};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, n, true};
}

bool is_valid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII is stepped over without a call to decode_at.
    if (byte_at(bytes, i) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode_at(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string make_valid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode_at(bytes, i);
    if (d.valid)
      out.append(bytes.substr(i, d.length));
    else
      append(out, kReplacement);
    // Each invalid subpart adds one U+FFFD and then is skipped whole; F0 9F 41 becomes U+FFFD
    // followed by "A".
    i += d.length;
  }
  return out;
}

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) i += decode_at(text, i).length;
  return n;
}

std::string_view truncate(std::string_view text, std::size_t max_code_points) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < max_code_points; ++n)
    i += decode_at(text, i).length;
  return text.substr(0, i);
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!d.valid || !is_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the lead byte of the last sequence (at most three continuation bytes).
    std::size_t lead = end - 1;
    while (lead > begin && end - lead < 4 && (byte_at(text, lead) & 0xC0) == 0x80) --lead;
    const Decoded d = decode_at(text, lead);
    // When the found lead's sequence does not end exactly at end, the last bytes belong to an
    // invalid subpart and trimming stops, as it does from the front.
    if (!d.valid || lead + d.length != end || !is_space(d.code_point)) break;
    end = lead;
  }
  return text.substr(begin, end - begin);
}

void append(std::string& out, char32_t c) {
  // Each branch puts the high bits in the lead byte and six bits in each continuation byte; U+00E9
  // gives C3 A9.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vorlo::utf8
