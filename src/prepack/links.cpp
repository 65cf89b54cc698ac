#include "prepack/links.h"

#include <atomic>

namespace zelvar::links {

namespace {
// One counter for both kinds: identities never repeat within a process.
std::atomic<std::uint64_t> next_identity{1};
}  // namespace

link_id new_link_id() { return {next_identity.fetch_add(1, std::memory_order_relaxed)}; }
tooltip_id new_tooltip_id() { return {next_identity.fetch_add(1, std::memory_order_relaxed)}; }

}  // namespace zelvar::links
