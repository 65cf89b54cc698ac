/*
 * Writes PDF content-stream operators into a byte buffer while mirroring the graphics state they
 * leave behind. A setter compares its value with the mirrored one, skips the operator when that
 * value is known to be in force, and otherwise records it before writing. Settings without an
 * operator of their own go through set_ext_gs, which names a parameter set as a resource. save_gs
 * and restore_gs move the mirror in step with "q" and "Q", so code that writes these operators
 * another way must call forget_graphics_state. Resource names gather in used_resources, which
 * later yields the soft masks, the transparency answer and the dictionaries.
 */
#include "pdf/content.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/abort.h"
#include "pdf/fixed4.h"
#include "pdf/writer.h"

namespace zelvar::pdf::content {

// Walks up the chain from the innermost saved state, freeing records for as long as this chain is
// their only owner.
gs0::~gs0() {
  // Unlink a long chain of saved states one record at a time: the default
  // destructor would recurse once per level.
  std::shared_ptr<gs0> p = std::move(parent);
  // A count above one means another state still shares this record and everything above it, so the
  // walk stops there and leaves the rest to that owner.
  while (p && p.use_count() == 1) {
    // The parent is taken out first, so the record freed by the next assignment has an empty
    // parent and its own destructor finds nothing to walk.
    std::shared_ptr<gs0> next = std::move(p->parent);
    p = std::move(next);
  }
}

// The phase is compared as stored and then by value, so an integer 0 and a real 0.0 count as the
// same phase and the dash is not written twice.
bool dash_equal(const stroke_dash& a, const stroke_dash& b) {
  return a.array == b.array && (a.phase == b.phase || number_to_float(a.phase) == number_to_float(b.phase));
}

// Builds a state with default values and one answer for whether they can be relied on. A field
// added to the tracked state must have its flag listed here, or it keeps its own default in both
// cases.
content::gs0 new_content_state(bool known) {
  content::gs0 s;
  for (bool* f : {&s.known_color_fill, &s.known_color_stroke, &s.known_blend_mode, &s.known_alpha_fill,
                  &s.known_alpha_stroke, &s.known_soft_mask, &s.known_overprint_fill, &s.known_overprint_stroke,
                  &s.known_overprint_mode, &s.known_stroke_width, &s.known_stroke_linecap,
                  &s.known_stroke_linejoin, &s.known_stroke_miterlimit, &s.known_stroke_dash,
                  &s.known_text_character_spacing, &s.known_text_word_spacing, &s.known_text_font_and_size,
                  &s.known_text_render_mode})
    *f = known;
  return s;
}

// For a stream that starts with the default graphics state: setting a parameter to its default
// writes nothing, because that value already counts as in force.
gs new_gs(bool strip_transparency) { return gs{new_content_state(true), {}, strip_transparency}; }
// For a stream whose starting state can't be assumed: the first setting of a parameter is written
// even when it equals the default.
gs new_gs_unknown(bool strip_transparency) { return gs{new_content_state(false), {}, strip_transparency}; }

// Drops the saved states along with the current one, so a restore_gs with no save_gs after this
// call throws. The resources used so far and the strip flag stay.
void forget_graphics_state(gs& g) { g.gs0 = new_content_state(false); }

// PDF starts a transparency group with normal blending, full alpha and no soft mask, so these
// become known without writing anything. The other parameters keep what was tracked, and resources
// are collected afresh for the group.
void enter_transparency_group(gs& g) {
  g.gs0.known_blend_mode = g.gs0.known_alpha_fill = g.gs0.known_alpha_stroke = g.gs0.known_soft_mask = true;
  g.gs0.blend_mode = blend_mode::bm_normal;
  g.gs0.alpha_fill = g.gs0.alpha_stroke = 1;
  g.gs0.soft_mask.reset();
  g.used_resources = used_resources{};
}

namespace {

void op(buffer_t& b, std::string_view text) {
  b.write_string(text);
  b.write_byte('\n');
}

void real_operand(buffer_t& b, double x, implementation_limits& lim) {
  write_real(b, x, lim);
  b.write_byte(' ');
}

void int_operand(buffer_t& b, std::int64_t n) {
  write_int(b, n);
  b.write_byte(' ');
}

void name_operand(buffer_t& b, std::string_view n) {
  b.write_byte('/');
  write_name_text(b, n);
  b.write_byte(' ');
}

}  // namespace

namespace {

// The tracking rule: nothing is written when the value is known to be in
// force; otherwise the value becomes known and the operator is written.
template <class T, class Write>
void tracked(bool& known, T& value, const T& next, Write&& write) {
  // Equality is exact, with no tolerance: 1.0 after 1.0 is skipped, 1.00001 after 1.0 goes
  // through. A NaN never equals itself and so is not skipped.
  if (known && value == next) return;
  known = true;
  value = next;
  write();
}

}  // namespace

void set_line_width(buffer_t& b, double w, gs& g, implementation_limits& lim) {
  tracked(g.gs0.known_stroke_width, g.gs0.stroke_width, w, [&] { real_operand(b, w, lim), op(b, "w"); });
}

// The enumerator's numeric value is the PDF operand, so the order of stroke_linecap is part of the
// output format; the same holds for the line join below.
void set_line_cap(buffer_t& b, stroke_linecap c, gs& g) {
  tracked(g.gs0.known_stroke_linecap, g.gs0.stroke_linecap, c,
          [&] { int_operand(b, static_cast<int>(c)), op(b, "J"); });
}

void set_line_join(buffer_t& b, stroke_linejoin j, gs& g) {
  tracked(g.gs0.known_stroke_linejoin, g.gs0.stroke_linejoin, j,
          [&] { int_operand(b, static_cast<int>(j)), op(b, "j"); });
}

void set_miter_limit(buffer_t& b, double m, gs& g, implementation_limits& lim) {
  tracked(g.gs0.known_stroke_miterlimit, g.gs0.stroke_miterlimit, m, [&] { real_operand(b, m, lim), op(b, "M"); });
}

void set_line_dash(buffer_t& b, const stroke_dash& d, gs& g, implementation_limits& lim) {
  // Does not use the shared tracking helper because that compares with ==, while dashes need
  // dash_equal to see past an integer or real phase.
  if (g.gs0.known_stroke_dash && dash_equal(g.gs0.stroke_dash, d)) return;
  g.gs0.known_stroke_dash = true;
  g.gs0.stroke_dash = d;
  b.write_byte('[');
  for (std::size_t i = 0; i < d.array.size(); ++i) {
    // The space goes between elements only, so an empty array comes out as "[]", which is PDF's
    // solid line.
    if (i) b.write_byte(' ');
    write_real(b, d.array[i], lim);
  }
  b.write_string("] ");
  write_number(b, d.phase, lim);
  b.write_byte(' ');
  op(b, "d");
}

void set_font_and_size(buffer_t& b, fonts::font_id font, double size, gs& g, implementation_limits& lim) {
  // Consecutive words in one font and size stop here and add nothing to the stream.
  if (font_and_size_in_force(g, font, size)) return;
  g.gs0.known_text_font_and_size = true;
  g.gs0.text_font = font;
  g.gs0.text_font_size = size;
  g.used_resources.font_resources.insert(font);
  // A word in another font or size than the one before sets its font: the
  // name, the size and the operator go to the buffer in one write, made in
  // place. A font's name is "F" and its id, which need no escaping.
  char text[2 + 20 + 1 + fixed4_room + 4];
  char* p = text;
  *p++ = '/';
  *p++ = 'F';
  // Twenty digits hold the largest 64-bit unsigned value, so the conversion fits the room reserved
  // for it in the array above.
  p = std::to_chars(p, p + 20, font).ptr;
  *p++ = ' ';
  // fixed4 takes no limits argument, so the size has to be checked against them here, before it is
  // formatted.
  check_real(size, lim);
  p += fixed4(size, p);
  // Copies four characters and leaves out the literal's terminating zero; the length on the next
  // line counts the same four.
  std::memcpy(p, " Tf\n", 4);
  b.write_string(std::string_view(text, static_cast<std::size_t>(p + 4 - text)));
}

void set_text_render_mode(buffer_t& b, text_render_mode m, gs& g) {
  // Clipping is written as 7, PDF's mode that adds text to the clip without painting it; the other
  // modes are written as their enumerator's value.
  tracked(g.gs0.known_text_render_mode, g.gs0.text_render_mode, m,
          [&] { int_operand(b, m == text_render_mode::clip ? 7 : static_cast<int>(m)), op(b, "Tr"); });
}

void set_character_spacing(buffer_t& b, double s, gs& g, implementation_limits& lim) {
  tracked(g.gs0.known_text_character_spacing, g.gs0.text_character_spacing, s,
          [&] { real_operand(b, s, lim), op(b, "Tc"); });
}

// Overprint mode has no operator of its own, so it goes through a graphics state resource, and
// set_ext_gs does the recording that the direct setters do themselves.
void set_overprint_mode(buffer_t& b, int mode, gs& g) {
  if (g.gs0.known_overprint_mode && g.gs0.overprint_mode == mode) return;
  set_ext_gs(b, {param::overprint_mode{mode}}, g);
}

void set_overprint_stroke(buffer_t& b, bool on, gs& g) {
  if (g.gs0.known_overprint_stroke && g.gs0.overprint_stroke == on) return;
  // "OP" alone would set the fill overprint too; the explicit "op" keeps it.
  bool fill = g.gs0.known_overprint_fill ? g.gs0.overprint_fill : false;
  // When the fill overprint is unknown it is written as off and becomes known as off. Turning
  // stroke overprint on with fill known to be on writes OP true and op true.
  set_ext_gs(b, {param::overprint_both_or_stroke{on}, param::overprint_fill{fill}}, g);
}

void set_overprint_fill(buffer_t& b, bool on, gs& g) {
  if (g.gs0.known_overprint_fill && g.gs0.overprint_fill == on) return;
  set_ext_gs(b, {param::overprint_fill{on}}, g);
}

void set_blend_mode(buffer_t& b, blend_mode m, gs& g) {
  if (g.gs0.known_blend_mode && g.gs0.blend_mode == m) return;
  // Only multiply is dropped under the strip flag; normal can still be written. The tracked mode
  // is left alone on a drop, because the stream has not changed, and the flag tells the caller
  // that something was left out.
  if (m == blend_mode::bm_multiply && g.strip_transparency) {
    g.used_resources.stripped_transparency = true;
    return;
  }
  set_ext_gs(b, {param::blend_mode{m}}, g);
}

namespace {
// Under the strip flag no alpha is written, 1.0 included.
void set_alpha(buffer_t& b, double a, gs& g, bool stroke) {
  bool known = stroke ? g.gs0.known_alpha_stroke : g.gs0.known_alpha_fill;
  double current = stroke ? g.gs0.alpha_stroke : g.gs0.alpha_fill;
  if (known && current == a) return;
  // The tracked alpha stays as it was, since nothing reaches the stream. Recording the requested
  // value would make the mirror disagree with what a reader sees.
  if (g.strip_transparency) {
    g.used_resources.stripped_transparency = true;
    return;
  }
  if (stroke)
    set_ext_gs(b, {param::alpha_stroke{a}}, g);
  else
    set_ext_gs(b, {param::alpha_fill{a}}, g);
}
}  // namespace

void set_alpha_stroke(buffer_t& b, double a, gs& g, implementation_limits&) { set_alpha(b, a, g, true); }
void set_alpha_fill(buffer_t& b, double a, gs& g, implementation_limits&) { set_alpha(b, a, g, false); }

void set_soft_mask(buffer_t& b, const std::optional<soft_mask_dict>& m, gs& g) {
  // Only a change from no mask to no mask is skipped. A real mask is written even if the same one
  // is in force, because PDF places a mask by the transformation matrix current when it is set,
  // and that may have changed since.
  if (g.gs0.known_soft_mask && !g.gs0.soft_mask && !m) return;
  if (g.strip_transparency) {
    g.used_resources.stripped_transparency = true;
    return;
  }
  set_ext_gs(b, {param::soft_mask{m}}, g);
}

// Records the parameters as in force, then writes one "gs" naming the resource that holds them. It
// does not compare with the current state; callers that want to save output check first. An empty
// list aborts.
void set_ext_gs(buffer_t& b, ext_gs params, gs& g) {
  if (params.empty()) abort::abort("set_ext_gs: no parameters");
  auto& s = g.gs0;
  // Found before the loop so that the result does not depend on the order of the parameters: an
  // explicit fill overprint wins whether it stands before or after the stroke one.
  bool has_fill_op = std::any_of(params.begin(), params.end(),
                                 [](const ext_gs_param& p) { return std::holds_alternative<param::overprint_fill>(p); });
  for (const ext_gs_param& p : params) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, param::blend_mode>) {
            s.blend_mode = x.mode, s.known_blend_mode = true;
          } else if constexpr (std::is_same_v<T, param::alpha_fill>) {
            s.alpha_fill = x.alpha, s.known_alpha_fill = true;
          } else if constexpr (std::is_same_v<T, param::alpha_stroke>) {
            s.alpha_stroke = x.alpha, s.known_alpha_stroke = true;
          } else if constexpr (std::is_same_v<T, param::soft_mask>) {
            s.soft_mask = x.mask, s.known_soft_mask = true;
          } else if constexpr (std::is_same_v<T, param::overprint_both_or_stroke>) {
            s.overprint_stroke = x.on, s.known_overprint_stroke = true;
            // PDF lets OP set both overprints when op is absent, so the mirror follows it: {OP
            // true} alone makes fill overprint known and on, while {OP true, op false} leaves fill
            // off.
            if (!has_fill_op) s.overprint_fill = x.on, s.known_overprint_fill = true;
          } else if constexpr (std::is_same_v<T, param::overprint_fill>) {
            s.overprint_fill = x.on, s.known_overprint_fill = true;
          } else {
            s.overprint_mode = x.mode, s.known_overprint_mode = true;
          }
        },
        p);
  }
  // Sorting gives one form to lists that differ only in order, so {alpha, blend mode} and {blend
  // mode, alpha} ask for the same resource name.
  std::sort(params.begin(), params.end());
  std::string n = g.used_resources.ext_gs_list.get_resource_name(params);
  name_operand(b, n);
  op(b, "gs");
}

// Moves the current state into a shared record, copies it back so the live state starts out equal,
// and links the record as parent. The link must come last, since the copy also brings in the older
// parent.
void save_gs(buffer_t& b, gs& g) {
  auto saved = std::make_shared<content::gs0>(std::move(g.gs0));
  g.gs0 = *saved;
  g.gs0.parent = std::move(saved);
  op(b, "q");
}

// Puts back the state from the matching save_gs, including its own parent, so nested pairs unwind
// one level at a time. With nothing saved it throws before writing, and the stream gets no
// unmatched "Q".
void restore_gs(buffer_t& b, gs& g) {
  if (!g.gs0.parent)
    throw pdf_exception(pdf_exception::kind::graphics_state_stack_underflow, "graphics_state_stack_underflow");
  // The parent is taken out before the assignment: g.gs0 is about to be overwritten, and its link
  // may be the only thing keeping the record alive.
  std::shared_ptr<content::gs0> p = std::move(g.gs0.parent);
  // A record nobody else holds can be emptied by a move. If a copy of this gs shares it, that copy
  // still needs it for its own restore, so the contents are copied.
  if (p.use_count() == 1)
    g.gs0 = std::move(*p);
  else
    g.gs0 = *p;
  op(b, "Q");
}

void note_truncated_clippath(gs& g) { g.used_resources.truncated_clippath = true; }
void note_stripped_transparency(gs& g) { g.used_resources.stripped_transparency = true; }

const used_ext_gs_list& ext_gs_entries(const used_resources& u) { return u.ext_gs_list.resources_in_order(); }

// Gathers masks through a set, so one used by several parameter sets is returned once and the
// order follows the masks' own comparison, not their first use. Parameters that clear the mask are
// passed over.
std::vector<soft_mask_dict> used_soft_masks(const used_resources& u) {
  std::set<soft_mask_dict> masks;
  for (const auto& [n, params] : u.ext_gs_list.resources_in_order())
    for (const ext_gs_param& p : params)
      if (auto* m = std::get_if<param::soft_mask>(&p); m && m->mask) masks.insert(*m->mask);
  return {masks.begin(), masks.end()};
}

// Judges by the parameter sets that were really named in the stream. Normal blending, alpha 1 and
// a cleared mask don't count, and requests dropped under the strip flag never got into the list.
bool uses_transparency(const used_resources& u) {
  for (const auto& [n, params] : u.ext_gs_list.resources_in_order())
    for (const ext_gs_param& p : params) {
      if (auto* bm = std::get_if<param::blend_mode>(&p); bm && bm->mode == blend_mode::bm_multiply) return true;
      if (auto* a = std::get_if<param::alpha_fill>(&p); a && a->alpha < 1) return true;
      if (auto* a = std::get_if<param::alpha_stroke>(&p); a && a->alpha < 1) return true;
      if (auto* m = std::get_if<param::soft_mask>(&p); m && m->mask) return true;
    }
  return false;
}

bool is_multiply(blend_mode m) { return m == blend_mode::bm_multiply; }

// ---- Colours ----

namespace {

// Tells whether the colour space selected for prev also serves next. A pattern serves any pattern,
// and a separation only one of the same name, whatever its tint. Device colours answer true
// because their operators select the space themselves.
bool same_kind_for_space(const color::color& prev, const color::color& next) {
  if (std::holds_alternative<color::pattern>(next)) return std::holds_alternative<color::pattern>(prev);
  if (auto* s = std::get_if<color::separation>(&next)) {
    auto* p = std::get_if<color::separation>(&prev);
    return p && p->name == s->name;
  }
  if (std::holds_alternative<color::converted_color>(next)) return std::holds_alternative<color::converted_color>(prev);
  return true;
}

// The colour comparison of the variants, with the two kinds nearly every
// colour set is of compared directly: every word of text sets its colour,
// mostly the one in force.
bool same_color(const color::color& a, const color::color& b) {
  // Once the indices are known to match, the get_if calls on b below cannot give null for the kind
  // found in a.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<color::gray>(&a)) return *x == *std::get_if<color::gray>(&b);
  if (const auto* x = std::get_if<color::rgb>(&a)) {
    const auto* y = std::get_if<color::rgb>(&b);
    return x->r == y->r && x->g == y->g && x->b == y->b;
  }
  return a == b;
}

void set_color(buffer_t& b, const color::color& c, gs& g, implementation_limits& lim, bool stroke) {
  bool& known = stroke ? g.gs0.known_color_stroke : g.gs0.known_color_fill;
  color::color& tracked = stroke ? g.gs0.color_stroke : g.gs0.color_fill;
  if (!(known && same_color(tracked, c))) {
    // Copied before tracked is overwritten, as the writers below need the old colour to decide
    // about the space. An unknown colour is taken as black, so a pattern, separation or converted
    // colour then selects its space explicitly.
    const color::color prev = known ? tracked : color::black;
    known = true;
    tracked = c;
    auto& used = g.used_resources;
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, color::rgb>) {
            real_operand(b, x.r, lim), real_operand(b, x.g, lim), real_operand(b, x.b, lim);
            op(b, stroke ? "RG" : "rg");
          } else if constexpr (std::is_same_v<T, color::cmyk>) {
            real_operand(b, x.c, lim), real_operand(b, x.m, lim), real_operand(b, x.y, lim),
                real_operand(b, x.k, lim);
            op(b, stroke ? "K" : "k");
          } else if constexpr (std::is_same_v<T, color::gray>) {
            write_number(b, x.level, lim);
            b.write_byte(' ');
            op(b, stroke ? "G" : "g");
          } else if constexpr (std::is_same_v<T, color::pattern>) {
            if (!same_kind_for_space(prev, c)) {
              name_operand(b, "Pattern");
              op(b, stroke ? "CS" : "cs");
            }
            used.pattern_resources.insert(x.name);
            name_operand(b, x.name);
            op(b, stroke ? "SCN" : "scn");
          } else if constexpr (std::is_same_v<T, color::separation>) {
            // Going from tint 0.5 to tint 1 of one separation writes only the new tint; changing
            // to another separation also names its space and records it as a resource.
            if (!same_kind_for_space(prev, c)) {
              used.named_color_resources.insert(x.name);
              name_operand(b, x.name.name);
              op(b, stroke ? "CS" : "cs");
            }
            real_operand(b, x.tint, lim);
            op(b, stroke ? "SCN" : "scn");
          } else {
            if (!same_kind_for_space(prev, c)) {
              used.colorspace_resources.insert(color::converted_colorspace_name);
              name_operand(b, color::converted_colorspace_name);
              op(b, stroke ? "CS" : "cs");
            }
            std::visit(
                [&](const auto& comp) {
                  using C = std::decay_t<decltype(comp)>;
                  if constexpr (std::is_same_v<C, color::components_rgb>) {
                    real_operand(b, comp.r, lim), real_operand(b, comp.g, lim), real_operand(b, comp.b, lim);
                  } else if constexpr (std::is_same_v<C, color::components_cmyk>) {
                    real_operand(b, comp.c, lim), real_operand(b, comp.m, lim), real_operand(b, comp.y, lim),
                        real_operand(b, comp.k, lim);
                  } else {
                    real_operand(b, comp.level, lim);
                  }
                },
                x.components);
            op(b, stroke ? "SCN" : "scn");
          }
        },
        c);
  }
  // Runs even when the operator was skipped: enter_transparency_group clears the resource flags
  // but keeps the tracked colour, so a colour still in force must raise its flag again.
  note_device_color(c, g);
}

}  // namespace

void set_color_stroke(buffer_t& b, const color::color& c, gs& g, implementation_limits& lim) {
  set_color(b, c, g, lim, true);
}
void set_color_fill(buffer_t& b, const color::color& c, gs& g, implementation_limits& lim) {
  set_color(b, c, g, lim, false);
}

// Flags are only raised here, never cleared, so repeated calls for one colour are harmless.
// Patterns, separations and converted colours raise none.
void note_device_color(const color::color& c, gs& g) {
  auto& u = g.used_resources;
  if (std::holds_alternative<color::rgb>(c)) u.has_device_rgb = true;
  if (std::holds_alternative<color::cmyk>(c)) u.has_device_cmyk = true;
  if (auto* gr = std::get_if<color::gray>(&c)) {
    const number& l = gr->level;
    bool bw = l.is_int() ? (l.i == 0 || l.i == 255) : (l.f == 0.0 || l.f == 1.0);
    if (!bw) u.has_device_gray_not_bw = true;
  }
}

// ---- Operators ----

void write_operator(buffer_t& b, const array& operands, std::string_view text, implementation_limits& lim) {
  // PDF puts operands before the operator; the space after each one keeps it apart from its
  // neighbour and from the operator's name.
  for (const object& o : operands) {
    write_direct_object(b, o, lim);
    b.write_byte(' ');
  }
  op(b, text);
}

void move_to(buffer_t& b, double x, double y, implementation_limits& lim) {
  real_operand(b, x, lim), real_operand(b, y, lim);
  op(b, "m");
}
void line_to(buffer_t& b, double x, double y, implementation_limits& lim) {
  real_operand(b, x, lim), real_operand(b, y, lim);
  op(b, "l");
}
void curve_to(buffer_t& b, double x1, double y1, double x2, double y2, double x3, double y3,
              implementation_limits& lim) {
  for (double v : {x1, y1, x2, y2, x3, y3}) real_operand(b, v, lim);
  op(b, "c");
}
void rectangle(buffer_t& b, double x, double y, double w, double h, implementation_limits& lim) {
  for (double v : {x, y, w, h}) real_operand(b, v, lim);
  op(b, "re");
}
void close_path(buffer_t& b) { op(b, "h"); }
void stroke(buffer_t& b) { op(b, "S"); }
void fill_nonzero(buffer_t& b) { op(b, "f"); }
void fill_evenodd(buffer_t& b) { op(b, "f*"); }
void fill_nonzero_then_stroke(buffer_t& b) { op(b, "B"); }
void fill_evenodd_then_stroke(buffer_t& b) { op(b, "B*"); }
// Ends the path without painting it, which is how a path used only for clipping is finished.
void end_path(buffer_t& b) { op(b, "n"); }
// Only marks the current path for clipping. The clip takes effect at the next painting or end_path
// operator, so one of those has to follow.
void clip_nonzero(buffer_t& b) { op(b, "W"); }
void clip_evenodd(buffer_t& b) { op(b, "W*"); }

// The first four numbers multiply coordinates, so their rounding error grows with distance from
// the origin, and the caller can ask for more digits. The two offsets are added once and keep the
// default precision.
void write_cm(buffer_t& b, precision p, double a, double bb, double c, double d, double e, double f,
              implementation_limits& lim) {
  for (double v : {a, bb, c, d}) {
    if (p == precision::higher_precision)
      write_real_higher(b, v, lim);
    else
      write_real_default(b, v, lim);
    b.write_byte(' ');
  }
  write_real_default(b, e, lim);
  b.write_byte(' ');
  write_real_default(b, f, lim);
  // No space was written after the last offset, so the operator's text brings its own.
  op(b, " cm");
}

void write_cm_int(buffer_t& b, std::int64_t a, std::int64_t bb, std::int64_t c, std::int64_t d, std::int64_t e,
                  std::int64_t f) {
  for (std::int64_t v : {a, bb, c, d, e, f}) int_operand(b, v);
  op(b, "cm");
}

void begin_text(buffer_t& b) { op(b, "BT"); }
void end_text(buffer_t& b) { op(b, "ET"); }

void set_text_matrix(buffer_t& b, const tm& m, implementation_limits& lim) {
  for (const number* n : {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f}) {
    write_number(b, *n, lim);
    b.write_byte(' ');
  }
  op(b, "Tm");
}

namespace {

// Two operands, the space between them and the four characters of " Td\n" come to 2 * fixed4_room
// + 5; the rest is slack.
constexpr std::size_t td_room = 2 * fixed4_room + 8;

// The last second operand of "Td" written on this thread and its text:
// every word of a line is placed on the line's baseline, so nearly every
// "Td" repeats the y of the one before. Kept only for texts short enough
// to copy in one move (all but huge values).
struct td_y_memo {
  static constexpr std::size_t room = 16;
  bool valid = false;
  std::uint64_t bits = 0;
  std::size_t n = 0;
  char text[room] = {};
};
// Shared by the streams written on a thread. That is harmless because the text depends on the
// number alone, not on a buffer or a graphics state.
thread_local td_y_memo last_td_y;

// fixed4(y, to), through the memo. `to` has room for fixed4 and for the
// memo's whole text past it.
[[gnu::always_inline]] inline std::size_t td_y_text(double y, char* to) {
  td_y_memo& m = last_td_y;
  const auto bits = std::bit_cast<std::uint64_t>(y);
  // Compares bits, not values: 0.0 and -0.0 are kept apart in case their texts differ, and a
  // repeated NaN can still match.
  if (m.valid && m.bits == bits) {
    // Copies the full 16 bytes whatever the text's length, so the copy has a fixed size. Only the
    // first m.n count; the caller writes on from there.
    std::memcpy(to, m.text, td_y_memo::room);
    return m.n;
  }
  const std::size_t n = fixed4(y, to);
  // A text longer than the memo makes it invalid, and the next call formats again even for the
  // same y.
  m.valid = n <= td_y_memo::room;
  if (m.valid) {
    m.bits = bits;
    m.n = n;
    std::memcpy(m.text, to, td_y_memo::room);
  }
  return n;
}

// The text of "Td" with its operands into `to`, which has td_room bytes;
// answers the length. Inlined into both writers of "Td", which every word
// placed goes through.
[[gnu::always_inline]] inline std::size_t td_text(double tx, double ty, implementation_limits& lim, char* to) {
  check_real(tx, lim);
  std::size_t n = fixed4(tx, to);
  to[n++] = ' ';
  // The limits are checked before the memo is consulted, so a repeated y is still checked against
  // the limits passed in this call.
  check_real(ty, lim);
  n += td_y_text(ty, to + n);
  std::memcpy(to + n, " Td\n", 4);
  return n + 4;
}

using detail::hex_pairs;
using detail::literal_escapes;

// Bytes that open as UTF-16BE text are shown in hex, so no reader takes
// the string for text. text_batch::show_codes (content.h) makes the same
// check on the codes, as it has no bytes to give this.
bool opens_as_utf16be(std::string_view bytes) {
  // The two values are the byte order mark FE FF. The casts matter where char is signed, because
  // 254 would otherwise read as -2.
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 254 && static_cast<unsigned char>(bytes[1]) == 255;
}

}  // namespace

void move_text_position(buffer_t& b, double tx, double ty, implementation_limits& lim) {
  // Nearly every word of text is placed by one: its operands and name go
  // to the buffer in one write.
  char text[td_room];
  b.write_string(std::string_view(text, td_text(tx, ty, lim, text)));
}

// The hex flag can only be switched on here: a caller asking for a literal string still gets hex
// when the bytes open as UTF-16BE, and a request for hex is kept.
void write_show_bytes(buffer_t& b, std::string_view bytes, bool hex) {
  if (!hex) hex = opens_as_utf16be(bytes);
  if (hex) {
    b.write_byte('<');
    b.write_hex(bytes);
    b.write_byte('>');
  } else {
    b.write_byte('(');
    write_literal_string_bytes(b, bytes);
    b.write_byte(')');
  }
}

// Hands the collected text to the buffer in one write. Anything written straight to the buffer
// while text is waiting would land ahead of it, so flush has to come first.
void text_batch::flush() {
  if (n_ == 0) return;
  b_.write_string(std::string_view(text_, n_));
  n_ = 0;
}

void text_batch::move_text_position(double tx, double ty, implementation_limits& lim) {
  // Asks for the worst-case length up front, because td_text writes without checking how much room
  // is left.
  if (n_ + td_room > sizeof text_) flush();
  n_ += td_text(tx, ty, lim, text_ + n_);
}

void text_batch::show_string(std::string_view bytes, bool hex) {
  // Each byte takes at most two characters, hex or escaped.
  const std::size_t most = 2 * bytes.size() + 2;
  // Three bytes need at most 8 characters: 6 for the contents and 2 for the delimiters. If that
  // doesn't fit, the batch is emptied, and a string too long even for an empty batch goes straight
  // to the buffer. The flush keeps it behind the text that came before.
  if (n_ + most > sizeof text_) {
    flush();
    if (most > sizeof text_) {
      write_show_bytes(b_, bytes, hex);
      return;
    }
  }
  // show_codes makes this check on its codes: the two must agree.
  if (!hex) hex = opens_as_utf16be(bytes);
  char* to = text_ + n_;
  std::size_t n = 0;
  if (hex) {
    to[n++] = '<';
    for (char c : bytes) {
      // The table holds two characters per byte value, so byte 10 has its pair at offset 20. The
      // unsigned cast keeps bytes above 127 from giving a negative index.
      std::memcpy(to + n, hex_pairs.data() + 2 * static_cast<unsigned char>(c), 2);
      n += 2;
    }
    to[n++] = '>';
  } else {
    to[n++] = '(';
    for (char c : bytes) {
      // A zero entry means the byte is copied as it is. Otherwise the entry is the character to
      // put after the backslash, which may differ from the byte itself.
      if (const char e = literal_escapes[static_cast<unsigned char>(c)]) {
        to[n++] = '\\';
        c = e;
      }
      to[n++] = c;
    }
    to[n++] = ')';
  }
  n_ += n;
}

void text_batch::show_text(std::string_view bytes, bool hex) {
  show_string(bytes, hex);
  end_show_text();
}

bool font_and_size_in_force(const gs& g, fonts::font_id font, double size) {
  return g.gs0.known_text_font_and_size && g.gs0.text_font == font && g.gs0.text_font_size == size;
}

void write_string_to_show(buffer_t& b, const string_to_show& s) {
  if (auto* l = std::get_if<bytes_list>(&s))
    write_show_bytes(b, l->bytes, false);
  else
    write_show_bytes(b, std::get<hex_bytes>(s).bytes, true);
}

void end_show_text(buffer_t& b) { op(b, " Tj"); }
void begin_show_adjusted(buffer_t& b) { b.write_byte('['); }
void show_adjustment(buffer_t& b, double adjustment, implementation_limits& lim) {
  // With no adjustment the two strings simply follow each other in the array; their delimiters
  // keep them apart.
  if (adjustment == 0) return;
  b.write_byte('\n');
  // TJ counts in thousandths of a text space unit, so an adjustment of 0.05 is written as 50.
  real_operand(b, adjustment * 1000, lim);
}
void end_show_adjusted(buffer_t& b) { op(b, "] TJ"); }

void show_text(buffer_t& b, const string_to_show& s) {
  write_string_to_show(b, s);
  end_show_text(b);
}

// Builds one TJ array in a fixed order: the first string, then for each pair the adjustment before
// its string. With an empty rest it is an array of one string.
void show_text_adjusted(buffer_t& b, const string_to_show& first,
                        const std::vector<std::pair<double, string_to_show>>& rest, implementation_limits& lim) {
  begin_show_adjusted(b);
  write_string_to_show(b, first);
  for (const auto& [adj, s] : rest) {
    show_adjustment(b, adj, lim);
    write_string_to_show(b, s);
  }
  end_show_adjusted(b);
}

// Records the name among the images and leaves the operator to paint_xobject, which records
// nothing. Code calling paint_xobject directly must see to the resource itself.
void paint_image_xobject(buffer_t& b, const std::string& name, gs& g) {
  g.used_resources.image_xobject_resources.insert(name);
  paint_xobject(b, name);
}
void paint_form_xobject(buffer_t& b, const std::string& name, gs& g) {
  g.used_resources.form_xobject_resources.insert(name);
  paint_xobject(b, name);
}
void paint_xobject(buffer_t& b, const std::string& name) {
  name_operand(b, name);
  op(b, "Do");
}
// The name is not recorded in used_resources, so the caller has to provide the shading resource.
void paint_shading(buffer_t& b, const std::string& name) {
  name_operand(b, name);
  op(b, "sh");
}

// Without properties the short form BMC is used, as BDC needs a property operand. Otherwise the
// dictionary is written inline between the tag and BDC. Either form has to be closed by
// end_marked_content.
void begin_marked_content(buffer_t& b, const std::string& tag, const dict& properties, implementation_limits& lim) {
  name_operand(b, tag);
  if (properties.empty()) {
    op(b, "BMC");
    return;
  }
  b.write_string("<<");
  write_dict_entries(b, properties, lim);
  b.write_string(">> ");
  op(b, "BDC");
}

void end_marked_content(buffer_t& b) { op(b, "EMC"); }

// Turns one recorded parameter set into its resource dictionary. The two maps give the references
// of masks and groups by id, so those objects need their references before this runs; an id that
// is not found throws.
dict ext_gs_dict(const ext_gs& params, const std::map<std::string, ref>& gradient_masks,
                 const std::map<std::string, ref>& groups) {
  dict d;
  for (const ext_gs_param& p : params) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, param::blend_mode>) {
            d.emplace_back(name{"BM"}, name_obj(x.mode == blend_mode::bm_multiply ? "Multiply" : "Normal"));
          } else if constexpr (std::is_same_v<T, param::alpha_fill>) {
            d.emplace_back(name{"ca"}, float_obj(x.alpha));
          } else if constexpr (std::is_same_v<T, param::alpha_stroke>) {
            d.emplace_back(name{"CA"}, float_obj(x.alpha));
          } else if constexpr (std::is_same_v<T, param::soft_mask>) {
            if (!x.mask) {
              // Written out as None, not omitted, because a missing key would leave the previous
              // mask in force.
              d.emplace_back(name{"SMask"}, name_obj("None"));
            } else if (auto* gm = std::get_if<soft_mask_for_gradient_pattern>(&*x.mask)) {
              auto it = gradient_masks.find(gm->id);
              if (it == gradient_masks.end())
                throw pdf_exception(pdf_exception::kind::missing_soft_mask_for_gradient_pattern,
                                    "missing_soft_mask_for_gradient_pattern: " + gm->id);
              // A gradient's mask is used by reference as it stands, while a group's mask below
              // gets a mask dictionary built around the group's reference.
              d.emplace_back(name{"SMask"}, it->second);
            } else {
              const auto& grp = std::get<soft_mask_from_group>(*x.mask);
              auto it = groups.find(grp.group);
              if (it == groups.end())
                throw pdf_exception(pdf_exception::kind::missing_transparency_group,
                                    "missing_transparency_group: " + grp.group);
              d.emplace_back(name{"SMask"},
                             dict{{name{"Type"}, name_obj("Mask")},
                                  {name{"S"}, name_obj(grp.subtype == soft_mask_from_group_subtype::alpha
                                                           ? "Alpha"
                                                           : "Luminosity")},
                                  {name{"G"}, it->second}});
            }
          } else if constexpr (std::is_same_v<T, param::overprint_both_or_stroke>) {
            d.emplace_back(name{"OP"}, bool_obj(x.on));
          } else if constexpr (std::is_same_v<T, param::overprint_fill>) {
            d.emplace_back(name{"op"}, bool_obj(x.on));
          } else {
            d.emplace_back(name{"OPM"}, int_obj(x.mode));
          }
        },
        p);
  }
  return d;
}

}  // namespace zelvar::pdf::content
