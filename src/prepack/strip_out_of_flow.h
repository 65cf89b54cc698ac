#pragma once
// A block tree without what leaves the normal flow: page and region floats,
// named flows, running elements and footnotes. A running header repeated on
// many pages shows such content on its first use only, so later uses take
// this copy. Parts of the tree that hold nothing to strip are shared with
// the original, not copied.
namespace zelvar::prepack {
struct block;
}

namespace zelvar::pack {

prepack::block strip_out_of_flow(const prepack::block& b);

}  // namespace zelvar::pack
