#pragma once
// Errors cross component boundaries as values: a Result holds either the value or the error, by
// default the text the system reports. An error that callers branch on is an Error<Kind>: the
// kind to branch on and the text for the user. A Result cannot be dropped unnoticed; TRY(expr)
// hands the error of expr back to the caller and otherwise yields its value.
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace vorlo {

template <class T = void, class E = std::string>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;
  constexpr Result(std::expected<T, E> other) : std::expected<T, E>(std::move(other)) {}

  // Compares as std::expected does; declared here because the base's value comparison would take
  // a Result as the value and recurse.
  friend constexpr bool operator==(const Result& a, const Result& b) {
    using Base = std::expected<T, E>;
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

// An error with a kind (an enum of the ways the operation fails) and the text the user is shown.
template <class Kind>
struct Error {
  Kind kind;
  std::string text;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class Kind>
  requires std::is_enum_v<Kind>
std::unexpected<Error<Kind>> fail(Kind kind, std::string text) {
  return std::unexpected<Error<Kind>>(Error<Kind>{kind, std::move(text)});
}

namespace detail {
template <class T, class E>
T take_value(std::expected<T, E>&& result) {
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}
}  // namespace detail

}  // namespace vorlo

// Evaluates expr (a Result or std::expected); on error returns that error from the enclosing
// function, else yields the value (nothing for a void result). Its value is moved out, so expr
// must not name a variable (or any lvalue): the caller would be left with a moved-from result.
// Write TRY(std::move(r)) where that is meant.
#define TRY(...)                                                                                \
  ({                                                                                            \
    auto&& vorlo_try_result_ = (__VA_ARGS__);                                                   \
    static_assert(!::std::is_lvalue_reference_v<decltype(vorlo_try_result_)>,                   \
                  "TRY of an lvalue would move out of it: TRY(std::move(r)) if that is meant"); \
    if (!vorlo_try_result_) return ::std::unexpected(::std::move(vorlo_try_result_).error());   \
    ::vorlo::detail::take_value(::std::move(vorlo_try_result_));                                \
  })
