/*
 * Turns a JSON request into a stored memory in two stages. First `read_request` checks the fields
 * under the names the caller chose and yields either a `Request` or the first refusal met, held in
 * both French and English. Then `save_new_memory` picks the refusal's language from the settings,
 * or hands the request to `write_memory`. Inside one `db.write` call, `write_memory` lists the
 * known projects, sorts the record, inserts it, weaves its links by its new id and records a store
 * activity event. A refused request never reaches the database write.
 */
#include "memory/new_memory.h"

#include <cmath>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "memory/classify.h"
#include "memory/graph_links.h"
#include "memory/text.h"
#include "store/activity.h"
#include "store/settings.h"

namespace vorlo::memory {
namespace {

using nlohmann::json;

// A refusal keeps both languages, so the choice is made only once the setting is read.
struct Text {
  const char* fr;
  const char* en;
};

constexpr Text kEmpty{"Le souvenir est vide.", "The memory is empty."};
constexpr Text kNotText{"Le souvenir doit être un texte.", "The memory must be a text."};
constexpr Text kTooLong{"Le souvenir dépasse 10 000 caractères : un fait par souvenir.",
                        "The memory is over 10,000 characters: one fact per memory."};
constexpr Text kType{
    "Le type doit être l'un de : technical_decision, preference, intention, context, note, todo, "
    "bug, architecture.",
    "The type must be one of: technical_decision, preference, intention, context, note, todo, "
    "bug, architecture."};
constexpr Text kProject{"Le projet doit être un texte.", "The project must be a text."};
constexpr Text kProjectTooLong{"Le projet est un nom court (80 caractères au plus).",
                               "The project is a short name (80 characters at most)."};
constexpr Text kImportance{"L'importance doit être un nombre de 1 à 10.",
                           "The importance must be a number from 1 to 10."};
constexpr Text kTags{"Les étiquettes doivent être une liste de textes.",
                     "The tags must be a list of texts."};

// `project` and `importance` are optional so that absent differs from given. An empty `type` is
// left to `sort_memory`.
struct Request {
  std::string content;
  std::string type;  // empty: chosen from the text
  std::vector<std::string> tags;
  std::optional<std::string> project;
  std::optional<int> importance;
};

// The field, or nothing when it is missing or null.
const json* field(const json& o, const char* key) {
  // A null field counts as missing, so callers may send null to get the default.
  auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

Result<Request, Text> read_request(const json& o, const NewMemoryFields& names) {
  auto refuse = [](const Text& t) { return std::unexpected(t); };
  Request r;
  const json* content = field(o, names.content);
  if (content && !content->is_string()) return refuse(kNotText);
  if (content) r.content = trim(content->get_ref<const std::string&>());
  // Missing, null or blank content all end here. For example, "   " trims to "" and is refused as
  // empty, while a number is refused earlier as not text.
  if (r.content.empty()) return refuse(kEmpty);
  // Length is counted in code points, not bytes. For example, "é" counts 1 though it takes 2
  // bytes.
  if (utf8::length(r.content) > kMaxContentChars) return refuse(kTooLong);

  if (const json* type = field(o, names.type)) {
    if (!type->is_string()) return refuse(kType);
    // A blank type counts as missing. Any other type must be recognized by `known_type`, and the
    // value it returns is stored rather than the given text.
    if (!trim(type->get_ref<const std::string&>()).empty()) {
      auto known = known_type(type->get_ref<const std::string&>());
      if (!known) return refuse(kType);
      r.type = *known;
    }
  }
  if (const json* project = field(o, names.project)) {
    if (!project->is_string()) return refuse(kProject);
    r.project = trim(project->get_ref<const std::string&>());
    // The project is trimmed before it is measured. A blank project stays an empty string here.
    if (utf8::length(*r.project) > kMaxProjectChars) return refuse(kProjectTooLong);
  }
  if (const json* importance = field(o, names.importance)) {
    if (!importance->is_number()) return refuse(kImportance);
    // Any JSON number is accepted, including fractions. The range is checked before rounding, and
    // the negated test also refuses NaN. For example, 7.5 passes and `lround` makes it 8.
    const double v = importance->get<double>();
    if (!(v >= store::kMinImportance && v <= store::kMaxImportance)) return refuse(kImportance);
    r.importance = static_cast<int>(std::lround(v));
  }
  if (const json* tags = field(o, names.tags)) {
    if (!tags->is_array()) return refuse(kTags);
    for (const auto& t : *tags) {
      // One non-string tag refuses the whole request. Tags are neither trimmed nor deduplicated
      // here.
      if (!t.is_string()) return refuse(kTags);
      r.tags.push_back(t.get<std::string>());
    }
  }
  return r;
}

// The record sorted among the store's projects, written with its links and its activity event.
Result<store::Memory> write_memory(store::Db& db, const Request& r) {
  store::Memory saved;
  TRY(db.write([&]() -> Result<void> {
    SortInput in{r.content, r.type, r.tags, r.project, {}};
    // The stored project names let `sort_memory` choose among existing projects.
    for (const auto& p : TRY(store::memories::projects(db))) in.known_projects.push_back(p.name);
    const Sorted sorted = sort_memory(in);
    store::Memory m{.content = r.content,
                    .project = sorted.project,
                    .type = sorted.type,
                    .importance = r.importance.value_or(sorted.importance),
                    .tags = sorted.tags};
    saved = TRY(store::memories::insert(db, std::move(m)));
    // Weaving needs the id that `insert` assigned, so it must follow the insert.
    TRY(weave_id(db, saved.id));
    // The first error in the lambda ends `db.write`, and `write_memory` returns that error.
    return store::activity::record(db, store::activity::kStore, {saved.id});
  }));
  // `saved` is filled inside the lambda and returned only when the whole write succeeded.
  return saved;
}

}  // namespace

Result<store::Memory, Error<SaveFailure>> save_new_memory(store::Db& db, const json& request,
                                                          const NewMemoryFields& fields) {
  auto r = read_request(request, fields);
  if (!r) {
    // The UI language setting is read only when there is a refusal to word.
    const bool en = store::settings::english_ui(db);
    return fail(SaveFailure::refused, en ? r.error().en : r.error().fr);
  }
  auto saved = write_memory(db, *r);
  // Any store error, including one from weaving or the activity record, is reported as
  // `SaveFailure::store` with its text.
  if (!saved) return fail(SaveFailure::store, saved.error());
  return std::move(*saved);
}

}  // namespace vorlo::memory
