// fuzz-libs: zelvar_pack_para zelvar_pack_breakers zelvar_pack_totalfit zelvar_hyph zelvar_log zelvar_resource
// Random paragraphs of text, as items are made from spans before layout:
// word and other text boxes left unmeasured (Latin with combining marks,
// CJK, Thai, Arabic and Hebrew letters, soft hyphens and joiners), spaces
// of each white-space mode, soft and hard hyphens, forced breaks, inline
// elements and floats. Evaluation measures them with a test font (every
// character one width, the joiner none; long runs of word pieces mapped
// in parts, as the product's fonts map them), words are hyphenated at layout
// time by the installed English or German patterns, and overflow-wrap,
// letter spacing of either sign and the first line's indent come from the
// input. Each paragraph goes through first fit and best fit line after
// line, through total fit whole and through paragraph packing page after
// page. No breaker may crash, raise an internal error or loop; the text of
// the lines and of what is left, joined, must be the paragraph's, in order
// (hyphens drawn at line ends and joiners added across a cursive break are
// not text of the paragraph, so joiners are left out of both sides); the
// packed lines' letters must be the paragraph's, each once (line boxes
// hold right-to-left runs in visual order). Best fit also runs with
// total fit looking ahead, under the line-break choice the input names.
//
// An input may ask for a long paragraph (its items made again with other
// sizes and letters until there are thousands of them, at a measure that
// may hold hundreds of breaks), a line count to change (zelvar-n-lines),
// pages of two widths in turn, and the paragraph set page by page by
// total fit as the paginator sets it, each page's walk given the walk
// before's lines and trail: each such walk must end as a walk that never
// meets the walk before ends, giving up alike or with the same demerits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "../tests/pack/breakers/breakers_fixture.h"
#include "hyph/hyph.h"
#include "log/log.h"
#include "log/server_log.h"
#include "pack/breakers/best_fit.h"
#include "pack/breakers/first_fit.h"
#include "pack/para/para_main.h"
#include "pack/totalfit/total_fit.h"
#include "prepack/thing.h"
#include "resource/loader.h"
#include "unicode/language_tag.h"

namespace {

using namespace zelvar;
namespace k = pack::knuth;
namespace items = zelvar::test::items;

// Which breaker runs, for the message of an internal error.
const char* stage = "";

[[noreturn]] void fail(const std::string& what) {
  std::fputs(what.c_str(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The log, loader and hyphenation store live for the whole run: the
// pattern files are read once, and the log's buffered lines are taken
// after every input, or they would grow without end.
struct world {
  log::log log;
  resource::loader::loader loader;
  std::shared_ptr<hyph::hyph> hy = std::make_shared<hyph::hyph>();

  world() {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    log = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
    namespace ld = resource::loader;
    auto options = ld::default_loader_options("zelvar-fuzz", ld::use_network::dont_use_network,
                                              ld::local_files::use_local_files{});
    auto made = ld::new_loader(log, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
    if (!made) fail(made.message());
    loader = *made;
  }
  // A page whose body is `width` wide, as a fresh page (so that a line too
  // tall still goes on it and packing moves on).
  pack::page_info page(double width) const {
    pack::general g;
    g.log = pack::held<log::log>(std::shared_ptr<const log::log>(&log, [](const log::log*) {}));
    g.loader = pack::held<resource::loader::loader>(
        std::shared_ptr<const resource::loader::loader>(&loader, [](const resource::loader::loader*) {}));
    g.hyph = pack::cell<void>(hy);
    g.body_area = pack::areas::area{1000, 0, 0, width};
    pack::page_info p;
    p.general = pack::shared<pack::general>(g);
    p.flags.max_page_area = true;
    return p;
  }
};

world& the_world() {
  static world w;
  return w;
}

// The settings the first bytes choose, shared by the paragraph's items.
struct setting {
  css::style::style_ptr text;    // words and spaces
  css::style::style_ptr other;   // a second style, in another white-space mode
  bool justify = false;
  double width = 0;
  double other_width = 0;        // every other page's, when pages alternate
  used_style::used_indent indent;
  std::uint8_t choice = 0;       // the line-break choice
  css::text::n_lines n_lines{css::text::n_lines_auto{}};
  std::size_t items = 3000;      // items made at most
  bool alternate = false;
  bool paged = false;            // total fit page by page, meeting and not
  std::int64_t page_lines = 20;
  // Which page a width is for: the first and odd pages, or the others.
  double width_of(std::size_t page) const { return alternate && page % 2 ? other_width : width; }
};

css::style::style_ptr text_style(std::uint8_t b, std::uint8_t spacing) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *s->text;
  if (b & 1) t.overflow_wrap = css::text::overflow_wrap::break_word;
  if (b & 2) t.text_align_all = css::text::text_align::justify;
  s->text = std::make_shared<const css::text::text_props>(t);
  auto mi = *s->misc_inh_props;
  mi.mi_white_space = static_cast<css::text::white_space>((b >> 2) % 5);
  if (b & 0x20) {
    mi.mi_hyphens = css::text::hyphens::auto_;
    const char* file = b & 0x40 ? "/hyph/de.pat" : "/hyph/en-us.pat";
    mi.mi_hyphenate_patterns =
        css::text::patterns_url{resource::locator::parse_absolute(std::string(ZELVAR_BUILD_PREFIX) + file)};
  }
  // Letter spacing of either sign, in tenths of a point.
  if (spacing) mi.mi_letter_spacing = css::box::letter_spacing_length{(static_cast<int>(spacing) - 128) / 10.0};
  // The test font has no metrics for a normal line height.
  mi.mi_line_height = css::fonts::line_height{css::fonts::lh::length{12}};
  s->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
  s->zelvar_lang_value = language_tag::from_string(b & 0x40 ? "de" : "en");
  return s;
}

css::style::style_ptr para_style(const css::style::style_ptr& text, bool justify, std::uint8_t choice,
                                 const css::text::n_lines& n_lines = css::text::n_lines_auto{}) {
  auto s = std::make_shared<css::style::style>(*text);
  auto mu = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  mu->mu_n_lines = n_lines;
  s->misc_uninh_props = mu;
  auto t = *s->text;
  t.text_align_all = justify ? css::text::text_align::justify : css::text::text_align::start;
  s->text = std::make_shared<const css::text::text_props>(t);
  auto mi = *s->misc_inh_props;
  mi.mi_line_break_choices = static_cast<css::text::line_break_choices>(choice % 8);
  s->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
  return s;
}

// Characters by script; a word takes its letters from one or two of them.
const std::u32string scripts[] = {
    U"etaoinshrdlucmfwyp",                                           // Latin
    U"e\u0301a\u0308o\u0303n\u0327",                                 // Latin with combining marks
    U"\u4e00\u4e8c\u4e09\u56db\u3002\u3001\u4eba",                   // CJK and its stops
    U"\u0e01\u0e32\u0e23\u0e17\u0e14\u0e2a\u0e2d\u0e1a\u0e31\u0e49",  // Thai with marks
    U"\u0628\u0644\u0627\u0645\u064e\u0647\u062f",                   // Arabic: joining kinds, a mark
    U"\u05d0\u05d1\u05d2\u05d3\u05b8",                               // Hebrew with a point
    U"a\u00adb\u200dc\u200cd-",                                      // soft hyphen, joiners, hyphen
};
// Words the patterns cut, English and German.
const std::u32string dictionary[] = {
    U"hyphenation", U"extraordinary", U"representation", U"typographical", U"unquestionably",
    U"Donaudampfschifffahrt", U"Silbentrennung", U"Zusammenarbeit", U"a", U"internationalization",
};

std::u32string word_text(std::uint8_t arg, std::uint32_t& seed) {
  if (arg < 48) return dictionary[arg % std::size(dictionary)];
  const std::u32string& a = scripts[arg % std::size(scripts)];
  const std::u32string& b = scripts[(arg >> 3) % std::size(scripts)];
  std::u32string w;
  for (int i = 0, n = 1 + (arg >> 4) % 14; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::u32string& from = (seed >> 20) & 1 ? b : a;
    w += from[(seed >> 8) % from.size()];
  }
  return w;
}

k::styles_ref styles_of(const css::style::style_ptr& s) {
  return k::text_styles_of(k::req_ref{}, s);
}

// Text boxes as items are made: unmeasured, to be shaped by evaluation.
k::knuth text_box(const std::u32string& text, const css::style::style_ptr& s, bool word, css::box::direction dir) {
  k::text_common t;
  t.styles = styles_of(s);
  t.direction = dir;
  if (word) return k::make_box(k::box_alt::word{t, k::shared_text(text), 0});
  return k::make_box(k::box_alt::non_word{t, k::shared_text(text)});
}

k::knuth space_glue(const css::style::style_ptr& s, double cost) {
  k::glue_alt::glue g;
  g.glue_styles = styles_of(s);
  return k::knuth_alt::glue{g, cost};
}

// One item (or a few, as one separator makes them) per input byte pair:
// the first byte picks the kind, the second its text or size.
// Past the input's end the items are made again from its start, each
// round with other sizes and letters, until there are `st.items`.
// Elements nest no deeper than box preparation lets them (it flattens the
// rest), a bound the walks over a line's spans rely on: each recurses once
// a level. Made again round after round, an input with more opens than
// closes would otherwise open thousands in one line, and overflow the
// stack where no document can. A close with nothing open is still made
// (layout passes over it) but makes no room for another open.
std::vector<k::knuth> decode(const std::uint8_t* data, std::size_t size, const setting& st) {
  std::vector<k::knuth> v;
  std::uint32_t seed = 1;
  int depth = 0;
  const std::size_t pairs = size / 2;
  const std::size_t rounds = st.items > 3000 ? st.items : 1;
  for (std::size_t j = 0; j < pairs * rounds && v.size() < st.items; ++j) {
    const std::size_t i = 2 * (j % pairs), round = j / pairs;
    const std::uint8_t kind = data[i] % 20, arg = static_cast<std::uint8_t>(data[i + 1] + round * 37);
    const css::style::style_ptr& s = data[i] & 0x80 ? st.other : st.text;
    const auto dir = arg & 0x80 && kind < 3 ? css::box::direction::rtl : css::box::direction::ltr;
    switch (kind) {
      case 0:
      case 1:
      case 2:
      case 3: v.push_back(text_box(word_text(arg, seed), s, kind != 3, dir)); break;
      case 4:
      case 5: v.push_back(space_glue(s, 0)); break;
      case 6:  // a space that may not break
        v.push_back(k::knuth_alt::prohibited_break{});
        v.push_back(space_glue(s, 0));
        break;
      case 7: {
        k::box_alt::pre_space b;
        b.font_req = k::req_ref{};
        b.style = s;
        v.push_back(k::make_box(b));
        break;
      }
      case 8: {
        k::box_alt::charlike_space b;
        const char32_t cps[] = {0xA0, 0x2003, 0x2009, 0x3000};
        b.code_point = cps[arg % 4];
        if (arg & 4) b.rule = k::space_width_alt::ems{(arg >> 3) / 8.0};
        else if (arg & 8) b.rule = k::space_width_alt::equal_to{U'0'};
        else b.rule = k::space_width_alt::equal_to_half{U' '};
        b.font_req = k::req_ref{};
        b.style = s;
        v.push_back(k::make_box(b));
        break;
      }
      case 9:
        v.push_back(k::make_box(k::box_alt::newline{}));
        v.push_back(items::forced(css::style::zelvar_forced_breaks(*s)));
        break;
      case 10:  // a soft hyphen after a piece of text, as the text's own makes it
        v.push_back(text_box(word_text(arg, seed), s, false, css::box::direction::ltr));
        v.push_back(k::knuth_alt::penalty{k::penalty_alt::soft{0, {}, styles_of(s)}, 50.0 + arg % 50});
        break;
      case 11: v.push_back(items::hard(arg % 50)); break;
      case 12: v.push_back(k::knuth_alt::glue{k::glue_alt::zwsp{}, static_cast<double>(arg % 3)}); break;
      case 13: v.push_back(k::knuth_alt::glue{k::glue_alt::wrap_opportunity{}, static_cast<double>(arg % 3)}); break;
      case 14: v.push_back(k::knuth_alt::glue{k::glue_alt::zero_width_cjk{(arg % 4) * 0.5, s, {}}, 0}); break;
      case 15:
        v.push_back(items::forced(arg & 1 ? css::text::zelvar_forced_breaks::full : css::text::zelvar_forced_breaks::short_));
        break;
      case 16: {
        if (depth == prepack::thing::max_nesting) break;
        ++depth;
        k::box_alt::open o;
        o.box_start_edge = arg % 4;
        o.box_style = s;
        o.box_parent_style = s;
        o.box_dir = dir;
        v.push_back(k::make_box(o));
        break;
      }
      case 17:
        if (depth > 0) --depth;
        v.push_back(items::close(arg % 4));
        break;
      case 18: v.push_back(k::knuth_alt::prohibited_break{}); break;
      case 19: {
        auto floated = [](css::style::style& x) { x.float_placement = css::box::float_placement_left{}; };
        auto absolute = [](css::style::style& x) { x.position = css::box::position_absolute{}; };
        auto bs = arg & 1 ? items::style_with(floated) : items::style_with(absolute);
        // An empty block, which paragraph packing's placement lays out.
        prepack::block block{prepack::bcontent_alt::blocks{}, bs};
        v.push_back(k::make_box(k::box_alt::inline_block{static_cast<double>(arg % 40),
                                                         prepack::shared<prepack::block>(std::move(block)), bs, {}}));
        break;
      }
    }
  }
  v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  return v;
}

// The text of the lines' words, pieces and runs, joiners left out.
void append_text(std::u32string& out, const std::u32string_view s) {
  for (char32_t c : s)
    if (c != 0x200D) out += c;
}
std::u32string text_of(const k::items& line) {
  std::u32string out;
  for (const auto& it : line) {
    if (auto* t = k::word_text(it)) {
      append_text(out, t->str());
    } else if (auto* gs = k::box_as<k::box_alt::grapheme_seq>(it)) {
      for (const auto& g : gs->t.graphemes) append_text(out, g.base_glyph->unicodes);
    }
  }
  return out;
}

// Evaluation as the product's: text shaped by the test font when the
// breaker reaches it.
// Floats and positioned blocks are handed back as they are: the
// breakers' own placement takes them.
pack::line_scan::evaluator measuring(const k::text_measurer& m) {
  return [&m](const k::eval_in& in, const pack::page_info& pi, const k::items& rest) {
    const k::knuth& item = rest.head();
    if (k::box_as<k::box_alt::inline_block>(item)) return pack::line_scan::eval_result{{item, std::nullopt}, std::nullopt};
    k::eval_item_out e = k::eval_item_with(m, in, pi, item, rest.tail());
    return pack::line_scan::eval_result{{std::move(e.item), std::move(e.pi)}, std::nullopt};
  };
}
pack::total_fit::item_ops measuring_ops(const k::text_measurer& m) {
  auto ops = pack::total_fit::item_ops_with(m);
  ops.evaluate = [inner = ops.evaluate](const pack::page_info& pi, std::optional<double> used_height,
                                        css::box::direction dir, double width, bool want_first, bool want_other,
                                        const k::items& rest) {
    const k::knuth& item = rest.head();
    if (k::box_as<k::box_alt::inline_block>(item))
      return pack::total_fit::evaluated{{item, std::nullopt}, want_first ? std::optional(item) : std::nullopt};
    return inner(pi, used_height, dir, width, want_first, want_other, rest);
  };
  return ops;
}
// The test font every breaker measures with.
const zelvar::test::items::seamed_measurer& test_font() {
  static const zelvar::test::items::seamed_measurer m{0.5};
  return m;
}
zelvar::test::breakers::bench measuring_bench() {
  zelvar::test::breakers::bench b;
  b.sv.measurer = &test_font();
  b.sv.eval = measuring(test_font());
  return b;
}

template <class Breaker>
void run(const char* name, const k::items& para, const pack::page_info& pi, Breaker breaker) {
  const std::u32string want = text_of(para);
  std::u32string got;
  k::items rest = para;
  // An overflow-wrap cut can leave one grapheme a line, and hyphenation a
  // piece of a word: the bound counts letters as well as items.
  const std::size_t limit = para.size() * 4 + want.size() + 16;
  for (std::int64_t n = 1; !rest.empty(); ++n) {
    if (static_cast<std::size_t>(n) > limit) fail(std::string(name) + ": no progress");
    auto out = breaker(rest, n, pi);
    if (!out.result) break;
    if (out.result->line) got += text_of(out.result->line->line);
    if (!out.result->line && out.remaining == rest) break;
    rest = out.remaining;
  }
  got += text_of(rest);
  if (got != want) fail(std::string(name) + ": the lines' text is not the paragraph's");
}

void check_total_fit_text(const k::items& para, const pack::total_fit::total_fit_result& r) {
  std::u32string got;
  std::int64_t end = 0;
  for (const auto& l : r.lines) {
    got += text_of(l.line_content);
    end = l.end_index;
  }
  k::items rest = r.worked_on;
  for (std::int64_t i = 0; i < end && !rest.empty(); ++i) rest = rest.tail();
  got += text_of(rest);
  if (got != text_of(para)) fail("total fit: the lines' text is not the paragraph's");
}

pack::total_fit::total_fit_args total_fit_args_for(const setting& st, const k::items& para,
                                                   const pack::page_info& pi, bool justify) {
  pack::total_fit::total_fit_args a;
  a.page_info = pi;
  a.style = para_style(st.text, justify, st.choice, st.n_lines);
  a.indent = st.indent;
  a.container_width = st.width;
  a.line_width = st.width;
  a.para = para;
  return a;
}

// A page's walk with meeting on, and the same walk with it off: both give
// up, or both end with the same demerits. A walk past the bound on walks
// kept apart may take the walk before's lines where a walk to the end
// would choose otherwise, so such a walk is not held to it.
pack::total_fit::total_fit_result met_walk(const pack::total_fit::item_ops& ops,
                                           const pack::total_fit::total_fit_args& a, const k::items& para) {
  namespace tf = pack::total_fit;
  const std::int64_t apart = tf::walk_counts_now().met_apart;
  tf::total_fit_result met = tf::total_fit_from(ops, a, 0, 0);
  const bool kept_apart = tf::walk_counts_now().met_apart != apart;
  check_total_fit_text(para, met);
  if (!a.trail || kept_apart) return met;
  tf::set_meeting(false);
  const tf::total_fit_result full = tf::total_fit_from(ops, a, 0, 0);
  tf::set_meeting(true);
  if (met.gave_up != full.gave_up) fail("total fit: a walk meeting the walk before gives up otherwise");
  if (met.lines.empty() != full.lines.empty()) fail("total fit: a walk meeting the walk before ends otherwise");
  if (!met.lines.empty()) {
    const double x = met.lines.front().cost_to_end, y = full.lines.front().cost_to_end;
    if (!(std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)})))
      fail("total fit: a walk meeting the walk before has other demerits");
  }
  return met;
}

// The paragraph as the paginator sets it: walked whole, then from each
// page's first line on, the rest a list of its own at that page's width,
// given the walk before's lines and trail; the walks before stay held.
// Every page's walk is made twice, so the pages stop at ten: walks meet
// from the second on.
void run_total_fit_paged(const setting& st, const k::items& para, const pack::page_info& pi, bool justify) {
  namespace tf = pack::total_fit;
  const auto& m = test_font();
  const auto ops = measuring_ops(m);
  const tf::total_fit_args whole = total_fit_args_for(st, para, pi, justify);
  std::vector<tf::total_fit_result> walks;
  std::vector<std::shared_ptr<const k::line_store>> stores;
  walks.push_back(met_walk(ops, whole, para));
  const auto from = static_cast<std::size_t>(st.page_lines);
  for (std::size_t page = 1; page <= 10 && walks.back().lines.size() > from; ++page) {
    const tf::total_fit_result& last = walks.back();
    const std::int64_t at = last.lines[from].start_index;
    k::items rest = last.worked_on;
    for (std::int64_t i = 0; i < at && !rest.empty(); ++i) rest = rest.tail();
    tf::total_fit_args b = whole;
    b.line_width = b.container_width = st.width_of(page);
    b.para = rest;
    b.trail = last.trail;
    stores.push_back(std::make_shared<const k::line_store>(last.lines));
    b.trail_lines = stores.back();
    b.trail_from = from;
    b.trail_at = at;
    b.hyphenated_lines_before = last.lines[from - 1].break_type == k::break_type::hyphen ? 1 : 0;
    b.first_line_number = 1 + static_cast<std::int64_t>(page * from);
    walks.push_back(met_walk(ops, b, rest));
    // The paginator holds the last few pages' walks, not the paragraph's.
    if (walks.size() > 4) walks.erase(walks.begin());
  }
}

void run_total_fit(const setting& st, const k::items& para, const pack::page_info& pi, bool justify) {
  const auto& m = test_font();
  const auto ops = measuring_ops(m);
  check_total_fit_text(para, pack::total_fit::total_fit_from(ops, total_fit_args_for(st, para, pi, justify), 0, 0));
  if (st.paged) run_total_fit_paged(st, para, pi, justify);
}

// The text of a packed line's runs of characters (not its spaces or other
// drawn marks). A hyphen drawn at a line's end joins the run before it, so
// spaces, hyphens and joiners are left out of this text and of the
// paragraph's compared with it.
bool drawn_apart(char32_t c) { return c == U' ' || c == U'-' || c == U'\u2010' || c == U'\u200D'; }
void boxes_text(std::u32string& out, const pack::spanboxes& boxes) {
  for (const pack::spanbox& b : *boxes) {
    if (const auto* n = std::get_if<pack::nested_spanbox>(&b)) {
      boxes_text(out, n->spanbox_content);
    } else if (const auto* c = std::get_if<pack::charsbox>(&b);
               c && std::holds_alternative<pack::charsbox_type_alt::normal>(c->charsbox_type)) {
      const auto take = [&](const auto& gs) {
        for (const auto& g : gs)
          for (char32_t ch : g.base_glyph->unicodes)
            if (!drawn_apart(ch)) out += ch;
      };
      take(c->charsbox_cs.items);
      for (const auto& e : *c->charsbox_extra) take(e.content_cs.items);
    }
  }
}
std::u32string without_drawn_apart(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s)
    if (!drawn_apart(c)) out += c;
  return out;
}

// Paragraph packing, page after page of 20 lines, until nothing is left.
// Total fit's lines place their floats and positioned spans through the
// product's placement, which lays out their (empty) blocks.
void run_para(const setting& st, const std::vector<k::knuth>& v, const pack::page_info& pi, std::uint8_t choice) {
  namespace pm = pack::para_main;
  namespace rs = pack::block::bcontent_res_alt;
  const auto& m = test_font();
  const auto ops = measuring_ops(m);
  pm::para_services sv;
  sv.scan.measurer = &m;
  sv.scan.eval = measuring(m);
  sv.scan.place_outflow = [](const pack::line_scan::outflow_request& r) -> std::optional<pack::line_scan::outflow_placed> {
    return pack::line_scan::outflow_placed{{}, r.pi, r.areas};
  };
  sv.line.measurer = &m;
  sv.line.strut_of = [](const pack::page_info&, const k::req_ref&, const css::style::style&) {
    return font_metrics::font_metrics_scaled{8, 2, 2, 0, 0};
  };
  sv.total_fit = [&ops](const pack::total_fit::total_fit_args& a, std::int64_t start, std::int64_t count) {
    return pack::total_fit::total_fit_from(ops, a, start, count);
  };
  sv.best_fit_total_fit = pack::best_fit::total_fit_with(ops);
  const auto s = para_style(st.text, st.justify, choice, st.n_lines);

  prepack::para p;
  p.current_line_number = 1;
  p.para_content = prepack::para_content_alt::knuths{
      prepack::opaque<prepack::knuth_list>::make(std::make_shared<const prepack::knuth_list>()),
      prepack::opaque<prepack::knuth_items>::make(std::make_shared<const prepack::knuth_items>(k::from_vector(v)))};
  std::u32string want = without_drawn_apart(text_of(k::from_vector(v)));
  std::u32string got;
  // Left and right pages: two page states, taken in turn.
  const pack::page_info other_pi = st.alternate ? the_world().page(st.other_width) : pi;
  // The last few pages' rests stay held, as the paginator holds them: a
  // page's walk meets the walk two pages back, at the same width, through
  // what they hold.
  std::vector<prepack::para> held;
  for (std::size_t pages = 0;; ++pages) {
    if (pages > v.size() * 4 + 16) fail("paragraph packing: no progress");
    const double width = st.width_of(pages);
    const auto area = pack::areas::from_area(pack::areas::area{1000, 1000 - 20 * 12, 0, width});
    const pm::packed_para r = pm::pack_para_with(sv, *s, used_style::zero_used_style(), st.indent, std::nullopt, p,
                                                 pages % 2 ? other_pi : pi, area);
    const auto* main = std::get_if<rs::packed_main>(&r.res);
    if (!main) fail("paragraph packing: nothing packed on a fresh page");
    if (const auto* c = std::get_if<pack::box_content_alt::para>(&main->content))
      for (const pack::parabox& b : *c->items)
        if (const auto* l = std::get_if<pack::linebox>(&b)) boxes_text(got, l->linebox_content);
    const auto* rem = std::get_if<pack::block::remaining<prepack::bcontent>>(&main->rest);
    if (!rem) {
      // Line boxes hold right-to-left runs in visual order: every letter
      // comes through once, in whatever order.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      if (got != want) fail("paragraph packing: the lines' letters are not the paragraph's");
      break;
    }
    const auto* next = std::get_if<prepack::bcontent_alt::para>(&rem->rest);
    if (!next) fail("paragraph packing: the rest is not a paragraph");
    held.push_back(p);
    if (held.size() > 4) held.erase(held.begin());
    p = *next->value;
  }
}

pack::best_fit::line_args best_fit_args(const setting& st, const css::style::style_ptr& ps, std::int64_t n) {
  pack::best_fit::line_args a;
  a.style = ps;
  a.goal = pack::best_fit::badness::style_goal_params(*ps);
  a.n = n;
  a.indent = st.indent;
  a.container_width = st.width;
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  world& w = the_world();
  setting st;
  // The fifth byte: the line-break choice (its low three bits), a long
  // paragraph, the line count to change, pages of two widths in turn, and
  // total fit page by page. A long paragraph (slow: kept to an eighth of
  // the inputs) is named in a sixth byte, with how many items and whether
  // the measure holds hundreds of breaks.
  const std::uint8_t mode = data[4];
  st.choice = mode % 8;
  const bool long_para = mode & 0x08 && size > 5 && (data[5] & 0xc0) == 0xc0;
  switch ((mode >> 4) % 4) {
    case 0: break;
    case 1: st.n_lines = css::text::n_lines_change{}; break;
    case 2: st.n_lines = css::text::n_lines_relative{data[3] & 1 ? 1 : -2}; break;
    case 3: st.n_lines = css::text::n_lines_absolute{1 + data[3] % 8}; break;
  }
  st.alternate = mode & 0x40;
  st.paged = mode & 0x80 || long_para;
  st.page_lines = 1 + data[2] % 40;
  std::size_t body = 5;
  if (long_para) {
    st.items = 8300 + (data[5] % 16) * 500;
    body = 6;
  }
  st.text = text_style(data[0], data[3]);
  st.other = text_style(data[0] ^ 0x0c, data[3]);
  st.justify = data[0] & 2;
  st.width = 5 + data[1] % 150;
  if (long_para && data[5] & 0x20) st.width *= 30;
  st.other_width = st.width * (0.5 + (data[1] >> 4) / 8.0);
  st.indent.indent_type = data[2] & 1 ? used_style::indent_type::hanging : used_style::indent_type::indent;
  st.indent.indent_amount = static_cast<double>(static_cast<std::int8_t>(data[2])) / 4;
  const std::vector<k::knuth> v = decode(data + body, size - body, st);
  const k::items para = k::from_vector(v);
  const pack::page_info pi = w.page(st.width);
  try {
    auto b = measuring_bench();
    // The breakers go through runs a cut noted as the product's services
    // let them, which always hold such a record: without one every line
    // of a long run read the run to its end.
    pack::line_scan::plain_run runs;
    b.sv.run = &runs;
    stage = "first fit";
    run("first fit", para, pi, [&](const k::items& rest, std::int64_t n, const pack::page_info& p) {
      pack::first_fit::line_args a;
      a.n = n;
      a.container_width = st.width;
      a.indent = st.indent;
      return pack::first_fit::first_fit_line_with(b.sv, a, rest, p, zelvar::test::breakers::area_of(st.width));
    });
    for (bool justify : {false, true}) {
      pack::best_fit::services sv{b.sv, {}};
      const auto ps = para_style(st.text, justify, 1);
      stage = "best fit";
      run("best fit", para, pi, [&](const k::items& rest, std::int64_t n, const pack::page_info& p) {
        // Too low for look-ahead: the search itself runs.
        auto low = pack::areas::from_area(pack::areas::area{10, 0, 0, st.width});
        return pack::best_fit::best_fit_line_with(sv, best_fit_args(st, ps, n), rest, std::nullopt, p, low).out;
      });
    }
    // Best fit with total fit looking ahead on a page's height, the cache
    // carried from line to line, under the input's line-break choice.
    {
      const auto& m = test_font();
      const auto ops = measuring_ops(m);
      pack::best_fit::services sv{b.sv, pack::best_fit::total_fit_with(ops)};
      const auto ps = para_style(st.text, st.justify, st.choice, st.n_lines);
      pack::best_fit::badness::maybe_line_cache cache;
      stage = "best fit looking ahead";
      run("best fit looking ahead", para, pi, [&](const k::items& rest, std::int64_t n, const pack::page_info& p) {
        auto out = pack::best_fit::best_fit_line_with(sv, best_fit_args(st, ps, n), rest, cache, p,
                                                      zelvar::test::breakers::area_of(st.width));
        cache = std::move(out.cache);
        return std::move(out.out);
      });
    }
    stage = "total fit";
    for (bool justify : {false, true}) run_total_fit(st, para, pi, justify);
    stage = "paragraph packing";
    run_para(st, v, pi, st.choice);
  } catch (const std::exception& e) {
    fail(std::string(stage) + ": " + e.what());
  }
  log::take_buffered_lines(w.log);
  return 0;
}
