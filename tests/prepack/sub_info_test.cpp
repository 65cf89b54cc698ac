/*
 * Checks how a table cell stores its spans and background layers. A cell that spans one column and
 * one row and has nothing special behind it is stored as a shared constant, and any other cell
 * spells its values out. The tests build the value directly or through the setters, read it back
 * through the cell accessors, and also look at which alternative is held, because the setters must
 * return to the constant as soon as the values allow it.
 */
#include "prepack/sub_info.h"

#include "prepack/prepack.h"  // cell contents compare as blocks

#include <gtest/gtest.h>

namespace zelvar::prepack::sub_info {
namespace {

using css::box::box_sizing;

bg plain_layer(box_sizing clip = box_sizing::border_box) { return bg_alt::no_bg_image{clip}; }
bg image_layer() { return bg_alt::bg_image{}; }

TEST(CellSubInfo, NormalForm) {
  struct row {
    const char* what;
    std::int64_t colspan, rowspan;
    std::vector<bg> backgrounds;
    bool constant;
  };
  // The constant needs both spans at 1 and either no layer or exactly one border-box layer without
  // an image. A second plain layer is already enough to rule it out.
  const row rows[] = {
      {"spans of 1 over nothing", 1, 1, {}, true},
      {"spans of 1 over a border-box layer", 1, 1, {plain_layer()}, true},
      {"a padding-box layer", 1, 1, {plain_layer(box_sizing::padding_box)}, false},
      {"an image", 1, 1, {image_layer()}, false},
      {"two plain layers", 1, 1, {plain_layer(), plain_layer()}, false},
      {"a column span", 2, 1, {}, false},
      {"a row span of 0", 1, 0, {}, false},
  };
  for (const auto& r : rows) {
    cell0 c{};
    c.cell_sub_info = make_cell_sub_info(r.colspan, r.rowspan, r.backgrounds);
    EXPECT_EQ(std::holds_alternative<cell_sub_info_alt::no_cell_sub_info>(c.cell_sub_info), r.constant) << r.what;
    EXPECT_EQ(cell_colspan(c), r.colspan) << r.what;
    EXPECT_EQ(cell_rowspan(c), r.rowspan) << r.what;
    // The constant reads back as no layers at all.
    EXPECT_EQ(cell_bg(c), r.constant ? std::vector<bg>{} : r.backgrounds) << r.what;
  }
}

TEST(CellSubInfo, SettersKeepTheRestAndTheNormalForm) {
  cell0 c{};
  c.cell_paddings = paddings{1, 2, 3, 4};
  // The single plain layer is dropped here, so c starts out as the constant and the taller cell
  // made from it has no layers.
  c.cell_sub_info = make_cell_sub_info(1, 1, {plain_layer()});
  cell0 tall = set_cell_rowspan(3, c);
  EXPECT_EQ(cell_colspan(tall), 1);
  EXPECT_EQ(cell_rowspan(tall), 3);
  EXPECT_TRUE(cell_bg(tall).empty());
  EXPECT_EQ(tall.cell_paddings, c.cell_paddings);
  EXPECT_EQ(set_cell_rowspan(1, tall).cell_sub_info, cell_sub_info(cell_sub_info_alt::no_cell_sub_info{}));

  cell0 pictured = set_cell_bg({image_layer()}, set_cell_span(2, 4, c));
  EXPECT_EQ(cell_colspan(pictured), 2);
  EXPECT_EQ(cell_rowspan(pictured), 4);
  // Both spans are back at 1, but the image still keeps the cell off the constant. Only clearing
  // the backgrounds below brings it back.
  cell0 narrow = set_cell_colspan(1, set_cell_rowspan(1, pictured));
  EXPECT_FALSE(std::holds_alternative<cell_sub_info_alt::no_cell_sub_info>(narrow.cell_sub_info));
  EXPECT_EQ(cell_bg(narrow), std::vector<bg>{image_layer()});
  EXPECT_EQ(set_cell_bg({}, narrow).cell_sub_info, cell_sub_info(cell_sub_info_alt::no_cell_sub_info{}));
}

}  // namespace
}  // namespace zelvar::prepack::sub_info
