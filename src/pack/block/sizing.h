#pragma once
// How large a block's content is along one physical axis when nothing else
// fixes it. What is here needs no layout: the sizes that styles make
// definite, the size of replaced content along an axis, the inline size a
// block is measured at for its block axis, and the multi-column sums.
// Measuring content itself (lines, children, tables, flex containers) and
// the size caches in the blocks come with block packing.
#include "pack/block/records.h"  // first: see there
#include <functional>
#include <optional>
#include <utility>

#include "css/style/style.h"
#include "pack/block/resolve.h"

namespace zelvar::pack::sizing {

// How the inline size is chosen when a block is measured along its block
// axis: the whole available size, or the content's own limited by it.
enum class sizing_method : std::uint8_t { stretch_fit, fit_content };

// The size the style fixes on the axis (content-box): none when the
// minimum is a content keyword, when the size does not resolve (and the
// minimum does not override it) or when the maximum is a content keyword.
std::optional<double> definite_size(resolve::physical_axis a, const css::style::style& s, const resolve::edges& e,
                                    std::optional<double> base);

// Replaced content along `a` given what is known on the other axis: its
// size there, its maximum and minimum, and the intrinsic width, height and
// ratio (points). The default object size is 300 x 150 CSS pixels. A ratio
// of 0 gives no proportion to divide by and counts as unknown there.
double replaced_size_on_axis(resolve::physical_axis a, std::optional<double> other_size,
                             std::optional<double> other_max, std::optional<double> intrinsic_width,
                             std::optional<double> intrinsic_height, std::optional<double> ratio, double other_min);

// The inline size S at which a block is laid out to measure its block axis
// (o is that inline axis): its own size when it resolves against the cross
// base, else against the page body's extent (limited by the cross
// maximum); else the whole cross base less the edges (stretch) or the
// content's width within it (fit-content); then within the limits.
// `content` gives the min-content and max-content sizes on o and is asked
// only for fit-content.
double measure_inline_size(resolve::physical_axis o, const css::style::style& s, const resolve::edges& edges_o,
                           sizing_method method, std::optional<double> cross_base,
                           std::optional<double> cross_max, double body_extent,
                           const std::function<std::pair<double, double>()>& content);

// A multi-column block of `count` columns: with a column width both sizes
// are the columns and gaps; otherwise the content sizes times the count
// plus the gaps.
std::pair<double, double> multicol_content_size(std::int64_t count, double gap, std::optional<double> column_width,
                                                double min_content, double max_content);

}  // namespace zelvar::pack::sizing
