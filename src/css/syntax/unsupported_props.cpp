/*
 * Answers whether a property name is in one of two constant lists, using one shared search that
 * narrows a range of sorted entries character by character. Each public function hands its own
 * list to that search and returns the bare answer; what happens to the property is left to the
 * caller. Nothing here changes at run time, so calls need no order and no locking. The search
 * depends on both lists staying in ascending character order, which nothing checks at compile
 * time.
 */
#include "css/syntax/unsupported_props.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zelvar::unsupported_props {
namespace {

// Both lists are sorted, which the lookup relies on.
constexpr std::array<std::string_view, 184> ignored = {
    "alignment", "animation", "animation-composition", "animation-delay", "animation-direction",
    "animation-duration", "animation-fill-mode", "animation-iteration-count", "animation-name",
    "animation-play-state", "animation-timing-function", "appearance", "azimuth", "backface-visibility",
    "background-position-block", "background-position-inline", "background-position-x",
    "background-position-y", "block-step", "block-step-align", "block-step-insert", "block-step-round",
    "block-step-size", "border-boundary", "border-clip-bottom", "border-clip-left", "border-clip-right",
    "border-clip-top", "border-limit", "box-snap", "caret", "caret-color", "caret-shape", "chains",
    "child-align", "clear-after", "color-adjust", "color-rendering", "continue", "copy-into", "corner-shape",
    "corners", "counter-set", "cue", "cue-after", "cue-before", "cursor", "elevation", "float-defer",
    "float-displace", "float-offset", "flow-from", "flow-into", "font-max-size", "font-min-size",
    "font-optical-sizing", "font-palette", "font-variant-emoji", "font-variation-settings",
    "hyphenate-character", "hyphenate-limit-chars", "hyphenate-limit-last", "hyphenate-limit-lines",
    "hyphenate-limit-zone", "image-rendering", "indent-edge-reset", "line-grid", "line-height-step",
    "line-snap", "marker-side", "nav-down", "nav-left", "nav-right", "nav-up", "offset-after",
    "offset-before", "offset-end", "offset-start", "outline", "outline-color", "outline-offset",
    "outline-style", "outline-width", "overflow-anchor", "pause", "pause-after", "pause-before",
    "perspective", "perspective-origin", "pitch", "pitch-range", "play-during", "presentation-level",
    "region-fragment", "rest", "rest-after", "rest-before", "richness", "rotate", "ruby-align", "ruby-merge",
    "ruby-position", "scale", "scroll-behavior", "scroll-margin", "scroll-margin-block",
    "scroll-margin-block-end", "scroll-margin-block-start", "scroll-margin-bottom", "scroll-margin-inline",
    "scroll-margin-inline-end", "scroll-margin-inline-start", "scroll-margin-left", "scroll-margin-right",
    "scroll-margin-top", "scroll-padding", "scroll-padding-block", "scroll-padding-block-end",
    "scroll-padding-block-start", "scroll-padding-bottom", "scroll-padding-inline",
    "scroll-padding-inline-end", "scroll-padding-inline-start", "scroll-padding-left", "scroll-padding-right",
    "scroll-padding-top", "scroll-snap-align", "scroll-snap-stop", "scroll-snap-type",
    "scrollbar-3dlight-color", "scrollbar-arrow-color", "scrollbar-base-color", "scrollbar-darkshadow-color",
    "scrollbar-face-color", "scrollbar-gutter", "scrollbar-highlight-color", "scrollbar-shadow-color",
    "scrollbar-track-color", "shape-inside", "shape-padding", "shape-rendering", "speak", "speak-as",
    "speak-header", "speak-numeral", "speak-punctuation", "speech-rate", "stress", "text-decoration-skip",
    "text-decoration-skip-ink", "text-decoration-width", "text-emphasis-skip", "text-rendering",
    "text-size-adjust", "text-space-collapse", "text-space-trim", "text-spacing", "text-underline-offset",
    "text-wrap", "touch-action", "transform-style", "transition", "transition-delay", "transition-duration",
    "transition-property", "transition-timing-function", "translate", "user-select", "voice-balance",
    "voice-duration", "voice-family", "voice-pitch", "voice-range", "voice-rate", "voice-stress",
    "voice-volume", "volume", "will-change", "wrap-after", "wrap-before", "wrap-flow", "wrap-inside",
    "wrap-through", "zoom",
};

// A new name has to go in at its sorted place, and the array size has to grow with it. One entry
// too many does not compile, but one too few does: the array is then padded with empty names at
// the end, which breaks the order. The hyphen sorts before the letters, so a name comes first,
// then its hyphenated extensions, as in grid, grid-area, grid-auto-columns. The same holds for the
// list above.
constexpr std::array<std::string_view, 121> unsupported = {
    "alignment-baseline", "all", "background-image-transform", "block-overflow", "block-size", "border-block",
    "border-block-color", "border-block-end", "border-block-end-color", "border-block-end-style",
    "border-block-end-width", "border-block-start", "border-block-start-color", "border-block-start-style",
    "border-block-start-width", "border-block-style", "border-block-width", "border-image",
    "border-image-outset", "border-image-repeat", "border-image-slice", "border-image-source",
    "border-image-transform", "border-image-width", "border-inline", "border-inline-color",
    "border-inline-end", "border-inline-end-color", "border-inline-end-style", "border-inline-end-width",
    "border-inline-start", "border-inline-start-color", "border-inline-start-style",
    "border-inline-start-width", "border-inline-style", "border-inline-width", "color-profile", "contain",
    "enable-background", "font-feature-settings", "font-language-override", "font-size-adjust",
    "font-synthesis", "font-variant-alternates", "font-variant-east-asian", "font-variant-position",
    "footnote-policy", "gap", "glyph-orientation-horizontal", "glyph-orientation-vertical", "grid",
    "grid-area", "grid-auto-columns", "grid-auto-flow", "grid-auto-rows", "grid-column", "grid-column-end",
    "grid-column-start", "grid-row", "grid-row-end", "grid-row-start", "grid-template", "grid-template-areas",
    "grid-template-columns", "grid-template-rows", "hanging-punctuation", "initial-letter",
    "initial-letter-align", "initial-letter-wrap", "inline-size", "inset", "inset-block", "inset-block-end",
    "inset-block-start", "inset-inline", "inset-inline-end", "inset-inline-start", "justify-items",
    "justify-self", "kerning", "line-break", "line-clamp", "margin-block", "margin-block-end",
    "margin-block-start", "margin-inline", "margin-inline-end", "margin-inline-start", "max-block-size",
    "max-inline-size", "max-lines", "min-block-size", "min-inline-size", "overflow-block", "overflow-inline",
    "overflow-x", "overflow-y", "padding-block", "padding-block-end", "padding-block-start", "padding-inline",
    "padding-inline-end", "padding-inline-start", "place-content", "place-items", "place-self",
    "pointer-events", "quotes", "resize", "row-gap", "running", "shape-image-threshold", "shape-margin",
    "shape-outside", "text-combine-upright", "text-emphasis", "text-emphasis-color", "text-emphasis-position",
    "text-emphasis-style", "text-orientation", "transform-box",
};

// One pass over the name: at each position the range of entries that agree
// so far narrows to those with the same character there, so the test is a
// decision per character rather than a comparison per entry.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
  // The range [lo, hi) holds the entries that share the first i characters of the name; before the
  // first step that is the whole list. Looking up cue in the ignored list leaves the entries
  // starting with c, then cue, cue-after, cue-before and cursor, then the first three of these.
  auto lo = list.begin();
  auto hi = list.end();
  // Stops as soon as no entry agrees, so a name that starts like none of them costs one step. A
  // vendor-prefixed or custom property is such a case, because no entry begins with a hyphen.
  for (std::size_t i = 0; i < name.size() && lo != hi; ++i) {
    const char c = name[i];
    // Entries shorter than i + 1 sort before every longer one sharing the
    // prefix, so they form the front of the range and drop out first.
    lo = std::partition_point(lo, hi, [&](std::string_view e) { return e.size() <= i || e[i] < c; });
    // Indexing e[i] is within bounds only because the step before has dropped the entries of i
    // characters or fewer, so the two searches cannot be swapped. Since the remaining entries
    // agree on everything before position i, they are ordered by the character at i, and those
    // equal to c stand together at the front. If there are none, hi falls back to lo and the range
    // is empty.
    hi = std::partition_point(lo, hi, [&](std::string_view e) { return e[i] == c; });
  }
  // The range test comes first because lo may be the end of the list and must not be dereferenced
  // then. Checking only the first entry is enough: an exact match is the shortest entry with this
  // prefix and so sorts ahead of the others. The name border leaves border-block in front in the
  // unsupported list, 12 characters against 6, and is refused. An empty name never enters the loop
  // and is ruled out by the last test.
  return lo != hi && lo->size() == name.size() && !name.empty();
}

}  // namespace

// False says only that the name is not in this list; it does not mean that the property is
// implemented, or even that it exists.
bool is_ignored_property(std::string_view name) { return contains(ignored, name); }
// Being the start or the extension of an entry is not enough: grid is found, but grid-gap is not,
// since no entry has a g after the hyphen.
bool is_unsupported_property(std::string_view name) { return contains(unsupported, name); }

}  // namespace zelvar::unsupported_props
