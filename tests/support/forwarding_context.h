/*
 * A context that passes every query on to a built context, so a test can subclass it, override the
 * one answer it changes and keep the rest.
 */
#pragma once
// An application context that answers with another one's; tests override what they change.
#include <memory>

#include "context/app_context.h"

namespace vorlo::testing {

class ForwardingContext : public ctx::AppContext {
 public:
  explicit ForwardingContext(std::shared_ptr<const ctx::AppContext> built)
      : built_(std::move(built)) {}
  const ctx::Identity& identity() const override { return built_->identity(); }
  const std::string& content_security_policy() const override {
    return built_->content_security_policy();
  }
  std::span<const unsigned char> default_window_icon_png() const override {
    return built_->default_window_icon_png();
  }
  std::optional<std::string> asset(std::string_view path) const override {
    return built_->asset(path);
  }
  bool has_asset(std::string_view path) const override { return built_->has_asset(path); }
  std::vector<std::string> script_hashes(std::string_view page) const override {
    return built_->script_hashes(page);
  }

 private:
  // Dereferenced without a check by each override, so it must not be null.
  std::shared_ptr<const ctx::AppContext> built_;
};

}  // namespace vorlo::testing
