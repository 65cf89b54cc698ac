#include "pack/wire/wire.h"

#include <utility>

#include "pack/furniture/page_stuff_stages.h"

namespace zelvar::pack::wire {

stages::registry built_stages() {
  stages::registry r;
  // Each stage adds its entry points here as it is built, one line each:
  // r.pack_para = ...; r.pack_table = ...; and so on.
  r = furniture::with_page_stuff(std::move(r));
  return r;
}

void install_stages() { stages::set_stages(built_stages()); }

}  // namespace zelvar::pack::wire
