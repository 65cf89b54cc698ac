#pragma once
// The breakers' test bench: measured items (items_fixture.h), the test font,
// an evaluator that takes measured items as they are (it leaves text boxes
// alone and counts its calls), and a page state and areas made by hand.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../knuth/items_fixture.h"
#include "hyph/hyph.h"
#include "pack/breakers/line_scan.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/hyphenate.h"
#include "support/kept_log.h"
#include "unicode/language_tag.h"

namespace zelvar::test::breakers {

namespace k = pack::knuth;
namespace ls = pack::line_scan;

struct bench {
  items::fixed_measurer measurer{0.5};
  std::shared_ptr<long> evaluations = std::make_shared<long>(0);
  std::vector<ls::outflow_request> outflows;
  ls::services sv;

  bench() {
    auto count = evaluations;
    sv.eval = [count](const k::eval_in&, const pack::page_info&, const k::items& rest) {
      const k::knuth& item = rest.head();
      ++*count;
      return ls::eval_result{{item, std::nullopt}, std::nullopt};
    };
    sv.measurer = &measurer;
    sv.place_outflow = [this](const ls::outflow_request& r) -> std::optional<ls::outflow_placed> {
      outflows.push_back(r);
      pack::box b;
      b.box_x = r.x;
      return ls::outflow_placed{{pack::parabox{b}}, r.pi, r.areas};
    };
  }
};

// A page state and a word style under which words are cut at layout time
// by the installed English patterns, and an evaluation that measures with
// the test font: the pieces of a cut word come unmeasured, and the bench's
// evaluation would leave them so.
struct hyphenating {
  kept_log log;
  resource::loader::loader loader = make_loader(log.handle);
  pack::page_info pi;
  css::style::style_ptr style;

  hyphenating() {
    pack::general g;
    g.log = pack::held<log::log>(std::shared_ptr<const log::log>(&log.handle, [](const log::log*) {}));
    g.loader = pack::held<resource::loader::loader>(
        std::shared_ptr<const resource::loader::loader>(&loader, [](const resource::loader::loader*) {}));
    g.hyph = pack::cell<void>(std::make_shared<hyph::hyph>());
    pi.general = std::move(g);
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    auto mi = *s->misc_inh_props;
    mi.mi_hyphens = css::text::hyphens::auto_;
    mi.mi_hyphenate_patterns =
        css::text::patterns_url{resource::locator::parse_absolute(ZELVAR_BUILD_PREFIX "/hyph/en-us.pat")};
    s->misc_inh_props = std::make_shared<const css::style::misc_inh_props>(mi);
    s->zelvar_lang_value = language_tag::from_string("en");
    style = std::move(s);
  }
  // A word box in that style, the kind that may be cut.
  k::knuth word(const std::string& text) const {
    const k::knuth nw = items::word(text, 6, style);
    const auto& w = *k::box_as<k::box_alt::non_word>(nw);
    return k::make_box(k::box_alt::word{w.t, w.text});
  }
  k::knuth space() const {
    k::knuth g = items::glue();
    std::get<k::glue_alt::glue>(std::get<k::knuth_alt::glue>(g).g).glue_styles = k::text_styles_of({}, style);
    return g;
  }
  // A scan that cuts the same word again and again never ends: past far
  // more evaluations than a short paragraph needs, it is stopped.
  static void measure_in(bench& b) {
    b.sv.eval = [&m = b.measurer, count = b.evaluations](const k::eval_in& in, const pack::page_info& pi,
                                                         const k::items& rest) {
      const k::knuth& item = rest.head();
      const k::items after = rest.tail();
      if (++*count > 1000) throw std::runtime_error("the scan goes round");
      k::eval_item_out e = k::eval_item_with(m, in, pi, item, after);
      return ls::eval_result{{std::move(e.item), std::move(e.pi)}, std::nullopt};
    };
  }
};

inline pack::areas::areas area_of(double width) {
  return pack::areas::from_area(pack::areas::area{1000, 0, 0, width});
}

// Words of `per_char` points a character separated by 3-point glue.
inline k::items words(const std::vector<std::string>& ws, double per_char = 5) {
  std::vector<k::knuth> v;
  for (std::size_t i = 0; i < ws.size(); ++i) {
    if (i) v.push_back(items::glue(3, 1.5, 1));
    v.push_back(items::word(ws[i], per_char));
  }
  return items::list(v);
}

}  // namespace zelvar::test::breakers
