#include "paint/writegir.h"

#include <algorithm>
#include <array>
#include <climits>
#include <variant>

#include "base/abort.h"
#include "base/int_util.h"
#include "base/stack_guard.h"
#include "fonts/font_context.h"
#include "paint/filter_add.h"
#include "paint/text.h"
#include "pdf/content_item.h"

namespace zelvar::writepdf::writegir {

namespace content = pdf::content;
using pdf::color::color;

namespace {

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

// Every glyph written asks for its record, and only one in no subfont goes
// out of line to fail.
[[noreturn, gnu::noinline]] void in_no_subfont(const gir::shown_glyph& g) {
  abort::abort("glyphs_to_string: glyph " + std::to_string(g.index) +
               " is in no subfont of its font (fonts not prepared for output)");
}
// The glyph's record through the walk's memo, which a document's pages
// share: they show the same few dozen glyphs over and over, and subfonts
// stay as they are once prepared.
inline const fonts::used_glyph& used_glyph_of(const gir::shown_glyph& g, text::subfont_memo& memo) {
  const fonts::used_glyph* u = g.font ? memo.find(*g.font, g.index).glyph : nullptr;
  if (!u) in_no_subfont(g);
  return *u;
}

std::string tag_text(const pdf::marked_content_tag& t) {
  return std::visit([](const auto& x) { return x.tag; }, t);
}

std::optional<content::soft_mask_dict> soft_mask_of(const gir::soft_mask& m) {
  if (auto* p = std::get_if<content::soft_mask_for_gradient_pattern>(&m)) return content::soft_mask_dict{*p};
  return std::nullopt;
}

// Whether prepare_converted_color may give another colour than its own:
// every word of text sets its colour, nearly always a device colour that
// goes to the stream as it is, without a copy.
bool needs_preparing(const pdf::color::color& c) {
  return std::holds_alternative<pdf::color::separation>(c) || std::holds_alternative<pdf::color::converted_color>(c);
}

// The glyphs' codes appended to `bytes`; yes for hex bytes, no for a byte
// list.
bool encode_glyphs(const fonts::font_pdf_encoding& encoding, std::span<const gir::shown_glyph> glyphs,
                   text::subfont_memo& memo, std::string& bytes);

inline int identity_code(const fonts::pdf_index& p, int new_index);

// How an encoding writes its glyphs' codes: f(width, hex, code) is called
// with the bytes of each code (1 or 2, the high byte first), yes when they
// are written in hex rather than as a byte list, and code(index, new_index)
// giving the code of a glyph by its subfont record. Each encoding's code is
// read in place, and only a code of another kind goes out of line to fail.
// note_of (paint/text.h) reads a code from a record as this does, for the
// painter to note it: change both, or neither.
template <class F>
decltype(auto) with_codes(const fonts::font_pdf_encoding& encoding, F&& f) {
  auto identity = [](const fonts::pdf_index& index, int new_index) { return identity_code(index, new_index); };
  return std::visit(
      overloaded{
          [&](const fonts::macroman_encoding&) {
            return f(1, false, [](const fonts::pdf_index& index, int) {
              const auto* m = std::get_if<fonts::macroman_char>(&index);
              return m ? m->code : glyph_get_macroman(index);
            });
          },
          [&](const fonts::identity_encoding&) { return f(2, true, identity); },
          [&](const fonts::simple_identity_encoding&) { return f(1, true, identity); },
          [&](const fonts::custom_encoding& e) {
            return f(1, e.original != fonts::original_encoding::macroman_original_encoding,
                     [](const fonts::pdf_index& index, int) { return glyph_get_custom(index); });
          },
      },
      encoding);
}

struct walker {
  const writegir_info& info;
  pdf::buffer_t& b;
  stream_state s;
  pdf::struct_parents mcids;
  pdf::mcid next_mcid = 0;
  std::string bytes;  // the string being shown
  text::subfont_memo& glyphs;
  // The shared opening whose settings are all in force, applied by the
  // last text object with nothing since that could have changed them; a
  // text object opening with it again skips it. Most words of a page open
  // alike, and going through the opening's setters only to find each
  // value in force is the bulk of writing a word's object otherwise.
  const gir::text_object_ops* settled_opening = nullptr;
  // The last openings found to settle (see settles), newest in turn.
  // Openings are shared and never change, and the tree holds each for the
  // whole walk, so one found to settle does so each time it is met: a
  // page's words meet their few openings (body text, links, headings) again
  // after every drawing between them, and looking through an opening's
  // operations again cost more than applying them.
  std::array<const gir::text_object_ops*, 4> settling_openings{};
  std::size_t next_settling = 0;
  // The text objects side by side in a compound (the words of a line) are
  // gathered into one batch and written to the stream together; anything
  // else written to the stream first writes what is gathered. Kept here
  // rather than on the stack of every level of a deep tree.
  content::text_batch batch{b};

  void graphics_state_op(const gir::graphics_state_op& op) {
    content::gs& g = s.state;
    auto& lim = s.limits;
    std::visit(overloaded{
                   [&](const gir::set_line_width& x) { content::set_line_width(b, x.width, g, lim); },
                   [&](const gir::set_line_cap& x) { content::set_line_cap(b, x.cap, g); },
                   [&](const gir::set_line_join& x) { content::set_line_join(b, x.join, g); },
                   [&](const gir::set_miter_limit& x) { content::set_miter_limit(b, x.limit, g, lim); },
                   [&](const gir::set_line_dash& x) { content::set_line_dash(b, x.dash, g, lim); },
                   [&](const gir::set_overprint_stroke& x) { content::set_overprint_stroke(b, x.on, g); },
                   [&](const gir::set_overprint_fill& x) { content::set_overprint_fill(b, x.on, g); },
                   [&](const gir::set_overprint_mode& x) {
                     content::set_overprint_mode(b, static_cast<int>(int_util::clamp(x.mode, INT_MIN, INT_MAX)), g);
                   },
                   [&](const gir::set_blend_mode& x) { content::set_blend_mode(b, x.mode, g); },
                   [&](const gir::set_alpha_stroke& x) { content::set_alpha_stroke(b, x.alpha, g, lim); },
                   [&](const gir::set_alpha_fill& x) { content::set_alpha_fill(b, x.alpha, g, lim); },
                   [&](const gir::set_soft_mask& x) { content::set_soft_mask(b, soft_mask_of(x.mask), g); },
                   [&](const gir::set_color_stroke& x) {
                     if (!needs_preparing(x.color))
                       content::set_color_stroke(b, x.color, g, lim);
                     else
                       content::set_color_stroke(
                           b, prepare_converted_color(x.color, info.simple_colorconv_dest, s.colorspaces), g, lim);
                   },
                   [&](const gir::set_color_fill& x) {
                     if (!needs_preparing(x.color))
                       content::set_color_fill(b, x.color, g, lim);
                     else
                       content::set_color_fill(
                           b, prepare_converted_color(x.color, info.simple_colorconv_dest, s.colorspaces), g, lim);
                   },
               },
               op);
  }

  void text_state_op(const gir::text_state_op& op) {
    std::visit(overloaded{
                   [&](const gir::set_character_spacing& x) {
                     content::set_character_spacing(b, x.spacing, s.state, s.limits);
                   },
                   [&](const gir::set_text_font_and_size& x) {
                     content::set_font_and_size(b, x.font, x.size, s.state, s.limits);
                   },
                   [&](const gir::set_text_render_mode& x) { content::set_text_render_mode(b, x.mode, s.state); },
               },
               op);
  }

  void path(const gir::path_object& p) {
    for (const gir::subpath& sp : p.subpaths) {
      if (auto* r = std::get_if<gir::rect>(&sp)) {
        content::rectangle(b, r->rect_xy.x, r->rect_xy.y, r->rect_width, r->rect_height, s.limits);
        continue;
      }
      const auto& m = std::get<gir::moveto>(sp);
      content::move_to(b, m.start.x, m.start.y, s.limits);
      if (std::holds_alternative<gir::degenerate_square_cap>(m.segs)) {
        // A zero-length subpath shows no square cap; a tiny run in x does.
        content::line_to(b, m.start.x + 0.0005, m.start.y, s.limits);
        continue;
      }
      const auto& segs = std::get<gir::segments>(m.segs);
      for (const gir::path_segment_op& o : segs.ops) {
        if (auto* l = std::get_if<gir::lineto>(&o)) {
          content::line_to(b, l->to.x, l->to.y, s.limits);
        } else {
          const auto& c = std::get<gir::curveto>(o);
          content::curve_to(b, c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y, s.limits);
        }
      }
      if (segs.closepath) content::close_path(b);
    }
    if (p.maybe_clip) {
      if (*p.maybe_clip == gir::clip_path_op::modify_clip_path_nonzero)
        content::clip_nonzero(b);
      else
        content::clip_evenodd(b);
    }
    switch (p.paint) {
      case gir::path_paint_op::stroke: content::stroke(b); break;
      case gir::path_paint_op::fill_nonzero: content::fill_nonzero(b); break;
      case gir::path_paint_op::fill_evenodd: content::fill_evenodd(b); break;
      case gir::path_paint_op::fill_nonzero_then_stroke: content::fill_nonzero_then_stroke(b); break;
      case gir::path_paint_op::fill_evenodd_then_stroke: content::fill_evenodd_then_stroke(b); break;
      case gir::path_paint_op::nop: content::end_path(b); break;
    }
  }

  // Each string is encoded into one reused buffer and written from there.
  void show_glyphs(const fonts::font_pdf_encoding& encoding, std::span<const gir::shown_glyph> shown) {
    bytes.clear();
    const bool hex = encode_glyphs(encoding, shown, this->glyphs, bytes);
    content::write_show_bytes(b, bytes, hex);
  }

  // Shows inside a text object go through the walker's batch, which writes
  // the glyphs' codes (batch_string) as this writes their bytes; this writer
  // serves a show met anywhere else (an opening's operations).
  // WriteGir.ShowsWrittenInPlaceAsThroughTheirBytes in writegir_test.cpp
  // compares the two.
  void show(const gir::show_strings& sh) {
    if (sh.runs.empty()) {
      show_glyphs(sh.encoding, sh.glyphs);
      content::end_show_text(b);
      return;
    }
    content::begin_show_adjusted(b);
    show_glyphs(sh.encoding, sh.first_piece());
    for (std::size_t j = 0; j < sh.runs.size(); ++j) {
      content::show_adjustment(b, sh.runs[j].pdf_dx, s.limits);
      show_glyphs(sh.encoding, sh.piece(j));
    }
    content::end_show_adjusted(b);
  }

  // A string of a show written into the batch in the one pass over its
  // glyphs: their codes, as encode_glyphs makes them, written as
  // show_string writes their bytes, without the bytes made first. A code
  // of another kind or a glyph in no subfont fails as encode_glyphs fails
  // on it. A string too long for the batch goes through its bytes.
  //
  // A glyph whose painter noted its code for encodings of this kind (see
  // gir::shown_glyph) is written with that code, as its record would give
  // it, and its record is not found again.
  void batch_string(const fonts::font_pdf_encoding& encoding, std::span<const gir::shown_glyph> shown) {
    const std::uint8_t kind = text::encoding_kind(encoding);
    with_codes(encoding, [&](std::size_t width, bool hex, const auto& code) {
      batch_codes(encoding, kind, width, hex, code, shown);
    });
  }
  // batch_string's string, with the encoding's kind and its way of writing
  // codes (see with_codes) worked out by the caller: a justified line's
  // show works them out once for all its pieces.
  template <class Code>
  [[gnu::always_inline]] void batch_codes(const fonts::font_pdf_encoding& encoding, std::uint8_t kind,
                                          std::size_t width, bool hex, const Code& code,
                                          std::span<const gir::shown_glyph> shown) {
    // The kind and the list's data pointer are captured by value: the
    // codes go out as bytes, which may alias anything reached by reference,
    // and through references both were read again for every glyph.
    const gir::shown_glyph* const glyphs_at = shown.data();
    const bool written =
        batch.show_codes(shown.size(), width, hex, [glyphs_at, kind, &code, this](std::size_t i) -> int {
          const gir::shown_glyph& g = glyphs_at[i];
          if (g.note >> 16 == kind) return static_cast<int>(g.note & 0xFFFF);
          const fonts::used_glyph& u = used_glyph_of(g, glyphs);
          return code(u.pdf_index, u.new_index);
        });
    if (written) return;
    bytes.clear();
    const bool as_hex = encode_glyphs(encoding, shown, glyphs, bytes);
    batch.show_string(bytes, as_hex);
  }

  // A word's object is gathered in the batch: its moves and its shows,
  // with fonts already in force left out; anything else is written on its
  // own after what was gathered before it. What it gathers is left in the
  // batch for the caller to write.
  [[gnu::noinline]] void text(const gir::text_object& t) {
    content::text_batch& w = batch;
    w.begin_text();
    const gir::text_object_ops* opening = t.opening.get();
    const bool settled = opening && opening == settled_opening;
    if (opening && !settled) {
      settled_opening = nullptr;
      w.flush();
      for (const gir::text_object_op& op : *opening) text_op(op);
    }
    bool keeps = true;
    for (const gir::text_object_op& op : t.ops) {
      if (const auto* p = std::get_if<gir::text_position>(&op)) {
        if (const auto* m = std::get_if<gir::move_text_position>(&p->op)) {
          w.move_text_position(m->offset.x, m->offset.y, s.limits);
          continue;
        }
      } else if (const auto* sh = std::get_if<gir::text_show>(&op)) {
        const gir::show_strings& show = sh->op;
        if (show.runs.empty()) {
          batch_string(show.encoding, show.glyphs);
          w.end_show_text();
          continue;
        }
        // A justified line's show: its strings and the moves between them.
        // Its pieces are cut from its glyphs as first_piece and piece cut
        // them, each piece's start clamped once: this is every justified
        // line's way out. The tests' table of shows written in place and
        // through their bytes (through show) compares the two.
        // The encoding's kind and way of writing codes are worked out once
        // for all the pieces, not once a piece: a line has a piece after
        // every stretched space. The pieces' loop is made for each way, its
        // width and hex known, as batch_string makes its strings.
        const gir::shown_glyph* const glyphs = show.glyphs.data();
        const std::size_t n = show.glyphs.size(), pieces = show.runs.size();
        const gir::position_then_show_string* const runs = show.runs.data();
        const std::uint8_t kind = text::encoding_kind(show.encoding);
        w.begin_show_adjusted();
        with_codes(show.encoding, [&](std::size_t width, bool hex, const auto& code) __attribute__((always_inline)) {
          std::size_t at = std::min(runs[0].from, n);
          batch_codes(show.encoding, kind, width, hex, code, {glyphs, at});
          for (std::size_t j = 0; j < pieces; ++j) {
            w.show_adjustment(runs[j].pdf_dx, s.limits);
            const std::size_t next = j + 1 < pieces ? std::min(runs[j + 1].from, n) : n;
            batch_codes(show.encoding, kind, width, hex, code, {glyphs + at, std::max(at, next) - at});
            at = next;
          }
        });
        w.end_show_adjusted();
        continue;
      } else if (const auto* ts = std::get_if<gir::text_state>(&op)) {
        const auto* f = std::get_if<gir::set_text_font_and_size>(&ts->op);
        if (f && content::font_and_size_in_force(s.state, f->font, f->size)) continue;
      }
      keeps = keeps && keeps_opening(op);
      w.flush();
      text_op(op);
    }
    w.end_text();
    settled_opening = keeps && opening && (settled || settles_known(opening)) ? opening : nullptr;
  }

  // settles, answered from the openings found to settle when it is one of
  // them; any other is looked through.
  bool settles_known(const gir::text_object_ops* opening) {
    for (const gir::text_object_ops* known : settling_openings)
      if (known == opening) return true;
    if (!settles(*opening)) return false;
    settling_openings[next_settling] = opening;
    next_settling = (next_settling + 1) % settling_openings.size();
    return true;
  }

  // Whether an opening, once applied, leaves every setting it makes in
  // force, so that applying it again would write and change nothing. Each
  // setter but two writes nothing for a value in force: a soft mask is
  // always set again, and a font would be undone by the object's own. A
  // value that is not equal to itself (a NaN) is never found in force, so
  // its setter writes every time. Openings set each setting once, as text
  // painting makes them; one setting a thing twice would not settle.
  static bool settles(const gir::text_object_ops& opening) {
    return std::all_of(opening.begin(), opening.end(), [](const gir::text_object_op& op) {
      if (!(op == op)) return false;
      if (const auto* g = std::get_if<gir::graphics_state>(&op)) {
        const auto* m = std::get_if<gir::set_soft_mask>(&g->op);
        return !m || std::holds_alternative<gir::none>(m->mask);
      }
      if (const auto* t = std::get_if<gir::text_state>(&op))
        return !std::holds_alternative<gir::set_text_font_and_size>(t->op);
      return false;
    });
  }
  // Whether an object's own operation leaves its opening's settings alone:
  // positions, shows and fonts do.
  static bool keeps_opening(const gir::text_object_op& op) {
    if (const auto* t = std::get_if<gir::text_state>(&op))
      return std::holds_alternative<gir::set_text_font_and_size>(t->op);
    return std::holds_alternative<gir::text_position>(op) || std::holds_alternative<gir::text_show>(op);
  }

  void text_op(const gir::text_object_op& op) {
    std::visit(overloaded{
                   [&](const gir::graphics_state& x) { graphics_state_op(x.op); },
                   [&](const gir::text_state& x) { text_state_op(x.op); },
                   [&](const gir::text_position& x) {
                     if (auto* m = std::get_if<gir::move_text_position>(&x.op))
                       content::move_text_position(b, m->offset.x, m->offset.y, s.limits);
                     else
                       content::set_text_matrix(b, std::get<gir::set_text_matrix_and_tlm>(x.op).tm, s.limits);
                   },
                   [&](const gir::text_show& x) { show(x.op); },
               },
               op);
  }

  void group(const gir::transparency_group& t) {
    if (s.state.strip_transparency) {
      // The profile forbids transparency: the content is drawn as it is
      // and the loss is reported once the page is written.
      content::note_stripped_transparency(s.state);
      node(t.group.transp_group_body);
      return;
    }
    if (auto* m = std::get_if<gir::soft_mask_from_group>(&t.mask)) {
      auto subtype = std::holds_alternative<gir::alpha>(m->subtype) ? content::soft_mask_from_group_subtype::alpha
                                                                    : content::soft_mask_from_group_subtype::luminosity;
      std::string mask_name = transparency_group::register_group(m->group, subtype, s.state, s.groups);
      content::set_soft_mask(b, content::soft_mask_dict{content::soft_mask_from_group{mask_name, subtype}}, s.state);
    } else {
      content::set_soft_mask(b, std::nullopt, s.state);
    }
    std::string name = transparency_group::register_group(t.group, std::nullopt, s.state, s.groups);
    content::paint_xobject(b, name);
  }

  pdf::dict marked_content_properties(const gir::marked_content& mc) {
    pdf::dict props;
    auto st = pdf::content_item::content_item_state_cell(mc.item);
    if (std::holds_alternative<pdf::content_item::content_item_finalised>(st))
      abort::abort("maybe_assign_mcid: content item already finalised");
    if (auto* r = std::get_if<pdf::content_item::content_item_referenced>(&st); r && info.maybe_page) {
      pdf::mcid id = next_mcid;
      pdf::content_item::finalise_content_item(
          mc.item, pdf::content_item::mcr{*info.maybe_page, info.maybe_stream, r->tag, id, r->element});
      if (!mcids.emplace(id, r->element).second) abort::abort("maybe_assign_mcid: duplicate MCID");
      ++next_mcid;
      props.emplace_back(pdf::name{"MCID"}, pdf::int_obj(id));
    }
    if (mc.actual_text) props.emplace_back(pdf::name{"ActualText"}, pdf::text_string(*mc.actual_text));
    return props;
  }

  void annotated(const gir::annotated& a) {
    std::visit(overloaded{
                   [&](const gir::do_not_apply_text_shadow&) { node(a.object); },
                   [&](const gir::truncated_clippath&) {
                     node(a.object);
                     content::note_truncated_clippath(s.state);
                   },
                   [&](const gir::marked_content& mc) {
                     pdf::dict props = marked_content_properties(mc);
                     content::begin_marked_content(b, tag_text(mc.tag), props, s.limits);
                     node(a.object);
                     content::end_marked_content(b);
                   },
                   [&](const gir::marked_artifact& ma) {
                     pdf::dict props;
                     if (ma.type) props.emplace_back(pdf::name{"Type"}, pdf::name_obj(*ma.type));
                     if (ma.subtype) props.emplace_back(pdf::name{"Subtype"}, pdf::name_obj(*ma.subtype));
                     content::begin_marked_content(b, "Artifact", props, s.limits);
                     node(a.object);
                     content::end_marked_content(b);
                   },
               },
               a.annotation);
  }

  void special(const gir::special_graphics_state& sg) {
    std::visit(overloaded{
                   [&](const gir::save_graphics_state& x) {
                     content::save_gs(b, s.state);
                     node(x.object);
                     content::restore_gs(b, s.state);
                   },
                   [&](const gir::modify_transform_matrix& x) {
                     content::write_cm(b, x.precision, x.m.a, x.m.b, x.m.c, x.m.d, x.m.tx, x.m.ty, s.limits);
                   },
                   [&](const gir::modify_transform_matrix_int& x) {
                     content::write_cm_int(b, x.m.a, x.m.b, x.m.c, x.m.d, x.m.tx, x.m.ty);
                   },
               },
               sg.op);
  }

  // `in_compound` when a compound's loop over its children calls: the text
  // a text object gathers may then wait for its next siblings, as the
  // compound writes it when it ends.
  void node(const gir::graphics_object& o, bool in_compound = false) {
    // Grouping and marking change no setting: text objects inside them
    // still find their opening in force. Anything else may set, save or
    // restore settings, so the opening is applied again after it.
    const auto& v = o.get().v;
    const bool plain = std::holds_alternative<gir::compound>(v) || std::holds_alternative<gir::annotated>(v) ||
                       std::holds_alternative<gir::text_object>(v);
    // Before as well as after: a form, group or filter writes its own
    // content from the settings as they stand when it begins.
    if (!plain) settled_opening = nullptr;
    // A text object, the commonest node, writes no drawing of its own and
    // so goes no deeper: it is written without the guard, as the level
    // holding it has passed it.
    if (const auto* t = std::get_if<gir::text_object>(&v)) {
      text(*t);
      if (!in_compound) batch.flush();
      return;
    }
    batch.flush();
    auto visit = [&] {
      std::visit(overloaded{
                     [&](const gir::compound& c) {
                       for (const gir::graphics_object& x : c.children) node(x, true);
                     },
                     [&](const gir::annotated& a) { annotated(a); },
                     [&](const gir::graphics_state& g) { graphics_state_op(g.op); },
                     [&](const gir::special_graphics_state& sg) { special(sg); },
                     [&](const gir::text_state& t) { text_state_op(t.op); },
                     [&](const gir::path_object& p) { path(p); },
                     // Handled above; kept so the visit stays exhaustive.
                     [&](const gir::text_object& t) { text(t); },
                     [&](const gir::image_xobject_do& i) { content::paint_image_xobject(b, i.id.name, s.state); },
                     [&](const gir::form_xobject_do& f) { content::paint_form_xobject(b, f.id.name, s.state); },
                     [&](const gir::transparency_group& t) { group(t); },
                     // Filters that must take effect were rasterised before
                     // writing; one that reaches here is drawn unfiltered,
                     // unless its result leaves its content out.
                     [&](const gir::filter& f) {
                       if (filter_add::draws_content_unfiltered(f)) node(f.content);
                     },
                 },
                 v);
    };
    // A drawing that holds no other drawing (a path, a setting, an image
    // or form named) goes no deeper, and is written without the guard.
    const bool leaf = std::holds_alternative<gir::graphics_state>(v) || std::holds_alternative<gir::text_state>(v) ||
                      std::holds_alternative<gir::path_object>(v) || std::holds_alternative<gir::image_xobject_do>(v) ||
                      std::holds_alternative<gir::form_xobject_do>(v);
    if (leaf)
      visit();
    else
      stack_guard::run(visit);
    batch.flush();
    if (!plain) settled_opening = nullptr;
  }
};

pdf::struct_parents walk(const writegir_info& info, pdf::buffer_t& out, const gir::graphics_object& tree,
                         stream_state s, text::subfont_memo* memo = nullptr) {
  // A memo of its own only when none is given: it is 8 KB, zero-filled, and
  // so is the room of an empty std::optional of one.
  std::unique_ptr<text::subfont_memo> own;
  if (!memo) memo = (own = std::make_unique<text::subfont_memo>()).get();
  walker w{info, out, s, {}, 0, {}, *memo, nullptr};
  w.node(tree);
  return std::move(w.mcids);
}

// The code as printed in messages.
std::string code_error(const char* who, const fonts::pdf_index& p) {
  std::string v = std::visit(overloaded{
                                 [](const fonts::glyph_index_as_code&) { return std::string("glyph_index_as_code"); },
                                 [](const fonts::macroman_char& c) { return "macroman_char(" + std::to_string(c.code) + ")"; },
                                 [](const fonts::cff_cid& c) { return "cff_cid(" + std::to_string(c.cid) + ")"; },
                                 [](const fonts::cff_custom& c) { return "cff_custom(" + std::to_string(c.code) + ")"; },
                             },
                             p);
  return std::string(who) + ": " + v;
}

}  // namespace

pdf::struct_parents write_gir(std::optional<pdf::ref> page, pdf::ref stream, pdf::buffer_t& out,
                              const gir::graphics_object& tree, colorconv::simple_colorconv_dest dest,
                              stream_state s) {
  return walk(writegir_info{page, stream, dest}, out, tree, s);
}

pdf::struct_parents write_page_gir(pdf::ref page, pdf::buffer_t& out, const gir::graphics_object& tree,
                                   colorconv::simple_colorconv_dest dest, stream_state s,
                                   text::subfont_memo* memo) {
  return walk(writegir_info{page, std::nullopt, dest}, out, tree, s, memo);
}

int glyph_get_macroman(const fonts::pdf_index& p) {
  if (auto* m = std::get_if<fonts::macroman_char>(&p)) return m->code;
  abort::abort(code_error("glyph_get_macroman", p));
}

namespace {

// A glyph's code in an identity encoding, read in place: every glyph shown
// in such a font asks for it, and only a code of another kind goes out of
// line to fail.
[[noreturn, gnu::noinline]] void identity_code_error(const fonts::pdf_index& p) {
  abort::abort(code_error("glyph_get_identity", p));
}

inline int identity_code(const fonts::pdf_index& p, int new_index) {
  if (std::holds_alternative<fonts::glyph_index_as_code>(p)) return new_index;
  if (const auto* c = std::get_if<fonts::cff_cid>(&p)) return c->cid;
  identity_code_error(p);
}

}  // namespace

int glyph_get_identity(const fonts::pdf_index& p, int new_index) { return identity_code(p, new_index); }

int glyph_get_custom(const fonts::pdf_index& p) {
  if (auto* c = std::get_if<fonts::cff_custom>(&p)) return c->code;
  abort::abort(code_error("glyph_get_custom", p));
}

namespace {

// The glyphs' codes as bytes, appended to `bytes`; yes when the encoding
// writes them as hex bytes rather than a byte list. `code_of(i)` gives the
// i-th glyph's code and subset index.
template <class CodeOf>
bool encode_glyphs(const fonts::font_pdf_encoding& encoding, std::size_t count, CodeOf&& code_of, std::string& bytes) {
  return with_codes(encoding, [&](std::size_t width, bool hex, const auto& code) {
    // The string's room is made once, then filled in place: a byte
    // appended at a time would check the room for every byte of every
    // string shown.
    const std::size_t at = bytes.size();
    bytes.resize(at + count * width);
    char* out = bytes.data() + at;
    auto byte = [](int c) { return static_cast<char>(static_cast<unsigned char>(c & 0xff)); };
    for (std::size_t i = 0; i < count; ++i) {
      const auto [index, new_index] = code_of(i);
      const int c = code(index, new_index);
      if (width == 2) *out++ = byte(c >> 8);
      *out++ = byte(c);
    }
    return hex;
  });
}

bool encode_glyphs(const fonts::font_pdf_encoding& encoding, std::span<const gir::shown_glyph> glyphs,
                   text::subfont_memo& memo, std::string& bytes) {
  return encode_glyphs(
      encoding, glyphs.size(),
      [&](std::size_t i) {
        const fonts::used_glyph& u = used_glyph_of(glyphs[i], memo);
        return std::pair<const fonts::pdf_index&, int>{u.pdf_index, u.new_index};
      },
      bytes);
}

content::string_to_show to_show(bool hex, std::string bytes) {
  if (hex) return content::hex_bytes{std::move(bytes)};
  return content::bytes_list{std::move(bytes)};
}

}  // namespace

content::string_to_show codes_to_string(const fonts::font_pdf_encoding& encoding,
                                        const std::vector<glyph_code>& codes) {
  std::string bytes;
  const bool hex = encode_glyphs(
      encoding, codes.size(),
      [&](std::size_t i) { return std::pair<const fonts::pdf_index&, int>{codes[i].index, codes[i].new_index}; },
      bytes);
  return to_show(hex, std::move(bytes));
}

content::string_to_show glyphs_to_string(const fonts::font_pdf_encoding& encoding,
                                         const gir::glyph_list& glyphs) {
  std::string bytes;
  text::subfont_memo memo;
  const bool hex = encode_glyphs(encoding, glyphs, memo, bytes);
  return to_show(hex, std::move(bytes));
}

color prepare_converted_color(const color& c, colorconv::simple_colorconv_dest dest,
                              const colorspace::colorspace_map& m) {
  if (auto* sep = std::get_if<pdf::color::separation>(&c)) {
    if (!m.sep_devn_colorspace_refs.count({sep->name})) return pdf::color::gray{pdf::number::of_int(0)};
    return c;
  }
  if (auto* cc = std::get_if<pdf::color::converted_color>(&c)) {
    if (dest == colorconv::simple_colorconv_dest::icc_ref) return c;
    return std::visit(overloaded{
                          [](const pdf::color::components_rgb& x) -> color { return pdf::color::rgb{x.r, x.g, x.b}; },
                          [](const pdf::color::components_cmyk& x) -> color {
                            return pdf::color::cmyk{x.c, x.m, x.y, x.k};
                          },
                          [](const pdf::color::components_gray& x) -> color {
                            return pdf::color::gray{pdf::number::of_float(x.level)};
                          },
                      },
                      cc->components);
  }
  return c;
}

}  // namespace zelvar::writepdf::writegir
