// Embedded content through the hooks the engine fills: the placeholders of
// empty hooks (one warning per document), formulas, inline SVG and iframes
// with fake hooks, including documents that embed each other; and the
// geometry of canvas images and text.
#include "prepack/embedded.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "docload/gimmexml.h"
#include "prepack/prepare.h"
#include "styled_docs.h"

namespace zelvar::prepack::thing {
namespace {

using testing::job;
using testing::page;
using testing::styled_at;

prepared run(const std::vector<styledom::styled_doc>& docs, const embed_hooks* hooks, bool iframes = true) {
  prepare_env env{job().log.handle, job().loader, job().fonts, html_options::html_options{iframes}, nullptr,
                  hostjs::host_js_disabled{}, hooks, {}};
  return prepare_documents(env, docs, images::init_images({}));
}

// The blocks below body, one content kind and origin each, depth first.
void collect(const block& b, std::vector<const block*>& out) {
  out.push_back(&b);
  if (const auto* bs = std::get_if<bcontent_alt::blocks>(&b.block_content))
    for (const auto& c : bs->content) collect(c, out);
  if (const auto* p = std::get_if<bcontent_alt::para>(&b.block_content))
    for (const auto& s : *p->value->para_spans)
      if (const auto* ib = std::get_if<span_alt::inline_block>(&s)) collect(*ib->block, out);
}
std::vector<const block*> all_blocks(const prepared& p, std::size_t doc = 0) {
  std::vector<const block*> out;
  for (const auto& sec : p.documents.at(doc).pack_doc_content)
    for (const auto& b : sec.content) collect(b, out);
  return out;
}
bool is_element(const block& b, xmlname::xmlname name) {
  if (const auto* s = origin_stuff(b.block_element_origin))
    if (const auto* e = std::get_if<element_info_alt::element>(&s->element_info))
      return dom::element_name(e->value.element) == name;
  return false;
}
int count_if(const std::vector<const block*>& bs, auto pred) {
  int n = 0;
  for (const auto* b : bs) n += pred(*b) ? 1 : 0;
  return n;
}
// A failed iframe's empty block, which the iframe element holding it alone
// has taken over.
bool empty_iframe(const block& b) {
  return is_element(b, xmlname::xmlname_html_iframe) &&
         std::get<bcontent_alt::blocks>(b.block_content).content.empty();
}
bool drawing(const block& b) { return std::holds_alternative<bcontent_alt::svg>(b.block_content); }

void text_of(const std::vector<span>& spans, std::string& out) {
  for (const auto& s : spans) {
    if (const auto* n = std::get_if<nested_span>(&s)) text_of(*n->span_content, out);
    if (const auto* t = std::get_if<span_alt::text>(&s)) out += textbuf::to_string(t->value.buf());
  }
}
std::string text_of(const std::vector<const block*>& bs) {
  std::string out;
  for (const auto* b : bs)
    if (const auto* p = std::get_if<bcontent_alt::para>(&b->block_content)) text_of(*p->value->para_spans, out);
  return out;
}

TEST(EmbeddedPlaceholders, EmptyHooksWarnOncePerDocument) {
  const std::string body = "<p><svg width=10 height=10></svg> <svg></svg></p>"
                           "<p><math><mi>x</mi></math><math><mi>y</mi></math></p>"
                           "<p><iframe src=other.html></iframe><iframe src=more.html></iframe></p>";
  auto& log = job().log;
  const std::string svg(svg_placeholder_warning), math(math_placeholder_warning), frame(iframe_placeholder_warning);
  const int svg_before = log.count(svg), math_before = log.count(math), frame_before = log.count(frame);
  const auto p = run({styled_at("file:///p1.html", page(body)), styled_at("file:///p2.html", page(body))}, nullptr);
  // Two documents: one warning of each kind per document, naming it.
  EXPECT_EQ(log.count(svg) - svg_before, 2);
  EXPECT_EQ(log.count(math) - math_before, 2);
  EXPECT_EQ(log.count(frame) - frame_before, 2);
  EXPECT_EQ(log.count("p2.html"), 3);
  // Each svg an empty drawing, each iframe the empty block of a failed
  // iframe, and the formulas' text shows.
  const auto bs = all_blocks(p);
  EXPECT_EQ(count_if(bs, drawing), 2);
  EXPECT_EQ(count_if(bs, empty_iframe),
            2);
  EXPECT_EQ(text_of(bs), "xy");
}

TEST(EmbeddedHooks, FormulasAndInlineSvg) {
  int table_loads = 0, svg_calls = 0;
  std::vector<formula_frame> frames;
  embed_hooks hooks;
  hooks.load_math_tables = [&](const walk_env&) {
    ++table_loads;
    return math_tables{};
  };
  hooks.layout_formula = [](const walk_env&, const dom::element_ref&, const math_tables&) {
    return formula{20, 7, 3, nullptr};
  };
  hooks.formula_drawing = [&](const formula&, const formula_frame& f) {
    frames.push_back(f);
    return opaque<images::svg_image_info>{};
  };
  hooks.inline_svg = [&](const walk_env&, const dom::element_ref&, const std::optional<svg_location>& at,
                         images::images cache) {
    ++svg_calls;
    EXPECT_FALSE(at) << "an svg inside HTML has no location of its own";
    return std::make_pair(opaque<images::svg_image_info>{}, std::move(cache));
  };
  const std::string three = "<p><math><mi>a</mi></math><math><mi>b</mi></math><math><mi>c</mi></math></p>";
  const auto p = run({styled_at("file:///m1.html", page(three + "<svg></svg>")),
                      styled_at("file:///m2.html", page("<p><math><mi>d</mi></math></p>"))},
                     &hooks);
  // The tables are read once per job, not per formula or document.
  EXPECT_EQ(table_loads, 1);
  EXPECT_EQ(svg_calls, 1);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].viewbox_width, 20);
  EXPECT_EQ(frames[0].viewbox_height, 10);
  EXPECT_NEAR(frames[0].viewport_width, 20 * 4.0 / 3.0, 1e-9);
  EXPECT_NEAR(frames[0].viewport_height, 10 * 4.0 / 3.0, 1e-9);
  EXPECT_EQ(frames[0].aspect_ratio, 2);
  const auto bs = all_blocks(p);
  std::vector<std::optional<std::pair<geom::real, geom::real>>> pairs;
  for (const auto* b : bs)
    if (const auto* d = std::get_if<bcontent_alt::svg>(&b->block_content)) pairs.push_back(d->baseline);
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], std::make_pair(geom::real(7), geom::real(3)));
  EXPECT_FALSE(pairs[3]) << "inline SVG has no baseline pair";
  // The formula's children are not walked: its text is the drawing's.
  EXPECT_EQ(text_of(bs), "");
}

TEST(EmbeddedHooks, AnSvgDocumentsRootIsFiledUnderItsFile) {
  // An svg element that is its document's root is that file's drawing; the
  // cache files it where an image naming the same file would be.
  const auto loc = resource::locator::parse_absolute("file:///pics/d.svg");
  const auto parsed = gimmexml::parse_xml_bytes_without_loader(
      job().log.handle, std::nullopt, loc,
      bytes::from_string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"));
  ASSERT_TRUE(parsed);
  const auto doc =
      dom::new_document(doctype::doctype::xml, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr, *parsed);
  const auto root = dom::document_element(doc);
  ASSERT_EQ(dom::element_name(root), xmlname::xmlname_svg_svg);
  const auto at = svg_root_location(job().loader, root);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->locator, loc);
  EXPECT_EQ(at->canonical, images::canonical_location(job().loader, at->locator).first);
}

// Documents by file path for the fake loader; each loaded one is styled
// afresh.
struct fake_site {
  std::map<std::string, std::string> pages;
  std::vector<std::string> loaded;
  embed_hooks hooks;
  fake_site() {
    hooks.load_document = [this](const walk_env&, const resource::locator::locator& at)
        -> std::optional<styledom::styled_doc> {
      const std::string url = resource::locator::url_string(at);
      loaded.push_back(url);
      auto it = pages.find(url);
      if (it == pages.end()) return std::nullopt;
      return styled_at("file://" + url, it->second);
    };
  }
};

TEST(EmbeddedHooks, IframesLoadOnceAndRefuseLoops) {
  fake_site site;
  site.pages["/b.html"] = page("<p>inside b</p><iframe src=a.html></iframe>");
  site.pages["/two.html"] = page("<p>one</p><p style='page-break-before: always'>two</p>");
  site.pages["/self.html"] = page("<iframe src=self.html></iframe>");
  for (int i = 0; i < 12; ++i)
    site.pages["/d" + std::to_string(i) + ".html"] =
        page("<p>d" + std::to_string(i) + "</p><iframe src=d" + std::to_string(i + 1) + ".html></iframe>");
  auto& log = job().log;

  // A in B in A: B is shown, the A inside it is refused by name.
  const int loops = log.count("iframe not loaded: /a.html is already being embedded");
  auto p = run({styled_at("file:///a.html", page("<iframe src=b.html></iframe>"))}, &site.hooks);
  EXPECT_EQ(log.count("iframe not loaded: /a.html is already being embedded") - loops, 1);
  EXPECT_EQ(site.loaded, std::vector<std::string>{"/b.html"});
  auto bs = all_blocks(p);
  EXPECT_EQ(text_of(bs), "insideb");  // words only: spaces are separators
  EXPECT_EQ(count_if(bs, empty_iframe), 1);

  // An iframe of its own document loads nothing and fails quietly.
  site.loaded.clear();
  p = run({styled_at("file:///self.html", site.pages["/self.html"])}, &site.hooks);
  EXPECT_TRUE(site.loaded.empty());
  EXPECT_EQ(count_if(all_blocks(p), empty_iframe),
            1);

  // Several blocks do not fit one box.
  const int several = log.count("iframe not shown: /two.html makes 2 blocks");
  p = run({styled_at("file:///host.html", page("<iframe src=two.html></iframe>"))}, &site.hooks);
  EXPECT_EQ(log.count("iframe not shown: /two.html makes 2 blocks") - several, 1);
  EXPECT_EQ(text_of(all_blocks(p)), "");

  // A chain of distinct documents stops at the depth bound.
  site.loaded.clear();
  const int deep = log.count("is nested more than 8 documents deep");
  p = run({styled_at("file:///top.html", page("<iframe src=d0.html></iframe>"))}, &site.hooks);
  EXPECT_EQ(log.count("is nested more than 8 documents deep") - deep, 1);
  EXPECT_EQ(site.loaded.size(), 8u);
  EXPECT_EQ(text_of(all_blocks(p)), "d0d1d2d3d4d5d6d7");

  // With iframes off nothing is loaded, whatever the src.
  site.loaded.clear();
  p = run({styled_at("file:///off.html", page("<iframe src=b.html></iframe>"))}, &site.hooks, false);
  EXPECT_TRUE(site.loaded.empty());
}

TEST(Canvas, ImageRectangles) {
  const struct {
    const char* name;
    std::optional<source_rect> source;
    std::optional<double> dw, dh;
    double iw, ih, dx, dy;
    std::optional<image_rect> expected;
  } cases[] = {
      {"whole image at its size", std::nullopt, std::nullopt, std::nullopt, 40, 20, 5, 6,
       image_rect{5, 6, 40, 20, std::nullopt}},
      {"scaled to the destination", std::nullopt, 80, 10, 40, 20, 0, 0, image_rect{0, 0, 80, 10, std::nullopt}},
      {"a negative destination width is normalised, unmirrored", std::nullopt, -40, std::nullopt, 40, 20, 100, 0,
       image_rect{60, 0, 40, 20, std::nullopt}},
      {"a source rectangle clips to the destination", source_rect{10, 0, 20, 20}, std::nullopt, std::nullopt, 40,
       20, 0, 0, image_rect{-10, 0, 40, 20, std::array<double, 4>{0, 0, 20, 20}}},
      {"a 0 by 0 image draws nothing", std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, 0, std::nullopt},
      {"a source of width 0 draws nothing", source_rect{0, 0, 0, 10}, std::nullopt, std::nullopt, 40, 20, 0, 0,
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(image_rect_of(c.source, c.dw, c.dh, false, 0, 0, c.iw, c.ih, c.dx, c.dy), c.expected) << c.name;
}

TEST(Canvas, TextAlignmentAndBaselines) {
  using A = canvas_text_align;
  using B = canvas_text_baseline;
  const struct {
    A align;
    bool rtl;
    B baseline;
    double x, y;
  } cases[] = {
      {A::center, false, B::alphabetic, 80, 50}, {A::right, false, B::alphabetic, 60, 50},
      {A::start, true, B::alphabetic, 60, 50},   {A::start, false, B::top, 100, 58},
      {A::end, false, B::hanging, 60, 56.4},      {A::left, true, B::middle, 100, 53},
      {A::end, true, B::bottom, 100, 48},
  };
  // 40 wide at (100, 50), ascent 8, descent 2.
  for (const auto& c : cases) {
    const auto [x, y] = canvas_text_origin(100, 50, 40, c.rtl, c.align, c.baseline, 8, 2);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
  }
}

}  // namespace
}  // namespace zelvar::prepack::thing
