#pragma once
// The breakers' test bench: measured items (items_fixture.h), the test font,
// an evaluator that takes measured items as they are (it leaves text boxes
// alone and counts its calls), and a page state and areas made by hand.
// It needs only the libraries under test, so the line_breakers fuzz target
// builds on it too; what hyphenates with the installed patterns is in
// hyphenating.h.
#include <memory>
#include <string>
#include <vector>

#include "../knuth/items_fixture.h"
#include "pack/breakers/line_scan.h"
#include "pack/knuth/eval.h"

namespace zelvar::test::breakers {

namespace k = pack::knuth;
namespace ls = pack::line_scan;

struct bench {
  items::fixed_measurer measurer{0.5};
  std::shared_ptr<long> evaluations = std::make_shared<long>(0);
  std::vector<ls::outflow_request> outflows;
  ls::line_front front;
  ls::services sv;

  bench() {
    sv.front = &front;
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

// Pieces of one character each.
inline std::vector<std::u32string> each_char(const std::u32string& s) {
  std::vector<std::u32string> out;
  for (char32_t c : s) out.emplace_back(1, c);
  return out;
}

// A word box of `text` as m maps it under the initial style: with the
// product's measurer, the pieces of the runs a real font maps in parts.
inline k::knuth mapped_word(const k::text_measurer& m, const k::req_ref& req, const k::styles_ref& styles,
                            const std::u32string& text) {
  const k::mapped_text mt = m.map(req, *css::style::initial_style(), css::box::direction::ltr,
                                  css::box::writing_mode::horizontal, text);
  k::text_common t;
  t.width = mt.advance;
  t.graphemes = mt.graphemes;
  t.styles = styles;
  return k::make_box(k::box_alt::word{t, k::shared_text(std::u32string(text))});
}

}  // namespace zelvar::test::breakers
