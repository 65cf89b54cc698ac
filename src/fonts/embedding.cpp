/*
 * Maps an fsType bit field to permissions, or to the untouched value when an unknown bit is set.
 */
#include "fonts/embedding.h"

namespace zelvar::truetype::embedding {

embedding embedding_from_fs_type(int fs_type) {
  // The mask admits bits 1 to 3, 8 and 9: 0x0001 gives bogus{1}, while 0 passes and keeps the
  // unrestricted defaults.
  if (fs_type & ~0x030E) return bogus{fs_type};
  permissions p;
  // Of several permission bits the least restrictive one holds.
  if (fs_type & 0x0008)
    p.embed = embed_type::embed_editing;
  else if (fs_type & 0x0004)
    p.embed = embed_type::embed_print_preview;
  else if (fs_type & 0x0002)
    p.embed = embed_type::embed_restricted;
  if (fs_type & 0x0100) p.subset = subset_type::may_not_subset;
  if (fs_type & 0x0200) p.outlines = embed_outlines_type::may_not_embed_outlines;
  return p;
}

}  // namespace zelvar::truetype::embedding
