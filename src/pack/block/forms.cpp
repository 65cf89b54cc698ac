/*
 * Sizes form controls, packs them as boxes and builds the records their fields hold. Packing picks
 * a height, then either turns the control away or takes the space from the area and leaves a
 * placeholder that carries the control's kind. Building a record reads the element's attributes
 * and turns the text to show into a tree of runs: characters go through bidi resolution, `walk`
 * gathers them into runs and `join` puts these in page order. Characters a user might type are
 * also passed to the fonts, and a text field or select picks its representative glyph last, from
 * the text already laid out.
 */
#include "pack/block/forms.h"

#include <algorithm>
#include <functional>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "base/abort.h"
#include "base/utf8.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "log/log.h"
#include "pack/block/stages.h"
#include "pack/block/transform.h"
#include "prepack/form_kinds.h"
#include "textbreak/simple_linebreak.h"
#include "unicode/bidi_rules.h"
#include "unicode/language_tag.h"
#include "xml/dom.h"

namespace zelvar::pack::forms {
namespace {

namespace fk = prepack::forms::form_control_block_info_alt;
namespace sk = prepack::forms::select_block_info_alt;

// The advance of a text in the style's font at its size, without letter
// spacing: characters no font has are reported and replaced as anywhere.
double advance(const page_info& pi, const css::style::style& s, std::string_view text) {
  const auto& f = pi.general->fonts.ptr();
  if (!f) abort::abort("intrinsic_width: no font context");
  const fonts::font_req_ref req = fonts::font_request::get_font_req(*f, *s.font_props, s.zelvar_lang_value);
  const utf8::unicodes cps = utf8::string_to_list(text);
  double w = 0;
  for (const auto& run : fonts::glyph_mapping::map_text(page_log_context(pi), *f, *req, false,
                                                        std::u32string_view(cps.data(), cps.size())))
    w += fonts::graphemes_width(false, run, s.font_size.value);
  return w;
}

// The returned reference points into `s`, so a caller that changes the options must copy them
// first, as `make_select` does.
const std::vector<zelvar::forms::select_option>& options_of(const prepack::forms::select_block_info& s) {
  if (const auto* d = std::get_if<sk::dropdown_block_info>(&s)) return d->dropdown_options;
  return std::get<sk::listbox_block_info>(s).listbox_option;
}

// Tells which controls sit on a text baseline. A button with an empty label, an image button, a
// textarea, a listbox and a hidden input do not, and are packed without one.
bool shows_text_line(const prepack::forms::form_control_block_info& kind) {
  if (const auto* b = std::get_if<fk::text_button>(&kind)) return !b->value.label.empty();
  if (const auto* sel = std::get_if<fk::select>(&kind))
    return std::holds_alternative<sk::dropdown_block_info>(sel->value);
  return std::holds_alternative<fk::text_input>(kind) || std::holds_alternative<fk::checkbox>(kind) ||
         std::holds_alternative<fk::radio>(kind);
}

// Used only when the style leaves the height open. At a font size of 10, a text input is 12 high,
// a dropdown 11, a textarea of 4 rows 44 and a check box 10. An image button has no default and
// aborts, so its used height must be set beforehand.
double default_height(const css::style::style& s, const prepack::forms::form_control_block_info& kind) {
  const double size = s.font_size.value;
  if (std::holds_alternative<fk::text_button>(kind) || std::holds_alternative<fk::text_input>(kind))
    return 1.2 * size;
  if (const auto* t = std::get_if<fk::textarea>(&kind)) return static_cast<double>(t->value.rows) * 1.1 * size;
  if (const auto* sel = std::get_if<fk::select>(&kind)) {
    const auto* l = std::get_if<sk::listbox_block_info>(&sel->value);
    return static_cast<double>(l ? l->listbox_rows : 1) * 1.1 * size;
  }
  if (std::holds_alternative<fk::checkbox>(kind) || std::holds_alternative<fk::radio>(kind)) return size;
  if (std::holds_alternative<fk::hidden_input>(kind)) return 0;
  abort::abort("pack_form_control: content height expected.");
}

// Fields are not written yet, so a document's controls show as empty boxes:
// its first control says so, once, and marks the job's output as missing
// content. Documents are told apart by identity; a key whose document is
// gone no longer counts, so a later document at the same address is new.
void note_fields_not_built(const page_info& pi) {
  // The set outlives any one job and is shared by every caller in the process, hence the lock.
  static std::mutex lock;
  static std::set<std::weak_ptr<const void>, std::owner_less<>> seen;
  const general& g = *pi.general;
  // Without a document the log stands in as the identity, so one notice is given per log.
  const std::shared_ptr<const void> key =
      g.doc.ptr() ? std::shared_ptr<const void>(g.doc.ptr()) : std::shared_ptr<const void>(g.log.ptr());
  {
    const std::lock_guard<std::mutex> hold(lock);
    // Entries are ordered by their control blocks, not their addresses, so an entry that has
    // expired keeps its place and the set stays well ordered until it is erased here.
    std::erase_if(seen, [](const std::weak_ptr<const void>& w) { return w.expired(); });
    // Only the caller whose insert succeeds goes on to report. The lock is released before the log
    // is called.
    if (!seen.insert(key).second) return;
  }
  log::log_message(*g.log.ptr(), log::level::warning, page_log_context(pi),
                   "form fields are not built yet: form controls are left empty");
  log::note_failure(*g.log.ptr(), log::fail_type::dropped_content_fail);
}

}  // namespace

double intrinsic_width(const page_info& pi, const css::style::style& s,
                       const prepack::forms::form_control_block_info& kind) {
  if (const auto* t = std::get_if<fk::text_input>(&kind))
    return std::ceil(static_cast<double>(t->value.size) * advance(pi, s, "0"));
  if (const auto* t = std::get_if<fk::textarea>(&kind))
    return std::ceil(static_cast<double>(t->value.cols) * advance(pi, s, "0"));
  if (const auto* sel = std::get_if<fk::select>(&kind)) {
    double widest = 0;
    // Each option is measured with a space after it, so the result leaves that much room beside
    // the widest text. With no options the width is 0.
    for (const auto& o : options_of(sel->value)) widest = std::max(widest, advance(pi, s, zelvar::forms::option_display_text(o) + " "));
    return std::ceil(widest);
  }
  if (const auto* b = std::get_if<fk::text_button>(&kind)) return advance(pi, s, b->value.label);
  if (std::holds_alternative<fk::hidden_input>(kind)) return 0;
  return s.font_size.value;  // check boxes, radio buttons, image buttons
}

std::pair<block::bcontent_res, areas::area> pack_form_control(
    const css::style::style& s, const used_style::used_style& used, const page_info& pi, const areas::area& a,
    const held<prepack::forms::form_control_block_info>& kind) {
  const prepack::forms::form_control_block_info& k = *kind.ptr();
  // A used height of zero is still a used height; the default applies only when there is none.
  const double h = used.used_height ? *used.used_height : default_height(s, k);
  // A height equal to the room left still fits. When the control is too tall, the area goes back
  // unchanged for the caller to try elsewhere, except under `max_page_area`, where it is packed
  // even though it overflows.
  if (h > a.top - a.bottom && !pi.flags.max_page_area) return {block::bcontent_res_alt::none{}, a};
  std::optional<real> base;
  if (shows_text_line(k)) {
    // The baseline comes from a stage that must be installed before such a control is packed; a
    // control that shows no text line never asks for it.
    const auto& strut_baseline = stages::stages().strut_baseline;
    if (!strut_baseline) stages::not_built("aligning form controls on text (line breaking)");
    base = strut_baseline(pi, s, a.top);
  }
  // Placed after the fit test, so a control that is turned away does not use up the document's one
  // notice.
  note_fields_not_built(pi);
  block::bcontent_res_alt::packed_main m;
  m.content = box_content_alt::form_control_placeholder{shared<formcontrolbox>(formcontrolbox{base, kind})};
  m.rest = block::all_packed<prepack::bcontent>{block::less_cookie_alt::no_break_avail{}};
  // With the top at 700 and a height of 12, the edges are 700 and 688, and the area handed back
  // starts at 688.
  m.edges = {a.top, a.top - h};
  areas::area after = a;
  after.top = a.top - h;
  return {std::move(m), after};
}

namespace {

namespace fm = zelvar::forms;
namespace rt = zelvar::forms::text_run_tree_alt;
using unicode::bidi::direction;

// Field building gets no page information, so the glyph lookups and warnings below report under
// this internal context.
const log::log_context no_context = log::internal{};

// The style bidi resolution reads: a field's text is one paragraph of the
// field's direction and unicode-bidi.
struct bidi_style {
  direction dir = direction::ltr;
  unicode::bidi::unicode_bidi ub = unicode::bidi::unicode_bidi::normal;
  friend bool operator==(const bidi_style&, const bidi_style&) = default;
};
struct bidi_ops {
  static unicode::bidi::bidi_class bidi_unicode_class(char32_t c) { return unicode::bidi::char_bidi_class(c); }
  static char32_t bidi_unicode_maybe_mirror(char32_t c) { return unicode::bidi::mirror_or_self(c); }
  static unicode::bidi::unicode_bidi bidi_style_unicode_bidi(const bidi_style& s) { return s.ub; }
  static direction bidi_style_direction(const bidi_style& s) { return s.dir; }
  static bidi_style bidi_style_for_split_run(const bidi_style& s) { return s; }
};
using bidi_span = bidi_rules::bidi_span<bidi_style, char32_t>;

fm::text_run_tree_ptr ptr(fm::text_run_tree t) { return std::make_shared<const fm::text_run_tree>(std::move(t)); }

// Pieces in logical order joined into one tree in visual order. The tree is
// balanced, so that text switching direction often stays shallow.
fm::text_run_tree join(std::vector<fm::text_run_tree> pieces, direction d) {
  // Reversing the pieces here is what makes the order visual; each piece has already been put in
  // order by its own `run` or `walk`.
  if (d == direction::rtl) std::reverse(pieces.begin(), pieces.end());
  if (pieces.empty()) return rt::empty{};
  while (pieces.size() > 1) {
    std::vector<fm::text_run_tree> up;
    up.reserve((pieces.size() + 1) / 2);
    // Each pass pairs neighbours and halves the count. Logical pieces A, B, C in right-to-left
    // text become C, B, A, then (C B) and A, then ((C B) A).
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
      up.emplace_back(rt::branch{ptr(std::move(pieces[i])), ptr(std::move(pieces[i + 1]))});
    // An odd piece out moves up unpaired and stays last, which keeps the left-to-right order of
    // the whole.
    if (pieces.size() % 2 == 1) up.push_back(std::move(pieces.back()));
    pieces = std::move(up);
  }
  return std::move(pieces.front());
}

// Holds references to the environment and the font request, so it must not outlive either.
struct run_maker {
  const field_env& env;
  const zelvar::fonts::font_req& req;
  double size;

  fm::text_run run(const std::u32string& text, direction d) const {
    fm::text_run r;
    r.run_direction = d;
    for (auto& part : zelvar::fonts::glyph_mapping::map_text(no_context, env.fonts, req, false, text))
      for (auto& g : part) r.run_grs.push_back(std::move(g));
    // The width is taken while the graphemes are still in logical order; the reversal below
    // changes only the order in which they are stored.
    r.run_width = zelvar::fonts::graphemes_width(false, r.run_grs, size);
    if (d == direction::rtl) std::reverse(r.run_grs.begin(), r.run_grs.end());
    return r;
  }

  // The resolved spans at one level: stretches of characters become runs,
  // a span of the other direction a change of direction. Levels stop at a
  // small bound, so this recursion does too.
  fm::text_run_tree walk(const std::vector<bidi_span>& list, direction d) const {
    // Pieces are collected in logical order and `text` holds the characters not yet made into a
    // run. `join` does the reordering, so nothing here may reverse them.
    std::vector<fm::text_run_tree> pieces;
    std::u32string text;
    const auto flush = [&] {
      // Without this test, two changes of direction in a row would leave an empty run between
      // them.
      if (text.empty()) return;
      pieces.emplace_back(rt::run{run(text, d)});
      text.clear();
    };
    // Named as a std::function so that it can call itself for nested spans while adding to the
    // same pieces and pending text.
    const std::function<void(const std::vector<bidi_span>&)> add = [&](const std::vector<bidi_span>& items) {
      for (const bidi_span& item : items) {
        if (item.is_leaf()) {
          text.push_back(item.as_leaf());
          continue;
        }
        const auto& sp = item.as_span();
        // Bidi levels alternate in direction: even ones run left to right, odd ones right to left.
        // Level 2 inside level 1 is thus left-to-right text within right-to-left text.
        const direction own = sp.level && *sp.level % 2 == 1 ? direction::rtl : direction::ltr;
        // A span without a level, or running the same way as its surroundings, is dissolved into
        // them, so its characters share a run with their neighbours instead of splitting it.
        if (!sp.level || own == d) {
          add(sp.children);
          continue;
        }
        // The pending characters come before this span in logical order, so they must become a
        // piece first.
        flush();
        pieces.emplace_back(rt::change_dir{own, ptr(walk(sp.children, own))});
      }
    };
    add(list);
    flush();
    return join(std::move(pieces), d);
  }
};

std::optional<std::string> attribute(const dom::element_ref& e, const char* name) {
  return dom::get_attribute(e, xmlname::make_name(name));
}
bool has(const dom::element_ref& e, const char* name) { return dom::has_attribute(e, xmlname::make_name(name)); }

// The glyph a field's font is chosen by: its text's first, else the space.
// A font without even a space was reported as missing a glyph when it was
// looked up; a field then keeps the look-alike that lookup gave.
zelvar::fonts::grapheme repr_glyph(const field_env& env, const zelvar::fonts::font_req& req,
                                   const fm::text_run_tree* shown) {
  if (shown)
    if (const fm::text_run* r = fm::first_run(*shown); r && !r->run_grs.empty()) return r->run_grs.front();
  // Reached when there is no text, or when its first run has no graphemes. An empty result here
  // aborts, since a field cannot do without this glyph.
  auto space = zelvar::fonts::glyph_mapping::map_char(no_context, env.fonts, req, false, U' ');
  if (space.empty()) abort::abort("get_repr_glyph: no glyphs mapped");
  return std::move(space.front());
}

void map_for_editing(const field_env& env, const zelvar::fonts::font_req& req, std::u32string_view text) {
  for (char32_t c : text) zelvar::fonts::glyph_mapping::use_for_variable_text(env.fonts, req, false, c);
}
void map_for_editing(const field_env& env, const zelvar::fonts::font_req& req, std::string_view text) {
  // Goes by code point, so a character of several UTF-8 bytes is passed on once and whole.
  const utf8::unicodes cps = utf8::string_to_list(text);
  map_for_editing(env, req, std::u32string_view(cps.data(), cps.size()));
}

// The characters someone may type into a field in the element's language:
// the ranges the table lists for its primary subtag, else those of "und",
// else printable ASCII, which is also what a field without a language or
// without a table gets.
std::vector<lang_ranges::unicode_range> editing_ranges(const field_env& env, const dom::element_ref& e) {
  const std::vector<lang_ranges::unicode_range> ascii{{0x20, 0x7E}};
  const auto lang = dom::element_lang(e);
  // Without a language or a table name the loader is never called.
  if (!lang || !env.ranges) return ascii;
  const auto tag = language_tag::from_string(*lang);
  const auto primary = tag ? language_tag::primary_language(*tag) : std::nullopt;
  if (!primary) return ascii;
  const auto table = lang_ranges::load_lang_ranges(env.log, env.loader, *env.ranges);
  if (!table) return ascii;
  // The first key found wins and the two lists are not merged: a table with an entry for the
  // element's language is not asked for "und".
  for (const std::string& key : {*primary, std::string("und")})
    if (auto r = lang_ranges::lang_ranges_for(*table, key)) return std::move(*r);
  return ascii;
}

std::string ascii_lower(std::string v) {
  for (char& c : v)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return v;
}

// HTML's non-negative integer: white space, an optional "+", then digits;
// what follows the digits is ignored. None for anything else or a value
// too large to hold.
std::optional<std::int64_t> non_negative_integer(std::string_view v) {
  std::size_t i = v.find_first_not_of(" \t\n\f\r");
  if (i == std::string_view::npos) return std::nullopt;
  // Takes one sign at most: " +12px" gives 12, while "+", "++1" and "-3" give none.
  if (v[i] == '+') ++i;
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return std::nullopt;
  std::int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    // Tested before multiplying, as signed overflow is undefined. The division rounds down, so n
    // passes exactly when n * 10 plus the digit still fits; INT64_MAX itself is accepted.
    if (n > (INT64_MAX - (v[i] - '0')) / 10) return std::nullopt;
    n = n * 10 + (v[i] - '0');
  }
  return n;
}

std::int64_t code_points(std::string_view s) { return static_cast<std::int64_t>(utf8::string_to_list(s).size()); }

// Serves every text input subtype and the textarea. It settles the flags first, then the default
// value and suggestions, then the text to show, which may differ from the default value, and lays
// that text out in one line or, for a textarea, several.
fm::text_input make_text_field(const field_env& env, const dom::element_ref& e, const css::style::style& s,
                               const zelvar::fonts::font_req& req, const run_maker& runs, fm::text_input_subtype sub,
                               bool disabled, const used_style::used_style& used, zelvar::util::size size) {
  using sub_t = fm::text_input_subtype;
  const bool generic = sub == sub_t::single_line_generic, nospell = sub == sub_t::single_line_nospellcheck;
  const bool password = sub == sub_t::single_line_password, area = sub == sub_t::textarea;
  fm::text_input out;
  out.subtype = sub;
  // The other subtypes ignore the attribute and stay editable.
  out.readonly = (generic || nospell || password || area) && has(e, "readonly");
  // A read-only field is never required, so `readonly` has to be settled first.
  out.required = has(e, "required") && !out.readonly;
  if ((generic || area) && !out.readonly && !disabled) {
    const auto sc = attribute(e, "spellcheck");
    // On unless the attribute says "false" in some letter case; an absent, empty or unknown value
    // leaves it on.
    out.spellcheck = !(sc && ascii_lower(*sc) == "false");
  }
  if (generic || nospell || password || area)
    if (const auto m = attribute(e, "maxlength")) {
      // A value that does not parse leaves the field without a limit. The limit is only recorded:
      // the default value is not cut to it.
      out.maxlength = non_negative_integer(*m);
    }
  // Subtypes outside these two branches get no default value and so show no text.
  if (area) out.default_value = dom::text_content(e);
  else if (generic || nospell || password) out.default_value = attribute(e, "value");
  // The suggestions are used only if the id names a datalist; an id naming some other element is
  // ignored.
  if (generic || nospell)
    if (const auto id = attribute(e, "list"); id && !id->empty())
      if (const dom::maybe_element d = dom::get_element_by_id(dom::document_of_element(e), *id);
          d && dom::element_name(d) == xmlname::xmlname_html_datalist) {
        out.options = fm::datalist_options(d);
        for (const auto& o : out.options) map_for_editing(env, req, fm::option_display_text(o));
      }
  std::string shown = out.default_value.value_or("");
  if (password) {
    map_for_editing(env, req, std::u32string_view(U"*"));
    // One star per code point, not per byte: an "é" stored as two bytes shows as one star.
    shown = std::string(static_cast<std::size_t>(code_points(shown)), '*');
  } else {
    // The ranges include their last character. The second test in the loop stops a range that runs
    // on past 0x10FFFF, the last code point.
    for (const lang_ranges::unicode_range& r : editing_ranges(env, e))
      for (char32_t c = r.first; c <= r.last && c != 0x110000; ++c)
        zelvar::fonts::glyph_mapping::use_for_variable_text(env.fonts, req, false, c);
    // When the default value equals a suggestion's export value, the field shows that suggestion's
    // display text, the first match winning; `default_value` itself is not changed.
    for (const auto& o : out.options)
      if (out.default_value && o.select_option_export_value == *out.default_value) {
        shown = fm::option_display_text(o);
        break;
      }
  }
  if (!shown.empty()) {
    if (area) {
      const double border = [&] {
        const auto b = fm::field_border(used);
        return b ? b->width : 0.0;
      }();
      // Lines in vertical writing run down the page, so the height limits their length and the
      // width their number.
      const bool vertical = css::style::writing_mode(s) == css::box::writing_mode::vertical;
      // The border is taken off both sides. A horizontal field 50 high with a border of 1 and a
      // font size of 10 has 48 left for lines of 11, which makes 4 rows.
      const double inner_w = (vertical ? size.h : size.w) - 2 * border;
      const double inner_h = (vertical ? size.w : size.h) - 2 * border;
      const double line = 1.1 * s.font_size.value;
      // A field too small for a line, or of no size at all, shows none.
      const double fit = std::floor(inner_h / line);
      // The comparison turns a negative or NaN count into 0, and the cap keeps an infinite or huge
      // one within what an int can hold.
      const int rows = fit >= 1 ? static_cast<int>(std::min(fit, 1e6)) : 0;
      // `run` takes the width before it reverses anything, so measuring as left-to-right gives the
      // same result as right-to-left would.
      const simple_linebreak::measure_fn measure = [&](std::span<const char32_t> cps) {
        return runs.run(std::u32string(cps.begin(), cps.end()), direction::ltr).run_width;
      };
      // Lines are broken in logical order and each is then resolved for bidi by itself, so
      // reordering never moves text from one line to another.
      for (const auto& l : simple_linebreak::break_lines(env.log, env.loader, measure, inner_w, rows, shown))
        out.display_lines.push_back(text_run_tree(env, s, req, l.line_string));
    } else {
      out.display_lines.push_back(text_run_tree(env, s, req, shown));
    }
  }
  out.repr_glyph = repr_glyph(env, req, out.display_lines.empty() ? nullptr : &out.display_lines.front());
  return out;
}

fm::select make_select(const field_env& env, const dom::element_ref& e, const css::style::style& s,
                       const zelvar::fonts::font_req& req, const prepack::forms::select_block_info& info) {
  fm::select out;
  out.required = has(e, "required");
  const auto* list = std::get_if<sk::listbox_block_info>(&info);
  // A copy, since the selection flags are rewritten below and the block info must keep its own.
  out.options = options_of(info);
  const bool multiple = list && list->listbox_num_selectablex == fm::num_selectable::multiple_selection;
  constexpr auto on = fm::option_selected::option_is_selected;
  constexpr auto off = fm::option_selected::option_is_not_selected;
  if (!multiple) {
    // One selection at most: the last option marked so.
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < out.options.size(); ++i)
      if (out.options[i].select_option_selected == on) last = i;
    // An empty `last` equals no index, so all options are then switched off. With the first and
    // third of three marked, only the third stays on.
    for (std::size_t i = 0; i < out.options.size(); ++i) out.options[i].select_option_selected = i == last ? on : off;
    // A dropdown has to show something and falls back to its first option; a single-selection
    // listbox may stay without a selection.
    if (!last && !list && !out.options.empty()) out.options.front().select_option_selected = on;
  }
  for (const auto& o : out.options) map_for_editing(env, req, fm::option_display_text(o));
  std::optional<std::size_t> first_selected;
  // In a multiple listbox several options may be on; the first of them decides what is scrolled
  // into view.
  for (std::size_t i = 0; i < out.options.size() && !first_selected; ++i)
    if (out.options[i].select_option_selected == on) first_selected = i;
  const fm::text_run_tree* shown = nullptr;
  if (!list) {
    fm::select_subtype_alt::select_dropdown d;
    d.tree = first_selected ? text_run_tree(env, s, req, fm::option_display_text(out.options[*first_selected]))
                            : fm::text_run_tree(rt::empty{});
    out.subtype = std::move(d);
    // Taken after the move into `out.subtype`, because a pointer to the local `d` would dangle by
    // the time the glyph is picked.
    shown = &std::get<fm::select_subtype_alt::select_dropdown>(out.subtype).tree;
  } else {
    fm::select_subtype_alt::select_listbox l;
    l.selection = list->listbox_num_selectablex;
    const std::int64_t rows = std::max<std::int64_t>(0, list->listbox_rows);
    const std::int64_t k = first_selected ? static_cast<std::int64_t>(*first_selected) : 0;
    // Scrolls just far enough for the first selected option to be the bottom row: with 4 rows and
    // index 6 the top is 3, showing 3 to 6, while index 2 leaves the top at 0.
    l.top_index = std::max<std::int64_t>(0, k + 1 - rows);
    const auto n = static_cast<std::int64_t>(out.options.size());
    // Stops at the end of the options, so a listbox with more rows than options has fewer items
    // than rows. Zero rows give none.
    for (std::int64_t i = l.top_index; i < n && i < l.top_index + rows; ++i) {
      const auto& o = out.options[static_cast<std::size_t>(i)];
      l.visible_items.push_back(
          fm::listbox_item{text_run_tree(env, s, req, fm::option_display_text(o)), o.select_option_selected == on});
    }
    out.subtype = std::move(l);
    const auto& items = std::get<fm::select_subtype_alt::select_listbox>(out.subtype).visible_items;
    if (!items.empty()) shown = &items.front().tree;
  }
  out.repr_glyph = repr_glyph(env, req, shown);
  return out;
}

}  // namespace

zelvar::forms::text_run_tree text_run_tree(const field_env& env, const css::style::style& s,
                                           const zelvar::fonts::font_req& req, std::string_view text) {
  const utf8::unicodes cps = utf8::string_to_list(text);
  if (cps.empty()) return rt::empty{};
  // The cast carries `unicode-bidi` over by number, so the two enumerations must give their values
  // the same numbers.
  const bidi_style root{css::style::direction(s) == css::box::direction::rtl ? direction::rtl : direction::ltr,
                        static_cast<unicode::bidi::unicode_bidi>(css::style::unicode_bidi(s))};
  std::vector<bidi_span> leaves;
  leaves.reserve(cps.size());
  // Each character enters as a leaf of its own, because bidi may split the text anywhere; `walk`
  // puts neighbours back together into runs.
  for (char32_t c : cps) leaves.push_back(bidi_span::leaf(c));
  const std::vector<bidi_span> resolved = bidi_rules::resolve_bidi(bidi_ops{}, root, leaves);
  const run_maker runs{env, req, s.font_size.value};
  return runs.walk(resolved, root.dir);
}

// Aborts on an element that is no form control, and returns none only for the hidden `_charset_`
// field handled below. `kind` decides which record is built; the attributes common to all kinds
// are read first.
std::optional<zelvar::forms::form_control> make_form_control(const field_env& env, const dom::element_ref& e,
                                                             const style_ref& s,
                                                             const used_style::used_style_ptr& used,
                                                             const control_place& where,
                                                             const prepack::forms::form_control_block_info& kind) {
  if (!zelvar::forms::element_form_control_type(e)) abort::abort("make_form_control: not a form control");
  // Treats an empty attribute as an absent one. The values of fields are read with `attribute`
  // instead, where an empty value counts.
  const auto text = [&](const char* name) -> std::optional<std::string> {
    auto v = attribute(e, name);
    if (v && v->empty()) return std::nullopt;
    return v;
  };
  std::optional<std::string> name = text("name");
  // Dropping the name also keeps the control from being exported, as the export below copies it.
  if (name == "isindex") name.reset();
  const bool hidden = std::holds_alternative<fk::hidden_input>(kind);
  // In HTML a hidden field of this name stands for the encoding of the submission. Without a value
  // of its own there is nothing to record, so no field is made and no id is used up.
  if (hidden && name == "_charset_" && !dom::has_attribute(e, xmlname::xmlname_value)) return std::nullopt;
  static std::atomic<std::uint64_t> next_id{1};
  zelvar::forms::form_control out;
  // Ids are unique across threads for the whole process and start at 1. Relaxed order is enough
  // because nothing else is published through the counter.
  out.form_control_id = next_id.fetch_add(1, std::memory_order_relaxed);
  out.form_control_element = prepack::element_key{e};
  out.form_control_style = s;
  out.form_control_used_style = prepack::shared<used_style::used_style>(*used);
  out.form_control_name = name;
  out.form_control_mapping_name = name;
  out.form_control_alt_name = text("title");
  out.form_control_assoc_form = text("form");
  out.form_control_enabled = !dom::has_attribute(e, xmlname::xmlname_disabled);
  // Only an enabled control with a name is exported with a form.
  if (out.form_control_enabled) out.form_control_export = name;
  out.form_control_anchor_location = where.anchor;
  out.form_control_matrix = where.matrix;
  // From here on position and size are those after the matrix, and text fields break their lines
  // to this transformed size rather than to `where.size`.
  const auto [rect, corners] = transform::maybe_transform_rect(where.matrix, where.pos, where.size);
  out.form_control_pos = rect.first;
  out.form_control_size = rect.second;
  out.form_control_rotate_content = where.rotate_content;

  const css::style::style& st = *s;
  // Must stay alive until the record is finished, since `runs` refers to the request it holds.
  const zelvar::fonts::font_req_ref req =
      zelvar::fonts::font_request::get_font_req(env.fonts, *st.font_props, st.zelvar_lang_value);
  const run_maker runs{env, *req, st.font_size.value};
  const bool disabled = !out.form_control_enabled;
  // The button's `formmethod` and `formaction` override the method and action of its form.
  const auto submit = [&] {
    return fm::button_action_alt::submit{fm::button_submit_info(e, "formmethod", "formaction")};
  };
  fm::form_control_type type = fm::hidden_input{};
  if (std::holds_alternative<fk::checkbox>(kind)) {
    fm::checkbox c;
    c.required = has(e, "required");
    c.checked = has(e, "checked");
    c.value = attribute(e, "value").value_or("on");
    auto mark = zelvar::fonts::glyph_mapping::map_char(no_context, env.fonts, *req, false, U'\u2713');
    if (!mark.empty()) {
      // A font set without the mark does not stop the field: it is still built, with `check_mark`
      // empty.
      c.check_mark = std::move(mark.front());
    } else {
      log::warning(env.log, no_context, "make_checkbox_field: no glyphs mapped");
      log::note_failure(env.log, log::fail_type::missing_glyphs_fail);
    }
    type = std::move(c);
  } else if (std::holds_alternative<fk::radio>(kind)) {
    type = fm::radio_button{has(e, "required"), has(e, "checked"), attribute(e, "value").value_or("on")};
  } else if (hidden) {
    type = fm::hidden_input{attribute(e, "value")};
  } else if (const auto* b = std::get_if<fk::text_button>(&kind)) {
    fm::push_button_content_alt::label l;
    l.text = b->value.label;
    l.tree = text_run_tree(env, st, *req, l.text);
    // Needs the finished tree; an empty label has no run, so its glyph is that of the space.
    l.repr_glyph = repr_glyph(env, *req, &l.tree);
    fm::push_button p{std::move(l), std::nullopt};
    // A button that neither submits nor resets keeps an empty action.
    if (b->value.text_button_action == fm::button_action::submit_form) p.action = submit();
    else if (b->value.text_button_action == fm::button_action::reset_form) p.action = fm::button_action_alt::reset{};
    type = std::move(p);
  } else if (const auto* im = std::get_if<fk::image_button>(&kind)) {
    // An image button always submits, so there is no action to look up in its kind.
    type = fm::push_button{fm::push_button_content_alt::image{im->value.image_location, im->value.image}, submit()};
  } else if (const auto* t = std::get_if<fk::text_input>(&kind)) {
    type = make_text_field(env, e, st, *req, runs, t->value.text_input_subtype, disabled, *used,
                           out.form_control_size);
  } else if (std::holds_alternative<fk::textarea>(kind)) {
    type = make_text_field(env, e, st, *req, runs, fm::text_input_subtype::textarea, disabled, *used,
                           out.form_control_size);
  } else if (const auto* sel = std::get_if<fk::select>(&kind)) {
    type = make_select(env, e, st, *req, sel->value);
  }
  out.form_control_type = held<fm::form_control_type>(std::make_shared<const fm::form_control_type>(std::move(type)));
  return out;
}

}  // namespace zelvar::pack::forms
