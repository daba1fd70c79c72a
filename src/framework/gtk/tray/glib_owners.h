#pragma once
// Owners for the GLib handles the tray keeps: dropping the owner releases the handle.
#include <glib-object.h>

#include <memory>
#include <string>

namespace vorlo::fw::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// An out-parameter for GLib calls that report a GError; frees it when dropped.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string text() const { return error_ ? error_->message : "unknown error"; }

 private:
  GError* error_ = nullptr;
};

struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace vorlo::fw::gtk
