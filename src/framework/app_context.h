#pragma once
// What the framework reads of the application: identity, security settings, default window icon
// and the embedded web assets with their script hashes. The application context supplies it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlo::fw {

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
  // The default window icon as the PNG file embedded with the program; empty when there is none.
  // The toolkit decodes it.
  virtual std::span<const unsigned char> default_window_icon_png() const = 0;
  // The asset's bytes, decompressed, for a key such as "/index.html"; none when absent.
  virtual std::optional<std::string> asset(std::string_view path) const = 0;
  // Whether asset(path) would give bytes, without decompressing them.
  virtual bool has_asset(std::string_view path) const { return asset(path).has_value(); }
  // The global script-hash list followed by that page's own list.
  virtual std::vector<std::string> script_hashes(std::string_view page_path) const = 0;
};

}  // namespace vorlo::fw
