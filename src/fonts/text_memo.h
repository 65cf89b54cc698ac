#pragma once
// The shaped-text memo of a font context. Line breaking measures the same
// words, spaces and hyphens many times over in a layout: each text a
// request maps is kept whole, as the one array of graphemes that every box
// measured with it shares. Only texts whose every character the request's
// look-up cache answers are kept (no variation flags, nothing beyond plane
// 2), so a text taken from here would have logged nothing on a second
// mapping either. Keys hold their request, so no address is reused while an
// entry lives. Bounded in entries and in graphemes held (about ten megabytes):
// a memo that grows too large starts again empty.
// Emptied with the context's text cache (clear_text_cache); like the rest
// of the context it belongs to the job's thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/font_context.h"
#include "fonts/grapheme.h"

namespace zelvar::fonts {

struct shaped_text_probe {
  const font_req* request = nullptr;
  bool vertical = false;
  std::u32string_view text;
};

struct shaped_text_memo {
  struct key {
    font_req_ref request;
    bool vertical = false;
    std::u32string text;
  };
  struct hash {
    using is_transparent = void;
    std::size_t operator()(const shaped_text_probe& p) const;
    std::size_t operator()(const key& k) const { return (*this)(probe(k)); }
  };
  struct equal {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const shaped_text_probe x = probe(a), y = probe(b);
      return x.request == y.request && x.vertical == y.vertical && x.text == y.text;
    }
  };
  static shaped_text_probe probe(const key& k) { return {k.request.get(), k.vertical, k.text}; }
  static shaped_text_probe probe(const shaped_text_probe& p) { return p; }

  static constexpr std::size_t max_entries = 1 << 16;
  static constexpr std::size_t max_graphemes = 1 << 17;
  static constexpr std::size_t max_text = 64;  // code points; longer texts rarely come again
  std::unordered_map<key, std::shared_ptr<const std::vector<grapheme>>, hash, equal> map;
  std::size_t graphemes = 0;  // held by the entries
  void clear() {
    map.clear();
    graphemes = 0;
  }
};

// The context's memo, empty until first use.
shaped_text_memo& text_memo(const fonts& f);

}  // namespace zelvar::fonts
