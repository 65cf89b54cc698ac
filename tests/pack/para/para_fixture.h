#pragma once
// Paragraph packing's test bench: measured items set with a test font, an
// evaluator that hands measured items back, total fit over those items, a
// fixed strut, and paragraph styles and page states made by hand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../totalfit/fixture.h"
#include "pack/para/para_main.h"
#include "pack/para/para_valign.h"

namespace zelvar::test::para {

namespace k = pack::knuth;
namespace pm = pack::para_main;

inline const font_metrics::font_metrics_scaled strut{8, 2, 2, 0, 0};

struct bench {
  items::fixed_measurer measurer{0.5};
  pack::total_fit::item_ops ops = totalfit::measured_ops();
  std::shared_ptr<int> total_fit_runs = std::make_shared<int>(0);
  pm::para_services sv;

  bench() {
    sv.scan.eval = [](const k::eval_in&, const pack::page_info&, const k::items& rest) {
      const k::knuth& item = rest.head();
      return pack::line_scan::eval_result{{item, std::nullopt}, std::nullopt};
    };
    sv.scan.measurer = &measurer;
    sv.scan.place_outflow = [](const pack::line_scan::outflow_request& r) -> std::optional<pack::line_scan::outflow_placed> {
      return pack::line_scan::outflow_placed{{}, r.pi, r.areas};
    };
    sv.line.measurer = &measurer;
    sv.line.strut_of = [](const pack::page_info&, const k::req_ref&, const css::style::style&) { return strut; };
    auto runs = total_fit_runs;
    auto* o = &ops;
    sv.total_fit = [runs, o](const pack::total_fit::total_fit_args& a, std::int64_t start, std::int64_t count) {
      ++*runs;
      return pack::total_fit::total_fit_from(*o, a, start, count);
    };
    sv.best_fit_total_fit = pack::best_fit::total_fit_with(ops);
  }
  bench(const bench&) = delete;
};

struct style_opts {
  bool justify = false;
  std::int64_t orphans = 1;
  css::box::widows widows = css::box::widows_lines{1};
  css::text::line_break_choices choices = css::text::line_break_choices::body_greedy;
  css::text::white_space white_space = css::text::white_space::normal;
};

// A paragraph style with a 12-point line height, so that lines are as high
// as the strut makes them.
inline css::style::style_ptr para_style(const style_opts& o = {}) {
  auto base = totalfit::para_style(o.justify, "", o.choices);
  auto s = std::make_shared<css::style::style>(*base);
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_line_height = css::fonts::line_height{css::fonts::lh::length{12}};
  inh->mi_orphans = o.orphans;
  inh->mi_widows = o.widows;
  inh->mi_white_space = o.white_space;
  s->misc_inh_props = inh;
  return s;
}

// The height every line of these tests takes.
inline double line_h(const css::style::style& s) {
  return pack::para_valign::valign_line(s, strut, {}, 0).line_height;
}

// n words of five 5-point characters: three fit on a 100-point line.
inline std::vector<k::knuth> word_items(int n) {
  std::vector<k::knuth> v;
  for (int i = 0; i < n; ++i) {
    if (i) v.push_back(items::glue(3, 1.5, 1));
    v.push_back(items::word(std::string(5, static_cast<char>('a' + i % 26)), 5));
  }
  v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  return v;
}

// The lengths of prose's words: 2 to 11 in a fixed pseudo-random order.
inline std::vector<std::size_t> prose_lengths(int words, std::uint64_t seed = 0) {
  std::vector<std::size_t> v;
  std::uint64_t s = seed * 2654435761u + 88172645463325252ull;
  for (int i = 0; i < words; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    v.push_back(2 + s % 10);
  }
  return v;
}

// Words of 2 to 11 five-point characters in a fixed pseudo-random order,
// ending in a short forced break.
inline std::vector<k::knuth> prose(int words, std::uint64_t seed = 0) {
  std::vector<k::knuth> v;
  for (const std::size_t n : prose_lengths(words, seed)) {
    if (!v.empty()) v.push_back(items::space(3, 1.5, 1));
    v.push_back(items::word(std::string(n, 'x'), 5));
  }
  v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  return v;
}

inline prepack::para para_of(const std::vector<k::knuth>& v, std::int64_t line = 1) {
  prepack::para p;
  p.current_line_number = line;
  p.para_content = prepack::para_content_alt::knuths{
      prepack::opaque<prepack::knuth_list>::make(std::make_shared<const prepack::knuth_list>()),
      prepack::opaque<prepack::knuth_items>::make(std::make_shared<const prepack::knuth_items>(k::from_vector(v)))};
  return p;
}

// A page whose body runs from 1000 down to 0, `width` wide; max_page_area
// as given.
inline pack::page_info page(double width, bool fresh_area = false) {
  pack::general g;
  g.body_area = pack::areas::area{1000, 0, 0, width};
  pack::page_info pi;
  pi.general = pack::shared<pack::general>(g);
  pi.flags.max_page_area = fresh_area;
  return pi;
}

inline pack::areas::areas area(double width, double height, double top = 1000) {
  return pack::areas::from_area(pack::areas::area{top, top - height, 0, width});
}

// The two ways of breaking line by line, named, for tests that take both.
struct named_method {
  const char* name;
  pm::pack_method method;
};
inline std::vector<named_method> line_by_line_methods(const css::style::style& s) {
  return {{"best fit", pm::best_fit_method{pack::best_fit::badness::style_goal_params(s)}},
          {"first fit", pm::first_fit_method{}}};
}

// An element set in the paragraph's line height (the test font has no
// metrics for a normal one).
inline k::knuth open_in(const css::style::style_ptr& s) {
  auto o = *k::box_as<k::box_alt::open>(items::open(1, s));
  o.box_style = s;
  return k::make_box(o);
}

// A line's boxes as text, each element's span in brackets, so that what
// a line holds inside and outside its elements shows.
inline std::string bracketed(const pack::spanboxes& boxes) {
  std::string out;
  for (const pack::spanbox& b : *boxes) {
    if (auto* n = std::get_if<pack::nested_spanbox>(&b)) {
      out += '[' + bracketed(n->spanbox_content) + ']';
    } else if (auto* c = std::get_if<pack::charsbox>(&b);
               c && std::holds_alternative<pack::charsbox_type_alt::normal>(c->charsbox_type)) {
      for (const auto& g : c->charsbox_cs.items) out += static_cast<char>(g.base_glyph->origin);
      for (const auto& e : *c->charsbox_extra)
        for (const auto& g : e.content_cs.items) out += static_cast<char>(g.base_glyph->origin);
    }
  }
  return out;
}

}  // namespace zelvar::test::para
