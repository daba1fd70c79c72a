#include "memory/import_reader.h"

#include <cctype>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json_read.h"
#include "memory/text.h"

namespace vorlo::memory {
namespace {

using json = nlohmann::json;

// Follows the body's structure; builds only the items of the list it is asked to hand over.
class ImportSax {
 public:
  // emit: the occurrence of "data" whose items go to each (0: none, for the first pass).
  ImportSax(int emit, const std::function<Result<void>(const json&)>* each)
      : emit_(emit), each_(each) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
  bool string(json::string_t& v) { return value(std::move(v)); }
  bool binary(json::binary_t&) { return fault(ImportBodyFault::NotJson); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    if (depth_ == 1) member_ = k;
    if (building()) key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return fault(ImportBodyFault::NotJson);
  }

  std::optional<ImportFailure> failure;
  int data_seen = 0;
  bool data_is_list = false;  // the last "data" member
  bool has_overwrite = false;
  json overwrite;

 private:
  bool building() const { return in_list_ && depth_ >= 3; }

  bool fault(ImportBodyFault kind, std::string text = {}) {
    if (!failure) failure = ImportFailure{kind, std::move(text)};
    return false;
  }

  // A member of the top object begins with this value.
  void member(const json& v) {
    if (member_ == "data") {
      ++data_seen;
      data_is_list = v.is_array();
      in_list_ = v.is_array() && data_seen == emit_ && each_;
    } else if (member_ == "overwrite") {
      has_overwrite = true;
      overwrite = v.is_structured() ? json::array() : v;
    }
  }

  json* add(json v) {
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }

  bool value(json v) {
    if (depth_ == 0) return fault(ImportBodyFault::NotObject);
    if (depth_ == 1) member(v);
    if (in_list_ && depth_ == 2) return hand_over(v);
    if (building()) add(std::move(v));
    return true;
  }

  bool open(json container) {
    if (++depth_ > static_cast<int>(core::kMaxJsonDepth)) return fault(ImportBodyFault::TooDeep);
    if (depth_ == 1) return container.is_object() || fault(ImportBodyFault::NotObject);
    if (depth_ == 2) member(container);
    if (!in_list_ || depth_ < 3) return true;
    if (depth_ == 3) {
      item_ = std::move(container);
      stack_ = {&item_};
    } else {
      stack_.push_back(add(std::move(container)));
    }
    return true;
  }

  bool close() {
    if (building()) {
      stack_.pop_back();
      if (depth_ == 3 && !hand_over(item_)) return false;
    } else if (depth_ == 2) {
      in_list_ = false;
    }
    --depth_;
    return true;
  }

  bool hand_over(const json& item) {
    if (auto r = (*each_)(item); !r) return fault(ImportBodyFault::Item, r.error());
    return true;
  }

  int emit_;
  const std::function<Result<void>(const json&)>* each_;
  int depth_ = 0;
  std::string member_;  // the top object's member being read
  std::string key_;     // the key of the value coming in the item being built
  bool in_list_ = false;
  json item_;
  std::vector<json*> stack_;
};

// The body's bytes as the parser reads them, each string cut past kKeptStringChars characters
// (an escape counting as one): no value kept is longer, so memory holds that much of a string
// whatever its length. What is dropped is still checked, and a fault in it is handed on as a
// control character, which the parser refuses as it would have refused the fault.
class StringCut {
 public:
  static constexpr size_t kKeptStringChars = kMaxContentChars + 1024;  // room for white space

  explicit StringCut(const ImportSource& body) : body_(body) {
    if (auto* file = std::get_if<std::FILE*>(&body_)) std::rewind(*file);
  }

  // The next byte for the parser; EOF at the end.
  int next() {
    for (;;) {
      const int c = raw();
      if (c == EOF) return EOF;
      const auto b = static_cast<unsigned char>(c);
      if (!in_string_) {
        in_string_ = b == '"';
        kept_ = 0;
        dropping_ = false;
        return c;
      }
      if (!dropping_) {
        const bool starts_char = escape_ == 0 && (b & 0xC0) != 0x80;
        if (starts_char && kept_ >= kKeptStringChars && b != '"') dropping_ = true;
        if (!dropping_) {
          if (starts_char) ++kept_;
          follow(b);
          return c;
        }
      }
      if (!follow(b)) return 0x01;
      if (!in_string_) return c;  // the closing quote
    }
  }

 private:
  // Follows escapes, UTF-8 sequences and the string's end; false on a byte no string may hold
  // there (a fault the parser finds itself in what it reads).
  bool follow(unsigned char b) {
    if (escape_ == 1) {
      escape_ = b == 'u' ? 5 : 0;
      return b == 'u' ||
             std::string_view("\"\\/bfnrt").find(static_cast<char>(b)) != std::string_view::npos;
    }
    if (escape_ > 1) {
      --escape_;
      if (escape_ == 1) escape_ = 0;
      return std::isxdigit(b) != 0;
    }
    if (follow_ > 0) {
      --follow_;
      const bool ok = b >= low_ && b <= high_;
      low_ = 0x80;
      high_ = 0xBF;
      return ok;
    }
    if (b == '\\') {
      escape_ = 1;
      return true;
    }
    if (b == '"') {
      in_string_ = false;
      return true;
    }
    if (b < 0x20) return false;
    if (b < 0x80) return true;
    // The first byte of a UTF-8 sequence: how many follow, and the range of the next one.
    low_ = 0x80;
    high_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      follow_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      follow_ = 2;
      if (b == 0xE0) low_ = 0xA0;
      if (b == 0xED) high_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      follow_ = 3;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;
    } else {
      return false;
    }
    return true;
  }

  int raw() {
    if (auto* text = std::get_if<std::string_view>(&body_)) {
      if (at_ == text->size()) return EOF;
      return static_cast<unsigned char>((*text)[at_++]);
    }
    return getc_unlocked(std::get<std::FILE*>(body_));  // the reader is its only user
  }

  ImportSource body_;
  size_t at_ = 0;
  bool in_string_ = false;
  bool dropping_ = false;
  size_t kept_ = 0;  // characters of the string handed on
  int escape_ = 0;   // 1: after a backslash; 5..2: hex digits of a \u escape still to come
  int follow_ = 0;   // continuation bytes of a UTF-8 sequence still to come
  unsigned char low_ = 0x80, high_ = 0xBF;
};

// StringCut as the parser's input: an input iterator, equal to the default one at the end.
class CutIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CutIterator() = default;
  explicit CutIterator(StringCut* cut) : cut_(cut) { step(); }
  reference operator*() const { return current_; }
  CutIterator& operator++() {
    step();
    return *this;
  }
  CutIterator operator++(int) {
    CutIterator before = *this;
    step();
    return before;
  }
  bool operator==(const CutIterator& other) const { return cut_ == other.cut_; }

 private:
  void step() {
    const int c = cut_->next();
    if (c == EOF)
      cut_ = nullptr;
    else
      current_ = static_cast<char>(c);
  }
  StringCut* cut_ = nullptr;
  char current_ = 0;
};

void parse(const ImportSource& body, ImportSax& sax) {
  StringCut cut(body);
  json::sax_parse(CutIterator(&cut), CutIterator(), &sax);
}

bool blank(const ImportSource& body) {
  if (const auto* text = std::get_if<std::string_view>(&body))
    return text->find_first_not_of(" \t\r\n") == std::string_view::npos;
  std::FILE* file = std::get<std::FILE*>(body);
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

Result<ImportHead, ImportFailure> read_import_head(const ImportSource& body) {
  if (blank(body)) return fail(ImportBodyFault::NoList, "");  // read as an empty object
  ImportSax sax(0, nullptr);
  parse(body, sax);
  if (sax.failure) return std::unexpected(*sax.failure);
  if (!sax.data_is_list) return fail(ImportBodyFault::NoList, "");
  return ImportHead{sax.has_overwrite, sax.overwrite, sax.data_seen};
}

Result<void, ImportFailure> for_each_import_item(
    const ImportSource& body, const ImportHead& head,
    const std::function<Result<void>(const json&)>& each) {
  ImportSax sax(head.lists, &each);
  parse(body, sax);
  if (sax.failure) return std::unexpected(*sax.failure);
  return {};
}

}  // namespace vorlo::memory
