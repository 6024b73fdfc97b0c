#pragma once
// Owners of GLib memory: one GObject reference, or one g_malloc'd block, released
// when the owner goes, whichever way the scope is left.
#include <glib-object.h>

#include <memory>

namespace pelmora {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Holds a reference the holder already owns (a "transfer full" return value).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer block) const { g_free(block); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace pelmora
