#pragma once
// Large pages for the heap. A long document's prepared tree and its pages'
// working values spread over tens to hundreds of megabytes, read in no
// particular order: with small pages a good share of layout's time went
// into address translation misses. The heap is asked to grow in large
// steps, and the room the step made at start-up added to the heap is
// advised for large pages before anything touches it. Resident memory
// grows in large pages too, by a megabyte or two at the peak; each step
// also takes its whole size in address space and commit charge, so the
// advice is given only where neither is limited.
//
// Only advice: where the C library or the kernel has no such notion, or
// refuses, or the heap did not grow as one contiguous step, nothing
// changes. No result depends on where memory lies.
#include <cstddef>
#include <cstdint>

namespace zelvar::engine {

// Once per process, before the first document is read.
void advise_large_heap_pages();

// Small blocks freed go back to the heap's sorted lists at once, not to
// its fast lists first. A long paragraph's line breaking frees hundreds of
// thousands of small blocks between larger requests, and the heap swept
// the fast lists into its sorted ones at every larger request or free:
// that sweep took about a seventh of such a document's time. The thread's
// own cache of a few freed blocks a size still serves the common small
// request and free. Once per process, before the first document is read.
void merge_freed_small_blocks();

struct address_range {
  std::uintptr_t from = 0;
  std::uintptr_t to = 0;  // from == to: nothing to advise
};

// The large-page-aligned part of the heap's growth from `before` to `after`
// (its top read before and after two blocks of `block` bytes, which the C
// library returned as `first` and `grown`, made it grow by `step`). Empty
// when a block or a top read failed (a null block, a top of (void*)-1),
// when the top did not rise, or when it rose by more than the step and the
// blocks: then the heap was not the one contiguous area it was taken for.
address_range heap_growth_to_advise(const void* before, const void* after, const void* first,
                                    const void* grown, std::size_t step, std::size_t block);

}  // namespace zelvar::engine
