/*
 * Opens the library and its dictionary on the first request and keeps the outcome, success or
 * failure, in one process-wide status. A word-break call copies that status under the state's
 * mutex, then calls the library through the function pointer stored in it with the mutex released.
 * Resetting the status releases a loaded breaker and lets the next call try again.
 */
#include "textbreak/libthai.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>

#include "base/foreign_lock.h"
#include "resource/locator.h"
#include "textbreak/datrie.h"

namespace zelvar::libthai {

namespace {

using th_brk_new_fn = void* (*)(const char*);
using th_brk_delete_fn = void (*)(void*);
using th_brk_wc_find_breaks_fn = int (*)(void*, const wchar_t*, int*, size_t);

constexpr const char* name = "libthai";

void release(const thai_linked& linked) {
  // The breaker goes first: its delete function lives in the library that the next line closes.
  reinterpret_cast<th_brk_delete_fn>(linked.thai_dict_delete)(linked.brk);
  dynlib::close_library(linked.thai_dynlib);
}

struct state {
  std::mutex mutex;
  thai_status status = thai_init{};
  // The finaliser: the breaker and the library go at process exit.
  ~state() {
    if (auto* linked = std::get_if<thai_linked>(&status)) release(*linked);
  }
};

state& process_state() {
  static state s;
  return s;
}

void say(const log::log& g, log::level level, const std::string& message) {
  dynlib::log_message(g, level, name, message);
}

// Runs with the state's mutex held. Once the library is open, every failing return closes it
// first; on success the returned status takes over both the library and the breaker.
thai_status try_load(const log::log& g, const resource::loader::loader& l) {
  if (!datrie::datrie_available(g, l)) {
    say(g, log::level::debug, "requires libdatrie");
    return thai_failed{};
  }
  auto library = dynlib::load_library(g, l, name, "0", dynlib::dynlib_flag::dynlib_nonglobal);
  if (!library) return thai_failed{};
  auto make = dynlib::resolve_symbol(g, *library, "th_brk_new");
  auto remove = dynlib::resolve_symbol(g, *library, "th_brk_delete");
  auto wbrk = dynlib::resolve_symbol(g, *library, "th_brk_wc_find_breaks");
  if (!make || !remove || !wbrk) {
    dynlib::close_library(*library);
    return thai_failed{};
  }
  auto file = resource::locator::file_path(resource::loader::prefix_locator(l, "dict/thbrk.tri"));
  if (!file) {
    say(g, log::level::warning, "locator is not a file");
    dynlib::close_library(*library);
    return thai_failed{};
  }
  say(g, log::level::debug, "loading Thai dictionary from '" + file->text + "'");
  void* brk = nullptr;
  {
    // Taken inside the state's mutex, so code holding this lock must not call load_libthai: two
    // threads taking the locks in opposite order could block each other.
    std::lock_guard lock(foreign_lock::foreign_calls());
    brk = reinterpret_cast<th_brk_new_fn>(*make)(file->text.c_str());
  }
  if (!brk) {
    say(g, log::level::warning, "failed to load Thai dictionary");
    dynlib::close_library(*library);
    return thai_failed{};
  }
  say(g, log::level::debug, "loaded Thai dictionary");
  return thai_linked{*library, *remove, *wbrk, brk};
}

}  // namespace

thai_status load_libthai(const log::log& g, const resource::loader::loader& l) {
  // Held across the load, so two first callers cannot both open the library
  // and the dictionary, the later overwriting (and leaking) the earlier's.
  std::lock_guard lock(process_state().mutex);
  thai_status& status = process_state().status;
  if (std::holds_alternative<thai_init>(status)) status = try_load(g, l);
  return status;
}

std::vector<int> find_breaks(const log::log& g, const resource::loader::loader& l, std::span<const char32_t> text) {
  // The copied breaker pointer is usable only until init_libthai deletes the breaker, so a reset
  // must not overlap this call.
  thai_status status = load_libthai(g, l);
  const auto* linked = std::get_if<thai_linked>(&status);
  if (!linked) {
    say(g, log::level::debug, "skipped Thai word breaking");
    return {};
  }
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "libthai's wide characters are 32-bit here");
  std::vector<wchar_t> buffer(text.begin(), text.end());
  // The library gets no text length, so the zero marks the end; a zero inside the text would end
  // it early.
  buffer.push_back(0);
  std::vector<int> positions(text.size());
  int n = reinterpret_cast<th_brk_wc_find_breaks_fn>(linked->thai_wbrk)(linked->brk, buffer.data(), positions.data(),
                                                                        positions.size());
  // A count of 2 for 5 code points leaves 2 entries. A negative count gives none, and one above
  // the capacity is cut to it.
  positions.resize(static_cast<size_t>(std::clamp(n, 0, static_cast<int>(positions.size()))));
  return positions;
}

void init_libthai() {
  std::lock_guard lock(process_state().mutex);
  if (auto* linked = std::get_if<thai_linked>(&process_state().status)) release(*linked);
  // Also drops the released pointers, which the destructor of state would otherwise release again.
  process_state().status = thai_init{};
}

}  // namespace zelvar::libthai
