#pragma once
// The text of an operating-system error: the system's message, then " (os error N)".
#include "base/os_error.h"

namespace vorlo::platform {

using base::os_error_text;

}  // namespace vorlo::platform
