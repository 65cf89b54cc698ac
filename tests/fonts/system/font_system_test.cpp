#include "fonts/system/font_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log/capture.h"
#include "support/pinned_fonts.h"

namespace zelvar::font_system {
namespace {

struct debug_log {
  std::shared_ptr<test::capture_stream> err = std::make_shared<test::capture_stream>();
  log::log g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr,
                            log::console_log::console_log{"zelvar", log::lock::new_lock(), err});
};

TEST(SystemFonts, WeightAndWidthOfAFace) {
  struct case_t {
    std::optional<std::pair<int, int>> os2;
    std::int64_t fc_weight;
    int fc_width;
    std::int64_t weight;
    int width;
  } cases[] = {
      {{{700, 7}}, 700, 5, 700, 7},
      // A table saying 400 for a face the host calls semibold is not believed,
      // and the width then follows the host too.
      {{{400, 7}}, 600, 5, 600, 5},
      {{{400, 5}}, 400, 3, 400, 3},
      {{{400, 5}}, 400, 5, 400, 5},
      {{{0, 3}}, 300, 5, 300, 5},
      {{{1001, 3}}, 300, 4, 300, 4},
      {{{500, 0}}, 500, 7, 500, 7},
      {{{500, 12}}, 500, 7, 500, 7},
      {std::nullopt, 800, 2, 800, 2},
  };
  for (const auto& c : cases) {
    auto [w, d] = face_weight_width(c.os2, c.fc_weight, c.fc_width);
    EXPECT_EQ(w, c.weight) << c.fc_weight;
    EXPECT_EQ(d, c.width) << c.fc_weight;
  }
  const std::pair<int, int> widths[] = {{50, 1}, {63, 2}, {75, 3}, {87, 4}, {100, 5},
                                        {113, 6}, {125, 7}, {150, 8}, {200, 9}, {80, 3}, {400, 9}, {0, 1}};
  for (auto [fc, cls] : widths) EXPECT_EQ(width_class_of(fc), cls) << fc;
}

font_handle installed(const std::string& file, bool latin_a) { return system_font{{file, 0, latin_a}}; }

TEST(SystemFonts, EqualDescriptionsKeepTheFirstUnlessItLacksLatinA) {
  debug_log l;
  auto faces = add_font_entry(l.g, "F", "Regular", false, 400, 5, installed("a.ttf", true), {});
  faces = add_font_entry(l.g, "F", "Book", false, 400, 5, installed("b.ttf", true), faces);
  faces = add_font_entry(l.g, "F", "Italic", true, 400, 5, installed("c.ttf", true), faces);
  faces = add_font_entry(l.g, "F", "Odd", false, 1200, 5, installed("d.ttf", true), faces);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(std::get<system_font>(faces[0].second).handle.file, "c.ttf");
  EXPECT_EQ(faces[0].first.desc0.style, css::fonts::font_style::italic);
  EXPECT_EQ(std::get<system_font>(faces[1].second).handle.file, "a.ttf");

  auto better = add_font_entry(l.g, "G", "Regular", false, 400, 5, installed("a.ttf", false), {});
  better = add_font_entry(l.g, "G", "Book", false, 400, 5, installed("b.ttf", false), better);
  ASSERT_EQ(better.size(), 1u);
  EXPECT_EQ(std::get<system_font>(better[0].second).handle.file, "b.ttf");

  auto lines = l.err->lines();
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("zelvar: debug: found font: F Regular"));
  EXPECT_TRUE(has("zelvar: debug: duplicate font: F Book"));
  // Weight 1200 is out of range and becomes 400: a duplicate as well.
  EXPECT_TRUE(has("zelvar: debug: duplicate font: F Odd"));
  EXPECT_TRUE(has("zelvar: debug: better font: G Book"));
}

TEST(SystemFonts, PinnedFamiliesAndFaces) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  auto made = new_font_system(l.g);
  ASSERT_TRUE(made.ok()) << made.message();
  font_system list = *made;
  ASSERT_TRUE(list->families().contains("dejavu serif"));
  EXPECT_EQ(list->families().at("dejavu serif"), "DejaVu Serif");
  EXPECT_TRUE(list->families().contains("noto serif cjk sc"));
  EXPECT_FALSE(list->families().contains("times new roman"));
  EXPECT_EQ(list->fontconfig_calls(), 1);

  for (std::string name : {"DejaVu Serif", "DEJAVU SERIF", "dejavu serif"}) {
    auto faces = find_family_faces(l.g, list, name);
    ASSERT_FALSE(faces.empty()) << name;
    for (const auto& [d, h] : faces) {
      EXPECT_EQ(d.family, "DejaVu Serif");
      EXPECT_EQ(d.desc0.origin, font_desc::font_desc_origin::font_desc_origin_system_font);
    }
    auto regular = std::find_if(faces.begin(), faces.end(), [](const auto& e) {
      return e.first.desc0.weight == 400 && e.first.desc0.style == css::fonts::font_style::normal &&
             e.first.desc0.width == 5;
    });
    ASSERT_NE(regular, faces.end());
    EXPECT_NE(std::get<system_font>(regular->second).handle.file.find("DejaVuSerif.ttf"), std::string::npos);
    auto bold = std::find_if(faces.begin(), faces.end(), [](const auto& e) { return e.first.desc0.weight == 700; });
    EXPECT_NE(bold, faces.end());
  }
  EXPECT_TRUE(find_family_faces(l.g, list, "No Such Family").empty());
  // The list itself was made once; each installed family costs one call.
  EXPECT_EQ(list->fontconfig_calls(), 4);
}

TEST(SystemFonts, AConfigurationReadAheadServesOneListAlike) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  auto own = new_font_system(l.g);
  ASSERT_TRUE(own.ok()) << own.message();
  prefetch_configuration();
  prefetch_configuration();  // one read ahead at a time
  auto ahead = new_font_system(l.g);
  ASSERT_TRUE(ahead.ok()) << ahead.message();
  EXPECT_EQ((*ahead)->families(), (*own)->families());
  EXPECT_EQ(find_family_faces(l.g, *ahead, "DejaVu Serif"), find_family_faces(l.g, *own, "DejaVu Serif"));
  // Taken, it is gone: the next list reads a configuration of its own, and
  // each list frees its own.
  auto after = new_font_system(l.g);
  ASSERT_TRUE(after.ok()) << after.message();
  EXPECT_EQ((*after)->families(), (*own)->families());
}

TEST(SystemFonts, CollectionFacesKeepTheirIndex) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  debug_log l;
  auto list = new_font_system(l.g);
  ASSERT_TRUE(list.ok());
  auto faces = find_family_faces(l.g, *list, "Noto Serif CJK JP");
  ASSERT_FALSE(faces.empty());
  for (const auto& [d, h] : faces) {
    const auto& handle = std::get<system_font>(h).handle;
    EXPECT_NE(handle.file.find(".ttc"), std::string::npos);
    EXPECT_GE(handle.index, 0);
  }
}

}  // namespace
}  // namespace zelvar::font_system
