#pragma once
// The part of the breakers' test bench (breakers_fixture.h) that needs the
// test log and the installed patterns.
#include <memory>
#include <stdexcept>
#include <string>

#include "breakers_fixture.h"
#include "hyph/hyph.h"
#include "pack/knuth/hyphenate.h"
#include "support/kept_log.h"
#include "unicode/language_tag.h"

namespace zelvar::test::breakers {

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

}  // namespace zelvar::test::breakers
