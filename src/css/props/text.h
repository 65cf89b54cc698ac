#pragma once
// Keyword values of the text properties.
namespace zelvar::css::text {

enum class text_align { auto_, start, end, left, right, inside, outside, center, justify };

}  // namespace zelvar::css::text
