#include "store/search_records.h"

#include <algorithm>

#include "store/search_terms.h"
#include "store/search_tokenizer.h"

namespace vorlo::store::memories {
namespace {

// Where kRecordColumns puts the searched ones.
constexpr int kContentColumn = 2;
constexpr int kProjectColumn = 3;
constexpr int kTagsColumn = 6;

using Forms = std::vector<std::vector<std::string>>;

// A query word is held when one of its forms begins one of the forms of a word of the record.
bool holds_every_word(const Forms& record, const Forms& query) {
  return std::all_of(query.begin(), query.end(), [&](const std::vector<std::string>& wanted) {
    return std::any_of(record.begin(), record.end(), [&](const std::vector<std::string>& have) {
      return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
        return std::any_of(have.begin(), have.end(),
                           [&](const std::string& form) { return form.starts_with(w); });
      });
    });
  });
}

}  // namespace

Result<std::vector<Memory>> search_records(Db& db, const SearchQuery& q) {
  std::vector<Memory> out;
  Forms wanted;
  for (const auto& w : search_terms(q.text).words)
    for (auto& f : TRY(word_forms(db.handle(), w))) wanted.push_back(std::move(f));
  if (wanted.empty() || q.limit <= 0) return out;
  auto st = TRY(db.prepare(std::string("SELECT ") + kRecordColumns +
                           " FROM memories m WHERE m.archived = 0 AND (?1 = '' OR m.project = ?1)"
                           " ORDER BY m.seq DESC"));
  st.bind(1, q.project);
  Forms words;
  while (TRY(st.next())) {
    words.clear();
    for (int column : {kContentColumn, kProjectColumn, kTagsColumn}) {
      auto found = TRY(word_forms(db.handle(), st.text_view(column)));
      words.insert(words.end(), found.begin(), found.end());
    }
    if (!holds_every_word(words, wanted)) continue;
    out.push_back(row_memory(st));
    if (static_cast<int>(out.size()) >= q.limit) break;
  }
  return out;
}

}  // namespace vorlo::store::memories
