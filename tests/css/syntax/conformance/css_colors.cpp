// The colour cases of the public CSS parsing tests through the colour
// parser. A parsed colour is computed (rgb(), rgba() and colours already
// computed by the program's own computation; hsl() and hsla() by the
// conversion below, which that computation does not offer yet) and compared
// component by component after clamping both sides to 0..1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include "css/syntax/color.h"
#include "css/syntax/compute_vals.h"
#include "css/syntax/parse_values.h"
#include "support/json_cases.h"
#include "support/testdata.h"

namespace {

namespace cc = zelvar::css::color;
namespace js = zelvar::json;
using rgba = std::array<double, 4>;

std::optional<cc::spec_color> parse(const std::string& input) {
  auto v = zelvar::css::parser::parse_value_string(zelvar::resource::locator::parse_absolute("file:///x.css"), input);
  if (!v) return std::nullopt;
  return cc::parse_spec_color(*v);
}

// Brings a component to a plain double. The scale divides numbers and degrees only; a percentage
// is always taken as a fraction of 1, so 50% gives 0.5 for any scale.
double plain(const cc::spec_color_value& v, double scale) {
  if (auto n = std::get_if<cc::component::number>(&v)) return n->value / scale;
  if (auto d = std::get_if<cc::component::degrees>(&v)) return d->value / scale;
  return std::get<cc::component::percent>(v).value / 100;
}

// Gives one channel from the two bounds m1 and m2 and a hue in turns, with the caller shifting the
// hue by a third for red and blue. For hsl(120, 100%, 50%) the bounds are 0 and 1: green gets h =
// 1/3 and returns m2 = 1, blue gets h = 0 and returns m1 = 0.
double hue_to_rgb(double m1, double m2, double h) {
  // One correction is enough, since the caller's hue lies within one turn and is shifted by at
  // most a third.
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

std::optional<rgba> computed_rgba(const cc::spec_color& c) {
  if (auto h = std::get_if<cc::spec::hsla>(&c.v)) {
    // fmod keeps the sign of its dividend, so -120 gives -1/3 and the next line lifts it to 2/3.
    double hue = std::fmod(plain(h->hue, 1), 360) / 360;
    if (hue < 0) hue += 1;
    const double s = std::clamp(plain(h->saturation, 1), 0.0, 1.0), l = std::clamp(plain(h->lightness, 1), 0.0, 1.0);
    const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s, m1 = l * 2 - m2;
    return rgba{hue_to_rgb(m1, m2, hue + 1.0 / 3), hue_to_rgb(m1, m2, hue), hue_to_rgb(m1, m2, hue - 1.0 / 3),
                std::clamp(plain(h->alpha, 1), 0.0, 1.0)};
  }
  auto computed = zelvar::css::style::compute_vals::compute_color(c);
  // An empty result covers colours that cannot be computed without context; the last return does
  // the same for kinds with no RGB form here, such as CMYK. The test then treats them like a
  // failed parse.
  if (!computed) return std::nullopt;
  if (std::holds_alternative<cc::computed::transparent>(computed->v)) return rgba{0, 0, 0, 0};
  if (auto x = std::get_if<cc::computed::rgb>(&computed->v)) return rgba{x->red, x->green, x->blue, 1};
  if (auto x = std::get_if<cc::computed::rgba>(&computed->v)) return rgba{x->red, x->green, x->blue, x->alpha};
  return std::nullopt;
}

std::string text(const std::optional<rgba>& c) {
  if (!c) return "null";
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%.4f, %.4f, %.4f, %.4f]", (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
  return buf;
}

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// ---- Deliberate differences, each checked on our parse of the case ----

const cc::spec_color_value* alpha_of(const cc::spec_color& c) {
  // Only these two kinds carry an alpha that the exclusion rules look at; the rest give null,
  // which callers must check.
  if (auto x = std::get_if<cc::spec::rgba>(&c.v)) return &x->alpha;
  if (auto x = std::get_if<cc::spec::hsla>(&c.v)) return &x->alpha;
  return nullptr;
}

// A rule looks at the parsed colour, not the input text, so it excuses a case only for the feature
// that was actually read.
struct exclusion {
  const char* reason;
  // Given that the data expects no colour and we read one.
  std::function<bool(const cc::spec_color&)> applies;
};

const std::vector<exclusion>& exclusions() {
  static const std::vector<exclusion> rules = {
      {"a hue may carry an angle unit here",
       [](const cc::spec_color& c) {
         auto h = std::get_if<cc::spec::hsla>(&c.v);
         return h && std::holds_alternative<cc::component::degrees>(h->hue);
       }},
      {"an alpha may be a percentage here",
       [](const cc::spec_color& c) {
         auto a = alpha_of(c);
         return a && std::holds_alternative<cc::component::percent>(*a);
       }},
  };
  return rules;
}

TEST(Conformance, CssColors) {
  ZELVAR_REQUIRE_TESTDATA(dir, "css-parsing-tests");
  int passed = 0, failed = 0, skipped = 0;
  for (const char* file : {"color3.json", "color3_hsl.json", "color3_keywords.json"}) {
    // The keyword table gives bytes, the others fractions.
    const double scale = std::string_view(file) == "color3_keywords.json" ? 255 : 1;
    for (const auto& [input, expected] : zelvar::test::read_json_cases(dir + "/" + file)) {
      const auto parsed = parse(input);
      // A string in the data stands for the current colour, which has no components to compare, so
      // the parsed kind is checked instead.
      if (const auto* s = expected.get_string()) {
        const bool ok = parsed && std::holds_alternative<cc::spec::current>(parsed->v);
        ok ? ++passed : ++failed;
        if (!ok) ADD_FAILURE() << file << ": " << input << " expected " << js::unescape_string(*s);
        continue;
      }
      // Stays empty when the data holds no list, which means that the input must be rejected.
      std::optional<rgba> want;
      if (const js::list* l = expected.get_list()) {
        rgba w{};
        for (std::size_t i = 0; i < 4 && i < l->size(); ++i) {
          const double v = (*l)[i].get_int() ? static_cast<double>(*(*l)[i].get_int()) : *(*l)[i].get_float();
          w[i] = clamp01(i < 3 ? v / scale : v);
        }
        want = w;
      }
      std::optional<rgba> got = parsed ? computed_rgba(*parsed) : std::nullopt;
      if (got)
        for (double& x : *got) x = clamp01(x);
      // Two empty sides agree, and the loop below then does not run. It also stops at the first
      // differing channel.
      bool same = got.has_value() == want.has_value();
      // The tolerance absorbs rounding, as the two sides reach their fractions by different
      // arithmetic.
      for (std::size_t i = 0; same && got && i < 4; ++i) same = std::fabs((*got)[i] - (*want)[i]) < 1e-6;
      if (same) {
        ++passed;
        continue;
      }
      // Rules are consulted only after a mismatch, and only where a colour was read but none was
      // expected. A wrong component value can thus never be skipped.
      if (!want && parsed &&
          std::any_of(exclusions().begin(), exclusions().end(), [&](const exclusion& r) { return r.applies(*parsed); })) {
        ++skipped;
        continue;
      }
      ++failed;
      ADD_FAILURE() << file << ": " << input << "\n  got:  " << text(got) << "\n  want: " << text(want);
    }
  }
  std::cout << "css_colors: " << passed << " passed, " << failed << " failed, " << skipped << " skipped" << std::endl;
}

}  // namespace
