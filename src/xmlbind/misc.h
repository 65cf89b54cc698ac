#pragma once
// Process set-up of libxml2 that has to happen before anything else uses it.

namespace zelvar::libxml::misc {

// Hands libxml2 the program's allocator, so that memory it returns can be
// released by the program's own free. Call once at start-up, before any other
// libxml2 call; later calls do nothing.
void init_memory();

}  // namespace zelvar::libxml::misc
