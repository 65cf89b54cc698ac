#include "pack/wire/wire.h"

#include <utility>

#include "pack/furniture/page_stuff_stages.h"
#include "pack/para/para_main.h"

namespace zelvar::pack::wire {

stages::registry built_stages() {
  stages::registry r;
  // Each stage adds its entry points here as it is built, one line each:
  // r.pack_para = ...; r.pack_table = ...; and so on.
  para_main::register_stages(r);  // pack_para, para_min_max, para_has_inflow
  r = furniture::with_page_stuff(std::move(r));
  return r;
}

void install_stages() { stages::set_stages(built_stages()); }

}  // namespace zelvar::pack::wire
