#include "pack/para/para_items.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "base/utf8.h"
#include "css/style/derived.h"
#include "css/style/style.h"
#include "fonts/font_context.h"
#include "fonts/text_memo.h"
#include "pack/block/box_rules.h"
#include "pack/block/lent_items.h"
#include "hyph/apply_case.h"
#include "hyph/hyph.h"
#include "pack/costs/break_cost.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/style_access.h"
#include "pack/knuth/line_ends.h"
#include "pack/paginator/eval_text.h"
#include "pack/para/kept_slots.h"
#include "pack/para/word_texts.h"
#include "css/style/queries.h"
#include "prepack/prepack.h"
#include "prepack/text.h"
#include "prepack/used_style.h"

namespace zelvar::pack::para_main {

using namespace knuth;

namespace {

[[noreturn]] void not_built(const std::string& what) { abort::abort("para_items: " + what + " not built yet"); }

// The styles record the context's words, spaces and hyphens share.
const styles_ref& styles_of(const span_context& c) {
  return kept_text_styles(c.styles, c.font_req, c.style, c.first_line);
}

// What the text boxes of one context take from it and the page: found
// once for a list of spans rather than at each word, as neither changes
// while the list's items are made.
struct text_setting {
  const styles_ref& styles;  // the context's own kept record
  css::box::direction direction;
  css::box::writing_mode writing_mode;
  real cost;
};
text_setting setting_of(const page_info& pi, const span_context& c) {
  return {styles_of(c), c.direction, pi.general->writing_mode, c.cost};
}

// The text fields of an item in the setting. Returned as a prvalue, so the
// word made in its cell below builds them where they stay.
pack::knuth::text_common text_fields(const text_setting& s) {
  return {.width = 0, .graphemes = {}, .styles = s.styles, .direction = s.direction, .writing_mode = s.writing_mode};
}
pack::knuth::text_common text_fields(const page_info& pi, const span_context& c) {
  return text_fields(setting_of(pi, c));
}

pack::knuth::knuth with_cost_glue(knuth_glue g, real cost) { return knuth_alt::glue{std::move(g), cost}; }
pack::knuth::knuth wrap_opportunity(real cost) { return with_cost_glue(glue_alt::wrap_opportunity{}, cost); }

glue_alt::glue space_glue(const styles_ref& styles) {
  return {.glue_width = 0, .glue_content = {}, .stretchability = 0, .shrinkability = 0, .glue_styles = styles};
}

// A word or an ordinary space made right in its cell. An item made empty
// and then filled is value-initialised first, which clears the cell's room
// for the largest kind; converted from one of these, the box's or glue's
// own alternative is built from its fields where it stays, with nothing
// cleared before and nothing moved after.
struct word_here {
  const text_setting& s;
  shared_text& text;
  operator box_alt::word() const noexcept {
    return {.t = text_fields(s), .text = std::move(text), .hyphenation_cost = s.cost};
  }
};
struct space_here {
  const styles_ref& styles;
  operator glue_alt::glue() const noexcept { return space_glue(styles); }
};
// The same with the styles handle taken from a lease on the context's
// record (spans_items), counted up when the lease was made.
struct leased_word_here {
  const text_setting& s;
  styles_lease& lease;
  shared_text& text;
  operator box_alt::word() const noexcept {
    return {.t = {.width = 0,
                  .graphemes = {},
                  .styles = lease.take(),
                  .direction = s.direction,
                  .writing_mode = s.writing_mode},
            .text = std::move(text),
            .hyphenation_cost = s.cost};
  }
};
struct leased_space_here {
  styles_lease& lease;
  operator glue_alt::glue() const noexcept {
    return {.glue_width = 0, .glue_content = {}, .stretchability = 0, .shrinkability = 0, .glue_styles = lease.take()};
  }
};

// A word's or space's item is made in a cell of the thread's pool where it
// holds one: put there through the builder's ordinary way, the new list
// was assigned over the old, whose handle was then emptied, read back and
// tested for a cell to let go of, at every word and space. The ordinary
// way is left to calls of their own for an empty pool: inline, it took
// the word's making by its address, and the word's text, moved from, was
// then read back and tested to be let go of at every word.
[[gnu::noinline]] void push_word_made(item_builder& out, const text_setting& setting, shared_text&& text) {
  out.emplace_back(std::in_place_type<knuth_alt::box>, word_here{setting, text});
}
[[gnu::noinline]] void push_space_made(item_builder& out, const styles_ref& styles, real cost) {
  out.emplace_back(std::in_place_type<knuth_alt::glue>, space_here{styles}, cost);
}

// Inline always, as push_word below with the word table is: the cell's
// making and the conversion become one body within the loop of
// spans_items, which makes most of a paragraph's items.
[[gnu::always_inline]] inline void push_space_glue(item_builder& out, const styles_ref& styles, real cost) {
  if (item_builder::pooled_cell_ready()) [[likely]]
    out.emplace_back_pooled(std::in_place_type<knuth_alt::glue>, space_here{styles}, cost);
  else
    push_space_made(out, styles, cost);
}
// The same with the space's styles handle from a lease on `styles`.
[[gnu::always_inline]] inline void push_space_glue(item_builder& out, styles_lease& lease, const styles_ref& styles,
                                                   real cost) {
  if (item_builder::pooled_cell_ready()) [[likely]]
    out.emplace_back_pooled(std::in_place_type<knuth_alt::glue>, leased_space_here{lease}, cost);
  else
    push_space_made(out, styles, cost);
}

// Whether a text in the style is set with its hyphenation points shown
// (hyphens: zelvar-expand-all with patterns to find them).
bool shows_hyphen_dots(const css::style::style& s) {
  return css::style::hyphens(s) == css::text::hyphens::zelvar_expand_all &&
         !std::holds_alternative<css::text::patterns_none>(css::style::hyphenate_patterns(s).v);
}

bool is_glue_of(const pack::knuth::knuth& k, bool zero_width_kind) {
  auto* g = std::get_if<knuth_alt::glue>(&k);
  if (!g) return false;
  bool zw = std::holds_alternative<glue_alt::wrap_opportunity>(g->g) ||
            std::holds_alternative<glue_alt::zero_width_cjk>(g->g);
  return zw == zero_width_kind;
}

// Declarations cascaded over a parent style in an element's context.
style_ref restyled(const dom::element_ref& e, const style_ref& parent, const css::pdecls::pdeclarations<>& decls) {
  return prepack::compute_element_style(
      e, css::pdecls::add_to_spec_style(decls, css::style::spec_style_without_props(css::style::parent_yes{parent.ptr()})));
}

// An inline element's style within the first line: its own declarations
// cascaded again, this time under the enclosing first-line style, so that
// what it sets itself still wins over the first line's. A box that no
// element stands for (a bidi run, an expansion) just inherits.
pack::knuth::maybe_first_line element_first_line(const page_info& pi, const pack::knuth::maybe_first_line& enclosing,
                                           const prepack::element_origin& origin) {
  if (!enclosing) return std::nullopt;
  style_ref style;
  const prepack::element_stuff* stuff = prepack::origin_stuff(origin);
  if (const auto* e = stuff ? std::get_if<prepack::element_info_alt::element>(&stuff->element_info) : nullptr) {
    const dom::pdecls_ref own = dom::element_pdecls(e->value.element);
    style = restyled(e->value.element, enclosing->style, own ? own->list : css::pdecls::pdeclarations<>{});
  } else if (const auto* p =
                 stuff ? std::get_if<prepack::element_info_alt::pseudo_element>(&stuff->element_info) : nullptr) {
    const auto& list = p->value->pseudo_element_pdecls.list;
    style = restyled(p->value->pseudo_element_parent.element, enclosing->style,
                     list ? list->list : css::pdecls::pdeclarations<>{});
  } else {
    style = css::style::anonymous_box_style(enclosing->style.ptr());
  }
  return pack::knuth::first_line_styles{font_req_of(pi, *style), style};
}

// Stands for any one field's value, to count an aggregate's fields: it
// can be built from as many of these as it has fields, and no more.
struct any_field {
  template <class T>
  operator T() const;
};
template <class T, std::size_t... I>
constexpr bool built_from_fields(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), any_field{})...}; };
}

// An inline element: open, children, close, with the break opportunities
// at its edges moved outside it.
void nested_items(const page_info& pi, const span_context& c, const prepack::nested_span& n,
                  item_builder& out) {
  if (!n.span_style) abort::abort("para_items: inline element without a style");
  const css::style::style& s = *n.span_style;
  css::box::direction dir = c.direction;
  if (n.span_direction) dir = (*n.span_direction % 2) ? css::box::direction::rtl : css::box::direction::ltr;
  const bool right_page = is_right_page(pi);
  // A paragraph's inline elements are mostly a few styles met again and
  // again (every emphasis, every link), and each making of the record ends
  // in a canonicalisation: the remembered record is that same canonical one.
  auto used = box_rules::kept_used_style(n.span_style.ptr(), right_page, *n.span_bg, c.width, c.width);
  real start = used_style::left_edge_width(*used), end = used_style::right_edge_width(*used);
  if (css::style::direction(s) == css::box::direction::rtl) std::swap(start, end);

  // Made whole: a copy of the context would copy the handles replaced here.
  // Every field is named, so one added to the context must be added here:
  // the count of fields is checked, as a size check misses a small field in
  // padding. The styles record starts empty: it is made from the fields at
  // the first word that needs it.
  static_assert(built_from_fields<span_context>(std::make_index_sequence<8>{}) &&
                    !built_from_fields<span_context>(std::make_index_sequence<9>{}),
                "nested_items names every field of the span context");
  span_context inner{.font_req = font_req_of(pi, s),
                     .style = n.span_style,
                     .first_line = element_first_line(pi, c.first_line, n.span_element_origin),
                     .direction = dir,
                     .context = c.context,
                     .width = c.width,
                     .cost = c.cost + wrap_inside_cost(s),
                     .styles = {}};
  item_builder kids;
  spans_items(pi, inner, n.span_content, kids);

  box_alt::open o;
  o.box_start_edge = start;
  o.box_font_req = inner.font_req;
  o.box_style = n.span_style;
  o.box_used_style = held<used_style::used_style>(used);
  o.box_first_line_style = inner.first_line;
  o.box_parent_style = c.style;
  o.box_dir = dir;
  o.box_element_origin = prepack::shared<prepack::element_origin>(n.span_element_origin);
  o.box_element_type = n.span_type;

  // The open is moved once, into the record its item holds: made a box
  // and an item first and then pushed, its many handles moved four times
  // over.
  const auto push_open = [&] { out.emplace_back(std::in_place_type<knuth_alt::box>, std::move(o)); };
  // The children are this element's own: their cells go over to `out`,
  // and the items are neither moved nor copied.
  const pack::knuth::knuth* first = kids.empty() ? nullptr : &kids.front();
  // Whether a prohibited break already follows the open, where a glue that
  // opens the element and a glue that closes it are the same one.
  bool held_after_open = false;
  if (first && is_glue_of(*first, true)) {
    kids.move_front_to(out);  // the break lies before the element
    push_open();
    out.push_back(knuth_alt::prohibited_break{});
  } else if (first && is_glue_of(*first, false)) {
    out.push_back(wrap_opportunity(item_cost(*first)));
    push_open();
    out.push_back(knuth_alt::prohibited_break{});
    held_after_open = true;
  } else {
    push_open();
  }
  // A forced break last goes after the close, and a space last after a
  // prohibited break, with a wrap opportunity after the close. Each takes a
  // cell of its own at the end while the item before it takes its former
  // cell: the cell before the last is never looked for, a walk over all the
  // element holds, which nested elements made again at every level.
  const bool break_last = !kids.empty() && std::holds_alternative<knuth_alt::forced_break>(kids.back());
  const bool glue_last = !break_last && !kids.empty() && std::holds_alternative<knuth_alt::glue>(kids.back()) &&
                         css::style::white_space(*c.style) != css::text::white_space::nowrap;
  // A bare wrap opportunity last (an inner element's, after its space and
  // close) goes after the close as it is. Kept inside behind a prohibited
  // break, it would stand between the line's end and the inner element's
  // space, which the line end then could not drop: a line ending so
  // measured a space too wide and broke one word early.
  if (break_last || (glue_last && pack::knuth::is_wrap_opportunity(kids.back()))) {
    pack::knuth::knuth fb = kids.exchange_back(make_box(box_alt::close{end}));
    out.append(std::move(kids));
    out.push_back(std::move(fb));
  } else if (glue_last) {
    const real last_cost = item_cost(kids.back());
    // An element of one glue alone (a space, or the zero width space of a
    // line break opportunity element) has its prohibited break already: a
    // second one right after it only lengthened every line through it.
    if (held_after_open && &kids.front() == &kids.back()) {
      out.append(std::move(kids));
    } else {
      pack::knuth::knuth g = kids.exchange_back(knuth_alt::prohibited_break{});
      out.append(std::move(kids));
      out.push_back(std::move(g));
    }
    out.push_back(make_box(box_alt::close{end}));
    out.push_back(wrap_opportunity(last_cost));
  } else {
    out.append(std::move(kids));
    out.push_back(make_box(box_alt::close{end}));
  }
}

void sep_items(const page_info& pi, const span_context& c, const prepack::separator& sep,
               item_builder& out) {
  namespace sa = prepack::separator_alt;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, sa::charlike_space>) {
          box_alt::charlike_space b;
          b.rule = std::visit(
              [](const auto& w) -> space_width {
                using W = std::decay_t<decltype(w)>;
                if constexpr (std::is_same_v<W, prepack::space_width_alt::zero>) return space_width_alt::zero{};
                else if constexpr (std::is_same_v<W, prepack::space_width_alt::ems>) return space_width_alt::ems{w.value};
                else if constexpr (std::is_same_v<W, prepack::space_width_alt::equal_to>)
                  return space_width_alt::equal_to{w.ch};
                else return space_width_alt::equal_to_half{w.ch};
              },
              v.width);
          b.code_point = v.ch;
          b.font_req = c.font_req;
          b.style = c.style;
          b.first_line = c.first_line;
          out.push_back(make_box(b));
        } else if constexpr (std::is_same_v<T, sa::wrap_space>) {
          push_space_glue(out, styles_of(c), c.cost);
        } else if constexpr (std::is_same_v<T, sa::nowrap_space>) {
          out.push_back(knuth_alt::prohibited_break{});
          push_space_glue(out, styles_of(c), c.cost);
        } else if constexpr (std::is_same_v<T, sa::pre_space>) {
          box_alt::pre_space b;
          b.font_req = c.font_req;
          b.style = c.style;
          b.first_line = c.first_line;
          out.push_back(make_box(b));
        } else if constexpr (std::is_same_v<T, sa::zwsp>) {
          out.push_back(with_cost_glue(glue_alt::zwsp{}, c.cost));
        } else if constexpr (std::is_same_v<T, sa::wrap_opportunity>) {
          out.push_back(wrap_opportunity(c.cost));
        } else if constexpr (std::is_same_v<T, sa::cjk_zw_space>) {
          if (css::style::text_justify(*c.style) == css::text::text_justify::cjk)
            out.push_back(with_cost_glue(glue_alt::zero_width_cjk{0, c.style, c.first_line}, c.cost));
          else
            out.push_back(wrap_opportunity(c.cost));
        } else {  // newline
          out.push_back(make_box(box_alt::newline{}));
          out.push_back(knuth_alt::forced_break{css::style::zelvar_forced_breaks(*c.style)});
        }
      },
      sep);
  (void)pi;
}

// Generated text evaluated while items are made sees the page's footnote
// number only inside a footnote call.
footnote_number footnote_of(const page_info& pi, const span_context& c) {
  if (c.context != prepack::script_func_context::script_func_context_footnote_call) return std::nullopt;
  return pi.general->footnote_counter;
}

// A named string that only the page knows: its text now, turned into spans
// in the enclosing style and breakable as inside an inline element.
void string_items(const page_info& pi, const span_context& c, const prepack::gen_content& g,
                  item_builder& out) {
  const std::string text = eval_gen_content(footnote_of(pi, c), g, pi).first;
  if (text.empty()) return;
  const auto& log = pi.general->log.ptr();
  const auto& loader = pi.general->loader.ptr();
  if (!log || !loader) abort::abort("para_items: the page state has no log or loader for a named string");
  const prepack::spans spans = prepack::text::text_to_spans(
      *loader, *log, c.style.ptr(),
      prepack::spans(std::vector<prepack::span>{prepack::span_alt::text{textbuf::from_string(text)}}));
  span_context inner = c;
  inner.cost = c.cost + break_tuning::wrap_inside_auto_cost();
  spans_items(pi, inner, spans, out);
}

bool shows_footnote_number(const pack::knuth::knuth& k) {
  const auto* n = box_as<box_alt::counter>(k);
  return n && n->content.ptr() &&
         std::holds_alternative<prepack::counter_content_alt::footnote_counter>(*n->content.ptr());
}

// A call of one counter, as calls mostly are, holds nothing before its
// number that a line could end at.
bool counter_alone(const prepack::span& call) {
  const auto* n = std::get_if<prepack::nested_span>(&call);
  if (n == nullptr || n->span_content->size() != 1) return false;
  const auto* g = std::get_if<prepack::span_alt::gen_content>(&n->span_content->front());
  return g != nullptr && std::holds_alternative<prepack::gen_content_alt::counter>(g->value);
}

// A footnote call's items after its footnote. The footnote is counted
// where its item stands, and the number reads the count where it is set:
// a line ending in the call's own text before the number would set the
// number on the next line, maybe on the next page, whose count may have
// been reset. So no line ends there: a space or wrap opportunity before
// the number is kept from breaking, a hyphen's or a line feed's break
// goes, and a word there is not hyphenated when lines are made. A call
// that shows no number keeps its breaks.
void append_call_items(item_builder&& call, item_builder& out) {
  plist<pack::knuth::knuth> l = call.take();
  const auto dropped = [](const pack::knuth::knuth& k) {
    return std::holds_alternative<knuth_alt::penalty>(k) || std::holds_alternative<knuth_alt::forced_break>(k);
  };
  bool may_break = false, number = false;
  for (const pack::knuth::knuth& k : l) {
    if ((number = shows_footnote_number(k))) break;
    may_break = may_break || dropped(k) || std::holds_alternative<knuth_alt::glue>(k) || box_as<box_alt::word>(k);
  }
  if (!number || !may_break) {
    out.append(std::move(l));
    return;
  }
  bool before = true;
  for (const pack::knuth::knuth& k : l) {
    before = before && !shows_footnote_number(k);
    if (!before) {
      out.push_back(k);
    } else if (const auto* w = box_as<box_alt::word>(k)) {
      out.push_back(make_box(box_alt::non_word{w->t, w->text}));
    } else if (!dropped(k)) {
      if (std::holds_alternative<knuth_alt::glue>(k)) out.push_back(knuth_alt::prohibited_break{});
      out.push_back(k);
    }
  }
}

}  // namespace

shared_text keep_word(word_texts& m, word_texts::slot* e, std::u32string_view chars, std::uint64_t h) {
  if (m.size >= word_texts::max_entries) {
    m.slots.assign(m.slots.size(), {});
    m.size = 0;
    e = &m.find(chars, h);
  } else if (2 * (m.size + 1) > m.slots.size()) {
    m.grow();
    e = &m.find(chars, h);
  }
  e->hash = h;
  e->text = std::make_shared<const std::u32string>(chars);
  e->size = static_cast<std::uint32_t>(chars.size());
  if (chars.size() <= word_texts::in_slot) std::copy(chars.begin(), chars.end(), e->head);
  ++m.size;
  return shared_text(e->text);
}

namespace {

[[gnu::always_inline]] inline shared_text text_of(word_texts& m, const prepack::span_text& t) {
  const std::u32string_view chars(t.chars().data(), t.size());
  if (chars.size() > word_texts::max_word) return shared_text(std::u32string(chars));
  const std::uint64_t h = word_texts::hash_of(chars);
  word_texts::slot* e = &m.find(chars, h);
  if (e->text) return shared_text(e->text);
  return keep_word(m, e, chars, h);
}

// A word of the span's text made in its cell, its text found in the
// table in the same body: found by a call of its own, the text came back
// through the caller's frame, to be moved into the word and then destroyed
// there, at every word. Inline always, in the loop of spans_items: made by
// a call, each word and space set up a frame and saved and restored six
// registers, and the table's probe was a call of its own again: together
// some 7% of what making a paragraph's items cost.
[[gnu::always_inline]] inline void push_word(item_builder& out, word_texts& words, const text_setting& setting,
                                             const prepack::span_text& t) {
  shared_text text = text_of(words, t);
  if (item_builder::pooled_cell_ready()) [[likely]]
    out.emplace_back_pooled(std::in_place_type<knuth_alt::box>, word_here{setting, text});
  else
    push_word_made(out, setting, std::move(text));
}
// The same with the word's styles handle from a lease on the setting's.
[[gnu::always_inline]] inline void push_word(item_builder& out, word_texts& words, const text_setting& setting,
                                             styles_lease& lease, const prepack::span_text& t) {
  shared_text text = text_of(words, t);
  if (item_builder::pooled_cell_ready()) [[likely]]
    out.emplace_back_pooled(std::in_place_type<knuth_alt::box>, leased_word_here{setting, lease, text});
  else
    push_word_made(out, setting, std::move(text));
}

// The hyphenation points of a text with their scores, from the dictionary
// of the style's patterns for its language; none without a dictionary.
hyphen_opportunity::hyphen_opportunities hyphenation_points(const page_info& pi, const css::style::style& s,
                                                            const std::string& text) {
  const auto* url = std::get_if<css::text::patterns_url>(&css::style::hyphenate_patterns(s).v);
  const general& g = *pi.general;
  auto store = std::static_pointer_cast<hyph::hyph>(g.hyph.ptr());
  if (!url || !store || !g.log.ptr() || !g.loader.ptr()) return {};
  auto dict = hyph::get_hyphen_dict(*g.log.ptr(), *g.loader.ptr(), url->loc, style_access::lang_string(s), *store);
  if (!dict) return {};
  return apply_case::find_hyphen_opportunities(*dict, static_cast<long>(css::style::hyphenate_before(s)),
                                               static_cast<long>(css::style::hyphenate_after(s)), text);
}

// One hyphenation dot between two pieces of a word: a small inline element
// holding a middle dot, sized by how good the point is.
void dot_items(const page_info& pi, const span_context& c, double factor, item_builder& out) {
  const hyphen_dot dot = hyphen_dot_style(pi, c.style, factor);
  pack::knuth::maybe_first_line first_line;
  if (c.first_line) {
    const hyphen_dot fl = hyphen_dot_style(pi, c.first_line->style, factor);
    first_line = pack::knuth::first_line_styles{fl.font_req, fl.style};
  }
  box_alt::open o;
  o.box_font_req = dot.font_req;
  o.box_style = dot.style;
  o.box_used_style = held<used_style::used_style>(used_style::borders_only_used_style(*dot.style));
  o.box_first_line_style = first_line;
  o.box_parent_style = c.style;
  o.box_dir = c.direction;
  o.box_element_origin = prepack::shared<prepack::element_origin>(prepack::element_origin_alt::unknown_origin{});
  o.box_element_type = prepack::element_type_alt::original{};
  out.push_back(make_box(std::move(o)));
  span_context inner = c;
  inner.font_req = dot.font_req;
  inner.style = dot.style;
  inner.first_line = first_line;
  out.push_back(make_box(box_alt::non_word{text_fields(pi, inner), shared_text(U"\u00B7")}));
  out.push_back(make_box(box_alt::close{0}));
}


}  // namespace

real wrap_inside_cost(const css::style::style& s) {
  switch (css::style::zelvar_wrap_inside(s)) {
    case css::text::zelvar_wrap_inside::auto_: return break_tuning::wrap_inside_auto_cost();
    case css::text::zelvar_wrap_inside::phrase: return break_tuning::wrap_inside_phrase_cost();
    case css::text::zelvar_wrap_inside::avoid: return break_tuning::wrap_inside_avoid_cost();
  }
  return 0;
}

hyphen_dot hyphen_dot_style(const page_info& pi, const style_ref& style, double factor) {
  const double size = style->font_size.value;
  auto dot = std::make_shared<css::style::style>(
      *css::style::set_line_height(css::style::make_anonymous_box_style(style.ptr()), css::fonts::lh::none{}));
  dot->font_size.value = size * factor;
  dot->vertical_align = css::box::vertical_align_length{(size - size * factor) * 0.375};
  const style_ref canonical(css::style::compute_vals::canonical_style(std::move(dot)));
  return {canonical, font_req_of(pi, *canonical)};
}

void dotted_word_items(const page_info& pi, const span_context& c, const textbuf::textbuf& text,
                       item_builder& out) {
  const std::u32string whole(text.tb.begin(), text.tb.end());
  const std::string utf8_text = utf8::code_points_to_string(codepoint::unicodes(whole.begin(), whole.end()));
  const auto points = hyphenation_points(pi, *c.style, utf8_text);
  const auto word = [&](const std::u32string& t) {
    out.push_back(make_box(box_alt::non_word{text_fields(pi, c), shared_text(t)}));
  };
  const auto piece = [&](std::size_t from, std::size_t to) {
    const codepoint::unicodes cps = utf8::string_to_list(std::string_view(utf8_text).substr(from, to - from));
    return std::u32string(cps.begin(), cps.end());
  };
  std::u32string run;
  std::size_t from = 0;
  for (const auto& p : points) {
    const auto at = static_cast<std::size_t>(p.location_ix);
    if (at <= from || at >= utf8_text.size()) continue;  // the dictionary's points ascend within the text
    run += piece(from, at);
    from = at;
    const double factor = break_cost::hyphen_score_factor(p.cost);
    if (factor == 1.0) {
      run += U'\u00B7';
      continue;
    }
    word(run);
    run.clear();
    dot_items(pi, c, factor, out);
  }
  run += piece(from, utf8_text.size());
  word(run);
}

style_ref first_line_style(const style_ref& style, const prepack::element_decls& pairs) {
  style_ref out = style;
  for (const auto& [element, decls] : pairs) {
    css::pdecls::pdeclarations<> allowed;
    if (decls.list)
      for (const auto& d : decls.list->list)
        if (css::style::applies_to_first_line(d.decl)) allowed.push_back(d);
    out = restyled(element.element, out, allowed);
  }
  return out;
}

prepack::span first_letter_span(const style_ref& style, const prepack::element_decls& pairs,
                                const textbuf::textbuf& text) {
  std::vector<style_ref> styles;
  style_ref cur = style;
  for (const auto& [element, decls] : pairs) {
    cur = restyled(element.element, cur, decls.list ? decls.list->list : css::pdecls::pdeclarations<>{});
    styles.push_back(cur);
  }
  prepack::span out = prepack::span_alt::text{styles.empty() ? text : prepack::text::apply_text_transform(*cur, text)};
  for (std::size_t i = pairs.size(); i-- > 0;) {
    prepack::nested_span n;
    n.span_content = prepack::spans(std::vector<prepack::span>{std::move(out)});
    n.span_style = styles[i];
    n.span_element_origin = prepack::origin_of_element(pairs[i].first.element);
    n.span_type = prepack::element_type_alt::original{};
    out = std::move(n);
  }
  return out;
}

namespace {

// Every paragraph, inline element and line asks for its style's font
// request, and finding one makes a key of the whole font record (its list
// of families with it) and looks that up in an ordered map: a book asks
// for the same few records thousands of times. The context answers a
// record and language with the same request until its faces are reset,
// which happens only between layout passes, so the requests are kept here
// for one pass, by the record's identity and the language. A slot holds
// its record, so the address cannot pass to another. The pass is known by
// its hyphenation store, which every pass makes anew; it is held weakly,
// and its kept control block keeps the identity from passing on. The
// context's reset count is compared too, so a reset within a pass, or a
// pass that kept its store, still finds the context's new requests.
struct font_req_memo final : canon::table_base {
  struct slot {
    std::shared_ptr<const css::fonts::font_props> props;  // none in a free slot
    std::optional<language_tag::language_tag> lang;
    pack::knuth::req_ref req;
  };
  kept_slots<slot, 16, 4> table;
  std::weak_ptr<void> pass;
  const fonts::fonts* context = nullptr;
  std::uint64_t resets = 0;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<font_req_memo>(*this); }

  // The memo of this pass and context, emptied when either is new or the
  // context's faces were reset since.
  void enter(const std::shared_ptr<void>& now, const fonts::fonts* f) {
    const std::uint64_t r = fonts::font_request::font_resets(*f);
    if (f == context && r == resets && !pass.owner_before(now) && !now.owner_before(pass)) return;
    table.clear();
    pass = now;
    context = f;
    resets = r;
  }
  static std::size_t hash_of(const css::fonts::font_props* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return (a >> 4) ^ (a >> 10);
  }
};

pack::knuth::req_ref context_font_req(const fonts::fonts& f, const css::style::style& s) {
  return pack::knuth::req_ref(fonts::font_request::get_font_req(f, *s.font_props, s.zelvar_lang_value));
}

}  // namespace

pack::knuth::req_ref font_req_of(const page_info& pi, const css::style::style& s) {
  const fonts::fonts* f = pi.general->fonts.ptr().get();
  if (!f) return {};
  const std::shared_ptr<void>& pass = pi.general->hyph.ptr();
  // Without a pass's store there is no knowing when the faces were reset.
  if (!pass) return context_font_req(*f, s);
  font_req_memo& m = canon::side_table<font_req_memo>();
  m.enter(pass, f);
  const std::shared_ptr<const css::fonts::font_props>& props = s.font_props.ptr();
  // Addresses alone: the slot owns its record, so while it is kept no other
  // record can be made at its address, whoever owns the caller's pointer.
  const auto [e, kept] = m.table.find(font_req_memo::hash_of(props.get()), [&](const font_req_memo::slot& k) {
    return k.props == props && k.lang == s.zelvar_lang_value;
  });
  if (kept) return e->req;
  *e = {props, s.zelvar_lang_value, context_font_req(*f, s)};
  return e->req;
}

namespace {

// One span's items, the thread's word texts found by the caller: a list of
// spans is mostly words, and finding the table costs as much as a word
// met again.
void span_items_in(word_texts& words, const page_info& pi, const span_context& c, const prepack::span& sp,
                   item_builder& out) {
  namespace sa = prepack::span_alt;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, prepack::nested_span>) {
          nested_items(pi, c, v, out);
        } else if constexpr (std::is_same_v<T, sa::inline_block>) {
          const style_ref& bs = v.block->block_style;
          bool wraps = css::text::white_space_wraps(css::style::white_space(*c.style));
          if (wraps) out.push_back(wrap_opportunity(c.cost));
          out.push_back(make_box(box_alt::inline_block{0, v.block,
                                                      bs, std::nullopt}));
          if (wraps) out.push_back(wrap_opportunity(c.cost));
        } else if constexpr (std::is_same_v<T, sa::outflow_block>) {
          out.push_back(make_box(box_alt::outflow_block{
              v.block, v.block->block_style}));
        } else if constexpr (std::is_same_v<T, sa::script_func>) {
          not_built("script functions run at layout time (the paginator's script calls) are");
        } else if constexpr (std::is_same_v<T, sa::expansion_text_span>) {
          const bool right_page = is_right_page(pi);
          auto used = box_rules::kept_used_style(c.style.ptr(), right_page, {}, c.width, c.width);
          real start = used_style::left_edge_width(*used), end = used_style::right_edge_width(*used);
          if (css::style::direction(*c.style) == css::box::direction::rtl) std::swap(start, end);
          box_alt::open o;
          o.box_start_edge = start;
          o.box_font_req = c.font_req;
          o.box_style = c.style;
          o.box_used_style = held<used_style::used_style>(used);
          o.box_first_line_style = c.first_line;
          o.box_parent_style = c.style;
          o.box_dir = c.direction;
          o.box_element_origin = prepack::shared<prepack::element_origin>(prepack::element_origin_alt::expansion_text_span{});
          o.box_element_type = prepack::element_type_alt::original{};
          o.box_expansion_text = eval_text_things(footnote_of(pi, c), v.expansion_text, pi).first;
          out.push_back(make_box(std::move(o)));
          span_context inner = c;
          inner.cost = c.cost + break_tuning::wrap_inside_auto_cost();
          spans_items(pi, inner, v.expansion_text_content, out);
          out.push_back(make_box(box_alt::close{end}));
        } else if constexpr (std::is_same_v<T, sa::footnote>) {
          if (!v.footnote_style) abort::abort("para_items: footnote without a style");
          const bool inline_body = std::holds_alternative<prepack::footnote_body_alt::inline_footnote>(v.footnote_body);
          knuth_alt::footnote f;
          f.element = held<dom::dom_element>(v.footnote_element.element);
          f.body = held<prepack::footnote_body>(std::make_shared<const prepack::footnote_body>(v.footnote_body));
          f.inline_body = inline_body;
          f.style = v.footnote_style;
          f.type = footnote_type_of(pi, inline_body, *v.footnote_style);
          out.push_back(f);
          if (v.call) {
            span_context inner = c;
            auto anon = css::style::anonymous_box_style(v.footnote_style.ptr());
            inner.style = anon;
            inner.font_req = font_req_of(pi, *anon);
            inner.context = prepack::script_func_context::script_func_context_footnote_call;
            inner.cost = c.cost + break_tuning::footnote_call_break_cost();
            if (counter_alone(**v.call)) {
              span_items_in(words, pi, inner, **v.call, out);
            } else {
              item_builder call;
              span_items_in(words, pi, inner, **v.call, call);
              append_call_items(std::move(call), out);
            }
          }
        } else if constexpr (std::is_same_v<T, sa::text>) {
          if (shows_hyphen_dots(*c.style))
            dotted_word_items(pi, c, v.value.buf(), out);
          else
            push_word(out, words, setting_of(pi, c), v.value);
        } else if constexpr (std::is_same_v<T, sa::text_with_hyphen>) {
          penalty_alt::soft soft{0, {}, styles_of(c)};
          if (v.type == prepack::hyphen_type::soft) {
            out.push_back(make_box(box_alt::non_word{text_fields(pi, c), text_of(words, v.text)}));
            out.push_back(knuth_alt::penalty{soft, break_tuning::soft_penalty_cost() + c.cost});
          } else {
            push_word(out, words, setting_of(pi, c), v.text);
            out.push_back(knuth_alt::penalty{penalty_alt::hard{}, break_tuning::hard_penalty_cost() + c.cost});
          }
        } else if constexpr (std::is_same_v<T, sa::glyph_index>) {
          out.push_back(make_box(box_alt::glyph_index{text_fields(pi, c), v.index}));
        } else if constexpr (std::is_same_v<T, sa::sep>) {
          sep_items(pi, c, v.value, out);
        } else if constexpr (std::is_same_v<T, sa::leader>) {
          knuth_leader l;
          l.computed_leader_width = v.length;
          l.leader_textbuf = text_of(words, v.text);
          l.leader_font_req = c.font_req;
          l.leader_style = c.style;
          l.leader_first_line_style = c.first_line;
          l.leader_direction = c.direction;
          l.leader_writing_mode = pi.general->writing_mode;
          out.push_back(knuth_alt::leader{std::move(l)});
        } else if constexpr (std::is_same_v<T, sa::gen_content>) {
          if (auto* counter = std::get_if<prepack::gen_content_alt::counter>(&v.value))
            out.push_back(make_box(box_alt::counter{
                text_fields(pi, c),
                held<prepack::counter_content>(std::make_shared<const prepack::counter_content>(counter->content)), {}}));
          else
            string_items(pi, c, v.value, out);
        } else {  // first_letter
          prepack::span letter = first_letter_span(c.style, v.decls, v.text);
          // A floated letter (a drop cap) is a box of its own beside the text.
          if (const auto* n = std::get_if<prepack::nested_span>(&letter); n && css::style::queries::is_float(*n->span_style)) {
            prepack::para inner;
            inner.para_spans = n->span_content;
            prepack::block b{};
            b.block_content = prepack::bcontent_alt::para{prepack::shared<prepack::para>(std::move(inner))};
            b.block_style = n->span_style;
            b.block_element_origin = n->span_element_origin;
            b.block_type = n->span_type;
            b.block_bg = n->span_bg;
            letter = prepack::span_alt::inline_block{prepack::shared<prepack::block>(std::move(b))};
          }
          span_items_in(words, pi, c, letter, out);
        }
      },
      static_cast<const prepack::span::variant&>(sp));
}

// Trims the end of a paragraph's items as the end of a line is trimmed.
// Most paragraphs end in a word, where the scan stops at once; any other
// end is scanned latest first, as a line's is, over the items turned
// round in place, and the rest turned back.
void trim_end_in_place(item_builder& own) {
  if (own.empty() || pack::knuth::trim_stops_at(own.back())) return;
  items reversed = reverse_onto(own.take());
  std::vector<pack::knuth::knuth> kept;
  std::size_t scanned = 0;
  {
    trimmed_end t = trim_line_end_parts(reversed);
    kept = std::move(t.kept);
    scanned = t.scanned;
  }  // the rest's handle goes with the scan: while it holds a cell of the
     // list, turning the list back copies that cell and all below it
     // instead of relinking them
  for (std::size_t i = 0; i < scanned; ++i) reversed = reversed.tail();
  own.append(reverse_onto(std::move(reversed)));
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) own.push_back(std::move(*it));
}

}  // namespace

void span_items(const page_info& pi, const span_context& c, const prepack::span& sp, item_builder& out) {
  span_items_in(canon::side_table<word_texts>(), pi, c, sp, out);
}

void spans_items(const page_info& pi, const span_context& c, const prepack::spans& ss, item_builder& out) {
  word_texts& words = canon::side_table<word_texts>();
  // A list of spans is mostly words and the ordinary spaces between them,
  // all in the one context: a word or space is made here without going
  // through the visit, whose branch for each kind saved and restored
  // registers around the one call it makes. Words that show their
  // hyphenation points are made there, and so is all of a list whose
  // context shows them (asked once for the list).
  const std::span<const prepack::span> list(*ss);
  const auto is_text = [](const prepack::span::variant& v) {
    return std::holds_alternative<prepack::span_alt::text>(v);
  };
  const auto is_space = [](const prepack::span::variant& v) {
    return std::holds_alternative<prepack::span_alt::sep>(v) &&
           std::holds_alternative<prepack::separator_alt::wrap_space>(std::get<prepack::span_alt::sep>(v).value);
  };
  const auto kind = [](const prepack::span& s) -> const prepack::span::variant& {
    return static_cast<const prepack::span::variant&>(s);
  };
  const prepack::span* at = list.data();
  const prepack::span* const end = at + list.size();
  if (c.style && shows_hyphen_dots(*c.style)) {
    for (; at != end; ++at) span_items_in(words, pi, c, *at, out);
    return;
  }
  // The setting the words and spaces take from the context is found at the
  // first of them, where the loop below takes over: a list with no text
  // makes no styles record, and no word or space asks whether it is found.
  for (; at != end && !is_text(kind(*at)) && !is_space(kind(*at)); ++at) span_items_in(words, pi, c, *at, out);
  if (at == end) return;
  const text_setting setting = setting_of(pi, c);
  // Each span left makes one word or space at most in the loop below, and
  // each of those holds a handle on the setting's record: they are counted
  // up at once here, those left over counted down at the end.
  styles_lease lease(setting.styles, static_cast<std::size_t>(end - at));
  for (; at != end; ++at) {
    const auto& v = kind(*at);
    if (is_text(v))
      push_word(out, words, setting, lease, std::get<prepack::span_alt::text>(v).value);
    else if (is_space(v))
      push_space_glue(out, lease, setting.styles, c.cost);
    else
      span_items_in(words, pi, c, *at, out);
  }
}

items para_items(const page_info& pi, const style_ref& style, css::box::direction dir, const prepack::para& p,
                 real container_width) {
  if (!style) abort::abort("para_items: paragraph without a style");
  std::optional<style_ref> first_line;
  if (p.first_line_style) first_line = first_line_style(style, *p.first_line_style);
  return para_items(pi, style, font_req_of(pi, *style), first_line, dir, p, container_width);
}

namespace {

// The items themselves; set into both callers below, so that the usual
// making takes no call more than before.
[[gnu::always_inline]] inline items make_items(const page_info& pi, const style_ref& style,
                                               const pack::knuth::req_ref& font_req,
                                               const std::optional<style_ref>& first_line, css::box::direction dir,
                                               const prepack::para& p, real container_width) {
  span_context c;
  c.font_req = font_req;
  c.style = style;
  if (first_line) c.first_line = pack::knuth::first_line_styles{font_req_of(pi, **first_line), *first_line};
  c.direction = dir;
  c.width = container_width;
  item_builder own;
  spans_items(pi, c, p.para_spans, own);
  // Trimmed at the end like any line; a paragraph that already ends in a
  // forced break (a line break element, perhaps followed by collapsed
  // space) gets no second one, which would add an empty line.
  trim_end_in_place(own);
  if (own.empty() || !std::holds_alternative<knuth_alt::forced_break>(own.back()))
    own.emplace_back(knuth_alt::forced_break{css::text::zelvar_forced_breaks::short_});
  items result = own.take();
  if (p.pass_in) {
    std::vector<pack::knuth::knuth> front;
    if (auto a = p.pass_in->first.ptr()) front = *a;
    if (auto b = p.pass_in->second.ptr()) {
      std::size_t end = b->size();
      while (end > 0 && std::holds_alternative<knuth_alt::forced_break>((*b)[end - 1])) --end;
      front.insert(front.end(), b->begin(), b->begin() + static_cast<std::ptrdiff_t>(end));
    }
    glue_alt::glue joint = space_glue(styles_of(c));
    front.push_back(with_cost_glue(joint, 0));
    result = from_vector(front, result);
  }
  return result;
}

// The items of a paragraph of text and separators alone, in its own
// context, read of that context its style, font request and direction, and
// of the page its writing mode only: not the container's width (only an
// inline element's edges and an inline block read it) nor the page's side.
// Words that show their hyphenation points are left out, as they are made
// another way.
bool reads_no_width(const prepack::para& p, const css::style::style& s) {
  if (p.pass_in || p.first_line_style || shows_hyphen_dots(s)) return false;
  for (const prepack::span& sp : *p.para_spans)
    if (!std::holds_alternative<prepack::span_alt::text>(sp) && !std::holds_alternative<prepack::span_alt::sep>(sp))
      return false;
  return true;
}

// What a lent paragraph's first making kept: its items and the inputs they
// read, the style and request held so that their addresses name no other.
struct lent_made {
  style_ref style;
  pack::knuth::req_ref font_req;
  css::box::direction direction;
  css::box::writing_mode writing_mode;
  items made;
};

// The lent paragraph's items, kept at its first making and taken at a
// later one with equal inputs. Out of line: nearly every paragraph is made
// with no slot lent, or for another paragraph.
[[gnu::noinline]] items lent_or_made(lent_items::slot& lent, const page_info& pi, const style_ref& style,
                                     const pack::knuth::req_ref& font_req, css::box::direction dir,
                                     const prepack::para& p, real container_width) {
  const css::box::writing_mode wm = pi.general->writing_mode;
  if (lent.kept) {
    const auto& k = *static_cast<const lent_made*>(lent.kept.get());
    if (k.style.ptr() == style.ptr() && k.font_req == font_req && k.direction == dir && k.writing_mode == wm)
      return k.made;
    return make_items(pi, style, font_req, std::nullopt, dir, p, container_width);
  }
  items made = make_items(pi, style, font_req, std::nullopt, dir, p, container_width);
  if (reads_no_width(p, *style))
    lent.kept = std::make_shared<const lent_made>(lent_made{style, font_req, dir, wm, made});
  return made;
}

}  // namespace

items para_items(const page_info& pi, const style_ref& style, const pack::knuth::req_ref& font_req,
                 const std::optional<style_ref>& first_line, css::box::direction dir, const prepack::para& p,
                 real container_width) {
  if (!style) abort::abort("para_items: paragraph without a style");
  if (lent_items::slot* lent = lent_items::current; lent && lent->para == &p && !first_line) [[unlikely]]
    return lent_or_made(*lent, pi, style, font_req, dir, p, container_width);
  return make_items(pi, style, font_req, first_line, dir, p, container_width);
}

}  // namespace zelvar::pack::para_main
