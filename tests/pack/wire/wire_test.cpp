#include "pack/wire/wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zelvar::pack {
namespace {

struct slot {
  std::string name;
  std::function<bool(const stages::registry&)> is_set;
  bool built;  // whether this build links the stage behind the slot
};

// Every slot of the table, with whether a stage fills it in this build.
// A stage that lands flips its row when it adds its line to built_stages.
std::vector<slot> slots() {
  return {
      {"pack_para", [](const stages::registry& r) { return bool(r.pack_para); }, true},
      {"para_min_max", [](const stages::registry& r) { return bool(r.para_min_max); }, true},
      {"strut_baseline", [](const stages::registry& r) { return bool(r.strut_baseline); }, true},
      {"pack_columns", [](const stages::registry& r) { return bool(r.pack_columns); }, true},
      {"pack_table", [](const stages::registry& r) { return bool(r.pack_table); }, true},
      {"pack_table_wrapper", [](const stages::registry& r) { return bool(r.pack_table_wrapper); }, true},
      {"pack_flex", [](const stages::registry& r) { return bool(r.pack_flex); }, true},
      {"place_page_stuff", [](const stages::registry& r) { return bool(r.place_page_stuff); }, true},
      {"place_column_stuff", [](const stages::registry& r) { return bool(r.place_column_stuff); }, true},
      {"place_floats", [](const stages::registry& r) { return bool(r.place_floats); }, true},
      {"wide_float_areas", [](const stages::registry& r) { return bool(r.wide_float_areas); }, true},
      {"reserve_wide_float", [](const stages::registry& r) { return bool(r.reserve_wide_float); }, true},
      {"para_has_inflow", [](const stages::registry& r) { return bool(r.para_has_inflow); }, true},
      {"flex_has_inflow", [](const stages::registry& r) { return bool(r.flex_has_inflow); }, true},
      {"prepare_table", [](const stages::registry& r) { return bool(r.prepare_table); }, true},
      {"prepare_flex", [](const stages::registry& r) { return bool(r.prepare_flex); }, true},
      {"table_min_max", [](const stages::registry& r) { return bool(r.table_min_max); }, true},
      {"flex_min_max", [](const stages::registry& r) { return bool(r.flex_min_max); }, true},
  };
}

// Installing puts exactly the built stages into the table and replaces
// whatever was there before (a double left behind must not survive).
TEST(wire, install_fills_the_table_with_the_built_stages) {
  stages::registry doubles;
  doubles.pack_para = [](auto&&...) -> block::packed<block::bcontent_res> { return {}; };
  doubles.para_has_inflow = [](const prepack::para&, bool) { return true; };
  doubles.flex_has_inflow = [](const prepack::bcontent&) { return true; };
  const stages::registry saved = stages::set_stages(doubles);

  wire::install_stages();
  const stages::registry built = wire::built_stages();
  for (const slot& s : slots()) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.is_set(built), s.built);
    EXPECT_EQ(s.is_set(stages::stages()), s.built);
  }
  stages::set_stages(saved);
}

}  // namespace
}  // namespace zelvar::pack
