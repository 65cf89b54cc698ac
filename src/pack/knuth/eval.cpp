#include "pack/knuth/eval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "base/carried.h"
#include "base/stage_clock.h"
#include "base/utf8.h"
#include "fonts/text_memo.h"
#include "pack/block/stages.h"
#include "pack/knuth/eval_inline.h"
#include "pack/knuth/line_ends.h"
#include "pack/paginator/eval_text.h"
#include "prepack/targets.h"
#include "prepack/text_chars.h"

namespace zelvar::pack::knuth {

namespace {

const css::style::style& style_of(const style_ref& s) {
  if (!s.ptr()) abort::abort("eval_knuth: item without a style");
  return *s;
}

// The text an item shows on this line: transformed by the first-line style
// when that style is in use.
template <class Styles>
std::u32string shown_text(const Styles& ls, const std::u32string& text) {
  return ls.first_line ? first_line_transform(style_of(ls.style), text) : text;
}

// A space glyph in the style of the line and its glue's measures, made
// into `own` and kept in the memo when there is one. `own` is made here
// only: a walk nearly always finds the space kept, and a record made in
// the caller's frame would be cleared and destroyed at every space.
template <class Styles>
[[gnu::noinline]] const space_glue& map_space(const text_measurer& m, const Styles& ls, mapping_memo* memo,
                                              std::optional<space_glue>& own) {
  const auto& st = style_of(ls.style);
  space_glue& sp = own.emplace();
  sp.mapped = m.map(ls.font_req, st, css::box::direction::ltr, css::box::writing_mode::horizontal, U" ");
  sp.width = sp.mapped.advance + util::word_spacing(st, sp.mapped.advance);
  sp.stretchability = util::font_size(st) / 8;
  sp.shrinkability = sp.width / 6;
  if (memo) return memo->keep_space(ls.font_req, ls.style, std::move(sp));
  return sp;
}
// A soft hyphen's glyphs in the style of the line and the direction of its
// own style, mapped into `own` (made here only, as map_space makes its
// own) and kept in the memo when there is one.
[[gnu::noinline]] const mapped_text& map_hyphen(const text_measurer& m, const borrowed_line_styles& ls,
                                                css::box::direction dir, mapping_memo* memo,
                                                std::optional<mapped_text>& own) {
  const auto& st = style_of(ls.style);
  const auto& hc = css::style::zelvar_hyphenate_character(st);
  std::u32string hyphen = U"-";
  if (hc) {
    auto cps = utf8::string_to_list(*hc);
    hyphen.assign(cps.begin(), cps.end());
  }
  const mapped_text& mt = own.emplace(m.map(ls.font_req, st, dir, css::box::writing_mode::horizontal, hyphen));
  // The fonts map a text that may reach past their glyph cache afresh each
  // time, and one with no font for it warns each time: kept here, it would
  // warn once a walk instead.
  const bool all_below_high = std::all_of(hyphen.begin(), hyphen.end(),
                                            [](char32_t c) { return c < fonts::shaped_text_memo::first_high; });
  if (memo && all_below_high) memo->keep(ls.font_req, ls.style, dir, mt);
  return mt;
}
// The text as the first line shows it, mapped: out of line, as it is seldom
// asked for.
[[gnu::noinline]] mapped_text map_first_line(const text_measurer& m, const text_common& t,
                                             const borrowed_line_styles& ls, const std::u32string& text) {
  return m.map(ls.font_req, style_of(ls.style), t.direction, t.writing_mode, shown_text(ls, text));
}

// The text mapped as this line shows it. The styles may be borrowed from
// another copy of the item. Inline: nearly every item a walk evaluates is
// text measured here, and the call's frame cost a tenth of what the
// measuring costs besides the fonts' memo.
[[gnu::always_inline]] inline mapped_text map_text(const text_measurer& m, const text_common& t,
                                                   const borrowed_line_styles& ls, const std::u32string& text) {
  // Off the first line the text is measured as it is, without a copy; by
  // the product's measurer in place.
  if (ls.first_line) return map_first_line(m, t, ls, text);
  if (const font_measurer* f = m.as_font_measurer())
    return f->map_here(ls.font_req, style_of(ls.style), t.writing_mode, text);
  return m.map(ls.font_req, style_of(ls.style), t.direction, t.writing_mode, text);
}
}  // namespace

// The words measured on this thread, by their text objects. A paragraph's
// words share their text objects with every item that spells them (the
// word table in para_items.cpp; the hyphenation memo hands every cut of a
// word the same pieces), and evaluation meets each again at every walk
// that reaches it: found here by the object's address, under the request,
// size, letter spacing and writing mode, a word is not hashed and compared
// again for the fonts' memo. A slot holds the last word that fell in it.
// Only what the fonts' memo answered is kept: a text it declines logs at
// each mapping, and must go on doing so. Keyed by that memo's generation
// too, which is never the same for two memos or across an emptying. A
// slot holds its text, so that the address is not reused while it does;
// the request is the fonts' memo entry's, whose graphemes the slot finds
// through a weak handle: an entry gone, the slot answers nothing. Kept
// with the thread's canonical tables, emptied with them at a job's end.
struct word_front final : canon::table_base {
  struct slot {
    shared_text text;
    const fonts::font_req* req = nullptr;
    std::uint64_t key = 0;  // the fonts' memo's generation, twice, plus one down the page
    std::uint64_t size = 0, spacing = 0;  // the font size's and letter spacing's bits
    // Held weakly: the fonts' memo entry holds its request, which holds the
    // job's faces, and those must go with the fonts, not with the thread.
    // While the entry lives, so does the request at `req`. A handle on the
    // array's first grapheme, as a view of the whole array holds it, with
    // the array's size: a word met again is made a view of them as they
    // are, the array's size not read again (a slot holds no empty array).
    std::weak_ptr<const fonts::grapheme> first_grapheme;
    std::uint32_t graphemes = 0;
    real advance = 0;
  };
  static constexpr std::size_t count = 4096;
  std::vector<slot> slots = std::vector<slot>(count);
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<word_front>(*this); }
  slot& slot_of(const std::u32string* text, const fonts::font_req* req) {
    const auto a = reinterpret_cast<std::uintptr_t>(text) ^ (reinterpret_cast<std::uintptr_t>(req) >> 4);
    return slots[(a * 0x9E3779B97F4A7C15ull) >> 52];
  }
};
static_assert(word_front::count == std::size_t{1} << 12, "slot_of takes the top twelve bits of its hash");

word_front& mapping_memo::find_front() {
  front_ = &canon::side_table<word_front>();
  return *front_;
}

namespace {

// A word's or piece's text mapped as this line shows it, through the
// thread's words measured when the product's measurer measures it in
// place (off the first line, with no clock counting the fonts' calls).
[[gnu::always_inline]] inline mapped_text map_word(const text_measurer& m, const text_common& t,
                                                   const borrowed_line_styles& ls, const shared_text& text,
                                                   mapping_memo* memo) {
  const font_measurer* f = m.as_font_measurer();
  if (!f || !memo || ls.first_line || !ls.font_req || stage_clock::recording_on.load(std::memory_order_relaxed))
    return map_text(m, t, ls, text.str());
  const css::style::style& st = style_of(ls.style);
  const std::u32string* chars = &text.str();
  const fonts::font_req* req = ls.font_req.ptr().get();
  const std::uint64_t key =
      2 * f->memo_generation() + (t.writing_mode != css::box::writing_mode::horizontal ? 1 : 0);
  const auto size = std::bit_cast<std::uint64_t>(util::font_size(st));
  const auto spacing = std::bit_cast<std::uint64_t>(util::letter_spacing(st));
  word_front::slot& s = memo->front().slot_of(chars, req);
  if (&s.text.str() == chars && s.req == req && s.key == key && s.size == size && s.spacing == spacing)
    if (auto kept = s.first_grapheme.lock())
      return {grapheme_view::whole_from_first(std::move(kept), s.graphemes), s.advance};
  bool kept = false;
  auto measured = f->measure_here(ls.font_req, st, t.writing_mode, *chars, &kept);
  const auto& arr = measured.graphemes;
  // An empty array is measured again each time: whole() holds none of it.
  if (!kept || !arr || arr->empty() || arr->size() > 0xFFFFFFFFu)
    return font_measurer::spaced(std::move(measured), st);
  s.text = text;
  s.req = req;
  s.key = key;
  s.size = size;
  s.spacing = spacing;
  s.first_grapheme = std::shared_ptr<const fonts::grapheme>(arr, arr->data());
  s.graphemes = static_cast<std::uint32_t>(arr->size());
  mapped_text mt = font_measurer::spaced(std::move(measured), st);
  s.advance = mt.advance;
  return mt;
}

// Sets the measures of text in its own fields.
[[gnu::always_inline]] inline void measure_into(const text_measurer& m, text_common& t,
                                                const borrowed_line_styles& ls, const std::u32string& text) {
  mapped_text mt = map_text(m, t, ls, text);
  t.graphemes = std::move(mt.graphemes);
  t.width = mt.advance;
}

// The item of a result (an eval_item_out, or an eval_cell_out's cell),
// made a moment ago and seen by nothing else yet, to be set.
knuth& settable(eval_item_out& o) { return o.item; }
knuth& settable(eval_cell_out& o) { return o.cell.back_to_set(); }

// An item whose measures evaluation sets is copied once, straight into the
// result R, and set there: nothing is moved through the nested variants.
// The copy is built from the parts of the item's own kind (of the Outer
// kind of item), which the caller has found: a copy of the whole item
// would look its kinds up again. Words, spaces and hyphens, whose every
// field evaluation names, are made from their fields instead (made_from).
template <class R, class Outer, class Set, class... Parts>
R set_in_copy(Set&& set, Parts&&... parts) {
  R out(std::in_place, std::in_place_type<Outer>, std::forward<Parts>(parts)...);
  set(settable(out));
  return out;
}
// The result R holding an item of the Outer kind made from `parts` where
// it stays: a part that converts to the kind's alternative (a word, a
// space, a hyphen) builds it from its fields right in the cell, with
// nothing cleared before and nothing moved after.
template <class R, class Outer, class... Parts>
[[gnu::always_inline]] inline R made_from(Parts&&... parts) {
  return R(std::in_place, std::in_place_type<Outer>, std::forward<Parts>(parts)...);
}

// The styles handle of an evaluated item: lent by the memo when there is
// one, else counted up as a copy of the item's own would be (the plain
// way, eval_item_with without a memo). Both give a handle on the same
// record; LentStylesMatchCopiedOnesAndAllComeBack holds the two ways to
// one result.
[[gnu::always_inline]] inline styles_ref styles_for(const styles_ref& s, mapping_memo* memo) {
  return memo ? memo->share_styles(s) : s;
}

// A text box's fields, measured: the width and graphemes `mt` holds (its
// graphemes are taken), the rest the source's, with the lent styles
// handle. Returned as a prvalue, so the box made in its cell below builds
// them where they stay.
[[gnu::always_inline]] inline text_common measured_fields(const text_common& source, mapping_memo* memo,
                                                          mapped_text& mt) {
  const text_common& t = every_field_listed(source);
  return {.width = mt.advance,
          .graphemes = std::move(mt.graphemes),
          .styles = styles_for(t.styles, memo),
          .direction = t.direction,
          .writing_mode = t.writing_mode};
}
// A word or piece of one (T), measured, made right in its cell from its
// fields by converting this. Made empty in the cell and then set instead,
// it had every field cleared first and each handle set checked for one to
// let go of, at every word a walk evaluates.
template <class T>
struct measured_text_box {
  const T& source;
  mapping_memo* memo;
  mapped_text& mt;
  operator T() const {
    if constexpr (std::is_same_v<T, box_alt::word>)
      return {.t = measured_fields(source.t, memo, mt),
              .text = source.text,
              .hyphenation_cost = source.hyphenation_cost};
    else
      return {.t = measured_fields(source.t, memo, mt), .text = source.text};
  }
};
// A space and a soft hyphen, measured, made in their cells the same way.
struct measured_space {
  const space_glue& sp;
  const styles_ref& styles;
  mapping_memo* memo;
  operator glue_alt::glue() const {
    return {.glue_width = sp.width,
            .glue_content = sp.mapped.graphemes,
            .stretchability = sp.stretchability,
            .shrinkability = sp.shrinkability,
            .glue_styles = styles_for(styles, memo)};
  }
};
// The fields measured_hyphen names, for the size test below.
struct soft_fields {
  real width;
  grapheme_view content;
  styles_ref styles;
  bool later_lines_only;
};
struct measured_hyphen {
  const mapped_text& mt;
  const penalty_alt::soft& from;
  mapping_memo* memo;
  operator penalty_alt::soft() const {
    return {.penalty_width = mt.advance,
            .penalty_content = mt.graphemes,
            .penalty_styles = styles_for(from.penalty_styles, memo),
            .later_lines_only = from.later_lines_only};
  }
};
// The word and non_word copies in measured_text_box name every field of
// their record.
static_assert(sizeof(box_alt::word) == sizeof(text_common) + sizeof(shared_text) + sizeof(real) &&
                  sizeof(box_alt::non_word) == sizeof(text_common) + sizeof(shared_text),
              "the word copies in measured_text_box name every field of their record");
// The penalty and glue paths below build their copy from the inner variant
// and the cost, listing the outer record's fields by hand: a field added to
// either record must be added to those calls too.
static_assert(sizeof(knuth_alt::glue) == sizeof(knuth_glue) + sizeof(real) &&
                  sizeof(knuth_alt::penalty) == sizeof(knuth_penalty) + sizeof(real),
              "the penalty and glue copies in eval_item_in list every field of their record");

template <class T>
T& box_in(knuth& k) {
  return std::get<T>(std::get<knuth_alt::box>(k).b);
}

[[noreturn]] void not_built(const char* what) {
  abort::abort(std::string("eval_knuth: ") + what + " not built yet");
}

// A word or a piece of one (T), as eval_item_in finds it. It is mapped
// first and then made from its fields in the cell, as spaces and hyphens
// are: built apart, a word would be moved into the cell field by field and
// then destroyed.
template <class R, class T>
[[gnu::always_inline]] inline R eval_text(const text_measurer& m, std::int64_t n, const T& w, mapping_memo* memo) {
  mapped_text mt = map_word(m, w.t, borrowed_styles(n, *w.t.styles), w.text, memo);
  return made_from<R, knuth_alt::box>(measured_text_box<T>{w, memo, mt});
}

// The boxes other than text: `item` is the box holding `b`; the result is
// an R (see set_in_copy).
template <class R>
R eval_box(const text_measurer& m, std::int64_t n, const knuth& item, const knuth_box& b) {
  using namespace box_alt;
  if (auto* g = std::get_if<glyph_index>(&b)) {
    const auto ls = borrowed_styles(n, *g->t.styles);
    const auto& st = style_of(ls.style);
    return set_in_copy<R, knuth_alt::box>(
        [&](knuth& k) {
          text_common& t = box_in<glyph_index>(k).t;
          t.graphemes = m.glyph_by_index(ls.font_req, g->index).value_or(grapheme_view{});
          real w =
              m.advance(t.graphemes, 0, util::font_size(st), g->t.writing_mode != css::box::writing_mode::horizontal);
          t.width = w + util::word_spacing(st, w);
        },
        *g);
  }
  if (auto* p = std::get_if<pre_space>(&b)) return {make_box(eval_pre_space(m, n, *p).box), std::nullopt};
  if (auto* c = std::get_if<charlike_space>(&b)) return {make_box(eval_charlike_space(m, n, *c).box), std::nullopt};
  // newline, grapheme_seq, close, outflow_block, indent (an inline block is
  // laid out before it gets here), and an open whose element has no tooltip.
  return {item, std::nullopt};
}

// A counter's text on this page, measured in the line's style. The page
// state comes back noting which page numbers the text read, so that a
// change of them calls for another pass.
template <class R>
R eval_counter(const text_measurer& m, std::int64_t n, const page_info& pi, const box_alt::counter& c) {
  if (!c.content.ptr()) abort::abort("eval_knuth: counter without content");
  auto [utf8_text, next] = eval_gen_content(footnote_number(pi.general->footnote_counter),
                                            prepack::gen_content_alt::counter{*c.content.ptr()}, pi);
  const codepoint::unicodes cps = utf8::string_to_list(utf8_text);
  const std::u32string text(cps.begin(), cps.end());
  box_alt::counter out = c;
  out.t.direction = prepack::text::has_strong_rtl(cps) ? css::box::direction::rtl : css::box::direction::ltr;
  measure_into(m, out.t, borrowed_styles(n, *c.t.styles), text);
  out.text = shared_text(text);
  return {make_box(std::move(out)), std::move(next)};
}

// An inline element's tooltip shows the footnote number of the page it
// lands on. The open is rebuilt only when its tooltip holds such a counter.
std::optional<knuth> eval_open(const page_info& pi, const box_alt::open& o) {
  const prepack::element_stuff* stuff = open_tooltip_stuff(o);
  if (!stuff) return std::nullopt;
  prepack::text_things tooltip;
  tooltip.reserve(stuff->extras->tooltip->size());
  for (const prepack::text_thing& t : *stuff->extras->tooltip)
    tooltip.push_back(resolve_footnote_counter_thing(pi.general->footnote_counter, t));
  if (tooltip == *stuff->extras->tooltip) return std::nullopt;
  prepack::element_stuff resolved = *stuff;
  resolved.extras.edit().tooltip = std::move(tooltip);
  box_alt::open out = o;
  out.box_element_origin = shared<prepack::element_origin>(
      prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(std::move(resolved))});
  return make_box(std::move(out));
}

// The numbers listed while a footnote_numbers_listed is alive, with the
// walk onto a fresh stack, as the memo that replays them is.
struct numbers_listed {
  int scopes = 0;
  std::vector<given_number> given;
};
numbers_listed& listed() { return stack_guard::carried<numbers_listed>(); }

void give_footnote_number(const dom::element_ref& element, std::int64_t number) {
  prepack::targets::set_footnote_counter(element, number);
  if (numbers_listed& l = listed(); l.scopes > 0) l.given.push_back({element, number});
}

// A footnote call numbers its footnote and queues it for the page or the
// column; the call itself stays as it is.
page_info queue_footnote(const page_info& pi, const knuth_alt::footnote& f) {
  general g = *pi.general;
  for (const auto& [name, value] : css::style::counter_reset(style_of(f.style)))
    if (name == "footnote") g.footnote_counter = value;
  ++g.footnote_counter;
  const std::int64_t number = g.footnote_counter;
  // The element remembers its number for target-counter(..., footnote).
  if (f.element.ptr()) give_footnote_number(std::const_pointer_cast<dom::dom_element>(f.element.ptr()), number);
  if (!f.body.ptr()) abort::abort("eval_knuth: footnote call without a body");
  const auto& number_footnote = stages::stages().number_footnote;
  if (!number_footnote) stages::not_built("footnote numbering (page furniture)");
  footnote_thing record = number_footnote(number, *f.body.ptr(), f.style);
  page_info out = pi;
  out.general = shared<general>(std::move(g));
  if (const auto* col = std::get_if<footnote_type_alt::column>(&f.type))
    return append_column_footnote(out, col->column_number, std::move(record));
  accum a = *out.accum;
  a.page_footnotes = rlist::snoc(a.page_footnotes, std::move(record));
  out.accum = shared<accum>(std::move(a));
  return out;
}

}  // namespace

space_eval eval_pre_space(const text_measurer& m, std::int64_t n, const box_alt::pre_space& b) {
  const auto ls = borrowed_styles(n, b.font_req, b.style, b.first_line);
  // No memo here: mapped straight into `own`. The width is an ordinary
  // space's.
  std::optional<space_glue> own;
  map_space(m, ls, nullptr, own);
  space_glue& sp = *own;
  // Built in place in the result: a local copy returned through the variant
  // trips a false uninitialised-use warning in GCC 12 at -O2.
  space_eval r{0, b};
  auto& out = std::get<box_alt::pre_space>(r.box);
  out.graphemes = std::move(sp.mapped.graphemes);
  out.width = sp.width;
  r.width = out.width;
  return r;
}

namespace {

// The advance of the character a character-like space is as wide as, by
// font request, character and size: a footnote's marker ends in a no-break
// space, and every marker measured and packed mapped the same space glyph
// again. Kept only for the product's measurer and for characters the
// request's glyph cache holds, whose mapping after the first warns and
// records nothing more (that first mapping is made as before); keyed by
// the fonts' memo's generation too, so that an emptied or another job's
// memo maps afresh. A slot holds its request weakly, as the request holds
// the job's faces, which must go with the fonts, not with the thread: a
// request gone, the slot answers nothing, even where another request took
// its address. Kept with the thread's canonical tables, emptied with them
// at a job's end.
struct char_advances final : canon::table_base {
  struct slot {
    const fonts::font_req* req = nullptr;
    std::weak_ptr<const fonts::font_req> held;
    std::uint64_t key = 0;  // the fonts' memo's generation
    std::uint64_t size = 0;  // the font size's bits
    char32_t c = 0;
    real advance = 0;
  };
  static constexpr std::size_t count = 64;
  std::array<slot, count> slots{};
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<char_advances>(*this); }
  slot& slot_of(const fonts::font_req* req, char32_t c) {
    const auto a = (reinterpret_cast<std::uintptr_t>(req) >> 4) ^ (std::uintptr_t(c) << 7);
    return slots[(a * 0x9E3779B97F4A7C15ull) >> 58];
  }
};
static_assert(char_advances::count == std::size_t{1} << 6, "slot_of takes the top six bits of its hash");

real char_advance(const text_measurer& m, const req_ref& req, char32_t c, real size) {
  const font_measurer* f = m.as_font_measurer();
  if (!f || !req || c >= fonts::shaped_text_memo::first_high || stage_clock::recording_on.load(std::memory_order_relaxed))
    return m.advance(m.map_char(req, c), 0, size, false);
  const std::uint64_t key = f->memo_generation();
  const auto size_bits = std::bit_cast<std::uint64_t>(static_cast<double>(size));
  const fonts::font_req* r = req.ptr().get();
  char_advances::slot& s = canon::side_table<char_advances>().slot_of(r, c);
  if (s.req == r && s.c == c && s.key == key && s.size == size_bits && !s.held.expired()) return s.advance;
  const real full = m.advance(m.map_char(req, c), 0, size, false);
  s = {r, req.ptr(), key, size_bits, c, full};
  return full;
}

}  // namespace

space_eval eval_charlike_space(const text_measurer& m, std::int64_t n, const box_alt::charlike_space& b) {
  const auto ls = borrowed_styles(n, b.font_req, b.style, b.first_line);
  const auto& st = style_of(ls.style);
  real size = util::font_size(st);
  real w = std::visit(
      [&](const auto& r) -> real {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, space_width_alt::zero>)
          return 0.0;
        else if constexpr (std::is_same_v<T, space_width_alt::ems>)
          return r.factor * size;
        else {
          real full = char_advance(m, ls.font_req, r.code_point, size);
          return std::is_same_v<T, space_width_alt::equal_to_half> ? real(full / 2) : full;
        }
      },
      b.rule);
  // Built in place in the result, as eval_pre_space builds its own.
  space_eval r{0, b};
  auto& out = std::get<box_alt::charlike_space>(r.box);
  out.width = w + util::letter_spacing(st);
  r.width = out.width;
  return r;
}

namespace {

thread_local std::int64_t t_context_items = 0;
thread_local std::int64_t t_keyed_items = 0;
thread_local std::int64_t t_sided_items = 0;
thread_local std::int64_t t_numbered_items = 0;
thread_local inline_block_reads t_inline_read;
thread_local std::uint64_t t_inline_read_writes = 0;
thread_local std::int64_t t_footnote_calls = 0;

bool resets_footnote_counter(const knuth_alt::footnote& f) {
  for (const auto& reset : css::style::counter_reset(style_of(f.style)))
    if (reset.first == "footnote") return true;
  return false;
}

// Every kind but the few a walk meets at nearly every item, which
// eval_item_in evaluates itself; `after()` gives the items after this one:
// only an inline block reads them, and a caller that holds the item at the
// head of its list need not take the list's tail for every item. Out of
// line, so that the frame and the registers these kinds need are not set
// up for every word and space.
template <class R, class After>
[[gnu::noinline]] R eval_rare(const text_measurer& m, const eval_in& in, const page_info& pi, const knuth& item,
                              const After& after) {
  std::int64_t n = in.n;
  // The result is made once, around the evaluated item: the item is copied
  // straight into it (and set there where evaluation measures it), and
  // the page state only where it moved.
  auto unchanged = [&] { return R{item, std::nullopt}; };
  if (auto* b = std::get_if<knuth_alt::box>(&item)) {
    // A piece of a word cut at overflow comes out as it is: a paragraph of
    // words too long for the measure holds one in nearly every line.
    if (std::holds_alternative<box_alt::grapheme_seq>(b->b)) return unchanged();
    // Nor do a forced line break's newline and an element's edges, but for
    // an open whose tooltip may show the page's footnote number: a `<br>`
    // or an inline element in every few lines would bar every such walk.
    if (std::holds_alternative<box_alt::newline>(b->b) || std::holds_alternative<box_alt::close>(b->b))
      return unchanged();
    const box_alt::open* o = open_of(b->b);
    if (o && !open_tooltip_stuff(*o)) return unchanged();
    if (auto* ib = std::get_if<box_alt::inline_block>(&b->b)) {
      bool keyed = false, sided = false, repeatable = false;
      const std::int64_t counted = t_context_items;
      eval_out r = eval_inline_block_keyed(in, pi, *ib, after(), keyed, sided, repeatable);
      ++(keyed ? t_keyed_items : t_context_items);
      if (keyed && sided) ++t_sided_items;
      t_inline_read = {t_context_items - counted, repeatable};
      ++t_inline_read_writes;
      return {std::move(r.item), std::move(r.pi)};
    }
    // A preserved space reads no page either: it is measured as a word is,
    // from its own styles and the fonts alone, and a span kept from
    // wrapping under `white-space: pre` or `pre-wrap` holds one between
    // every two of its words.
    if (std::holds_alternative<box_alt::pre_space>(b->b)) return eval_box<R>(m, n, item, b->b);
    ++t_context_items;
    if (auto* c = std::get_if<box_alt::counter>(&b->b)) {
      if (c->content.ptr() && std::holds_alternative<prepack::counter_content_alt::footnote_counter>(*c->content.ptr()))
        ++t_numbered_items;
      return eval_counter<R>(m, n, pi, *c);
    }
    if (o) {
      if (auto resolved = eval_open(pi, *o)) return {std::move(*resolved), std::nullopt};
      return unchanged();
    }
    return eval_box<R>(m, n, item, b->b);
  }
  if (auto* g = std::get_if<knuth_alt::glue>(&item)) {
    if (auto* z = std::get_if<glue_alt::zero_width_cjk>(&g->g)) {
      auto ls = styles_for_line(n, {}, z->zw_style, z->zw_first_line_style);
      const auto& st = style_of(ls.style);
      return set_in_copy<R, knuth_alt::glue>(
          [&](knuth& k) {
            std::get<glue_alt::zero_width_cjk>(std::get<knuth_alt::glue>(k).g).zw_stretchability =
                util::font_size(st) + util::word_spacing(st, 0);
          },
          *z, g->cost);
    }
    return unchanged();
  }
  if (auto* l = std::get_if<knuth_alt::leader>(&item)) {
    const knuth_leader& ld = *l->l;
    const auto ls = borrowed_styles(n, ld.leader_font_req, ld.leader_style, ld.leader_first_line_style);
    std::u32string text = shown_text(ls, ld.leader_textbuf.str());
    mapped_text mt = m.map(ls.font_req, style_of(ls.style), ld.leader_direction, ld.leader_writing_mode, text);
    knuth_leader r = ld;
    r.single_leader_content = std::move(mt.graphemes);
    r.single_leader_width = mt.advance;
    r.leader_textbuf = shared_text(std::move(text));
    r.leader_width = ld.computed_leader_width ? *ld.computed_leader_width : real(2 * mt.advance);
    return {knuth_alt::leader{std::move(r)}, std::nullopt};
  }
  if (std::holds_alternative<knuth_alt::script_func_head>(item))
    not_built("script functions at layout time need the script host, which is");
  if (auto* f = std::get_if<knuth_alt::footnote>(&item)) {
    ++t_context_items;
    ++t_footnote_calls;
    if (f->style.ptr() && !resets_footnote_counter(*f)) ++t_numbered_items;
    return {item, queue_footnote(pi, *f)};
  }
  // Forced and prohibited breaks, hard penalties, script function tails.
  return unchanged();
}

// A space or soft hyphen the memo does not keep (or with no memo to keep
// it), mapped and made. Out of line with the room its mapping is made in:
// nearly every one a walk meets is found kept, made in eval_item_in from
// the memo's mapping, and that room was cleared and then checked to be
// destroyed at every space and hyphen when it stood in eval_item_in's frame.
template <class R>
[[gnu::noinline]] R eval_space_mapped(const text_measurer& m, const borrowed_line_styles& ls, mapping_memo* memo,
                                      const glue_alt::glue& s, real cost) {
  std::optional<space_glue> own;
  const space_glue& sp = map_space(m, ls, memo, own);
  return made_from<R, knuth_alt::glue>(measured_space{sp, s.glue_styles, memo}, cost);
}
template <class R>
[[gnu::noinline]] R eval_hyphen_mapped(const text_measurer& m, const borrowed_line_styles& ls,
                                       css::box::direction dir, mapping_memo* memo, const penalty_alt::soft& s,
                                       real cost) {
  std::optional<mapped_text> own;
  const mapped_text& mt = map_hyphen(m, ls, dir, memo, own);
  return made_from<R, knuth_alt::penalty>(measured_hyphen{mt, s, memo}, cost);
}

// Words, their pieces, spaces and soft hyphens, tested in the order a
// paragraph holds them most, and the rest through eval_rare. Each entry
// point below has its own instance, so it is made inside its one caller:
// called, it cost the breakers a second frame for every item they
// evaluate.
template <class R, class After>
[[gnu::always_inline]] inline R eval_item_in(const text_measurer& m, const eval_in& in, const page_info& pi,
                                             const knuth& item, const After& after, mapping_memo* memo) {
  const std::int64_t n = in.n;
  if (auto* b = std::get_if<knuth_alt::box>(&item)) {
    if (auto* w = std::get_if<box_alt::word>(&b->b)) return eval_text<R>(m, n, *w, memo);
    if (auto* w = std::get_if<box_alt::non_word>(&b->b)) return eval_text<R>(m, n, *w, memo);
  } else if (auto* g = std::get_if<knuth_alt::glue>(&item)) {
    if (auto* s = std::get_if<glue_alt::glue>(&g->g)) {
      const auto ls = borrowed_styles(n, *s->glue_styles);
      // The space is made from its fields, not copied from the item, so
      // that its styles handle can be the memo's; each field is named.
      static_assert(sizeof(glue_alt::glue) == 3 * sizeof(real) + sizeof(grapheme_view) + sizeof(styles_ref),
                    "the space made here names every field of glue_alt::glue");
      if (memo)
        if (const space_glue* kept = memo->find_space(ls.font_req, ls.style))
          return made_from<R, knuth_alt::glue>(measured_space{*kept, s->glue_styles, memo}, g->cost);
      return eval_space_mapped<R>(m, ls, memo, *s, g->cost);
    }
  } else if (auto* p = std::get_if<knuth_alt::penalty>(&item)) {
    if (auto* s = std::get_if<penalty_alt::soft>(&p->p)) {
      const auto ls = borrowed_styles(n, *s->penalty_styles);
      const css::box::direction dir = css::style::direction(style_of(s->penalty_style()));
      // Made from its fields, as a space is.
      static_assert(sizeof(penalty_alt::soft) == sizeof(soft_fields),
                    "the hyphen made here names every field of penalty_alt::soft");
      if (memo)
        if (const mapped_text* kept = memo->find(ls.font_req, ls.style, dir))
          return made_from<R, knuth_alt::penalty>(measured_hyphen{*kept, *s, memo}, p->cost);
      return eval_hyphen_mapped<R>(m, ls, dir, memo, *s, p->cost);
    }
  }
  return eval_rare<R>(m, in, pi, item, after);
}

}  // namespace

std::int64_t context_items_evaluated() { return t_context_items; }
std::int64_t keyed_items_evaluated() { return t_keyed_items; }
std::int64_t sided_items_evaluated() { return t_sided_items; }
std::int64_t numbered_items_evaluated() { return t_numbered_items; }
inline_block_reads take_inline_block_reads() {
  ++t_inline_read_writes;
  return std::exchange(t_inline_read, {});
}

eval_counts eval_counts_now() {
  return {t_context_items, t_keyed_items, t_sided_items, t_numbered_items, t_footnote_calls, t_inline_read,
          t_inline_read_writes};
}

void repeat_eval_counts(const eval_counts& before, const eval_counts& after) {
  t_context_items += after.context - before.context;
  t_keyed_items += after.keyed - before.keyed;
  t_sided_items += after.sided - before.sided;
  t_numbered_items += after.numbered - before.numbered;
  t_footnote_calls += after.footnote_calls - before.footnote_calls;
  if (after.last_inline_writes != before.last_inline_writes) {
    t_inline_read = after.last_inline;
    ++t_inline_read_writes;
  }
}

footnote_numbers_listed::footnote_numbers_listed() { ++listed().scopes; }
footnote_numbers_listed::~footnote_numbers_listed() {
  numbers_listed& l = listed();
  if (--l.scopes == 0) std::vector<given_number>().swap(l.given);
}

std::size_t footnote_numbers_given() { return listed().given.size(); }

std::vector<given_number> footnote_numbers_since(std::size_t from) {
  const std::vector<given_number>& given = listed().given;
  return {given.begin() + static_cast<std::ptrdiff_t>(std::min(from, given.size())), given.end()};
}

void keep_last_footnote_numbers(std::size_t from) {
  std::vector<given_number>& given = listed().given;
  if (given.size() < from + 2) return;
  std::unordered_set<const dom::dom_element*> seen;
  std::vector<given_number> last;
  for (std::size_t i = given.size(); i-- > from;)
    if (seen.insert(given[i].element.get()).second) last.push_back(std::move(given[i]));
  given.resize(from);
  given.insert(given.end(), std::make_move_iterator(last.rbegin()), std::make_move_iterator(last.rend()));
}

void give_footnote_numbers(const std::vector<given_number>& numbers) {
  for (const given_number& n : numbers) give_footnote_number(n.element, n.number);
}

page_key page_key_of(const page_info& pi) {
  const general& g = *pi.general;
  return {std::bit_cast<std::uint64_t>(static_cast<double>(g.body_area.top - g.body_area.bottom)),
          std::bit_cast<std::uint64_t>(static_cast<double>(g.body_area.top)), is_right_page(pi), g.writing_mode,
          pi.flags.max_page_area};
}

bool keys_alike(const page_key& a, const page_key& b, bool sided) {
  page_key c = b;
  if (!sided) c.right_page = a.right_page;
  return a == c;
}

eval_item_out eval_item_with(const text_measurer& m, const eval_in& in, const page_info& pi, const knuth& item,
                             const items& after) {
  return eval_item_in<eval_item_out>(m, in, pi, item, [&]() -> const items& { return after; }, nullptr);
}

eval_item_out eval_item_with(const text_measurer& m, const eval_in& in, const page_info& pi, const knuth& item,
                             const items& after, mapping_memo& memo) {
  return eval_item_in<eval_item_out>(m, in, pi, item, [&]() -> const items& { return after; }, &memo);
}

namespace {

// Every item eval_item_cell's front below leaves. Flattened: in this body
// the compiler left the fonts' memo probe that map_here brings in as calls
// of its own (the hash, the find, the handle), and the copy of a word's
// text handle and the hyphen's conversion too.
[[gnu::noinline, gnu::flatten]] eval_cell_out eval_item_cell_full(const text_measurer& m, const eval_in& in,
                                                                   const page_info& pi, const items& rest,
                                                                   mapping_memo& memo) {
  return eval_item_in<eval_cell_out>(m, in, pi, rest.head(), [&] { return rest.tail(); }, &memo);
}

// The slot of the thread's words measured that holds the word as map_word
// would find it for this line, or null where map_word would go another way
// or find none: the measurer not the product's, a first line's styles, no
// request or style, the clock counting, the table not found yet this walk;
// and for a word with no text object or styles record, which map_word
// finds under the empty ones. Each handle is compared as soon as it is
// read, so that few are held at once.
template <class T>
[[gnu::always_inline]] inline word_front::slot* kept_word_slot(const text_measurer& m, std::int64_t n, const T& w,
                                                               const mapping_memo& memo) {
  const font_measurer* f = m.as_font_measurer();
  const std::u32string* chars = w.text.handle().get();
  const text_styles* ts = w.t.styles.held();
  word_front* front = memo.found_front();
  if (!f || !chars || !ts || !front || (n == 1 && ts->first_line)) return nullptr;
  const fonts::font_req* req = ts->font_req.ptr().get();
  if (!req) return nullptr;
  word_front::slot& s = front->slot_of(chars, req);
  if (s.text.handle().get() != chars || s.req != req) return nullptr;
  const std::uint64_t key =
      2 * f->memo_generation() + (w.t.writing_mode != css::box::writing_mode::horizontal ? 1 : 0);
  const css::style::style* st = ts->style.ptr().get();
  if (s.key != key || !st || stage_clock::recording_on.load(std::memory_order_relaxed)) return nullptr;
  if (s.size != std::bit_cast<std::uint64_t>(util::font_size(*st)) ||
      s.spacing != std::bit_cast<std::uint64_t>(util::letter_spacing(*st)))
    return nullptr;
  return &s;
}

// A word or piece of one (T) found kept, made in its cell from its fields
// as measured_text_box makes it from map_word's answer, with the styles
// handle lent inline (styles_ready has held).
template <class T>
struct kept_word_box {
  const T& source;
  const word_front::slot& s;
  std::shared_ptr<const fonts::grapheme>& first;
  mapping_memo& memo;
  [[gnu::always_inline]] text_common fields() const noexcept {
    const text_common& t = every_field_listed(source.t);
    return {.width = s.advance,
            .graphemes = grapheme_view::whole_from_first(std::move(first), s.graphemes),
            .styles = memo.share_ready_styles(t.styles),
            .direction = t.direction,
            .writing_mode = t.writing_mode};
  }
  [[gnu::always_inline]] operator T() const noexcept {
    if constexpr (std::is_same_v<T, box_alt::word>)
      return {.t = fields(), .text = source.text, .hyphenation_cost = source.hyphenation_cost};
    else
      return {.t = fields(), .text = source.text};
  }
};

// A space found in the memo, made as measured_space makes it, the same way.
struct kept_space {
  const space_glue& sp;
  const styles_ref& styles;
  mapping_memo& memo;
  [[gnu::always_inline]] operator glue_alt::glue() const noexcept {
    return {.glue_width = sp.width,
            .glue_content = sp.mapped.graphemes,
            .stretchability = sp.stretchability,
            .shrinkability = sp.shrinkability,
            .glue_styles = memo.share_ready_styles(styles)};
  }
};

}  // namespace

// A front for the items nearly every step of a walk evaluates, a word or
// piece found in the thread's words measured and a space found in the
// memo, made with no call, so that only a few registers are saved around
// them and nothing passes through memory; the body (eval_item_cell_full)
// is called for everything else, and for these too where their styles
// handle or their cell would take a call (a refill of the lent handles,
// the pool of cells empty). The call is not a jump: GCC 12 makes no tail
// call of a function that returns through memory.
[[gnu::flatten]] eval_cell_out eval_item_cell(const text_measurer& m, const eval_in& in, const page_info& pi,
                                             const items& rest, mapping_memo& memo) {
  const knuth& item = rest.head();
  if (auto* b = std::get_if<knuth_alt::box>(&item)) {
    if (auto* w = std::get_if<box_alt::word>(&b->b)) {
      if (const word_front::slot* s = kept_word_slot(m, in.n, *w, memo))
        if (memo.styles_ready(w->t.styles) && plist_builder<knuth>::pooled_cell_ready())
          if (auto first = s->first_grapheme.lock())
            return eval_cell_out(eval_cell_out::pooled_t{}, std::in_place_type<knuth_alt::box>,
                                 kept_word_box<box_alt::word>{*w, *s, first, memo});
    } else if (auto* w = std::get_if<box_alt::non_word>(&b->b)) {
      if (const word_front::slot* s = kept_word_slot(m, in.n, *w, memo))
        if (memo.styles_ready(w->t.styles) && plist_builder<knuth>::pooled_cell_ready())
          if (auto first = s->first_grapheme.lock())
            return eval_cell_out(eval_cell_out::pooled_t{}, std::in_place_type<knuth_alt::box>,
                                 kept_word_box<box_alt::non_word>{*w, *s, first, memo});
    }
  } else if (auto* g = std::get_if<knuth_alt::glue>(&item)) {
    if (auto* sg = std::get_if<glue_alt::glue>(&g->g)) {
      const text_styles& ts = *sg->glue_styles;
      if (!(in.n == 1 && ts.first_line))
        if (const space_glue* kept = memo.find_space(ts.font_req, ts.style))
          if (memo.styles_ready(sg->glue_styles) && plist_builder<knuth>::pooled_cell_ready())
            return eval_cell_out(eval_cell_out::pooled_t{}, std::in_place_type<knuth_alt::glue>,
                                 kept_space{*kept, sg->glue_styles, memo}, g->cost);
    }
  }
  return eval_item_cell_full(m, in, pi, rest, memo);
}

namespace {
template <class Entry>
Entry& keep_entry(std::vector<Entry>& kept, Entry e) {
  // A paragraph uses a few keys; one that uses many starts over rather than
  // searching a long list at every space.
  constexpr std::size_t most = 32;
  if (kept.size() == most) kept.clear();
  // Room for a few at the first: a walk's memo keeps a key or two of each
  // kind (a style or two), and growing to them one doubling at a time
  // allocated twice as often as keeping them did.
  constexpr std::size_t first_room = 4;
  if (kept.capacity() == 0) kept.reserve(first_room);
  return kept.emplace_back(std::move(e));
}
}  // namespace

const mapped_text& mapping_memo::keep(const req_ref& req, const style_ref& style, css::box::direction dir,
                                      mapped_text mapped) {
  return keep_entry(hyphens_, entry{req, style, dir, std::move(mapped)}).mapped;
}

mapping_memo::~mapping_memo() = default;

void mapping_memo::clear() {
  hyphens_.clear();
  spaces_.clear();
}

const space_glue& mapping_memo::keep_space(const req_ref& req, const style_ref& style, space_glue glue) {
  return keep_entry(spaces_, space_entry{req, style, std::move(glue)}).glue;
}

const prepack::element_stuff* open_tooltip_stuff(const box_alt::open& o) {
  const prepack::element_stuff* stuff = prepack::origin_stuff(*o.box_element_origin);
  return stuff && stuff->extras->tooltip ? stuff : nullptr;
}

bool has_first_line_style(const knuth& k) {
  if (auto* l = std::get_if<knuth_alt::leader>(&k)) return l->l->leader_first_line_style.has_value();
  if (auto* t = text_box_fields(k))
    return !box_as<box_alt::grapheme_seq>(k) && t->first_line().has_value();
  if (auto* p = box_as<box_alt::pre_space>(k)) return p->first_line.get().has_value();
  if (auto* c = box_as<box_alt::charlike_space>(k)) return c->first_line.get().has_value();
  if (auto* p = std::get_if<knuth_alt::penalty>(&k))
    if (auto* s = std::get_if<penalty_alt::soft>(&p->p)) return s->penalty_first_line_style().has_value();
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) {
    if (auto* s = std::get_if<glue_alt::glue>(&g->g)) return s->glue_first_line_style().has_value();
    if (auto* z = std::get_if<glue_alt::zero_width_cjk>(&g->g)) return z->zw_first_line_style.has_value();
  }
  return false;
}

}  // namespace zelvar::pack::knuth
