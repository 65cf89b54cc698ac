#include "textbreak/datrie.h"

#include <mutex>

namespace zelvar::datrie {

namespace {

struct state {
  std::mutex mutex;
  datrie_status status = datrie_init{};
};

state& process_state() {
  static state s;
  return s;
}

void store_status(datrie_status s) {
  std::lock_guard lock(process_state().mutex);
  process_state().status = std::move(s);
}

}  // namespace

datrie_status load_datrie(const log::log& g, const resource::loader::loader& l) {
  // Held across the load, so two first callers cannot both open the library.
  std::lock_guard lock(process_state().mutex);
  datrie_status& status = process_state().status;
  if (!std::holds_alternative<datrie_init>(status)) return status;
  // Global visibility, so that libraries opened later resolve against it.
  auto library = dynlib::load_library(g, l, library_name, library_version, dynlib::dynlib_flag::dynlib_global);
  status = library ? datrie_status(datrie_linked{*library}) : datrie_status(datrie_failed{});
  return status;
}

bool datrie_available(const log::log& g, const resource::loader::loader& l) {
  return !std::holds_alternative<datrie_failed>(load_datrie(g, l));
}

void init_datrie() { store_status(datrie_init{}); }

void unload_datrie() {
  std::lock_guard lock(process_state().mutex);
  if (auto* linked = std::get_if<datrie_linked>(&process_state().status)) {
    dynlib::close_library(linked->library);
    process_state().status = datrie_init{};
  }
}

}  // namespace zelvar::datrie
