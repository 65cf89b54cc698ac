#pragma once
// Thai word boundaries from libthai, a dictionary-based word breaker opened
// at run time from the installation's "lib/" folder with its dictionary
// "dict/thbrk.tri"; it needs the trie library (datrie.h) loaded first. When
// any of these is missing, Thai text gets no word breaks and the reason is
// logged once: a failed load is final for the process.
//
// The status is guarded by a mutex of its own, held only to read and to
// store it. The breaker is created under the process-wide lock of foreign
// calls; breaking text uses the shared breaker without it. At process exit
// the breaker is deleted and the library closed.
#include <compare>
#include <span>
#include <variant>
#include <vector>

#include "log/log.h"
#include "resource/dynlib.h"
#include "resource/loader.h"

namespace zelvar::libthai {

using thai_brk = void*;

struct thai_init {
  friend auto operator<=>(const thai_init&, const thai_init&) = default;
};
struct thai_failed {
  friend auto operator<=>(const thai_failed&, const thai_failed&) = default;
};
struct thai_linked {
  dynlib::dynlib thai_dynlib;
  dynlib::sym_ptr thai_dict_delete = nullptr;  // th_brk_delete
  dynlib::sym_ptr thai_wbrk = nullptr;         // th_brk_wc_find_breaks
  thai_brk brk = nullptr;
  friend auto operator<=>(const thai_linked&, const thai_linked&) = default;
};
using thai_status = std::variant<thai_init, thai_failed, thai_linked>;

// Never thai_init.
thai_status load_libthai(const log::log& g, const resource::loader::loader& l);
// The code point indexes at which a word starts (a break lies before them);
// nothing when libthai is not available.
std::vector<int> find_breaks(const log::log& g, const resource::loader::loader& l, std::span<const char32_t> text);
// The start-up state: not tried yet (a loaded breaker is released first).
void init_libthai();

}  // namespace zelvar::libthai
