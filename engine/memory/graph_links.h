#pragma once
// Weaving: the links of a memory to the memories about the same topic, computed from its
// distinctive words with the search's own weights and kept in the store (store/memory_links.h),
// so that the graph reads them instead of comparing texts.
//
// A memory's distinctive words are its words of four letters or more that are no function word
// and that at least one other record holds (by the index's vocabulary); each weighs what a word
// held by as many records weighs in a search (store/search_rank.h). Its kQueryWords heaviest are
// looked up in the index within its project (the newest holders of each, live ones only); a found
// memory is close when it holds at least kMinSharedWords of them, weighing together at least
// kMinCloseness of their total weight, and the kLinksPerNode closest are linked. Besides, for each
// of its first kLinkedTags tags, the memory links to the kLinksPerTag newest others holding it,
// whatever their project.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/memories.h"
#include "store/memory_links.h"

namespace vorlo::memory {

inline constexpr size_t kQueryWords = 8;
inline constexpr size_t kMinSharedWords = 2;
inline constexpr double kMinCloseness = 0.3;
inline constexpr size_t kLinksPerNode = 3;
inline constexpr size_t kLinkedTags = 5;
inline constexpr int kLinksPerTag = 2;

// The links the memory `seq` should have now (none for an archived or missing one).
Result<std::vector<store::links::Link>> links_for(store::Db& db, int64_t seq);

// Stores links computed for the memory when their targets differ from those kept (or it was never
// woven), and marks it woven; true when they changed.
Result<bool> keep_links(store::Db& db, int64_t seq, const std::vector<store::links::Link>& links);
// Whether links computed for the memory go to other memories than those kept.
Result<bool> links_differ(store::Db& db, int64_t seq, const std::vector<store::links::Link>& links);
// links_for() and keep_links() in one transaction.
Result<bool> weave(store::Db& db, int64_t seq);
// The same for a memory known by its id (a new memory, as it is stored).
Result<bool> weave_id(store::Db& db, const std::string& id);

// The live memories linked to the memory `id`, closest first, at most `limit`; none when it is
// not there.
Result<std::vector<store::Memory>> related_memories(store::Db& db, const std::string& id,
                                                    int limit);

}  // namespace vorlo::memory
