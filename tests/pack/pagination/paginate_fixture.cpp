/*
 * Turns small HTML bodies into paginated results and flattens what came out into plain text with
 * positions, so that tests can compare strings and numbers instead of box trees. Documents go
 * through styling, preparation and packing in that order, using fonts that are built once and
 * shared unless a caller passes its own. The printing half walks a page's boxes recursively: boxes
 * lead to lines, lines to spans, and spans to glyphs or back to boxes for inline blocks. Body
 * lines, margin boxes and word searches all rest on that one walk.
 */
#include "paginate_fixture.h"

#include <stdexcept>
#include <variant>
#include <vector>

#include "fonts/job_fonts.h"
#include "pack/paginator/tree.h"

namespace zelvar::pack::test {

using prepack::testing::job;
using prepack::testing::page;
using prepack::testing::styled_at;

namespace {

fonts::fonts made_layout_fonts(const log::log& g) {
  namespace ld = resource::loader;
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                            ld::local_files::use_local_files{});
  // Built on the first call and reused by later ones, with the job's log rather than g. A failed
  // result is kept too, so every later call would throw the same message.
  static const auto loader = ld::new_loader(job().log.handle, options, {ZELVAR_DATA_DIR}, {ZELVAR_DATA_DIR}, {});
  if (!loader) throw std::runtime_error(loader.message());
  auto made = fonts::setup_job_fonts(g, *loader, true);
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

}  // namespace

const fonts::fonts& layout_fonts() {
  // If the setup throws, the static stays uninitialised and the next call tries again.
  static const fonts::fonts f = made_layout_fonts(job().log.handle);
  return f;
}

fonts::fonts fresh_layout_fonts() {
  // A copy of the handle, so resetting the verbosity leaves the job's own log as it was.
  log::log g = job().log.handle;
  g.log_verbosity = {};
  // Kept to the program's end, as layout_fonts() is: the thread's memos of
  // measured text may hold its faces until then.
  static std::vector<fonts::fonts> kept;
  kept.push_back(made_layout_fonts(g));
  return kept.back();
}

packed_docs paginate(const std::vector<std::string>& bodies, const std::string& css,
                     const std::vector<std::int64_t>& totals) {
  return paginate_with(layout_fonts(), bodies, css, totals);
}

packed_docs paginate_with(const fonts::fonts& f, const std::vector<std::string>& bodies, const std::string& css,
                          const std::vector<std::int64_t>& totals) {
  packed_docs p;
  int n = 0;
  for (const auto& b : bodies) p.styled.push_back(styled_at("file:///d" + std::to_string(++n) + ".html", page(b, css)));
  const prepack::prepare_env env{job().log.handle, job().loader, f, {}, nullptr, hostjs::host_js_disabled{}, nullptr, {}};
  p.prepared = prepack::prepare_documents(env, p.styled, {});
  const pack_docs_env penv{job().log.handle, job().loader, f, hostjs::host_js_disabled{}, std::nullopt, std::nullopt,
                           p.prepared.docs};
  // The image cache is given up to the packing; callers may still read p.prepared.docs afterwards,
  // but should not count on its image_cache.
  p.result = pack_docs(penv, prepack::targets::empty_target_page_nums(), totals, p.prepared.documents,
                       std::move(p.prepared.image_cache));
  return p;
}

namespace {

void span_text(const spanboxes& list, std::string& out);

void chars_text(const charsbox& c, std::string& out) {
  auto take = [&](const grapheme_array& gs) {
    // A glyph may stand for several characters: one whose unicodes are f and i prints "fi".
    // Without unicodes its origin is used. Zeros are dropped, and each code point from 0x80 up
    // prints as one "?", so expected texts must be ASCII.
    for (const auto& g : gs.items)
      for (char32_t u : g.base_glyph->unicodes.empty() ? std::u32string(1, g.base_glyph->origin) : g.base_glyph->unicodes)
        if (u != 0) out += u < 0x80 ? std::string(1, static_cast<char>(u)) : std::string("?");
  };
  if (std::holds_alternative<charsbox_type_alt::normal>(c.charsbox_type)) {
    take(c.charsbox_cs);
    for (const auto& e : *c.charsbox_extra) take(e.content_cs);
  } else {
    // Any other kind of charsbox counts as a single space, whatever its width.
    out += ' ';
  }
}

void box_lines(const box& b, std::vector<line_print>& out);

void span_text(const spanboxes& list, std::string& out) {
  for (const spanbox& s : *list) {
    if (const auto* n = std::get_if<nested_spanbox>(&s)) span_text(n->spanbox_content, out);
    else if (const auto* c = std::get_if<charsbox>(&s)) chars_text(*c, out);
    else {
      // An inline block: its lines' texts, in the line's text.
      std::vector<line_print> inside;
      box_lines(std::get<box>(s), inside);
      for (const line_print& l : inside) out += l.text + ' ';
    }
  }
}

void box_lines(const box& b, std::vector<line_print>& out) {
  const box_content* content = &b.box_content;
  if (const auto* w = std::get_if<box_content_alt::with_abs>(content)) {
    // The copy carries the inner content in place of the wrapper, so the same function can walk
    // it. Flow lines therefore come before those of the absolute boxes, wherever these sit on the
    // page.
    box inner = b;
    inner.box_content = *w->content;
    box_lines(inner, out);
    for (const box& a : *w->abs_boxes) box_lines(a, out);
    return;
  }
  if (const auto* p = std::get_if<box_content_alt::para>(content)) {
    for (const parabox& item : *p->items) {
      if (const auto* l = std::get_if<linebox>(&item)) {
        // The position is the line's own start, so trimming trailing spaces from the text doesn't
        // affect it. A line left with no text is still recorded.
        line_print lp{"", l->linebox_x, l->linebox_base};
        span_text(l->linebox_content, lp.text);
        while (!lp.text.empty() && lp.text.back() == ' ') lp.text.pop_back();
        out.push_back(std::move(lp));
      } else {
        box_lines(std::get<box>(item), out);
      }
    }
    return;
  }
  for (const box& c : box_children(*content)) box_lines(c, out);
}

std::string region_name(css::page::region r) {
  using css::page::region;
  switch (r) {
    case region::top_left: return "top-left";
    case region::top_center: return "top-center";
    case region::top_right: return "top-right";
    case region::bottom_left: return "bottom-left";
    case region::bottom_center: return "bottom-center";
    case region::bottom_right: return "bottom-right";
    default: return "region " + std::to_string(static_cast<int>(r));
  }
}

}  // namespace

std::vector<line_print> page_lines(const packed_page& p) {
  std::vector<line_print> out;
  for (const box& b : *p.body_box.body_content) box_lines(b, out);
  return out;
}

std::vector<std::vector<std::string>> page_texts(const pack_docs_result& r) {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : r.pages) {
    std::vector<std::string> texts;
    // A page without lines still gets an empty entry, which keeps indexes equal to page indexes.
    for (const auto& l : page_lines(p.page)) texts.push_back(l.text);
    out.push_back(std::move(texts));
  }
  return out;
}

std::vector<margin_print> margin_prints(const packed_page& p) {
  std::vector<margin_print> out;
  for (const margin_box& m : *p.margin_boxes) {
    std::vector<line_print> lines;
    for (const box& b : *m.margin_content) box_lines(b, lines);
    std::string text;
    // Lines "a" and "b" give "a|b". The bar depends on the text so far, so leading empty lines
    // leave no bar.
    for (const auto& l : lines) text += (text.empty() ? "" : "|") + l.text;
    // With no lines the printed line position is 0, 0.
    const line_print first = lines.empty() ? line_print{} : lines.front();
    out.push_back({region_name(m.margin_region), text, m.margin_pos.x, m.margin_pos.y, m.margin_size.w,
                   m.margin_size.h, first.x, first.base});
  }
  return out;
}

std::string paragraphs(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i)
    out += "<p>Paragraph " + std::to_string(i) +
           " says enough words to fill a few lines of the narrow body, so that pages fill up.</p>";
  return out;
}

std::vector<std::string> words_of(const pack_docs_result& r, const std::string& stem) {
  std::vector<std::string> out;
  for (const auto& page : r.pages)
    for (const auto& l : page_lines(page.page)) {
      std::size_t at = 0;
      // For stem "f", the line "f12 f f3" yields "f12" and "f3": a stem without a digit is passed
      // over. The search resumes at end, which moves forward only because the stem is not empty;
      // an empty one could loop forever.
      while ((at = l.text.find(stem, at)) != std::string::npos) {
        std::size_t end = at + stem.size();
        while (end < l.text.size() && l.text[end] >= '0' && l.text[end] <= '9') ++end;
        if (end > at + stem.size()) out.push_back(l.text.substr(at, end - at));
        at = end;
      }
    }
  return out;
}

}  // namespace zelvar::pack::test
