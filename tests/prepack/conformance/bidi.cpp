// UAX #9 character cases (BidiCharacterTest.txt) through text_to_spans. The
// characters of a case are the text of a paragraph whose block has the
// case's resolved paragraph direction; embedding and override characters
// become what a document would use instead, nested spans with
// unicode-bidi: embed or bidi-override (an unmatched PDF is dropped, a span
// without characters is dropped as the algorithm ignores it). The block has
// white-space: pre and tab-size 1, so every character but those that
// white-space processing removes (CR, ZWSP, LRM, RLM, soft hyphen) comes
// out once, as a character of a text span or as a separator. The level of
// an output item is the span direction of its innermost span that has one,
// else the paragraph level; rule L1 is applied here, as line layout does.
// Span directions mark a level only where the direction changes, so levels
// are compared by what they decide: each character's direction, the visual
// order of rule L2, and mirroring (a character at an odd level must come
// out as its mirrored partner).
//
// Deliberate differences, each skipped only where the case shows exactly
// that difference (the case passes once the harness undoes it):
// - BN characters take the class before them instead of being removed:
//   undone by taking the BN characters out.
// - Bracket pairs are not matched (no rule N0): undone by putting strong
//   characters of the direction the expected levels give each matched
//   bracket in their place; where that also changes the weak rules before
//   them, the case is skipped when only the matched brackets and the
//   neutrals next to them differ.
// - Isolate controls are ordinary units: undone by resolving each isolate
//   on its own at the level it opens, while the text around it sees two
//   neutrals in place of the initiator and its PDI.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "bidi_cases.h"
#include "prepack/text.h"
#include "support/kept_log.h"
#include "support/testdata.h"
#include "tally.h"
#include "unicode/bidi.h"

using namespace zelvar;
using unicode::bidi::bidi_class;
namespace pp = zelvar::prepack;

namespace {

using cps_t = std::vector<uint32_t>;

css::style::style_ptr block_style(css::box::direction dir) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto mi = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  mi->mi_white_space = css::text::white_space::pre;
  mi->mi_direction = dir;
  mi->mi_zelvar_linebreak_magic = css::text::zelvar_linebreak_magic::none;
  s->misc_inh_props = mi;
  auto tx = std::make_shared<css::text::text_props>(*s->text);
  tx->tab_size = 1;
  s->text = tx;
  return s;
}

css::style::style_ptr span_style(const css::style::style_ptr& parent, css::box::direction dir,
                                 css::box::unicode_bidi ub) {
  auto s = std::make_shared<css::style::style>(*parent);
  auto mi = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  mi->mi_direction = dir;
  s->misc_inh_props = mi;
  auto mu = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  mu->mu_unicode_bidi = ub;
  s->misc_uninh_props = mu;
  return s;
}

bidi_class class_of(uint32_t c) { return unicode::bidi::char_bidi_class(c); }
bool is_isolate(bidi_class c) { return c >= bidi_class::lri && c <= bidi_class::pdi; }
bool is_embedding(bidi_class c) { return c >= bidi_class::lre && c <= bidi_class::pdf; }
// Removed by white-space processing in white-space: pre.
bool removed_by_white_space(uint32_t c) {
  return c == 0x0D || c == 0x200B || c == 0x200E || c == 0x200F || c == 0xAD;
}

// The paragraph's spans, and the input positions of the characters that
// reach the output, in order.
std::pair<pp::spans, std::vector<size_t>> build_input(const cps_t& cps, const css::style::style_ptr& block,
                                                      const std::vector<bool>& taken_out) {
  struct open_span {
    css::style::style_ptr style;
    std::vector<pp::span> list;
  };
  std::vector<open_span> stack;
  std::vector<pp::span> top;
  codepoint::unicodes run;
  std::vector<size_t> order;
  auto current = [&]() -> std::vector<pp::span>& { return stack.empty() ? top : stack.back().list; };
  auto flush = [&] {
    if (!run.empty()) current().push_back(pp::span_alt::text{textbuf::textbuf{std::move(run)}});
    run.clear();
  };
  auto close = [&] {
    flush();
    open_span o = std::move(stack.back());
    stack.pop_back();
    if (o.list.empty()) return;
    pp::nested_span n;
    n.span_content = pp::spans(std::move(o.list));
    n.span_style = o.style;
    current().push_back(std::move(n));
  };
  auto open = [&](css::box::direction d, css::box::unicode_bidi ub) {
    flush();
    const css::style::style_ptr& parent = stack.empty() ? block : stack.back().style;
    stack.push_back({span_style(parent, d, ub), {}});
  };
  using css::box::direction;
  using ub = css::box::unicode_bidi;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (taken_out[i]) continue;
    if (auto e = test::embedding_of(class_of(cps[i]))) {
      open(e->rtl ? direction::rtl : direction::ltr, e->overrides ? ub::bidi_override : ub::embed);
      continue;
    }
    switch (class_of(cps[i])) {
      case bidi_class::pdf:
        if (!stack.empty()) close();
        continue;
      case bidi_class::b:
        while (!stack.empty()) close();
        break;
      default: break;
    }
    run.push_back(static_cast<codepoint::unicode>(cps[i]));
    if (!removed_by_white_space(cps[i])) order.push_back(i);
  }
  while (!stack.empty()) close();
  flush();
  return {pp::spans(std::move(top)), order};
}

struct item {
  uint32_t ch;  // the character, or the one a separator stands for
  int level;
};

void collect(const pp::spans& list, int level, std::vector<item>& out) {
  for (const pp::span& s : *list) {
    if (auto* n = std::get_if<pp::nested_span>(&s)) {
      collect(n->span_content, n->span_direction ? static_cast<int>(*n->span_direction) : level, out);
    } else if (auto* t = std::get_if<pp::span_alt::text>(&s)) {
      for (char32_t c : pp::text::chars_of(*t)) out.push_back({static_cast<uint32_t>(c), level});
    } else if (auto* sep = std::get_if<pp::span_alt::sep>(&s)) {
      uint32_t c = 0;
      if (std::holds_alternative<pp::separator_alt::pre_space>(sep->value)) c = ' ';
      else if (std::holds_alternative<pp::separator_alt::newline>(sep->value)) c = '\n';
      else if (auto* cl = std::get_if<pp::separator_alt::charlike_space>(&sep->value)) c = cl->ch;
      out.push_back({c, level});
    } else {
      out.push_back({0xFFFFFFFF, level});
    }
  }
}

struct outcome {
  bool shape_ok = true;             // one output item per character that should reach the output
  std::vector<std::optional<int>> levels;
  std::vector<std::optional<uint32_t>> chars;
};

struct harness {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);

  // para: the paragraph level; taken_out: characters left out of the input.
  // Levels as the spans give them, before rule L1.
  outcome run_raw(const cps_t& cps, int para, const std::vector<bool>& taken_out) {
    auto block = block_style(para % 2 == 1 ? css::box::direction::rtl : css::box::direction::ltr);
    auto [input, order] = build_input(cps, block, taken_out);
    pp::spans out = pp::text::text_to_spans(loader, log.handle, block, input);
    std::vector<item> items;
    collect(out, para, items);
    outcome o;
    o.levels.assign(cps.size(), std::nullopt);
    o.chars.assign(cps.size(), std::nullopt);
    if (items.size() != order.size()) {
      o.shape_ok = false;
      return o;
    }
    for (size_t k = 0; k < order.size(); ++k) {
      o.levels[order[k]] = items[k].level;
      o.chars[order[k]] = items[k].ch;
    }
    return o;
  }

  outcome run(const cps_t& cps, int para, const std::vector<bool>& taken_out) {
    outcome o = run_raw(cps, para, taken_out);
    apply_l1(cps, para, taken_out, o);
    return o;
  }

  // L1: separators, and white space and isolate controls before them or at
  // the end of the line, go back to the paragraph level.
  static void apply_l1(const cps_t& cps, int para, const std::vector<bool>& taken_out, outcome& o) {
    bool trailing = true;
    for (size_t i = cps.size(); i-- > 0;) {
      if (taken_out[i]) continue;
      bidi_class c = class_of(cps[i]);
      bool reset = false;
      if (c == bidi_class::s || c == bidi_class::b) {
        reset = true;
        trailing = true;
      } else if (c == bidi_class::ws || is_isolate(c) || c == bidi_class::bn || is_embedding(c)) {
        reset = trailing;
      } else {
        trailing = false;
      }
      if (reset && o.levels[i]) o.levels[i] = para;
    }
  }

  // The outcome with every isolate resolved the way the algorithm resolves
  // it: its content on its own, at the level the isolate opens, while the
  // text around it sees the initiator and the closing PDI as two neutrals.
  // Each piece goes through text_to_spans as a paragraph of its own (levels
  // shift by an even amount without changing the rules' results).
  outcome run_with_isolates(const cps_t& cps, int para, const std::vector<bool>& taken_out) {
    size_t n = cps.size();
    std::vector<size_t> match(n, n);  // an initiator's matching PDI, n for none
    {
      std::vector<size_t> open;
      for (size_t i = 0; i < n; ++i) {
        if (taken_out[i]) continue;
        bidi_class c = class_of(cps[i]);
        if (c == bidi_class::lri || c == bidi_class::rli || c == bidi_class::fsi) {
          open.push_back(i);
        } else if (c == bidi_class::pdi && !open.empty()) {
          match[open.back()] = i;
          open.pop_back();
        }
      }
    }
    auto is_initiator = [&](size_t i) {
      bidi_class c = class_of(cps[i]);
      return c == bidi_class::lri || c == bidi_class::rli || c == bidi_class::fsi;
    };
    // The positions of one piece: [from, to) without the content of the
    // isolates inside it.
    auto gather = [&](size_t from, size_t to) {
      std::vector<size_t> pos;
      for (size_t i = from; i < to;) {
        if (taken_out[i]) {
          ++i;
          continue;
        }
        pos.push_back(i);
        i = is_initiator(i) ? std::min(match[i], to) : i + 1;
      }
      return pos;
    };
    outcome total;
    total.levels.assign(n, std::nullopt);
    total.chars.assign(n, std::nullopt);
    struct piece {
      std::vector<size_t> pos;
      int level;
      size_t to;  // where the piece ends in the case
    };
    std::vector<piece> work = {{gather(0, n), para, n}};
    while (!work.empty()) {
      piece p = std::move(work.back());
      work.pop_back();
      cps_t sub;
      for (size_t i : p.pos) sub.push_back(is_isolate(class_of(cps[i])) ? 0x21 : cps[i]);
      outcome o = run_raw(sub, p.level % 2, std::vector<bool>(sub.size(), false));
      if (!o.shape_ok) return o;
      // The embedding level where each isolate starts opens its level.
      std::vector<int> embedding = {p.level};
      for (size_t k = 0; k < p.pos.size(); ++k) {
        size_t i = p.pos[k];
        if (o.levels[k]) total.levels[i] = *o.levels[k] + p.level - p.level % 2;
        total.chars[i] = is_isolate(class_of(cps[i])) ? std::optional<uint32_t>(cps[i]) : o.chars[k];
        bidi_class c = class_of(cps[i]);
        auto next = [&](bool rtl) {
          int e = embedding.back();
          return rtl ? (e % 2 == 0 ? e + 1 : e + 2) : (e % 2 == 0 ? e + 2 : e + 1);
        };
        if (c == bidi_class::lre || c == bidi_class::lro) embedding.push_back(next(false));
        else if (c == bidi_class::rle || c == bidi_class::rlo) embedding.push_back(next(true));
        else if (c == bidi_class::pdf && embedding.size() > 1) embedding.pop_back();
        if (!is_initiator(i)) continue;
        size_t end = std::min(match[i], p.to);
        bool rtl = c == bidi_class::rli;
        if (c == bidi_class::fsi) {
          for (size_t j : gather(i + 1, end)) {
            bidi_class d = class_of(cps[j]);
            if (d == bidi_class::l) break;
            if (d == bidi_class::r || d == bidi_class::al) {
              rtl = true;
              break;
            }
          }
        }
        work.push_back({gather(i + 1, end), next(rtl), end});
      }
    }
    apply_l1(cps, para, taken_out, total);
    return total;
  }
};

// The characters present in both, in visual order by rule L2.
std::vector<size_t> visual_order(const std::vector<std::optional<int>>& levels, const std::vector<bool>& present) {
  std::vector<size_t> order;
  std::vector<int> lv;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!present[i] || !levels[i]) continue;
    order.push_back(i);
    lv.push_back(*levels[i]);
  }
  if (order.empty()) return order;
  int highest = *std::max_element(lv.begin(), lv.end());
  int lowest_odd = *std::min_element(lv.begin(), lv.end());
  if (lowest_odd % 2 == 0) ++lowest_odd;
  for (int k = highest; k >= lowest_odd; --k) {
    for (size_t i = 0; i < order.size();) {
      if (lv[i] < k) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && lv[j] >= k) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(lv.begin() + static_cast<std::ptrdiff_t>(i), lv.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

// Span directions carry a run's level only where its direction changes: a
// run two levels above its surroundings reads in the same order as they do
// and needs no span. So levels are compared by what they decide: each
// character's direction (the level's parity), the visual order of rule L2,
// and mirroring. `loose` marks characters whose identity is not compared.
bool passes(const cps_t& cps, const outcome& o, const std::vector<std::optional<int>>& expected,
            const std::vector<bool>& loose = {}) {
  if (!o.shape_ok || expected.size() != cps.size()) return false;
  std::vector<bool> both(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    both[i] = expected[i] && o.levels[i];
    if (!both[i]) continue;
    if (*o.levels[i] % 2 != *expected[i] % 2) return false;
    if (!loose.empty() && loose[i]) continue;
    uint32_t want = cps[i];
    if (*expected[i] % 2 == 1) want = unicode::bidi::mirror_or_self(static_cast<codepoint::unicode>(want));
    if (!(*o.chars[i] == want || (cps[i] == '\t' && *o.chars[i] == ' '))) return false;
  }
  return visual_order(o.levels, both) == visual_order(expected, both);
}

}  // namespace

TEST(Conformance, PrepackBidi) {
  ZELVAR_REQUIRE_TESTDATA(dir, "unicode");
  harness h;
  test::unicode_tally tally;
  test::for_each_case_line(test::read_file(dir + "/BidiCharacterTest.txt"), [&](int line_number,
                                                                              const std::string& line) {
    auto fields = test::split(line, ';');
    cps_t cps = test::parse_code_points(fields[0]);
    int para = std::stoi(test::trim(fields[2]));
    auto expected = test::parse_levels(fields[3]);
    size_t n = cps.size();
    std::vector<bool> none(n, false);
    outcome o = h.run(cps, para, none);
    if (passes(cps, o, expected)) {
      ++tally.passed;
      return;
    }
    // Each deliberate difference the case holds, undone in the harness:
    // BN characters taken out; matched brackets replaced by strong
    // characters of the direction their expected levels give them (what
    // rule N0 decides); isolates resolved apart. The case is skipped when
    // it passes with some of these undone, and named by them.
    std::vector<bool> bn(n);
    for (size_t i = 0; i < n; ++i) bn[i] = class_of(cps[i]) == bidi_class::bn;
    std::vector<bool> bracket(n, false);
    for (size_t i : test::paired_brackets(cps)) bracket[i] = expected[i].has_value();
    bool has_bn = std::count(bn.begin(), bn.end(), true) > 0;
    bool has_brackets = std::count(bracket.begin(), bracket.end(), true) > 0;
    bool has_isolates = std::any_of(cps.begin(), cps.end(), [](uint32_t c) { return is_isolate(class_of(c)); });
    cps_t resolved_brackets = cps;
    for (size_t i = 0; i < n; ++i)
      if (bracket[i]) resolved_brackets[i] = *expected[i] % 2 == 1 ? 0x05D0 : 0x0061;
    std::optional<std::string> reason;
    for (int mask = 1; mask < 8 && !reason; ++mask) {
      bool use_bn = mask & 1, use_brackets = mask & 2, use_isolates = mask & 4;
      if ((use_bn && !has_bn) || (use_brackets && !has_brackets) || (use_isolates && !has_isolates)) continue;
      const cps_t& input = use_brackets ? resolved_brackets : cps;
      const std::vector<bool>& out = use_bn ? bn : none;
      outcome r = use_isolates ? h.run_with_isolates(input, para, out) : h.run(input, para, out);
      if (!passes(cps, r, expected, use_brackets ? bracket : std::vector<bool>{})) continue;
      std::vector<std::string> names;
      if (use_bn) names.push_back("BN takes the class before it instead of being removed");
      if (use_brackets) names.push_back("bracket pairs are not matched");
      if (use_isolates) names.push_back("isolate controls are ordinary units");
      reason = names[0];
      for (size_t k = 1; k < names.size(); ++k) *reason += "; " + names[k];
    }
    // A bracket typed by rule N0 is a strong character for the neutrals
    // next to it, but not for the weak rules before it, so no text stands
    // in for it exactly: failing the above, the case is skipped when the
    // only characters that differ are matched brackets and the neutrals
    // that reach one of them.
    if (!reason && has_brackets && o.shape_ok) {
      auto is_neutral = [](bidi_class c) {
        return c == bidi_class::ws || c == bidi_class::on || c == bidi_class::s || c == bidi_class::b;
      };
      std::vector<bool> near(bracket);
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < n; ++k) {
          size_t i = pass == 0 ? k : n - 1 - k;
          size_t before = pass == 0 ? i - 1 : i + 1;
          if (k > 0 && near[before] && !near[i] && is_neutral(class_of(cps[i]))) near[i] = true;
        }
      }
      bool only_near = true;
      for (size_t i = 0; i < n && only_near; ++i) {
        if (!expected[i] || !o.levels[i] || near[i]) continue;
        uint32_t want = *expected[i] % 2 == 1 ? unicode::bidi::mirror_or_self(static_cast<codepoint::unicode>(cps[i])) : cps[i];
        only_near = *o.levels[i] == *expected[i] && (*o.chars[i] == want || cps[i] == '\t');
      }
      if (only_near) reason = "bracket pairs are not matched";
    }
    if (reason) {
      tally.skip(*reason);
      return;
    }
    std::string got;
    for (size_t i = 0; i < n; ++i) got += o.levels[i] ? " " + std::to_string(*o.levels[i]) : std::string(" -");
    tally.fail("BidiCharacterTest.txt:" + std::to_string(line_number) + ": " + line + " got" +
               (o.shape_ok ? got : std::string(" output of another shape")));
  });
  tally.report("prepack_bidi");
  EXPECT_EQ(tally.failed, 0);
}
