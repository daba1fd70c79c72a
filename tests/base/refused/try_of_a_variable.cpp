// Must not compile: TRY of a named result would move the value out of the caller's variable.
#include <memory>

#include "base/result.h"

namespace vorlo {

Result<std::unique_ptr<int>> make() { return std::make_unique<int>(1); }

Result<int> read_twice() {
  auto made = make();
  auto first = TRY(made);
  return *first + **made;
}

}  // namespace vorlo
