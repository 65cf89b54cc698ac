#pragma once
// Moving through UTF-8 text by whole grapheme clusters. The text ends at its
// first NUL byte; a byte that does not start a well-formed sequence counts as
// one code point (U+FFFD) of one byte. No operation reads outside the text:
// a move that would pass either end gives nothing.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvar::grapheme_clusters {

// The byte position n cluster boundaries after p (n > 0) or before it
// (n < 0); p itself for n = 0.
std::optional<size_t> move_clusters(std::string_view text, size_t p, long n);
size_t count_clusters(std::string_view text);

// The end positions of the clusters of text[from, to), in order; the last is
// `to` when from < to.
std::vector<size_t> cluster_ends(std::string_view text, size_t from, size_t to);

}  // namespace zelvar::grapheme_clusters
