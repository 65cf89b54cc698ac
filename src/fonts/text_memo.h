#pragma once
// The shaped-text memo of a font context. Line breaking measures the same
// words, spaces and hyphens many times over in a layout: each text a
// request maps is kept whole, as the one array of graphemes that every box
// measured with it shares. Only texts whose every character the request's
// look-up cache answers are kept (no variation flags, nothing beyond plane
// 2), so a text taken from here would have logged nothing on a second
// mapping either. Entries hold their request, so no address is reused while
// an entry lives. Bounded in entries, in graphemes held (about ten
// megabytes) and in characters kept: a memo that grows too large starts
// again empty.
//
// A probe hashes the text once and compares an entry's hash, request and
// mode before its characters, which all entries keep in one array; the
// table is open-addressed over a power of two, so a hit touches a slot, an
// entry and its characters. An entry also keeps the width of its graphemes
// at the last size asked for: a text is measured at one size nearly always.
// Emptied with the context's text cache (clear_text_cache); like the rest
// of the context it belongs to the job's thread.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/grapheme.h"

namespace zelvar::fonts {

class shaped_text_memo {
 public:
  struct entry {
    font_req_ref request;
    std::uint64_t hash = 0;
    std::uint32_t text_at = 0, text_size = 0;  // in the memo's characters
    bool vertical = false;
    std::shared_ptr<const std::vector<grapheme>> graphemes;
    double width_size = std::numeric_limits<double>::quiet_NaN();  // none yet
    double width = 0;
  };

  static constexpr std::size_t max_entries = 1 << 16;
  static constexpr std::size_t max_graphemes = 1 << 17;
  static constexpr std::size_t max_text = 64;  // code points; longer texts rarely come again
  static constexpr std::size_t max_chars = 1 << 20;  // code points of all kept texts

  static std::uint64_t hash_of(const font_req* request, bool vertical, std::u32string_view text);
  // The entry of the text, if kept; valid until the next add or clear.
  entry* find(const font_req* request, bool vertical, std::u32string_view text, std::uint64_t hash);
  // Keeps a text not kept yet (hash from hash_of), first emptying the memo
  // when it would outgrow its bounds.
  entry& add(const font_req_ref& request, bool vertical, std::u32string_view text, std::uint64_t hash,
             std::shared_ptr<const std::vector<grapheme>> graphemes);
  void clear();

  std::size_t size() const { return entries_.size(); }
  std::size_t graphemes() const { return graphemes_; }

 private:
  static constexpr std::size_t slot_count = 2 * max_entries;  // at most half full
  std::vector<entry> entries_;
  std::u32string chars_;
  std::vector<std::uint32_t> slots_;  // an entry's index + 1; 0 is free
  std::size_t graphemes_ = 0;         // held by the entries
};

// The context's memo, empty until first use.
shaped_text_memo& text_memo(const fonts& f);

}  // namespace zelvar::fonts
