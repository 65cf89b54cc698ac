#include "pack/wire/wire.h"

namespace zelvar::pack::wire {

stages::registry built_stages() {
  stages::registry r;
  // Each stage adds its entry points here as it is built, one line each:
  // r.pack_para = ...; r.pack_table = ...; and so on.
  return r;
}

void install_stages() { stages::set_stages(built_stages()); }

}  // namespace zelvar::pack::wire
