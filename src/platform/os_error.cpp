/*
 * Both forms give the base text; an error_code passes only its numeric value, not its category.
 */
#include "platform/os_error.h"

#include "base/os_error.h"

namespace vorlo::platform {

std::string os_error_text(int code) { return base::os_error_text(code); }

std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

}  // namespace vorlo::platform
