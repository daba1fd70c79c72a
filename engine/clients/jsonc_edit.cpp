/*
 * Sets parent.name in a read JSON or JSONC text by splicing new text into the original instead of
 * rewriting it. set_member walks the span tree of JsoncDocument. It replaces a null parent or an
 * unequal member value in place, or passes a missing parent or member to add_member, which chooses
 * the insertion point and the comma from the neighbouring member. render writes new values in a
 * Style taken from the file: its first indentation step, its first line ending, and whether the
 * neighbour stands on its own line.
 */
#include "clients/jsonc_edit.h"

#include <algorithm>

namespace vorlo::clients {
namespace {

using ojson = nlohmann::ordered_json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDefaultIndent = "  ";

bool blank(char c) { return c == ' ' || c == '\t'; }

// The file's line ending, taken from its first line break.
std::string line_ending(std::string_view text) {
  // A text with no line feed, or whose first line feed does not follow a carriage return, gets
  // "\n".
  const std::size_t n = text.find('\n');
  return n != std::string_view::npos && n > 0 && text[n - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t line_start(std::string_view text, std::size_t pos) {
  // The search starts at pos - 1 so that a line feed at pos itself still ends the previous line;
  // pos 0 is always at a line start.
  const std::size_t n = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
  return n == std::string_view::npos ? 0 : n + 1;
}

// The white space that opens the line holding pos.
std::string line_indent(std::string_view text, std::size_t pos) {
  std::size_t i = line_start(text, pos);
  const std::size_t from = i;
  while (i < text.size() && blank(text[i])) ++i;
  return std::string(text.substr(from, i - from));
}

// Whether only white space stands before pos on its line.
bool opens_line(std::string_view text, std::size_t pos) {
  const std::size_t from = line_start(text, pos);
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(pos), blank);
}

// One level of indentation: how far the first member on its own line stands inside its object.
std::string indent_unit(std::string_view text, const Node& node) {
  // Example: an object whose line is indented by two spaces, with its first own-line member
  // indented by six, gives four spaces. A member on the brace's line, or one indented no deeper,
  // is skipped.
  for (const auto& m : node.members) {
    if (opens_line(text, m.key_begin)) {
      const std::string inner = line_indent(text, m.key_begin);
      const std::string outer = line_indent(text, node.begin);
      if (inner.size() > outer.size() && inner.starts_with(outer))
        return inner.substr(outer.size());
    }
  }
  // With nothing usable at this level, nested values are searched depth first, members before
  // items. The result is empty when no nested object has a member on its own line, and set_member
  // then uses two spaces.
  for (const auto& m : node.members)
    if (auto unit = indent_unit(text, m.value); !unit.empty()) return unit;
  for (const auto& item : node.items)
    if (auto unit = indent_unit(text, item); !unit.empty()) return unit;
  return {};
}

// Where a new member goes after pos: at the end of the line when only blanks and comments follow
// on it (so a comment stays with the member it follows), else at pos.
std::size_t end_of_line(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
    } else if (text.substr(i, 2) == "//") {
      i = std::min(text.find('\n', i), text.size());
    } else if (text.substr(i, 2) == "/*") {
      const std::size_t close = text.find("*/", i + 2);
      // A block comment that spans lines or never closes stops the search, and the member goes
      // right at pos.
      if (close == std::string_view::npos ||
          text.substr(i, close - i).find('\n') != std::string_view::npos)
        return pos;
      i = close + 2;
    } else {
      break;
    }
  }
  // Stopping before the carriage return keeps a CRLF pair whole.
  if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return i;
  if (i >= text.size() || text[i] == '\n') return i;
  return pos;
}

struct Style {
  bool multiline = true;
  std::string unit;
  std::string eol;
};

std::string scalar(const ojson& v) {
  return v.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

bool all_scalars(const ojson& array) {
  return std::ranges::none_of(array, [](const ojson& v) { return v.is_structured(); });
}

// Objects one member a line (arrays of plain values on one line); inline, all on one line.
std::string render(const ojson& v, const Style& style, const std::string& indent) {
  const bool object = v.is_object();
  if (!v.is_structured() || v.empty()) return object ? "{}" : v.is_array() ? "[]" : scalar(v);
  // Example with unit of two spaces, eol "\n" and indent "": {"a":[1,2]} gives "{\n  \"a\": [1,
  // 2]\n}", and the inline style gives {"a": [1, 2]}.
  const bool lines = style.multiline && (object || !all_scalars(v));
  const std::string inner = indent + style.unit;
  std::string out(1, object ? '{' : '[');
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ',';
    out += lines ? style.eol + inner : first ? "" : " ";
    if (object) out += scalar(it.key()) + ": ";
    out += render(*it, style, inner);
    first = false;
  }
  if (lines) out += style.eol + indent;
  out += object ? '}' : ']';
  return out;
}

std::string member_text(std::string_view key, const ojson& value, const Style& style,
                        const std::string& indent) {
  return scalar(ojson(std::string(key))) + ": " + render(value, style, indent);
}

std::string splice(std::string_view text, std::size_t at, std::size_t length,
                   std::string_view with) {
  std::string out;
  out.reserve(text.size() + with.size());
  out.append(text.substr(0, at)).append(with).append(text.substr(at + length));
  return out;
}

// Adds key: value as the last member of object.
std::string add_member(std::string_view text, const Node& object, std::string_view key,
                       const ojson& value, Style style) {
  // In an empty object, the inline style puts the member just before the closing brace, so "{}"
  // becomes {"k": v}. The multiline style indents it one unit deeper than the line of the opening
  // brace.
  if (object.members.empty()) {
    if (!style.multiline)
      return splice(text, object.end - 1, 0, member_text(key, value, style, {}));
    const std::string outer = line_indent(text, object.begin);
    const std::string indent = outer + style.unit;
    const std::string member = indent + member_text(key, value, style, indent);
    const std::size_t close = object.end - 1;
    const std::size_t close_line = line_start(text, close);
    // When the closing brace opens a later line, the member goes in as a whole line above it, and
    // that line's indentation is kept. Otherwise, as in "{}", the brace moves to a new line at the
    // outer indent.
    if (close_line > object.begin && opens_line(text, close))
      return splice(text, close_line, 0, member + style.eol);
    return splice(text, close, 0, style.eol + member + style.eol + outer);
  }
  const Member& last = object.members.back();
  const bool has_comma = last.comma != std::string::npos;
  const std::size_t after = has_comma ? last.comma + 1 : last.value.end;
  // The layout follows the last member: it is multiline only when that member's key starts its
  // line.
  style.multiline = opens_line(text, last.key_begin);
  if (!style.multiline) {
    const std::string member = member_text(key, value, style, {});
    // A trailing comma stays trailing: "a": 1, becomes "a": 1, "k": v, rather than gaining a
    // second comma.
    return has_comma ? splice(text, after, 0, " " + member + ",")
                     : splice(text, after, 0, ", " + member);
  }
  const std::string indent = line_indent(text, last.key_begin);
  const std::string member = style.eol + indent + member_text(key, value, style, indent);
  const std::size_t at = end_of_line(text, after);
  if (has_comma) return splice(text, at, 0, member + ",");
  // The member goes in first, before the comma is added. This works because last.value.end lies
  // before at, so it still points to the right byte; adding the comma first would shift at by one.
  std::string out = splice(text, at, 0, member);
  return splice(out, last.value.end, 0, ",");
}

std::size_t line_of(std::string_view text, std::size_t pos) {
  return 1 + static_cast<std::size_t>(std::ranges::count(text.substr(0, pos), '\n'));
}

std::unexpected<EditFault> not_an_object(std::string_view text, const Node& node,
                                         std::string reason) {
  return std::unexpected(EditFault{line_of(text, node.begin), std::move(reason)});
}

}  // namespace

Result<std::string, EditFault> set_member(const JsoncDocument& doc, std::string_view parent,
                                          std::string_view name, const ojson& value) {
  const std::string_view text = doc.text();
  Style style{true, indent_unit(text, doc.root()), line_ending(text)};
  if (style.unit.empty()) style.unit = kDefaultIndent;
  // wrapped is {parent: {name: value}}. All of it is written into an empty document; its front,
  // the {name: value} object, becomes a new or replacing parent value.
  const ojson wrapped = {{std::string(parent), {{std::string(name), value}}}};

  if (!doc.has_value()) {
    // When only white space surrounds a byte-order mark, the mark is kept and the rest dropped.
    // Comments are kept, with a line break added when the text does not end in one.
    std::string_view rest = text.starts_with(kByteOrderMark) ? text.substr(3) : text;
    const bool only_space = rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
    std::string out(only_space ? text.substr(0, text.size() - rest.size()) : text);
    if (!only_space && !out.ends_with('\n')) out += style.eol;
    return out + render(wrapped, style, {}) + style.eol;
  }
  const Node& root = doc.root();
  if (root.kind != Node::Kind::Object)
    return not_an_object(text, root, "le document n'est pas un objet");

  // With repeated parent keys, the last one is edited and the others are left as written.
  const Member* holder = root.find(parent);
  if (!holder) return add_member(text, root, parent, wrapped.front(), style);
  const Node& servers = holder->value;
  const std::string indent = line_indent(text, holder->key_begin);
  style.multiline = opens_line(text, holder->key_begin);
  // A null parent is replaced by a new object laid out after the parent key's line.
  if (servers.kind == Node::Kind::Literal && text.substr(servers.begin, 4) == "null")
    return splice(text, servers.begin, servers.end - servers.begin,
                  render(wrapped.front(), style, indent));
  if (servers.kind != Node::Kind::Object)
    return not_an_object(text, servers,
                         "«\u00a0" + std::string(parent) + "\u00a0» n'est pas un objet");

  const Member* entry = servers.find(name);
  if (!entry) return add_member(text, servers, name, value, style);
  // The values are compared as unordered JSON, so key order inside objects does not count:
  // {"b":1,"a":2} equals {"a":2,"b":1}.
  if (nlohmann::json(doc.to_json(entry->value)) == nlohmann::json(value)) return std::string(text);
  style.multiline = opens_line(text, entry->key_begin);
  // Only the value's span changes; the key, the comments around it and the comma stay as written.
  return splice(text, entry->value.begin, entry->value.end - entry->value.begin,
                render(value, style, line_indent(text, entry->key_begin)));
}

}  // namespace vorlo::clients
