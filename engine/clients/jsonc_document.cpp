/*
 * Parses JSON, or JSONC with comments and trailing commas, into a tree of Node values that record
 * byte spans into the kept text, so an editor can splice changes without disturbing the rest of
 * the file. Reader walks the text once by recursive descent; each read_ function advances pos past
 * its value and fills begin and end. The first fault stops the walk with a line, a column and a
 * reason. JsoncDocument::read drives it over one top-level value, and to_json rebuilds an
 * ordered_json from any node.
 */
#include "clients/jsonc_document.h"

#include <algorithm>
#include <cctype>

#include "core/json_read.h"

namespace vorlo::clients {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Deeper nesting is refused, as in every JSON the engine reads.
constexpr int kMaxDepth = static_cast<int>(core::kMaxJsonDepth);

// text refers to the document's own string, so a Reader must not outlive it; fault holds only the
// first refusal.
struct Reader {
  const std::string& text;
  Dialect dialect;
  std::size_t pos = 0;
  ReadFault fault;

  bool at_end() const { return pos >= text.size(); }
  char peek() const { return at_end() ? '\0' : text[pos]; }

  bool refuse(std::size_t at, std::string reason) {
    const auto before = std::string_view(text).substr(0, at);
    const std::size_t newline = before.rfind('\n');
    fault.line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    fault.column = at - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
    fault.reason = std::move(reason);
    return false;
  }

  // White space and, in JSONC, comments.
  bool skip_trivia() {
    while (!at_end()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos;
        continue;
      }
      // A slash that starts no comment is left for the value reader, which refuses it as an
      // unexpected value.
      if (c != '/' || pos + 1 >= text.size() || (text[pos + 1] != '/' && text[pos + 1] != '*'))
        return true;
      if (dialect != Dialect::Jsonc) return refuse(pos, "commentaire non permis dans ce fichier");
      if (text[pos + 1] == '/') {
        // The newline itself stays, to be skipped as white space on the next turn; a comment on
        // the last line runs to the end of the text.
        pos = std::min(text.find('\n', pos), text.size());
        continue;
      }
      const std::size_t close = text.find("*/", pos + 2);
      if (close == std::string::npos) return refuse(pos, "commentaire /* jamais fermé");
      pos = close + 2;
    }
    return true;
  }

  bool string_token(std::size_t& end) {
    const std::size_t start = pos;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"') {
        end = i + 1;
        return true;
      }
      if (c < 0x20) return refuse(i, "caractère de contrôle dans une chaîne");
      // A backslash skips the next byte, so an escaped quote does not end the token; read_string
      // checks the escapes afterwards.
      if (c == '\\') ++i;
    }
    return refuse(start, "chaîne jamais fermée");
  }

  bool read_string(Node& node, std::string* decoded) {
    node.kind = Node::Kind::String;
    node.begin = pos;
    if (!string_token(node.end)) return false;
    const std::string_view token(text.data() + node.begin, node.end - node.begin);
    // The library checks escapes and UTF-8; the span is what stays in the file.
    nlohmann::json value = nlohmann::json::parse(token, nullptr, false);
    if (value.is_discarded() || !value.is_string())
      return refuse(node.begin, "chaîne mal formée (échappement ou UTF-8)");
    if (decoded) *decoded = value.get<std::string>();
    pos = node.end;
    return true;
  }

  bool digits(std::size_t& i) {
    const std::size_t from = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > from;
  }

  bool read_number(Node& node) {
    node.kind = Node::Kind::Number;
    node.begin = pos;
    std::size_t i = pos;
    if (text[i] == '-') ++i;
    // A leading zero stands alone: in 012 the number ends after 0, and the 1 is then refused by
    // whatever reads next.
    if (i < text.size() && text[i] == '0') {
      ++i;
    } else if (!digits(i)) {
      return refuse(node.begin, "nombre mal formé");
    }
    // A dot or an exponent must be followed by digits: 1.5e+3 is accepted, while 1. and 2e are
    // refused.
    if (i < text.size() && text[i] == '.' && (++i, !digits(i)))
      return refuse(node.begin, "nombre mal formé");
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (!digits(i)) return refuse(node.begin, "nombre mal formé");
    }
    node.end = pos = i;
    return true;
  }

  bool read_literal(Node& node) {
    node.kind = Node::Kind::Literal;
    node.begin = pos;
    for (std::string_view word : {"true", "false", "null"}) {
      if (text.compare(pos, word.size(), word) == 0) {
        node.end = pos = pos + word.size();
        // A word that runs on into a letter or digit, such as nullx, is not a literal and falls
        // through to the refusal below.
        if (!at_end() && std::isalnum(static_cast<unsigned char>(peek()))) break;
        return true;
      }
    }
    return refuse(node.begin, "valeur inattendue");
  }

  // After an element of an object or array: a comma (maybe trailing) or the closing mark.
  // Returns false on a fault; sets closed when the container ends.
  bool separator(char close, std::size_t& comma, bool& closed) {
    if (!skip_trivia()) return false;
    if (peek() == close) {
      closed = true;
      ++pos;
      return true;
    }
    if (peek() != ',')
      return refuse(
          pos, at_end() ? "fin du fichier avant la fin du document"
                        : std::string("«\u00a0,\u00a0» ou «\u00a0") + close + "\u00a0» attendu");
    // The comma's offset is recorded; read_object keeps it in member.comma and read_array discards
    // it.
    comma = pos++;
    if (!skip_trivia()) return false;
    if (peek() == close) {
      // In plain JSON a trailing comma is refused at the comma itself; JSONC accepts it and closes
      // the container.
      if (dialect != Dialect::Jsonc) return refuse(comma, "virgule en trop");
      closed = true;
      ++pos;
    }
    return true;
  }

  bool read_object(Node& node, int depth) {
    node.kind = Node::Kind::Object;
    node.begin = pos++;
    if (!skip_trivia()) return false;
    if (peek() == '}') {
      node.end = ++pos;
      return true;
    }
    for (bool closed = false; !closed;) {
      if (peek() != '"')
        return refuse(pos, at_end() ? "fin du fichier avant la fin du document"
                                    : "nom de clé entre guillemets attendu");
      Member member;
      member.key_begin = pos;
      Node key;
      if (!read_string(key, &member.key)) return false;
      if (!skip_trivia()) return false;
      if (peek() != ':') return refuse(pos, "«\u00a0:\u00a0» attendu après la clé");
      ++pos;
      if (!skip_trivia() || !read_value(member.value, depth + 1)) return false;
      if (!separator('}', member.comma, closed)) return false;
      // Repeated keys are all kept in order; find returns the last of them.
      node.members.push_back(std::move(member));
    }
    node.end = pos;
    return true;
  }

  bool read_array(Node& node, int depth) {
    node.kind = Node::Kind::Array;
    node.begin = pos++;
    if (!skip_trivia()) return false;
    if (peek() == ']') {
      node.end = ++pos;
      return true;
    }
    for (bool closed = false; !closed;) {
      Node item;
      std::size_t comma = std::string::npos;
      if (!read_value(item, depth + 1) || !separator(']', comma, closed)) return false;
      node.items.push_back(std::move(item));
    }
    node.end = pos;
    return true;
  }

  // depth: the arrays and objects around the value.
  bool read_value(Node& node, int depth) {
    if (at_end()) return refuse(pos, "fin du fichier avant la fin du document");
    const char c = peek();
    // The check happens before entering a container and the root sits at depth 0, so containers
    // nest at most kMaxDepth deep and recursion stays bounded.
    if ((c == '{' || c == '[') && depth >= kMaxDepth)
      return refuse(pos, "imbrication trop profonde");
    if (c == '{') return read_object(node, depth);
    if (c == '[') return read_array(node, depth);
    if (c == '"') return read_string(node, nullptr);
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return read_number(node);
    return read_literal(node);
  }
};

}  // namespace

const Member* Node::find(std::string_view key) const {
  auto it = std::ranges::find(members.rbegin(), members.rend(), key, &Member::key);
  return it == members.rend() ? nullptr : &*it;
}

Result<JsoncDocument, ReadFault> JsoncDocument::read(std::string text, Dialect dialect) {
  JsoncDocument doc;
  doc.text_ = std::move(text);
  Reader reader{doc.text_, dialect};
  if (doc.text_.starts_with(kByteOrderMark)) reader.pos = kByteOrderMark.size();
  if (!reader.skip_trivia()) return std::unexpected(reader.fault);
  // Empty text, or text holding only white space and comments, gives a document without a value
  // rather than a fault.
  if (reader.at_end()) return doc;
  if (!reader.read_value(doc.root_, 0) || !reader.skip_trivia())
    return std::unexpected(reader.fault);
  if (!reader.at_end()) {
    reader.refuse(reader.pos, "texte après la fin du document");
    return std::unexpected(reader.fault);
  }
  doc.has_value_ = true;
  return doc;
}

nlohmann::ordered_json JsoncDocument::to_json(const Node& node) const {
  using ojson = nlohmann::ordered_json;
  switch (node.kind) {
    case Node::Kind::Object: {
      ojson out = ojson::object();
      // A repeated key keeps the place of its first occurrence in ordered_json but takes the last
      // value, which matches find.
      for (const auto& m : node.members) out[m.key] = to_json(m.value);
      return out;
    }
    case Node::Kind::Array: {
      ojson out = ojson::array();
      for (const auto& item : node.items) out.push_back(to_json(item));
      return out;
    }
    default: {
      const auto token = std::string_view(text_).substr(node.begin, node.end - node.begin);
      ojson value = ojson::parse(token, nullptr, false);
      // A number beyond the double range compares by its text.
      return value.is_discarded() ? ojson(std::string(token)) : value;
    }
  }
}

}  // namespace vorlo::clients
