#include "support.h"

namespace zelvar::gir_test {

namespace {

const char* const gs_names[14] = {"line_width",     "line_cap",       "line_join",    "miter_limit", "line_dash",
                                  "overprint_stroke", "overprint_fill", "overprint_mode", "blend_mode", "alpha_stroke",
                                  "alpha_fill",     "soft_mask",      "color_stroke", "color_fill"};
const char* const text_names[3] = {"character_spacing", "text_font_and_size", "text_render_mode"};

const std::vector<std::string> stroke_set = {"line_width", "line_cap", "line_join", "miter_limit", "line_dash",
                                             "overprint_stroke", "overprint_mode", "blend_mode", "alpha_stroke",
                                             "soft_mask", "color_stroke"};
const std::vector<std::string> fill_set = {"overprint_fill", "overprint_mode", "blend_mode", "alpha_fill",
                                           "soft_mask", "color_fill"};

struct state {
  std::vector<graphics_object> ctm_and_clips;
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
        record(empty(), fill_set);
        const state before = s_;
        walk(t.group.transp_group_body);
        s_ = before;
        break;
      }
      default: walk(std::get<gir::filter>(v).content); break;
    }
  }

 private:
  state s_;
  matrix::matrix tlm_;
  int shows_ = 0;

  void record(const graphics_object& what, const std::vector<std::string>& needs) {
    paint_entry e{what, tlm_, shows_, s_.ctm_and_clips, {}};
    for (const auto& n : needs)
      if (auto it = s_.params.find(n); it != s_.params.end()) e.settings[n] = it->second;
    out.push_back(std::move(e));
  }

  void text(const text_object& t) {
    tlm_ = matrix::identity();
    shows_ = 0;
    for (const auto& op : t.ops) {
      if (const auto* g = std::get_if<graphics_state>(&op)) {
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
          tlm_ = matrix::multiply(matrix::translate(p.x, p.y), tlm_);
        }
        shows_ = 0;
      } else {
        std::vector<std::string> needs = {"character_spacing", "text_font_and_size", "text_render_mode"};
        auto mode = s_.params.find("text_render_mode");
        std::optional<pdf::content::text_render_mode> m;
        if (mode != s_.params.end())
          m = std::get<set_text_render_mode>(std::get<text_state>(mode->second.get().v).op).mode;
        using pdf::content::text_render_mode;
        if (!m || *m == text_render_mode::stroke || *m == text_render_mode::fill_and_stroke)
          needs.insert(needs.end(), stroke_set.begin(), stroke_set.end());
        if (!m || *m == text_render_mode::fill || *m == text_render_mode::fill_and_stroke)
          needs.insert(needs.end(), fill_set.begin(), fill_set.end());
        record(text_object{{op}}, needs);
        ++shows_;
      }
    }
  }
};

}  // namespace

std::vector<paint_entry> paint_trace(const graphics_object& g) {
  tracer t;
  t.walk(g);
  return std::move(t.out);
}

}  // namespace zelvar::gir_test
