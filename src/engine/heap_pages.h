#pragma once
// Large pages for the heap. A long document's prepared tree and its pages'
// working values spread over tens to hundreds of megabytes, read in no
// particular order: with small pages a good share of layout's time went
// into address translation misses. The heap is asked to grow in large
// steps, and the step made at start-up is advised for large pages before
// anything touches it. The cost is memory: resident memory grows in large
// pages too, by a megabyte or two at the peak.
//
// Only advice: where the C library or the kernel has no such notion, or
// refuses, nothing changes. No result depends on where memory lies.
namespace zelvar::engine {

// Once per process, before the first document is read.
void advise_large_heap_pages();

}  // namespace zelvar::engine
