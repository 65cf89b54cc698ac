/*
 * Tests the builders of smaller PDF structures: viewer preferences, resource dictionaries, rotated
 * annotations, link actions and annotation records. Most checks turn the returned object into text
 * with text_of and compare it exactly, so the order of entries counts as well. Link and tooltip
 * ids come from one file-wide source, which keeps them distinct across tests; no test relies on
 * their values.
 */
#include <gtest/gtest.h>

#include "base/abort.h"
#include "fixture.h"
#include "writepdf/link_targets.h"
#include "writepdf/resources.h"
#include "writepdf/rotation.h"
#include "writepdf/viewer_prefs.h"

namespace zelvar::test {
namespace {

// Link and tooltip identities for the documents these tests build.
zelvar::links::identities ids;

// Serialises with the implementation limits unchecked, so the text depends on the object alone.
std::string text_of(const pdf::object& o) {
  pdf::buffer_t b(nullptr, 64);
  pdf::implementation_limits lim = pdf::implementation_limits::unchecked;
  pdf::write_direct_object(b, o, lim);
  return std::string(b.view());
}

TEST(ViewerPrefs, CatalogEntries) {
  namespace md = metadata;
  // An opening zoom points at the first page, here object 3.
  const std::vector<pdf::ref> pages{pdf::ref{3}, pdf::ref{4}};
  struct row {
    std::function<void(md::pdf_options&)> set;
    std::string entries;
  };
  // A lone zoom becomes a bare destination array, with 150 percent written as 1.5000. With several
  // actions the first is the OpenAction and the rest hang under its /Next, where the zoom has to
  // be a full GoTo action.
  const std::vector<row> rows = {
      {[](md::pdf_options&) {}, "<<>>"},
      {[](md::pdf_options& o) { o.pdf_open_action = {md::zoom{md::zoom_percent{150}}}; },
       "<</OpenAction [3 0 R /XYZ null null 1.5000]>>"},
      {[](md::pdf_options& o) { o.pdf_open_action = {md::zoom{md::zoom_fit_width{}}}; },
       "<</OpenAction [3 0 R /FitH null]>>"},
      {[](md::pdf_options& o) { o.pdf_open_action = {md::named_action_print{}, md::zoom{md::zoom_fit_page{}}}; },
       "<</OpenAction <</Type /Action\n/S /Named\n/N /Print\n/Next [<</Type /Action\n/S /GoTo\n/D [3 0 R "
       "/Fit]>>]>>>>"},
      {[](md::pdf_options& o) {
         o.pdf_duplex = md::pdf_duplex_value::duplex_flip_long_edge;
         o.pdf_direction = md::pdf_direction::pdf_direction_rtl;
       },
       "<</ViewerPreferences <</Direction /R2L\n/Duplex /DuplexFlipLongEdge>>>>"},
      {[](md::pdf_options& o) {
         o.pdf_page_layout = md::pdf_page_layout::two_page_right;
         o.pdf_page_mode = md::pdf_page_mode::show_bookmarks;
         o.pdf_print_scaling = md::pdf_print_scaling::none;
       },
       "<</PageLayout /TwoPageRight\n/PageMode /UseOutlines\n/ViewerPreferences <</PrintScaling /None>>>>"},
  };
  for (const auto& r : rows) {
    // Each row starts from fresh defaults. Defaults write no entries, so the expected text shows
    // only what the row has set.
    auto o = md::default_pdf_options();
    r.set(o);
    EXPECT_EQ(text_of(writepdf::viewer_prefs::catalog_view_entries(o, pages)), r.entries);
  }
}

TEST(Resources, DictionaryOrderAndSharedNames) {
  // The document and the colour table are shared by the calls below, so the object numbers depend
  // on their order.
  memory_pdf m;
  writepdf::colorspace::colorspace_map table;
  pdf::content::used_resources nothing;
  // The flag controls /ProcSet: with it the entry is written even if no resource is used.
  EXPECT_EQ(text_of(writepdf::resources::write_resources(false, nothing, {}, {}, table, m.w())), "<<>>");
  EXPECT_EQ(text_of(writepdf::resources::write_resources(true, nothing, {}, {}, table, m.w())),
            "<</ProcSet [/PDF]>>");

  pdf::content::used_resources fonts;
  // Fonts are written in order of their number, not as given: 3 comes first and gets object 1,
  // then 12 gets object 2.
  fonts.font_resources = {12, 3};
  const auto first = text_of(writepdf::resources::write_resources(true, fonts, {}, {}, table, m.w()));
  EXPECT_EQ(first, "<</Font <</F3 1 0 R\n/F12 2 0 R>>\n/ProcSet [/PDF /Text]>>");
  pdf::content::used_resources again;
  again.font_resources = {3};
  // Font 3 is met again and must reuse object 1. No new number is taken, which the image below
  // confirms by getting object 3.
  EXPECT_EQ(text_of(writepdf::resources::write_resources(true, again, {}, {}, table, m.w())),
            "<</Font <</F3 1 0 R>>\n/ProcSet [/PDF /Text]>>");

  pdf::content::used_resources image;
  image.image_xobject_resources = {"I1"};
  writepdf::resources::default_spaces cmyk;
  // A default CMYK space adds a /ColorSpace entry although the content names no colour space.
  cmyk.cmyk = pdf::ref{40};
  EXPECT_EQ(text_of(writepdf::resources::write_resources(true, image, {}, cmyk, table, m.w())),
            "<</XObject <</I1 3 0 R>>\n/ProcSet [/PDF /ImageC]\n/ColorSpace <</DefaultCMYK [/ICCBased 40 0 R]>>>>");

  pdf::content::used_resources named;
  named.named_color_resources = {color_name::color_name{"spot"}};
  // The empty table has no colour "spot", so writing must throw; ADD_FAILURE is reached only if it
  // does not.
  try {
    writepdf::resources::write_resources(true, named, {}, {}, table, m.w());
    ADD_FAILURE();
  } catch (const abort::program_error& e) {
    EXPECT_STREQ(e.what(), "named_color_resource: missing color name spot");
  }
}

// The position is the top left corner with y pointing up: y 700 and height 20 cover 680 to 700.
links::link link_at(double x, double y, double w, double h) {
  links::link l;
  l.id = ids.new_link_id();
  l.target = links::internal{1, 0};
  l.link_pos = {x, y};
  l.link_size = {w, h};
  return l;
}

TEST(AnnotationRotation, LinksRectanglesAndTurns) {
  using annot_common::annot_rotation;
  namespace rot = writepdf::rotation;
  const pack::areas::area media{842, 0, 0, 595};
  const auto l = link_at(10, 700, 100, 20);
  struct row {
    annot_rotation r;
    util::pos pos;
    util::size size;
  };
  // Worked for x 10 to 110 and y 680 to 700 on a 595 by 842 page. At 90 degrees, x becomes the old
  // y and y becomes 842 - x, so the top left corner is (680, 832). At 180 degrees, x is 595 - 110
  // = 485 and the top is 842 - 680 = 162. At 270 degrees, x is 595 - 700 = -105; the negative
  // value is expected because the link lies higher than the page is wide.
  for (const row& r : {row{annot_rotation::annot_rotate_90_cw, {680, 832}, {20, 100}},
                       row{annot_rotation::annot_rotate_180, {485, 162}, {100, 20}},
                       row{annot_rotation::annot_rotate_270_cw, {-105, 110}, {20, 100}}}) {
    const auto turned = rot::rotate_link(r.r, media, l);
    EXPECT_EQ(turned.link_pos, r.pos) << static_cast<int>(r.r);
    EXPECT_EQ(turned.link_size, r.size) << static_cast<int>(r.r);
    // The turned rectangle is the rectangle of the turned corners.
    const flt_rect::flt_rect rect{10, 680, 110, 700};
    const auto box = rot::rotate_rect(r.r, media, rect);
    EXPECT_EQ(box, (flt_rect::flt_rect{turned.link_pos.x, turned.link_pos.y - turned.link_size.h,
                                        turned.link_pos.x + turned.link_size.w, turned.link_pos.y}));
  }
  auto margin = l;
  // Links and tooltips anchored to the margin box do not turn with the page content and must come
  // back unchanged.
  margin.anchor = links::link_anchor_location::link_anchor_margin_box;
  EXPECT_EQ(rot::rotate_link(annot_rotation::annot_rotate_90_cw, media, margin), margin);
  links::tooltip_info tip{ids.new_tooltip_id(), links::link_anchor_location::link_anchor_margin_box,
                          {{1, 2, 3, 4}}, "t"};
  EXPECT_EQ(rot::rotate_tooltip(annot_rotation::annot_rotate_180, media, tip), tip);
  auto quad = l;
  quad.link_quad_ccw = annot_common::annot_quad{{{10, 680}, {110, 680}, {110, 700}, {10, 700}}};
  // The corners are turned one by one and keep their order, so the first is still the old (10,
  // 680).
  const auto q = rot::rotate_link(annot_rotation::annot_rotate_90_cw, media, quad).link_quad_ccw;
  ASSERT_TRUE(q);
  EXPECT_EQ((*q)[0], (annot_common::annot_point{680, 832}));
  EXPECT_EQ((*q)[1], (annot_common::annot_point{680, 732}));
  // Rotations add modulo 360: 90 + 270 gives 0, and 270 + 180 gives 90.
  EXPECT_EQ(rot::add_rotations(annot_rotation::annot_rotate_90_cw, annot_rotation::annot_rotate_270_cw),
            annot_rotation::annot_rotate_0);
  EXPECT_EQ(rot::add_rotations(annot_rotation::annot_rotate_270_cw, annot_rotation::annot_rotate_180),
            annot_rotation::annot_rotate_90_cw);
  // The degrees count the other way round, so a clockwise quarter turn is 270.
  EXPECT_EQ(rot::mk_rotation_degrees(annot_rotation::annot_rotate_90_cw), 270);
  EXPECT_EQ(rot::rotated_size(annot_rotation::annot_rotate_270_cw, {3, 5}), (util::size{5, 3}));
}

std::string action_text(std::string_view url, css::link_props::zelvar_pdf_link_type type = {}) {
  const auto loc = resource::locator::parse_absolute(url);
  return text_of(pdf::action::action_to_object(writepdf::link_targets::link_target_action(type, loc)));
}

TEST(LinkTargets, ActionsOfExternalTargets) {
  using css::link_props::zelvar_pdf_link_target;
  using css::link_props::zelvar_pdf_link_type0;
  const css::link_props::zelvar_pdf_link_type new_window{zelvar_pdf_link_type0::auto_,
                                                          zelvar_pdf_link_target::new_window};
  // The extension is matched regardless of case. Page numbers in the fragment start at 1 but PDF
  // destinations at 0, so page=3 gives 2.
  EXPECT_EQ(action_text("file:///docs/report.PDF#page=3", new_window),
            "<</Type /Action\n/S /GoToR\n/F (/docs/report.PDF)\n/D [2 /Fit]\n/NewWindow true>>");
  // The web type forces a URI action even for a PDF file, and the fragment then stays in the
  // address.
  EXPECT_EQ(action_text("file:///docs/report.PDF#page=3", {zelvar_pdf_link_type0::web, zelvar_pdf_link_target::auto_}),
            "<</Type /Action\n/S /URI\n/URI (/docs/report.PDF#page=3)>>");
  EXPECT_EQ(action_text("file:///r.pdf#nameddest=intro"), "<</Type /Action\n/S /GoToR\n/F (/r.pdf)\n/D /intro>>");
  // A page that is not a number is skipped and the named destination is used.
  EXPECT_EQ(action_text("file:///r.pdf#page=x&nameddest=intro"), "<</Type /Action\n/S /GoToR\n/F (/r.pdf)\n/D /intro>>");
  // Without a fragment the link opens the first page.
  EXPECT_EQ(action_text("file:///r.pdf"), "<</Type /Action\n/S /GoToR\n/F (/r.pdf)\n/D [0 /Fit]>>");
  EXPECT_EQ(action_text("https://example.com/a#b"), "<</Type /Action\n/S /URI\n/URI (https://example.com/a#b)>>");
}

TEST(LinkTargets, LinkAnnotations) {
  std::vector<writepdf::page_with_annots> pages{{pack::plain_page(595, 842), {}}};
  // The lookup holds a pointer into the vector, so pages must not grow or go away while it is in
  // use.
  writepdf::page_lookup::pages_lookup lookup{{pdf::ref{9}, &pages[0]}};
  memory_pdf m;
  auto infos = writepdf::annots::empty_annot_infos();
  auto l = link_at(10, 700, 100, 20);
  // The page number 1 resolves through the lookup to object 9, and the height 700.5 is written as
  // 701.
  l.target = links::internal{1, 700.5};
  l.link_altdesc = "to the top";
  auto plain = writepdf::link_targets::write_link_annot(std::nullopt, lookup, nullptr, pdf::ref{9}, l, infos, m.w());
  EXPECT_EQ(text_of(plain.annot),
            "<</Type /Annot\n/Rect [10 680 110 700]\n/Border [0 0 0]\n/Subtype /Link\n/Dest [9 0 R /XYZ 0 701 0]>>");
  l.link_quad_ccw = annot_common::annot_quad{{{10, 680}, {110, 680}, {110, 700}, {10, 700}}};
  auto ua = writepdf::link_targets::write_link_annot(pdf::profile::make(pdf::profile::profile_kind::pdfua_1), lookup,
                                                     nullptr, pdf::ref{9}, l, infos, m.w());
  const std::string t = text_of(ua.annot);
  // With a quad, the rectangle is widened by 0.0001 on each side, so the quad's corners lie
  // strictly inside it.
  EXPECT_NE(t.find("/Rect [9.9999 679.9999 110.0001 700.0001]"), std::string::npos) << t;
  EXPECT_NE(t.find("/QuadPoints [10 680 110 680 110 700 10 700]"), std::string::npos) << t;
  // The description was set for both calls, but only this annotation is expected to carry it as
  // /Contents.
  EXPECT_NE(t.find("/Contents (to the top)"), std::string::npos) << t;
  // The two annotations get consecutive numbers, so writing one takes a single object.
  EXPECT_EQ(ua.annot_ref.index, plain.annot_ref.index + 1);
  EXPECT_TRUE(infos.links.empty());  // no structure tree references them
}

TEST(AnnotBookkeeping, LinksReplaceAndTooltipsSortByNumber) {
  auto infos = writepdf::annots::empty_annot_infos();
  const auto id = ids.new_link_id();
  writepdf::annots::add_link(id, {pdf::ref{1}, pdf::ref{2}, 0}, infos);
  // The same id is added twice: the later record replaces the first, leaving one entry that points
  // to object 5.
  writepdf::annots::add_link(id, {pdf::ref{1}, pdf::ref{5}, 1}, infos);
  ASSERT_EQ(infos.links.size(), 1u);
  EXPECT_EQ(infos.links.at(id).obj.index, 5);
  const auto a = ids.new_tooltip_id(), b = ids.new_tooltip_id();
  // Unlike links, one tooltip id may hold several records, told apart by the second argument. They
  // are added out of order on purpose, since the result must follow the object numbers and not the
  // ids or the order of adding.
  writepdf::annots::add_tooltip(b, 0, {pdf::ref{1}, pdf::ref{7}, {}}, infos);
  writepdf::annots::add_tooltip(b, 1, {pdf::ref{1}, pdf::ref{3}, {}}, infos);
  writepdf::annots::add_tooltip(a, 0, {pdf::ref{1}, pdf::ref{9}, {}}, infos);
  writepdf::annots::add_tooltip(a, 1, {pdf::ref{1}, pdf::ref{4}, {}}, infos);
  EXPECT_EQ(writepdf::annots::tooltip_field_refs(infos),
            (std::vector<pdf::ref>{pdf::ref{3}, pdf::ref{4}, pdf::ref{7}, pdf::ref{9}}));
}

}  // namespace
}  // namespace zelvar::test
