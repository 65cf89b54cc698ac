#pragma once
// What a font's OS/2 fsType allows: embedding, subsetting, outlines. A field
// with reserved bits set is kept as it is ("bogus") for the loader to judge.
#include <compare>
#include <cstdint>
#include <variant>

namespace zelvar::truetype::embedding {

enum class embed_type : uint8_t { embed_restricted, embed_print_preview, embed_editing, embed_unrestricted };
enum class subset_type : uint8_t { may_subset, may_not_subset };
enum class embed_outlines_type : uint8_t { may_embed_outlines, may_not_embed_outlines };

struct permissions {
  embed_type embed = embed_type::embed_unrestricted;
  subset_type subset = subset_type::may_subset;
  embed_outlines_type outlines = embed_outlines_type::may_embed_outlines;
  friend auto operator<=>(const permissions&, const permissions&) = default;
};

struct bogus {
  int value = 0;
  friend auto operator<=>(const bogus&, const bogus&) = default;
};

using embedding = std::variant<permissions, bogus>;

embedding embedding_from_fs_type(int fs_type);

}  // namespace zelvar::truetype::embedding
