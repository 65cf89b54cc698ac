#pragma once
// Total fit over measured items: the item operations of a test font, where
// every item is measured already (evaluation hands it back unchanged), no
// word is hyphenated at layout time and no line is cut by overflow wrap.
// Line ends trim the trailing glue and the leading glue and penalties, as
// the item layer does for these item kinds; no joiners are ever needed.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <stdexcept>

#include "unicode/language_tag.h"
#include "../knuth/items_fixture.h"
#include "pack/totalfit/total_fit.h"

namespace zelvar::test::totalfit {

namespace k = pack::knuth;
namespace tf = pack::total_fit;

inline tf::item_ops measured_ops() {
  tf::item_ops o;
  o.evaluate = [](const pack::page_info&, std::optional<double>, css::box::direction, double, bool want_first,
                  bool, const k::items& rest) {
    return tf::evaluated{{rest.head(), std::nullopt}, want_first ? std::optional(rest.head()) : std::nullopt};
  };
  o.hyphenate_next_word = [](std::int64_t, const pack::page_info&, const k::items&,
                             const k::items&) -> std::optional<k::items> { return std::nullopt; };
  o.overflow_wrap = [](const pack::page_info&, std::int64_t, const k::items&, double,
                       double) -> std::optional<tf::overflow_cut> { return std::nullopt; };
  o.finish_line = [](std::int64_t, const pack::page_info&, const k::items& rev, std::int64_t count) {
    std::vector<k::knuth> line;  // reading order
    for (auto it = rev.begin(); it != rev.end() && static_cast<std::int64_t>(line.size()) < count; ++it)
      line.push_back(*it);
    std::reverse(line.begin(), line.end());
    while (!line.empty() && std::holds_alternative<k::knuth_alt::glue>(line.back())) line.pop_back();
    std::size_t lead = 0;
    while (lead < line.size() && (std::holds_alternative<k::knuth_alt::glue>(line[lead]) ||
                                  std::holds_alternative<k::knuth_alt::penalty>(line[lead])))
      ++lead;
    return k::from_vector(std::vector<k::knuth>(line.begin() + static_cast<std::ptrdiff_t>(lead), line.end()));
  };
  o.add_break_item_flags = [](std::int64_t, const pack::page_info&, const k::items& rev, const k::knuth& kk,
                              const k::items&) { return tf::flagged_line{cons(kk, rev), false, false}; };
  o.joiners_needed = [](const k::items&, const k::knuth&, const k::items&) { return std::pair(false, false); };
  auto none = [](bool flag, const k::items& l) {
    if (flag) throw std::logic_error("no joiner is ever needed here");
    return l;
  };
  o.append_joiner_if = none;
  o.prepend_joiner_if = none;
  o.prepend_joiner_reversed_if = none;
  return o;
}

// A computed style for paragraphs: justified or by line-break choice, with
// a language.
inline css::style::style_ptr para_style(bool justify, const std::string& lang = "",
                                        css::text::line_break_choices choices = css::text::line_break_choices::body_greedy,
                                        css::text::n_lines n_lines = css::text::n_lines_auto{}) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto text = std::make_shared<css::text::text_props>(*s->text);
  text->text_align_all = justify ? css::text::text_align::justify : css::text::text_align::start;
  s->text = text;
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_line_break_choices = choices;
  s->misc_inh_props = inh;
  auto uninh = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  uninh->mu_n_lines = n_lines;
  s->misc_uninh_props = uninh;
  if (!lang.empty()) s->zelvar_lang_value = language_tag::from_string(lang);
  return s;
}

inline tf::total_fit_args args_for(css::style::style_ptr style, std::vector<k::knuth> para, double width) {
  tf::total_fit_args a;
  a.style = style;
  a.container_width = width;
  a.line_width = width;
  a.para = k::from_vector(para);
  return a;
}

// Words of the given widths (5 points a character) separated by glue, ending
// in a short forced break.
inline std::vector<k::knuth> paragraph(const std::vector<std::string>& words, double space = 5,
                                       double stretch = 2.5, double shrink = 1.5) {
  std::vector<k::knuth> v;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) v.push_back(items::glue(space, stretch, shrink));
    v.push_back(items::word(words[i]));
  }
  v.push_back(items::forced(css::text::zelvar_forced_breaks::short_));
  return v;
}

}  // namespace zelvar::test::totalfit
