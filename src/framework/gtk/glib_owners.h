#pragma once
// Owners for GLib handles: dropping the owner releases the handle.
#include <glib-object.h>

#include <memory>
#include <string>

namespace vorlo::fw::gtk {

// The deleter of every owner: hands the handle to its release function.
template <auto release>
struct Release {
  template <class T>
  void operator()(T* handle) const {
    release(handle);
  }
};

// Holds a handle that `release` gives back: a reference, a boxed copy or an allocated block.
// WebKit's boxed types use it directly: Owned<WebKitUserScript, webkit_user_script_unref>.
template <class T, auto release>
using Owned = std::unique_ptr<T, Release<release>>;

// Holds one reference to a GObject.
template <class T>
using GObjectPtr = Owned<T, g_object_unref>;
using GVariantPtr = Owned<GVariant, g_variant_unref>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;
using GErrorPtr = Owned<GError, g_error_free>;
using GCharPtr = Owned<gchar, g_free>;

// A reference of its own to an object the caller only borrows.
template <class T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// An out-parameter for GLib calls that report a GError; frees it when dropped.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() { g_clear_error(&error_); }
  GError** out() { return &error_; }
  const GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string text() const { return error_ ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

}  // namespace vorlo::fw::gtk
