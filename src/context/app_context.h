#pragma once
// The application context: identity, security settings, default window icon and the embedded
// web assets with their script hashes. Fixed at build time; read-only once built.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "framework/tray.h"

namespace vorlo::ctx {

struct Identity {
  std::string product_name;         // "Vorlo"
  std::string version;              // "0.1.1"
  std::string identifier;           // "com.vorlo.memory"
  std::string package_name;         // "vorlo"
  std::string package_description;  // "Vorlo — votre mémoire, sur votre ordinateur"
};

class AppContext {
 public:
  virtual ~AppContext() = default;
  virtual const Identity& identity() const = 0;
  // The configured content security policy line (before nonces and hashes are added).
  virtual const std::string& content_security_policy() const = 0;
  virtual const std::optional<fw::RgbaImage>& default_window_icon() const = 0;
  // The asset's bytes, decompressed, for a key such as "/index.html"; none when absent.
  virtual std::optional<std::string> asset(std::string_view path) const = 0;
  // Whether asset(path) would give bytes, without decompressing them.
  virtual bool has_asset(std::string_view path) const { return asset(path).has_value(); }
  // The global script-hash list followed by that page's own list.
  virtual std::vector<std::string> script_hashes(std::string_view page_path) const = 0;
};

struct AssetTable;

// Builds the context from the tables compiled into the program.
fw::Result<std::shared_ptr<const AppContext>> create_app_context();

// The same over another embedded table (test asset sets). Fails when the table has no
// "/index.html", the last fallback of every lookup.
fw::Result<std::shared_ptr<const AppContext>> make_app_context(const AssetTable& table);

// The configured content security policy line.
extern const char kContentSecurityPolicy[];

}  // namespace vorlo::ctx
