#pragma once
// Reads a JSON configuration file into a tree of spans: where each value, key and comma stands in
// the text, so that one member can be replaced or added while every other byte stays as written.
// The JSONC dialect (VS Code, Cursor) also reads // and /* */ comments and trailing commas.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorlo::clients {

enum class Dialect { Json, Jsonc };

struct Member;

struct Node {
  enum class Kind { Object, Array, String, Number, Literal } kind = Kind::Literal;
  std::size_t begin = 0;  // the value's text is [begin, end)
  std::size_t end = 0;
  std::vector<Member> members;  // objects, in file order, repeated keys included
  std::vector<Node> items;      // arrays

  // The last member named key (the one a reader keeps), or nullptr.
  const Member* find(std::string_view key) const;
};

struct Member {
  std::string key;  // decoded
  std::size_t key_begin = 0;
  Node value;
  std::size_t comma = std::string::npos;  // the comma after the value, when there is one
};

// Why a text cannot be read: 1-based line and column of the fault, and what it is.
struct ReadFault {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string reason;
};

class JsoncDocument {
 public:
  // has_value is false for a text holding only white space, comments and a byte-order mark.
  static Result<JsoncDocument, ReadFault> read(std::string text, Dialect dialect);

  const std::string& text() const { return text_; }
  bool has_value() const { return has_value_; }
  const Node& root() const { return root_; }

  // The value as JSON; numbers are read by value (for comparing, never written back).
  nlohmann::ordered_json to_json(const Node& node) const;

 private:
  std::string text_;
  bool has_value_ = false;
  Node root_;
};

}  // namespace vorlo::clients
