#pragma once
// Spots what must not sit in a plan comment: a payment card number, a secret key, a password.
#include <string_view>

namespace vorlo::plans {

bool holds_card_number(std::string_view text);
bool holds_secret_key(std::string_view text);
bool holds_password(std::string_view text);

inline bool holds_sensitive_content(std::string_view text) {
  return holds_card_number(text) || holds_secret_key(text) || holds_password(text);
}

}  // namespace vorlo::plans
