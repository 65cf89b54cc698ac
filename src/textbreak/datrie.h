#pragma once
// The double-array trie library, opened at run time from the installation's
// "lib/" folder once per process, the first time a component needs it (the
// Thai word breaker, whose library resolves its trie functions against it,
// and the hyphenation tables). The outcome is remembered: a missing library
// is tried and reported once, never again in the same process.
//
// The status is guarded by a mutex of its own, held only to read and to
// store it; the library is opened between the two holds, so two threads
// arriving first may both open it (the platform hands both the same handle)
// and the later store wins.
#include <compare>
#include <string_view>
#include <variant>

#include "log/log.h"
#include "resource/dynlib.h"
#include "resource/loader.h"

namespace zelvar::datrie {

struct datrie_init {
  friend auto operator<=>(const datrie_init&, const datrie_init&) = default;
};
struct datrie_failed {
  friend auto operator<=>(const datrie_failed&, const datrie_failed&) = default;
};
struct datrie_linked {
  dynlib::dynlib library;
  friend auto operator<=>(const datrie_linked&, const datrie_linked&) = default;
};
using datrie_status = std::variant<datrie_init, datrie_failed, datrie_linked>;

inline constexpr std::string_view library_name = "libdatrie";
inline constexpr std::string_view library_version = "1";

// Never datrie_init.
datrie_status load_datrie(const log::log& g, const resource::loader::loader& l);
// Yes unless the load failed.
bool datrie_available(const log::log& g, const resource::loader::loader& l);
// The start-up state: not tried yet.
void init_datrie();
// Closes a loaded library and goes back to not tried; nothing otherwise.
void unload_datrie();

}  // namespace zelvar::datrie
