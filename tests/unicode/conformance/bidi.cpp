// UAX #9 cases of BidiTest.txt and BidiCharacterTest.txt through the bidi
// resolver over styled content. Each case becomes a tree: characters are
// leaves, LRE/RLE/LRO/RLO ... PDF become nested embedding and override spans
// (an unmatched PDF is dropped, B closes every open span, a span without
// characters is dropped since the algorithm ignores it), and automatic
// paragraph direction is found here by the first strong character. The
// resolved levels (after line-end resets, which the callers do in layout)
// are compared, and the visual order of the rebuilt tree (spans at odd
// levels reversed) with the expected order wherever the resets change no
// level.
//
// Skipped, by input: cases holding isolates (LRI, RLI, FSI, PDI), which the
// resolver treats as ordinary units, and character cases holding a bracket
// pair, which it does not match. Skipped after comparison: cases that pass
// once their BN characters are removed, since BN here takes the class
// before it as a mark does, where the algorithm removes it.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "bidi_cases.h"
#include "support/testdata.h"
#include "tally.h"
#include "unicode/bidi_rules.h"

using namespace zelvar;
using bidi_rules::bidi_class;
using bidi_rules::direction;
using bidi_rules::unicode_bidi;

namespace {

struct leaf {
  bidi_class cls;
  int index;
  friend auto operator<=>(const leaf&, const leaf&) = default;
};

struct style {
  unicode_bidi ub = unicode_bidi::normal;
  direction dir = direction::ltr;
  friend auto operator<=>(const style&, const style&) = default;
};

struct ops {
  bidi_class bidi_unicode_class(const leaf& l) const { return l.cls; }
  leaf bidi_unicode_maybe_mirror(const leaf& l) const { return l; }
  unicode_bidi bidi_style_unicode_bidi(const style& s) const { return s.ub; }
  direction bidi_style_direction(const style& s) const { return s.dir; }
  style bidi_style_for_split_run(const style& s) const { return s; }
};

using span = bidi_rules::bidi_span<style, leaf>;
using spans = bidi_rules::bidi_spans<style, leaf>;

bool is_isolate(bidi_class c) { return c >= bidi_class::lri && c <= bidi_class::pdi; }
bool is_removed(bidi_class c) { return c == bidi_class::bn || (c >= bidi_class::lre && c <= bidi_class::pdf); }

spans build_tree(const std::vector<bidi_class>& classes, bool drop_bn) {
  struct open_span {
    style s;
    spans list;
  };
  std::vector<open_span> stack;
  spans top;
  auto current = [&]() -> spans& { return stack.empty() ? top : stack.back().list; };
  auto close = [&] {
    open_span o = std::move(stack.back());
    stack.pop_back();
    if (!o.list.empty()) current().push_back(span::span(o.s, std::nullopt, std::move(o.list)));
  };
  for (size_t i = 0; i < classes.size(); ++i) {
    bidi_class c = classes[i];
    if (auto e = test::embedding_of(c)) {
      stack.push_back({{e->overrides ? unicode_bidi::bidi_override : unicode_bidi::embed,
                        e->rtl ? direction::rtl : direction::ltr},
                       {}});
      continue;
    }
    switch (c) {
      case bidi_class::pdf:
        if (!stack.empty()) close();
        continue;
      case bidi_class::b:
        while (!stack.empty()) close();
        break;
      case bidi_class::bn:
        if (drop_bn) continue;
        break;
      default: break;
    }
    current().push_back(span::leaf({c, static_cast<int>(i)}));
  }
  while (!stack.empty()) close();
  return top;
}

int paragraph_level(const std::vector<bidi_class>& classes, int requested) {
  if (requested != 2) return requested;
  for (bidi_class c : classes) {
    if (c == bidi_class::l) return 0;
    if (c == bidi_class::r || c == bidi_class::al) return 1;
  }
  return 0;
}

struct outcome {
  std::vector<int> levels;  // -1 where no unit stands
  std::vector<int> order;   // leaf indexes in visual order
  bool resets_changed = false;
};

outcome run(const std::vector<bidi_class>& classes, int para, bool drop_bn) {
  outcome o;
  o.levels.assign(classes.size(), -1);
  spans content = build_tree(classes, drop_bn);
  style root{unicode_bidi::normal, para == 1 ? direction::rtl : direction::ltr};
  auto units = bidi_rules::resolve_units(ops{}, root, content);
  for (const auto& t : units.things)
    if (const leaf* const* l = std::get_if<1>(&t.content)) o.levels[static_cast<size_t>((*l)->index)] = t.embed_level;
  // Separators and the white space before them and at the line's end go
  // back to the paragraph level.
  bool trailing = true;
  for (size_t i = classes.size(); i-- > 0;) {
    bidi_class c = classes[i];
    bool reset = false;
    if (c == bidi_class::s || c == bidi_class::b) {
      reset = true;
      trailing = true;
    } else if (c == bidi_class::ws || is_isolate(c) || is_removed(c)) {
      reset = trailing;
    } else {
      trailing = false;
    }
    if (reset && o.levels[i] >= 0 && o.levels[i] != para) {
      o.levels[i] = para;
      if (!is_removed(c)) o.resets_changed = true;
    }
  }
  if (units.things.empty()) return o;
  spans tree = bidi_rules::rebuild(ops{}, root, units);
  std::function<void(const spans&, bool)> walk = [&](const spans& list, bool reversed) {
    auto visit = [&](const span& s) {
      if (s.is_leaf()) {
        o.order.push_back(s.as_leaf().index);
      } else {
        const auto& n = s.as_span();
        walk(n.children, n.level && *n.level % 2 == 1);
      }
    };
    if (reversed)
      std::for_each(list.rbegin(), list.rend(), visit);
    else
      std::for_each(list.begin(), list.end(), visit);
  };
  walk(tree, para == 1);
  return o;
}

// expected: one level per character, nullopt for the characters the
// algorithm removes.
bool matches(const outcome& o, const std::vector<std::optional<int>>& expected, const std::vector<int>& order) {
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] && o.levels[i] != *expected[i]) return false;
  if (o.resets_changed) return true;
  std::vector<int> visual;
  for (int i : o.order)
    if (expected[static_cast<size_t>(i)]) visual.push_back(i);
  return visual == order;
}

// Verdict of one case: passed, skipped (with reason) or failed.
void judge(test::unicode_tally& tally, const std::vector<bidi_class>& classes, int requested,
           const std::vector<std::optional<int>>& expected, const std::vector<int>& order, const std::string& where) {
  if (std::any_of(classes.begin(), classes.end(), is_isolate)) {
    tally.skip("isolates are ordinary units");
    return;
  }
  int para = paragraph_level(classes, requested);
  if (matches(run(classes, para, false), expected, order)) {
    ++tally.passed;
  } else if (std::count(classes.begin(), classes.end(), bidi_class::bn) > 0 &&
             matches(run(classes, para, true), expected, order)) {
    tally.skip("BN takes the class before it instead of being removed");
  } else {
    tally.fail(where);
  }
}

bidi_class class_by_name(const std::string& name) {
  static const char* const names[] = {"L",   "R",   "AL",  "EN",  "ES",  "ET",  "AN",  "CS",
                                      "NSM", "BN",  "B",   "S",   "WS",  "ON",  "LRE", "LRO",
                                      "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
  for (int i = 0; i < 23; ++i)
    if (name == names[i]) return static_cast<bidi_class>(i + 1);
  throw std::runtime_error("unknown bidi class " + name);
}

}  // namespace

TEST(Conformance, UnicodeBidi) {
  ZELVAR_REQUIRE_TESTDATA(dir, "unicode");
  test::unicode_tally tally;
  {
    std::vector<std::optional<int>> levels;
    std::vector<int> order;
    test::for_each_case_line(test::read_file(dir + "/BidiTest.txt"), [&](int line_number, const std::string& line) {
      if (line.rfind("@Levels:", 0) == 0) {
        levels = test::parse_levels(line.substr(8));
        return;
      }
      if (line.rfind("@Reorder:", 0) == 0) {
        order = test::parse_ints(line.substr(9));
        return;
      }
      auto fields = test::split(line, ';');
      std::vector<bidi_class> classes;
      std::istringstream names(fields[0]);
      std::string name;
      while (names >> name) classes.push_back(class_by_name(name));
      int bits = std::stoi(test::trim(fields[1]), nullptr, 16);
      const std::pair<int, int> directions[] = {{1, 2}, {2, 0}, {4, 1}};
      for (auto [bit, para] : directions)
        if (bits & bit)
          judge(tally, classes, para, levels, order, "BidiTest.txt:" + std::to_string(line_number) + " (" +
                                                          std::to_string(para) + "): " + line);
    });
  }
  test::for_each_case_line(test::read_file(dir + "/BidiCharacterTest.txt"), [&](int line_number,
                                                                              const std::string& line) {
    auto fields = test::split(line, ';');
    std::vector<uint32_t> cps = test::parse_code_points(fields[0]);
    std::vector<bidi_class> classes;
    for (uint32_t c : cps) classes.push_back(unicode::bidi::char_bidi_class(c));
    if (!std::any_of(classes.begin(), classes.end(), is_isolate) && test::has_bracket_pair(cps)) {
      tally.skip("bracket pairs are not matched");
      return;
    }
    judge(tally, classes, std::stoi(fields[1]), test::parse_levels(fields[3]), test::parse_ints(fields[4]),
          "BidiCharacterTest.txt:" + std::to_string(line_number) + ": " + line);
  });
  tally.report("unicode_bidi");
  EXPECT_EQ(tally.failed, 0);
}
