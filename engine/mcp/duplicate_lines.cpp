/*
 * Formats recorded duplicate groups as text. The header takes its totals from the summary, with
 * singular or plural forms. Each group gets one line: the keeper's id, the ids of its copies, and
 * the keeper's label.
 */
#include "mcp/duplicate_lines.h"

#include "memory/graph.h"

namespace vorlo::mcp {

std::string duplicate_lines(const store::duplicates::Summary& summary,
                            const std::vector<store::duplicates::Group>& groups) {
  std::string out = std::to_string(summary.groups) + " group" + (summary.groups == 1 ? "" : "s") +
                    " of duplicates (" + std::to_string(summary.copies) + " cop" +
                    (summary.copies == 1 ? "y" : "ies") + "), nothing merged:\n";
  for (const auto& g : groups) {
    out += "- [" + g.keeper.id + "] repeated by";
    for (size_t i = 0; i < g.copies.size(); ++i) out += (i ? ", [" : " [") + g.copies[i].id + "]";
    out += ": " + memory::label_of(g.keeper.content) + "\n";
  }
  // The summary counts every group but `groups` may be capped. For example, 25 counted and 20
  // passed appends "(5 more: call memory_duplicates)".
  if (static_cast<int64_t>(groups.size()) < summary.groups)
    out += "(" + std::to_string(summary.groups - static_cast<int64_t>(groups.size())) +
           " more: call memory_duplicates)\n";
  return out;
}

}  // namespace vorlo::mcp
