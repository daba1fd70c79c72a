#include "memory/import_reader.h"

#include <optional>
#include <vector>

#include "core/json_read.h"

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

void parse(const ImportSource& body, ImportSax& sax) {
  if (const auto* text = std::get_if<std::string_view>(&body)) {
    json::sax_parse(*text, &sax);
  } else {
    std::FILE* file = std::get<std::FILE*>(body);
    std::rewind(file);
    json::sax_parse(file, &sax);
  }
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
