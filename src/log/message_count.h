#pragma once
#include <cstdint>

namespace zelvar::log {

// How many messages this thread (and the fresh stacks it waited on) has
// passed to a log so far, shown or not: a layout memo keeps only work that
// said nothing, since a message names the page it came from.
std::uint64_t messages_logged();

}  // namespace zelvar::log
