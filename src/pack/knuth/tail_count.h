#pragma once
// The number of items from a cell of a paragraph's items to their end,
// remembered along the cells counted. Cells never change, so the count
// from a cell is the same in every list that reaches it. A long paragraph
// counted again and again from later and later cells (a walk from every
// page or strip of a paragraph set line by line counts the rest it has not
// read) read the whole rest each time: the counts grew with the square of
// its length. Per thread, emptied with the thread's canonical tables.
#include <cstddef>

#include "pack/knuth/knuth.h"

namespace zelvar::pack::knuth {

// The number of cells of `list`, as list.size() counts them. A long list
// leaves marks every few dozen cells, with their counts to the end; a
// later count that reaches one within a few thousand cells stops there.
std::size_t cells_to_end(const items& list);

// For tests: how many cells the counts on this thread have read.
std::size_t cells_to_end_read();

}  // namespace zelvar::pack::knuth
