#include "pack/wire/wire.h"

#include <utility>

#include "pack/flex/flex_stages.h"
#include "pack/furniture/page_stuff_stages.h"
#include "pack/multicol/pack_columns.h"
#include "pack/para/para_main.h"
#include "pack/table/table_stages.h"

namespace zelvar::pack::wire {

stages::registry built_stages() {
  stages::registry r;
  // Each stage adds its entry points here as it is built, one line each.
  para_main::register_stages(r);  // pack_para, para_min_max, para_has_inflow
  table_stages::add_table_stages(r);
  flex_stages::add_flex_stages(r);
  columns::add_column_stage(r);
  r = furniture::with_page_stuff(std::move(r));
  return r;
}

void install_stages() { stages::set_stages(built_stages()); }

}  // namespace zelvar::pack::wire
