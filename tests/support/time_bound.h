#pragma once
// The CPU bounds of the tests that catch superlinear work are set for
// optimised builds. Sanitizer builds run several times slower per step, so
// their bounds stretch by this factor: a quadratic walk still overruns it.

namespace zelvar::test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double time_bound_scale = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double time_bound_scale = 8;
#else
inline constexpr double time_bound_scale = 1;
#endif
#else
inline constexpr double time_bound_scale = 1;
#endif

}  // namespace zelvar::test_support
