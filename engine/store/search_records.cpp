#include "store/search_records.h"

#include <algorithm>
#include <limits>

#include "store/search_plan.h"
#include "store/search_rebuild.h"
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

// The records from `cursor` on that the new index finds (every word, in any of its forms or as
// the beginning of a word), newest first.
Result<void> read_new_index(Db& db, const SearchQuery& q, const std::vector<std::string>& terms,
                            int64_t cursor, std::vector<Memory>& out) {
  std::string expression;
  for (const auto& w : terms) {
    if (!expression.empty()) expression += " AND ";
    expression += "(" + fts_phrase(w) + " OR " + fts_phrase(w) + "*)";
  }
  auto st = TRY(db.prepare(std::string("SELECT ") + kRecordColumns +
                           " FROM memories_fts_next f JOIN memories m ON m.seq = f.rowid"
                           " WHERE memories_fts_next MATCH ?1 AND f.rowid >= ?2 AND m.archived = 0"
                           " AND (?3 = '' OR m.project = ?3) ORDER BY f.rowid DESC LIMIT ?4"));
  st.bind(1, expression).bind(2, cursor).bind(3, q.project).bind(4, q.limit);
  while (TRY(st.next())) out.push_back(row_memory(st));
  return {};
}

}  // namespace

Result<std::vector<Memory>> search_records(Db& db, const SearchQuery& q) {
  std::vector<Memory> out;
  const auto terms = search_terms(q.text).words;
  Forms wanted;
  for (const auto& w : terms)
    for (auto& f : TRY(word_forms(db.handle(), w))) wanted.push_back(std::move(f));
  if (wanted.empty() || q.limit <= 0) return out;
  // The newest records are copied first: those the new index holds come first.
  int64_t below = std::numeric_limits<int64_t>::max();
  if (const auto state = TRY(search_rebuild_state(db))) {
    TRY(read_new_index(db, q, terms, state->cursor, out));
    below = state->cursor;
  }
  if (static_cast<int>(out.size()) >= q.limit) return out;
  auto st = TRY(db.prepare(std::string("SELECT ") + kRecordColumns +
                           " FROM memories m WHERE m.seq < ?2 AND m.archived = 0 AND (?1 = '' OR"
                           " m.project = ?1) ORDER BY m.seq DESC"));
  st.bind(1, q.project).bind(2, below);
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
