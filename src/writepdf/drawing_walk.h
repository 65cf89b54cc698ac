#pragma once
// A walk over a drawing for the resource writers: depth first, children in
// order, each shared part once, on a stack of its own (drawings nest as
// deep as documents), never into a form XObject's body (forms are written,
// and looked at, on their own).
#include <functional>

#include "gir/gir.h"

namespace zelvar::writepdf::drawing_walk {

enum class step : bool { go_on, stop };

// Calls `visit` for every node reached; after `stop` nothing more is
// visited. Returns whether the walk was stopped.
bool walk(const gir::graphics_object& drawing, const std::function<step(const gir::graphics_object&)>& visit);

}  // namespace zelvar::writepdf::drawing_walk
