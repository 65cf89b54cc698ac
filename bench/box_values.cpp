// bench-libs: zelvar_css_props
// How many common box property values the family parsers read per second,
// from already parsed component values (the declaration parser's work is
// measured elsewhere), and a flat list of 100,000 transform functions,
// which must stay linear.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "css/props/box.h"
#include "css/syntax/parse_values.h"

namespace {

using namespace zelvar::css;

// The result is dereferenced without a test, so the text has to be one the value parser accepts.
// The base locator is built on the first call and then reused.
value parse(std::string_view text) {
  static const auto base = zelvar::resource::locator::parse_absolute("about:blank");
  return *parser::parse_value_string(base, text);
}

// Pairs a ready value with the parser that reads it. The parsers return different types, so they
// are held behind one signature that only tells whether a value came out.
struct sample {
  value v;
  std::function<bool(const value&)> parse;
};

template <class F>
sample make(std::string_view text, F f) {
  // The text is parsed here, while the sample is built, so a later call of the stored function
  // runs the property parser alone.
  return {parse(text), [f](const value& v) { return f(v).has_value(); }};
}

const std::vector<sample>& common_values() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<sample> s = {
      make("block", box::parse_display),
      make("relative", box::parse_position),
      make("50%", box::parse_width),
      make("12em", box::parse_width),
      make("auto", box::parse_min_width),
      make("none", box::parse_max_width),
      make("1em 2em", box::parse_margin_shorthand),
      make("4pt", box::parse_padding_shorthand),
      make("-3px", box::parse_position_offset),
      make("10", box::parse_z_index),
      make("both", box::parse_clear),
      make("hidden", box::parse_overflow),
      make("middle", box::parse_vertical_align),
      make("1px 2px 1px", box::parse_border_width_shorthand),
      make("solid", box::parse_line_style),
      make("1 1 0", box::parse_flex_shorthand),
      make("row wrap", box::parse_flex_flow_shorthand),
      make("3 12em", box::parse_columns_shorthand),
      make("avoid", box::parse_break_inside),
      make("rotate(45deg) translate(1em, 50%)", box::parse_transform),
      make("left top", box::parse_transform_origin),
      make("2", box::parse_widows),
      make("calc(100% - 2em)", box::parse_width),
      make("1px solid #ccc", box::parse_border_shorthand),
      make("0 1px 3px rgba(0, 0, 0, 0.2)", box::parse_box_shadow),
      make("url(a.png) no-repeat center / cover", box::parse_background_shorthand),
      make("linear-gradient(to right, red, blue 80%)", box::parse_background_image),
      make("1px 1px 2px black", box::parse_text_shadow),
  };
  return s;
}

void box_values(benchmark::State& state) {
  const auto& samples = common_values();
  std::size_t parsed = 0;
  for (auto _ : state) {
    // One iteration reads the whole list, so the time shown for an iteration covers all 28 values
    // and not one.
    for (const auto& s : samples) benchmark::DoNotOptimize(s.parse(s.v));
    parsed += samples.size();
  }
  // The rate counter divides the total by the measured time, which turns the count into values per
  // second.
  state.counters["values_per_second"] = benchmark::Counter(static_cast<double>(parsed), benchmark::Counter::kIsRate);
}
BENCHMARK(box_values);

void long_transform_list(benchmark::State& state) {
  std::string text;
  // Makes translate(0pt) to translate(99999pt), separated by spaces, as a single value.
  for (int i = 0; i < 100000; ++i) text += "translate(" + std::to_string(i) + "pt) ";
  const value v = parse(text);
  // Only the transform parser is timed. At this length a quadratic step would cost some
  // 10,000,000,000 operations, so a loss of linearity shows as a huge jump in time.
  for (auto _ : state) benchmark::DoNotOptimize(box::parse_transform(v));
}
BENCHMARK(long_transform_list)->Unit(benchmark::kMillisecond);

}  // namespace
