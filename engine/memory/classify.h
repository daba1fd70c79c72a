#pragma once
// Automatic sorting of a new memory by rules, in French and English: its type, project, tags
// and importance, read from the text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::memory {

struct SortInput {
  std::string content;
  std::string type_hint;  // kept when it is a type other than "note"
  std::vector<std::string> extra_tags;
  std::optional<std::string> force_project;  // used as it is when not blank
  std::vector<std::string> known_projects;   // existing projects, the largest first
};

struct Sorted {
  std::string type;
  std::string project;  // may be empty: no project found
  std::vector<std::string> tags;
  int importance = 5;
};

inline constexpr size_t kMaxTags = 8;

Sorted sort_memory(const SortInput& in);

// The memory types the dashboard knows, in its order.
const std::vector<std::string>& memory_types();
// The known type a text names, whatever its case and surrounding white space ("TODO" -> "todo").
std::optional<std::string> known_type(std::string_view text);

}  // namespace vorlo::memory
