/*
 * Turns a drawing into a flat list of its paintings, each with the state it depends on, and prints
 * drawings and trace entries for test failures. The tracer walks the tree in painting order,
 * updating a running state at each setting, transform and clip, and copying the relevant part into
 * an entry at each painting. Saves and groups put the state back afterwards. Two drawings with
 * equal traces may differ in settings that no painting reads, which is the freedom simplification
 * has.
 */
#include "support.h"

namespace zelvar::gir_test {

namespace {

// Indexed by the position of the alternative in graphics_state_op, so the order here must follow
// the variant's declaration; the table in print_op has the same dependency.
const char* const gs_names[14] = {"line_width",     "line_cap",       "line_join",    "miter_limit", "line_dash",
                                  "overprint_stroke", "overprint_fill", "overprint_mode", "blend_mode", "alpha_stroke",
                                  "alpha_fill",     "soft_mask",      "color_stroke", "color_fill"};
const char* const text_names[3] = {"character_spacing", "text_font_and_size", "text_render_mode"};

// These strings are looked up among the names above. One that matches none of them would be
// skipped silently by record, and the trace would stop checking that setting.
const std::vector<std::string> stroke_set = {"line_width", "line_cap", "line_join", "miter_limit", "line_dash",
                                             "overprint_stroke", "overprint_mode", "blend_mode", "alpha_stroke",
                                             "soft_mask", "color_stroke"};
const std::vector<std::string> fill_set = {"overprint_fill", "overprint_mode", "blend_mode", "alpha_fill",
                                           "soft_mask", "color_fill"};

struct state {
  // Transforms and clips share one list in the order they were applied, because a clip's shape
  // depends on the transforms before it. They are kept as operations and not multiplied out.
  std::vector<graphics_object> ctm_and_clips;
  // Holds the latest setting under each name. A parameter never set has no entry, so leaving it
  // unset differs from setting it to any value.
  std::map<std::string, graphics_object> params;
};

class tracer {
 public:
  std::vector<paint_entry> out;

  void walk(const graphics_object& g) {
    const node_variant& v = g.get().v;
    switch (v.index()) {
      case 0:
        for (const auto& c : std::get<compound>(v).children) walk(c);
        break;
      case 1: walk(std::get<annotated>(v).object); break;
      case 2: s_.params[gs_names[std::get<graphics_state>(v).op.index()]] = g; break;
      case 3: {
        const auto& op = std::get<special_graphics_state>(v).op;
        if (const auto* sv = std::get_if<save_graphics_state>(&op)) {
          // A full copy, restored after the walk, so nothing set inside reaches later siblings.
          const state before = s_;
          walk(sv->object);
          s_ = before;
        } else {
          s_.ctm_and_clips.push_back(g);
        }
        break;
      }
      case 4: s_.params[text_names[std::get<text_state>(v).op.index()]] = g; break;
      case 5: {
        const auto& p = std::get<path_object>(v);
        std::vector<std::string> needs;
        // A path that paints and clips is split in two: the painting is recorded first, without
        // its clip, and the clip joins the state afterwards. It therefore applies only to later
        // paintings.
        if (p.paint == path_paint_op::stroke || p.paint == path_paint_op::fill_nonzero_then_stroke ||
            p.paint == path_paint_op::fill_evenodd_then_stroke)
          needs.insert(needs.end(), stroke_set.begin(), stroke_set.end());
        if (p.paint != path_paint_op::stroke && p.paint != path_paint_op::nop)
          needs.insert(needs.end(), fill_set.begin(), fill_set.end());
        if (p.paint != path_paint_op::nop) record(path_object{p.subpaths, std::nullopt, p.paint}, needs);
        if (p.maybe_clip) s_.ctm_and_clips.push_back(path_object{p.subpaths, p.maybe_clip, path_paint_op::nop});
        break;
      }
      case 6: text(std::get<text_object>(v)); break;
      case 7: record(g, fill_set); break;
      case 8: record(g, {}); break;
      case 9: {
        const auto& t = std::get<transparency_group>(v);
        // A group that paints nothing composites nothing.
        const std::size_t at = out.size();
        // The group's own entry must capture the state before the body is walked, as the body may
        // change it. The entry is taken off again and put in front of the body's entries only if
        // there are any: with 3 entries already present and 2 from the body, the group lands at
        // index 3 and the body at 4 and 5.
        record(empty(), fill_set);
        paint_entry group = out.back();
        out.pop_back();
        const state before = s_;
        walk(t.group.transp_group_body);
        s_ = before;
        if (out.size() > at) out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), std::move(group));
        break;
      }
      default: walk(std::get<gir::filter>(v).content); break;
    }
  }

 private:
  state s_;
  matrix::matrix tlm_;
  int shows_ = 0;

  void record(const graphics_object& what, const std::vector<std::string>& needs, bool text = false) {
    // For paintings other than text, the matrix and show count are set to fixed values, so
    // leftovers from an earlier text object can't make equal paintings differ.
    paint_entry e{what, text ? tlm_ : matrix::identity(), text ? shows_ : 0, s_.ctm_and_clips, {}};
    for (const auto& n : needs)
      if (auto it = s_.params.find(n); it != s_.params.end()) e.settings[n] = it->second;
    out.push_back(std::move(e));
  }

  void text(const text_object& t) {
    // The line matrix starts afresh with each text object, but s_ is not restored at the end:
    // fonts, colours and spacing set inside carry on to what follows.
    tlm_ = matrix::identity();
    shows_ = 0;
    for (const auto& op : t.all()) {
      if (const auto* g = std::get_if<graphics_state>(&op)) {
        // Stored in the same form as a setting outside text, so moving one out of a text object
        // leaves the trace equal.
        s_.params[gs_names[g->op.index()]] = *g;
      } else if (const auto* ts = std::get_if<text_state>(&op)) {
        s_.params[text_names[ts->op.index()]] = *ts;
      } else if (const auto* tp = std::get_if<text_position>(&op)) {
        if (const auto* m = std::get_if<set_text_matrix_and_tlm>(&tp->op)) {
          const auto& n = m->tm;
          tlm_ = {pdf::number_to_float(n.a), pdf::number_to_float(n.b), pdf::number_to_float(n.c),
                  pdf::number_to_float(n.d), pdf::number_to_float(n.e), pdf::number_to_float(n.f)};
        } else {
          const auto& p = std::get<move_text_position>(tp->op).offset;
          // Moves accumulate, so move(1, 2) then move(3, 4) from the identity gives the same
          // matrix as move(4, 6).
          tlm_ = matrix::multiply(matrix::translate(p.x, p.y), tlm_);
        }
        // How far a show advances is not added to tlm_. Counting shows since the last positioning
        // stands in for it: two shows after one move get 0 and 1, and a further move starts again
        // at 0.
        shows_ = 0;
      } else {
        std::vector<std::string> needs = {"character_spacing", "text_font_and_size", "text_render_mode"};
        auto mode = s_.params.find("text_render_mode");
        std::optional<pdf::content::text_render_mode> m;
        if (mode != s_.params.end())
          m = std::get<set_text_render_mode>(std::get<text_state>(mode->second.get().v).op).mode;
        using pdf::content::text_render_mode;
        // With no render mode set, both the stroke and fill settings are required. A mode outside
        // those tested here, such as invisible, adds neither, leaving spacing, font and mode.
        if (!m || *m == text_render_mode::stroke || *m == text_render_mode::fill_and_stroke)
          needs.insert(needs.end(), stroke_set.begin(), stroke_set.end());
        if (!m || *m == text_render_mode::fill || *m == text_render_mode::fill_and_stroke)
          needs.insert(needs.end(), fill_set.begin(), fill_set.end());
        // Each show becomes a text object of its own, so the trace doesn't depend on how shows are
        // grouped into objects.
        record(text_object{{op}}, needs, true);
        ++shows_;
      }
    }
  }
};

}  // namespace

std::vector<paint_entry> paint_trace(const graphics_object& g) {
  tracer t;
  t.walk(g);
  // A member of a local is not moved implicitly on return; without std::move the list would be
  // copied.
  return std::move(t.out);
}

}  // namespace zelvar::gir_test

namespace zelvar::gir {

namespace {

void print(const graphics_object& g, std::ostream& os);

// Values are written for widths, alphas and some fill colours; the rest print by name alone, so
// unequal operations can look the same in a message.
void print_op(const graphics_state_op& op, std::ostream& os) {
  static const char* const names[14] = {"w", "J", "j", "M", "d", "OP", "op", "OPM", "BM", "CA", "ca", "SMask", "SC", "sc"};
  os << names[op.index()];
  if (const auto* w = std::get_if<set_line_width>(&op)) os << "(" << double(w->width) << ")";
  if (const auto* a = std::get_if<set_alpha_fill>(&op)) os << "(" << double(a->alpha) << ")";
  if (const auto* a = std::get_if<set_alpha_stroke>(&op)) os << "(" << double(a->alpha) << ")";
  if (const auto* c = std::get_if<set_color_fill>(&op)) {
    if (const auto* rgb = std::get_if<pdf::color::rgb>(&c->color)) os << "(" << double(rgb->r) << "," << double(rgb->g) << "," << double(rgb->b) << ")";
    if (const auto* p = std::get_if<pdf::color::pattern>(&c->color)) os << "(/" << p->name << ")";
  }
}

void print_text_op(const text_object_op& op, std::ostream& os) {
  if (const auto* g = std::get_if<graphics_state>(&op)) print_op(g->op, os);
  else if (const auto* t = std::get_if<text_state>(&op)) {
    if (const auto* f = std::get_if<set_text_font_and_size>(&t->op)) os << "Tf(" << f->font << "," << double(f->size) << ")";
    else if (const auto* c = std::get_if<set_character_spacing>(&t->op)) os << "Tc(" << double(c->spacing) << ")";
    else os << "Tr(" << int(std::get<set_text_render_mode>(t->op).mode) << ")";
  } else if (const auto* p = std::get_if<text_position>(&op)) {
    if (const auto* m = std::get_if<move_text_position>(&p->op)) os << "Td(" << double(m->offset.x) << "," << double(m->offset.y) << ")";
    else os << "Tm";
  } else {
    os << "Tj[" << std::get<text_show>(op).op.glyphs.size() << "]";
  }
}

void print(const graphics_object& g, std::ostream& os) {
  const node_variant& v = g.get().v;
  switch (v.index()) {
    case 0: {
      os << "[";
      bool first = true;
      for (const auto& c : std::get<compound>(v).children) {
        if (!first) os << " ";
        first = false;
        print(c, os);
      }
      os << "]";
      break;
    }
    case 1: os << "ann("; print(std::get<annotated>(v).object, os); os << ")"; break;
    case 2: print_op(std::get<graphics_state>(v).op, os); break;
    case 3: {
      const auto& op = std::get<special_graphics_state>(v).op;
      if (const auto* s = std::get_if<save_graphics_state>(&op)) { os << "q{"; print(s->object, os); os << "}"; }
      else if (const auto* m = std::get_if<modify_transform_matrix>(&op)) os << "cm(" << double(m->m.a) << "," << double(m->m.tx) << "," << double(m->m.ty) << ")";
      else os << "cm_int";
      break;
    }
    case 4: print_text_op(text_state{std::get<text_state>(v).op}, os); break;
    case 5: {
      const auto& p = std::get<path_object>(v);
      // Writes the subpath count, W if the path clips, and the paint operation's number. A lone
      // rectangle adds its place and size, so fill_box(2, 0, 1, 1) ends in (2,0,1,1).
      os << "path" << p.subpaths.size() << (p.maybe_clip ? "W" : "") << "/" << int(p.paint);
      if (p.subpaths.size() == 1)
        if (const auto* r = std::get_if<rect>(&p.subpaths[0]))
          os << "(" << double(r->rect_xy.x) << "," << double(r->rect_xy.y) << "," << double(r->rect_width) << "," << double(r->rect_height) << ")";
      break;
    }
    case 6: {
      os << "BT(";
      for (const auto& op : std::get<text_object>(v).all()) { print_text_op(op, os); os << " "; }
      os << ")";
      break;
    }
    case 7: os << "image"; break;
    case 8: os << "form"; break;
    case 9: os << "group{"; print(std::get<transparency_group>(v).group.transp_group_body, os); os << "}"; break;
    default: os << "filter{"; print(std::get<gir::filter>(v).content, os); os << "}"; break;
  }
}

}  // namespace

// gtest finds PrintTo through the argument's namespace, so this one has to live beside
// graphics_object and the next beside paint_entry.
void PrintTo(const graphics_object& g, std::ostream* os) { print(g, *os); }

}  // namespace zelvar::gir

namespace zelvar::gir_test {

// The text line matrix takes part in comparison but isn't printed, so two entries that look
// identical here may differ in it.
void PrintTo(const paint_entry& e, std::ostream* os) {
  *os << "\n  ";
  gir::PrintTo(e.what, os);
  *os << " shows " << e.shows_since_line << " ctm/clips";
  for (const auto& c : e.ctm_and_clips) {
    *os << " ";
    gir::PrintTo(c, os);
  }
  *os << " {";
  for (const auto& [k, v] : e.settings) {
    *os << k << "=";
    gir::PrintTo(v, os);
    *os << " ";
  }
  *os << "}";
}

}  // namespace zelvar::gir_test
