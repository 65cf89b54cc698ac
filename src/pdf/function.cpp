/*
 * Turns a function description into its PDF dictionary, with a data stream for the sampled and
 * calculator kinds. The entries common to the four kinds come from one helper, and each branch
 * then appends its own in a fixed order, so equal functions give equal objects.
 */
#include "pdf/function.h"

namespace zelvar::pdf::function {

array bounds_numbers(const std::vector<bounds>& b) {
  array a;
  for (const bounds& x : b) {
    a.push_back(x.lo);
    a.push_back(x.hi);
  }
  return a;
}

namespace {
array numbers(const std::vector<number>& v) { return array(v.begin(), v.end()); }
}  // namespace

function_object function_to_object(const function& f) {
  auto head = [&](int type) {
    return dict{{name{"FunctionType"}, int_obj(type)},
                {name{"Domain"}, bounds_numbers(f.domain)},
                {name{"Range"}, bounds_numbers(f.range)}};
  };
  return std::visit(
      [&](const auto& x) -> function_object {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, sampled>) {
          dict d = head(0);
          // One count per input, all the same: two domain pairs with 16 samples per input give [16
          // 16].
          d.emplace_back(name{"Size"}, array(f.domain.size(), int_obj(x.samples_per_input)));
          d.emplace_back(name{"BitsPerSample"}, int_obj(8));
          std::string data;
          // Each output value takes one byte, matching BitsPerSample; the values of one sample
          // stay together. Only the low eight bits are kept, so values must already lie in 0 to
          // 255.
          for (const sample& s : x.samples)
            for (std::int64_t v : s.values) data += static_cast<char>(v & 0xFF);
          return function_stream{std::move(d), std::move(data)};
        } else if constexpr (std::is_same_v<T, interpolation>) {
          dict d = head(2);
          d.emplace_back(name{"C0"}, numbers(x.interpolation_c0));
          d.emplace_back(name{"C1"}, numbers(x.interpolation_c1));
          d.emplace_back(name{"N"}, x.interpolation_n);
          return function_dict{std::move(d)};
        } else if constexpr (std::is_same_v<T, stitched>) {
          dict d = head(3);
          d.emplace_back(name{"Functions"}, array(x.stitched_functions.begin(), x.stitched_functions.end()));
          d.emplace_back(name{"Bounds"}, numbers(x.stitched_bounds));
          // Each stitched function gets the pair 0 1, which maps its part of the domain onto 0 to
          // 1; three functions give [0 1 0 1 0 1].
          array encode;
          for (std::size_t i = 0; i < x.stitched_functions.size(); ++i) {
            encode.push_back(int_obj(0));
            encode.push_back(int_obj(1));
          }
          d.emplace_back(name{"Encode"}, std::move(encode));
          return function_dict{std::move(d)};
        } else {
          return function_stream{head(4), x.program};
        }
      },
      f.type);
}

}  // namespace zelvar::pdf::function
