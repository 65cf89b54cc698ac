/*
 * Page geometry is computed here from literal page styles and used styles, and the resulting boxes
 * are compared with hand-worked numbers. Each geometry test starts from the same 612 by 792 sheet
 * and page box, then changes one thing: sidenote widths, bleed and trim, body rotation or
 * shrink-to-fit. The real boxes describe the sheet itself, while the body boxes describe the frame
 * the content is laid out in, so the two differ once the body is turned or scaled. The last test
 * turns label content and a page counter into a label entry.
 */
#include "pack/paginator/page_paper.h"

#include <gtest/gtest.h>

#include "css/page/page.h"
#include "support/kept_log.h"
#include "support/raised.h"

namespace zelvar::pack {
namespace {

using areas::area;

// The page box: margins 72 top, 54 right, 36 bottom, 18 left, and 10 of
// padding all round.
used_style::used_style_ptr page_box() {
  used_style::used_style u;
  u.used_margins = used_style::four_used_margins{72, 54, 36, 18};
  u.used_padding_top = u.used_padding_right = u.used_padding_bottom = u.used_padding_left = 10;
  return std::make_shared<const used_style::used_style>(u);
}
used_style::used_style_ptr notes(double width) {
  used_style::used_style u;
  u.used_width = width;
  return std::make_shared<const used_style::used_style>(u);
}

// Bleed and trim are cleared so that the media, bleed and trim boxes coincide until a test sets
// its own allowances.
css::page::page_style letter() {
  css::page::page_style s = css::page::default_page_style();
  s.page_size = {612, 792};
  s.bleed = {};
  s.trim = {};
  return s;
}

// The page box with sidenote columns of fixed widths (null: none).
paper_used_styles with_notes(used_style::used_style_ptr left, used_style::used_style_ptr right) {
  // The lambda copies both pointers because it outlives this function's parameters.
  return {page_box(), [=](const area&) { return std::pair{left, right}; }};
}

// Passed wherever the content width must not be measured: a call throws, which makes the test
// fail.
const widest_content never = [](double) -> double { throw std::logic_error("measured"); };

TEST(PagePaper, BoxesMarginsAndSidenotes) {
  const auto [p, factor] = page_paper_areas(letter(), with_notes(notes(40), nullptr), std::nullopt, never);
  EXPECT_FALSE(factor);
  // An area lists top, bottom, left, right, with heights counted up from the sheet's lower edge.
  // The margins above are in the order top, right, bottom, left, so 72 from the top gives 792 - 72
  // = 720 and 54 from the right gives 612 - 54 = 558.
  const area sheet{792, 0, 0, 612};
  EXPECT_EQ(p.pa_real_media_box, sheet);
  EXPECT_EQ(p.pa_real_bleed_box, sheet);
  EXPECT_EQ(p.pa_real_trim_box, sheet);
  EXPECT_EQ(p.pa_real_margin_area, (area{720, 36, 18, 558}));
  EXPECT_EQ(p.pa_real_body_wide_area, (area{710, 46, 28, 548}));
  // Only the left edge differs from the wide area, moved in by the 40 wide sidenote column: 28 +
  // 40 = 68.
  EXPECT_EQ(p.pa_real_body_area, (area{710, 46, 68, 548}));
  EXPECT_EQ(p.pa_body_area, p.pa_real_body_area);
  EXPECT_EQ(p.pa_body_margin_area, p.pa_real_margin_area);
  EXPECT_EQ(p.pa_hfs_margin_area, p.pa_real_margin_area);
  EXPECT_FALSE(p.pa_shrink_to_fit);

  // Sidenote columns wider than the body leave it empty at the left column's
  // edge.
  const auto narrow = page_paper_areas(letter(), with_notes(notes(400), notes(300)), std::nullopt, never).first;
  // The left edge is 28 + 400 = 428. The right one would be 548 - 300 = 248, left of it, so it is
  // held at 428 and the width is 0 instead of negative.
  EXPECT_EQ(narrow.pa_real_body_area, (area{710, 46, 428, 428}));
}

TEST(PagePaper, BleedAndTrimAllowance) {
  css::page::page_style s = letter();
  s.bleed = {1, 2, 3, 4};  // top, right, bottom, left
  s.trim = {10, 20, 30, 40};
  const paper_areas p = page_paper_areas(s, {page_box()}, std::nullopt, never).first;
  // The media box grows by both allowances on opposite sides: 10 + 30 of trim and 1 + 3 of bleed
  // in height, 20 + 40 and 2 + 4 in width.
  EXPECT_EQ(p.pa_real_media_box, (area{792 + 40 + 4, 0, 0, 612 + 60 + 6}));
  // The bleed box starts inside the bottom and left trim allowances, at 30 and 40. The trim box
  // then starts a further 3 and 4 in, at 33 and 44, and keeps the page size of 612 by 792.
  EXPECT_EQ(p.pa_real_bleed_box, (area{792 + 30 + 4, 30, 40, 612 + 40 + 6}));
  EXPECT_EQ(p.pa_real_trim_box, (area{792 + 30 + 3, 33, 44, 612 + 44}));
}

TEST(PagePaper, BodyRotation) {
  css::page::page_style s = letter();
  s.zelvar_rotate_body = css::page::zelvar_rotate_body::rotate_body_90;
  const paper_areas p = page_paper_areas(s, {page_box()}, std::nullopt, never).first;
  const area& real = p.pa_real_body_area;
  EXPECT_EQ(areas::area_width(p.pa_body_area), areas::area_height(real));
  EXPECT_EQ(areas::area_height(p.pa_body_area), areas::area_width(real));
  // A quarter turn makes the distance from the sheet's top edge the new left offset: 792 - 710 =
  // 82.
  EXPECT_EQ(p.pa_body_area.left, 792 - real.top);

  // A half turn turns the body's bleed, trim and margin boxes too.
  s.zelvar_rotate_body = css::page::zelvar_rotate_body::rotate_body_180;
  // Allowances on two sides only make the sheet lopsided, so a half turn that left a box in place
  // would show. The media box becomes 812 by 622.
  s.trim = {0, 0, 20, 10};
  const paper_areas h = page_paper_areas(s, {page_box()}, std::nullopt, never).first;
  EXPECT_EQ(h.pa_real_trim_box, (area{812, 20, 10, 622}));
  EXPECT_EQ(h.pa_body_trim_box, (area{792, 0, 0, 612}));
  // Each edge is the sheet size minus the opposite real edge. The real margin area is 740, 56, 28,
  // 568, so the new top is 812 - 56 and the new left is 622 - 568.
  EXPECT_EQ(h.pa_body_margin_area, (area{812 - 56, 812 - 740, 622 - 568, 622 - 28}));
  EXPECT_EQ(h.pa_body_bleed_box, h.pa_body_trim_box);

  for (auto r : {zelvar_rotate_body::rotate_body_90, zelvar_rotate_body::rotate_body_180,
                 zelvar_rotate_body::rotate_body_270}) {
    const area media{800, 0, 0, 600};
    const area a{700, 100, 50, 250};
    const area t = turn_area(r, media, a);
    // Turning may swap width and height but must keep the surface, here 200 by 600.
    EXPECT_EQ(areas::area_width(t) * areas::area_height(t), 200.0 * 600) << static_cast<int>(r);
  }
  // At 270 the old left edge sets the new top, 600 - 50 = 550, and the old bottom, 100, becomes
  // the new left.
  EXPECT_EQ(turn_area(zelvar_rotate_body::rotate_body_270, {800, 0, 0, 600}, {700, 100, 50, 250}),
            (area{550, 350, 100, 700}));
}

TEST(PagePaper, ShrinkToFit) {
  css::page::page_style s = letter();
  s.zelvar_shrink_to_fit = css::page::shrink_to_fit::auto_;
  const double body_width = 548 - 28;

  // Narrower content: no scaling, but the factor is handed on.
  auto [p, factor] = page_paper_areas(s, {page_box()}, std::nullopt, [&](double w) {
    EXPECT_EQ(w, body_width);  // measured in the body's width
    return w / 2;
  });
  EXPECT_EQ(factor, 0.5);
  EXPECT_FALSE(p.pa_shrink_to_fit);
  EXPECT_EQ(p.pa_body_area, p.pa_real_body_area);

  // Twice too wide: the body frame doubles, the margin boxes stay real.
  std::tie(p, factor) = page_paper_areas(s, {page_box()}, std::nullopt, [&](double w) { return 2 * w; });
  EXPECT_EQ(factor, 2.0);
  EXPECT_EQ(p.pa_shrink_to_fit, 2.0);
  EXPECT_EQ(p.pa_real_margin_area, (area{720, 36, 18, 558}));
  // The body frame is the real one times the factor, so 720 becomes 1440 and 558 becomes 1116.
  EXPECT_EQ(p.pa_body_margin_area, (area{1440, 72, 36, 1116}));
  EXPECT_EQ(p.pa_scaled_margin_area, p.pa_body_margin_area);
  EXPECT_EQ(p.pa_body_area, (area{1420, 92, 56, 1096}));
  EXPECT_EQ(p.pa_hfs_margin_area, p.pa_real_margin_area);
  EXPECT_EQ(p.pa_hfs_trim_box, p.pa_real_trim_box);

  s.zelvar_shrink_margin_boxes = true;
  std::tie(p, factor) = page_paper_areas(s, {page_box()}, 2.0, never);  // carried: not measured again
  EXPECT_EQ(p.pa_hfs_margin_area, p.pa_scaled_margin_area);
  // With the margin boxes shrunk as well, their trim box also takes the doubled frame: 792 * 2 and
  // 612 * 2.
  EXPECT_EQ(p.pa_hfs_trim_box, (area{1584, 0, 0, 1224}));

  // No room at all: factor 1, nothing scaled.
  std::tie(p, factor) = page_paper_areas(s, with_notes(notes(600), nullptr), std::nullopt, [](double) { return 100.0; });
  EXPECT_EQ(factor, 1.0);
  EXPECT_FALSE(p.pa_shrink_to_fit);
}

TEST(PageLabel, Entries) {
  namespace cs = css::counter_styles;
  namespace ls = css::list_styles;
  test::kept_log log;
  const auto loader = std::make_shared<const resource::loader::loader>(test::make_loader(log.handle));
  auto page_counter = [](cs::counter_style style) {
    return css::content::text_content(css::content::tc::counter{"page", std::move(style)});
  };
  const auto text = css::content::text_content(css::content::tc::text{"A-"});
  const cs::counter_style upper_alpha = cs::counter_style(cs::counter_style::alphabetic{ls::list_style_alphabetic::upper_alpha});
  const cs::counter_style lower_greek = cs::counter_style(cs::counter_style::alphabetic{ls::list_style_alphabetic::lower_greek});

  struct label_case {
    const char* what;
    std::vector<css::content::text_content> items;
    std::int64_t page;
    std::optional<page_label> label;
  };
  const label_case cases[] = {
      {"text then an upper-alpha page counter",
       {text, page_counter(upper_alpha)},
       3,
       page_label{"A-", page_label_numbering{page_label_counter_style::upper_alpha, -7}}},
      {"a style no viewer numbers with stays text", {text, page_counter(lower_greek)}, 3, page_label{"A-γ", {}}},
      {"the counter alone has no text part",
       {page_counter(cs::decimal_style())},
       3,
       page_label{std::nullopt, page_label_numbering{page_label_counter_style::decimal, -7}}},
      {"a counter at 0 is no numbering", {text, page_counter(cs::decimal_style())}, 0, page_label{"A-0", {}}},
      {"another counter than the page's stays text",
       {text, css::content::text_content(css::content::tc::counter{"chapter", cs::decimal_style()})},
       3,
       page_label{"A-0", {}}},
  };
  for (const auto& c : cases) {
    general g;
    g.log = held<log::log>(std::make_shared<const log::log>(log.handle));
    g.loader = held<resource::loader::loader>(loader);
    // Only the page counter is set, so the chapter counter in the last case reads as 0.
    g.page_context_counters = counter_list({{"page", c.page}});
    page_info pi;
    pi.general = std::move(g);
    css::page::page_style s = letter();
    s.zelvar_pdf_page_label = css::page::page_label{c.items};
    const auto entry = page_label_entry(s, {}, 10, pi).first;
    EXPECT_EQ(entry.first, 10) << c.what;
    EXPECT_EQ(entry.second, c.label) << c.what;
  }
  // Without a label in the style the entry still carries its index, with no label beside it.
  EXPECT_EQ(page_label_entry(letter(), {}, 4, page_info{}).first,
            (std::pair<std::int64_t, std::optional<page_label>>{4, std::nullopt}));
}

}  // namespace
}  // namespace zelvar::pack
