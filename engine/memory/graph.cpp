/*
 * Builds the graph reply as JSON text by hand. graph_reply reads the newest live memories,
 * optionally of one project, and writes each as a node straight into a string, recording where its
 * quoted id sits. It then asks store::links::among for the edges among the nodes read, and writes
 * each edge by copying those id spans. Nodes are written before edges are known, so the edges
 * array goes into a second string ahead of them. Keys are written in alphabetical order.
 */
#include "memory/graph.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "core/json_read.h"
#include "core/json_text.h"
#include "store/memory_links.h"

namespace vorlo::memory {
namespace {

// The newest live records, read straight from their columns.
constexpr const char* kNewest =
    "SELECT id, content, project, type, importance, tags, created_at, seq FROM memories"
    " WHERE archived = 0 ORDER BY created_at DESC, seq DESC LIMIT ?1";
constexpr const char* kNewestOfProject =
    "SELECT id, content, project, type, importance, tags, created_at, seq FROM memories"
    " WHERE archived = 0 AND project = ?2 ORDER BY created_at DESC, seq DESC LIMIT ?1";
constexpr size_t kNodeBytes = 512;  // room kept per node at first

struct Label {
  std::string_view text;
  bool cut = false;  // shortened: "…" follows
};

// Takes the first line of the trimmed content; a line over kLabelChars (80) code points is cut to
// 79 and trimmed, leaving room for the ellipsis. The text views content, so content must outlive
// the Label.
Label label_parts(std::string_view content) {
  auto all = utf8::trim_space(content);
  auto first = utf8::trim_space(all.substr(0, all.find('\n')));
  if (utf8::length(first) <= kLabelChars) return {first};
  return {utf8::trim_space(utf8::truncate(first, kLabelChars - 1)), true};
}

// The string items of a stored tag list (JSON text, repaired when it is not UTF-8); none when it
// is not a list.
void read_tags(std::string_view text, std::vector<std::string>& out) {
  // Cleared first so one vector serves every row.
  out.clear();
  // Invalid UTF-8 is repaired before parsing; text that does not parse, or is not an array, leaves
  // out empty.
  auto tags = utf8::is_valid(text) ? core::read_json_or_discarded(text)
                                   : core::read_json_or_discarded(utf8::make_valid(text));
  if (!tags.is_array()) return;
  for (auto& t : tags)
    if (t.is_string()) out.push_back(std::move(t.get_ref<std::string&>()));
}

// A span of the text written so far.
struct Span {
  size_t at, size;
};

// One node, its keys in alphabetical order; returns where its id is written (quoted).
Span write_node(std::string& out, const store::Stmt& row, const std::vector<std::string>& tags) {
  using core::append_json_string;
  const auto content = row.text_view(1);
  out += "{\"content\":";
  append_json_string(out, content);
  out += ",\"created_at\":";
  append_json_string(out, row.text_view(6));
  out += ",\"id\":";
  // The span covers the id with its quotes, so an edge can copy it as a ready JSON string.
  Span id{out.size(), 0};
  append_json_string(out, row.text_view(0));
  id.size = out.size() - id.at;
  out += ",\"importance\":";
  core::append_json_integer(out, static_cast<int>(row.integer(4)));
  out += ",\"label\":\"";
  auto label = label_parts(content);
  // Escaped without quotes so that the ellipsis can go inside the closing quote.
  core::append_json_escaped(out, label.text);
  out += label.cut ? "…\"" : "\"";
  out += ",\"project\":";
  append_json_string(out, row.text_view(2));
  out += ",\"tags\":[";
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, tags[i]);
  }
  out += "],\"type\":";
  append_json_string(out, row.text_view(3));
  out += '}';
  return id;
}

}  // namespace

std::string label_of(std::string_view content) {
  auto label = label_parts(content);
  return std::string(label.text) + (label.cut ? "…" : "");
}

Result<std::string> graph_reply(store::Db& db, const GraphQuery& q) {
  // Clamped to 0..kMaxGraphNodes; the clamped value also sizes the reserve below, kNodeBytes per
  // node.
  const int limit = std::clamp(q.limit, 0, kMaxGraphNodes);
  auto rows = TRY(db.cached(q.project.empty() ? kNewest : kNewestOfProject));
  rows->bind(1, limit);
  if (!q.project.empty()) rows->bind(2, q.project);

  std::string nodes;
  nodes.reserve(static_cast<size_t>(limit) * kNodeBytes);
  std::vector<Span> ids;
  std::vector<int64_t> seqs;
  std::vector<std::string> tags;
  // ids and seqs grow together, so node i's seq and id span share an index.
  while (TRY(rows->next())) {
    read_tags(rows->text_view(5), tags);
    if (!ids.empty()) nodes += ',';
    ids.push_back(write_node(nodes, *rows, tags));
    seqs.push_back(rows->integer(7));
  }
  rows->reset();
  // Each edge pair holds node positions, which the id lambda turns back into the quoted ids.
  const auto edges = TRY(store::links::among(db, seqs));

  auto id = [&](size_t node) {
    return std::string_view(nodes).substr(ids[node].at, ids[node].size);
  };
  std::string out;
  // About 48 bytes per edge for two quoted ids and the keys, plus room for the wrapper; an
  // estimate, not a bound.
  out.reserve(nodes.size() + edges.size() * 48 + 32);
  out += "{\"edges\":[";
  for (size_t i = 0; i < edges.size(); ++i) {
    out += i ? ",{\"source\":" : "{\"source\":";
    out += id(edges[i].first);
    out += ",\"target\":";
    out += id(edges[i].second);
    out += '}';
  }
  out += "],\"nodes\":[";
  out += nodes;
  out += "]}";
  return out;
}

}  // namespace vorlo::memory
