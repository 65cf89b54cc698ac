#include "pack/wire/wire.h"

#include <utility>

#include "pack/flex/flex_stages.h"
#include "pack/furniture/footnote_numbers.h"
#include "pack/furniture/packed_stuff.h"
#include "pack/furniture/page_floats.h"
#include "pack/furniture/page_stuff_stages.h"
#include "pack/multicol/pack_columns.h"
#include "pack/para/para_main.h"
#include "pack/table/table_stages.h"

namespace zelvar::pack::wire {
namespace {

// Block layout places floats it meets in the flow through page furniture.
std::optional<std::pair<page_info, areas::areas>> place_floats(const page_info& pi, const areas::areas& a,
                                                               std::optional<std::int64_t> column_key) {
  auto [p, out, placed] =
      column_key ? page_floats::place_column_floats(pi, a, *column_key) : page_floats::place_page_floats(pi, a);
  if (!placed) return std::nullopt;
  return std::pair{std::move(p), std::move(out)};
}

}  // namespace

stages::registry built_stages() {
  stages::registry r;
  // Each stage adds its entry points here as it is built, one line each.
  para_main::register_stages(r);  // pack_para, para_min_max, para_has_inflow
  table_stages::add_table_stages(r);
  flex_stages::add_flex_stages(r);
  columns::add_column_stage(r);
  r = furniture::with_page_stuff(std::move(r));
  r.place_floats = place_floats;
  r.wide_float_areas = packed_stuff::widen_for_wide_float;
  r.reserve_wide_float = packed_stuff::reserve_wide_float;
  r.number_footnote = footnotes::number_footnote;
  return r;
}

void install_stages() {
  stages::set_stages(built_stages());
  install_furniture();
}

}  // namespace zelvar::pack::wire
