#include "pack/knuth/measure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/stage_clock.h"

#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"

namespace zelvar::pack::knuth {

namespace {

const fonts::shaped_text_memo& memo_of(const fonts::fonts& f) {
  if (!f.state) abort::abort("font_measurer: the font context has no state");
  return fonts::text_memo(f);
}

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// The joined advances the font measurers of one thread have found. A key's
// text addresses stay unique while the memo holds them, as it keeps every
// entry's piece texts. It does not keep the requests alive (a request holds
// font faces, which must go before the fonts' library does, and this memo
// lives until the thread ends): an entry watches its request instead, and
// one whose request has gone is not answered, so a request made later at
// the same address is never taken for it. The shaped-text memo the advance
// came through is part of the key, by its generation (no two memos ever
// share one, so it names the memo as well as its emptying), so a request
// is answered for its own font context only, and only until that memo is
// emptied: an advance is kept only when the memo keeps its joined text
// (shaped_keeps), so that no answer here outlives the one the memo would
// give. A newer generation than any met so
// far empties this memo too: what it held was found before that emptying
// or in an earlier job (every memo made later is newer), so a worker
// thread keeps little of a job past the next one's first joined word.
// Bounded as well: a memo this full starts again empty (the book meets
// some two thousand keys).
//
// Every joined word a walk's records do not know yet comes here (some
// hundred thousand on the book, nearly all found): a probe builds no key,
// hashes only the pieces, the request and the size, and compares the
// texts it has with each entry's in place.
class joined_memo {
 public:
  static constexpr std::size_t max_pieces = 8;
  static constexpr std::size_t max_entries = 1 << 14;
  // What an advance is known by besides its pieces' texts.
  struct head {
    const void* req = nullptr;
    std::uint64_t generation = 0;  // of the shaped-text memo
    std::uint64_t size = 0, letter_spacing = 0;  // bit patterns
    // The pieces' count times two, plus one when vertical: one word, so a
    // probe compares one field for both.
    std::uint64_t form = 0;
    std::size_t count() const { return static_cast<std::size_t>(form >> 1); }
    bool vertical() const { return (form & 1) != 0; }
    friend bool operator==(const head&, const head&) = default;
  };
  static head head_of(const fonts::shaped_text_memo& memo, const req_ref& req, const css::style::style& style,
                      bool vertical, std::size_t count) {
    head h;
    h.req = req.ptr().get();
    h.generation = memo.generation();
    h.size = bits(util::font_size(style));
    h.letter_spacing = bits(util::letter_spacing(style));
    h.form = (static_cast<std::uint64_t>(count) << 1) | (vertical ? 1 : 0);
    return h;
  }
  static std::uint64_t hash_of(const head& h, std::span<const shared_text* const> pieces) {
    constexpr std::uint64_t mul = 0x9E3779B97F4A7C15ull;
    std::uint64_t x = (reinterpret_cast<std::uintptr_t>(h.req) ^ h.size) * mul;
    for (const shared_text* p : pieces) x = (x ^ reinterpret_cast<std::uintptr_t>(&p->str())) * mul;
    // The multiplies move bits upward only: the slot takes the low bits.
    return x ^ (x >> 29) ^ (x >> 47);
  }
  // The advance known for the pieces under `h`, or null (also for an entry
  // whose request has gone).
  const real* find(const head& h, std::span<const shared_text* const> pieces, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t at = slots_[place(h, pieces, hash)];
    if (!at) return nullptr;
    const entry& e = entries_[at - 1];
    return e.req.expired() ? nullptr : &e.advance;
  }
  // Keeps the advance of pieces that find did not answer, first emptying
  // the memo when the generation is newer than every one met.
  void add(const head& h, std::span<const shared_text* const> pieces, std::uint64_t hash, const req_ref& req,
           real advance) {
    if (h.generation > generation_) {
      clear();
      generation_ = h.generation;
    }
    if (entries_.size() >= max_entries) clear();
    entry made{hash, h, {}, advance, req.ptr()};
    for (std::size_t i = 0; i < pieces.size(); ++i) made.texts[i] = &pieces[i]->str();
    // A key found here belongs to an entry whose request has gone, which is
    // taken over (its texts are the ones it holds already). That is rare:
    // requests are made with make_shared, so the entry's weak pointer keeps
    // the request's allocation and no request made later can take its
    // address. Dead entries go mostly with a newer generation or a full
    // memo.
    if (!slots_.empty())
      if (const std::uint32_t at = slots_[place(h, pieces, hash)]) {
        entries_[at - 1] = std::move(made);
        return;
      }
    for (const shared_text* p : pieces) texts_.push_back(*p);
    entries_.push_back(std::move(made));
    if (2 * entries_.size() > slots_.size()) {
      slots_.assign(std::max<std::size_t>(256, 2 * slots_.size()), 0);
      for (std::size_t e = 0; e < entries_.size(); ++e)
        slots_[free_place(entries_[e].hash)] = static_cast<std::uint32_t>(e + 1);
    } else {
      slots_[free_place(hash)] = static_cast<std::uint32_t>(entries_.size());
    }
  }

 private:
  struct entry {
    std::uint64_t hash = 0;
    head h;
    std::array<const void*, max_pieces> texts{};  // the first h.count()
    real advance = 0;
    std::weak_ptr<const fonts::font_req> req;
  };
  // The slot holding the entry of the pieces under `h`, else the free one
  // where it goes.
  std::size_t place(const head& h, std::span<const shared_text* const> pieces, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i]; i = (i + 1) & mask) {
      const entry& e = entries_[slots_[i] - 1];
      if (e.hash == hash && e.h == h && same_texts(e, pieces)) break;
    }
    return i;
  }
  static bool same_texts(const entry& e, std::span<const shared_text* const> pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (e.texts[i] != &pieces[i]->str()) return false;
    return true;
  }
  // The first free slot from the hash's own (the table is rebuilt, or the
  // key is known to be absent).
  std::size_t free_place(std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    return i;
  }
  void clear() {
    entries_.clear();
    slots_.clear();
    texts_.clear();
  }
  // The entries in the order found, and their table by key: a power of two
  // at most half full, each slot 0 (free) or an entry's place plus one, so
  // that the table's slack costs four bytes a slot.
  std::vector<entry> entries_;
  std::vector<std::uint32_t> slots_;
  std::vector<shared_text> texts_;
  std::uint64_t generation_ = 0;  // the newest met
};

joined_memo& thread_joined_memo() {
  thread_local joined_memo memo;
  return memo;
}

// Whether the shaped-text memo keeps the text at the size: then mapping it
// again would log nothing and give the same advance, and remembering the
// advance elsewhere changes nothing but the cost.
// This is the memo's lookup a third time: kept_text (glyph_mapping.cpp) is
// the whole way's, map_text_measured (glyph_mapping.h) repeats its hit in
// the callers, and this one asks it without mapping; a change to the probe
// goes in all three. Unlike kept_text it turns away every text with a code
// point at first_high or above, as map_text_measured does: the closer look
// that lets kept_text keep some of them (those the look-up cache
// answers: code points up to plane 2 that are neither selectors nor
// modifiers) is the mapping's own (memo_may_keep_high), and a text turned
// away here is only mapped again, with the same advance and log. Joined words
// with such code points are rare.
bool shaped_keeps(const fonts::shaped_text_memo& memo, const fonts::font_req* req, bool vertical,
                  std::u32string_view text, double size) {
  if (text.size() > fonts::shaped_text_memo::max_text) return false;
  const auto key = fonts::shaped_text_memo::key_of(req, vertical, text);
  if (key.high) return false;
  const auto* kept = memo.find(req, vertical, text, key.hash);
  return kept && bits((*kept)->width_size) == bits(size);
}

// A joined advance the memo does not know, mapped and kept where it may be.
// Out of line: the probe before it, which nearly every call ends in, stays
// small. The key is made again here from the arguments rather than handed
// over, so that the probe's key never has to be stored for the call (a
// miss is one call in fifty).
[[gnu::noinline]] real measure_joined(const text_measurer& m, const fonts::shaped_text_memo& shaped,
                                      const req_ref& req, const css::style::style& style, css::box::direction dir,
                                      css::box::writing_mode wm, std::span<const shared_text* const> pieces,
                                      std::u32string& scratch) {
  const joined_memo::head h =
      joined_memo::head_of(shaped, req, style, wm != css::box::writing_mode::horizontal, pieces.size());
  const real advance = m.text_measurer::joined_advance(req, style, dir, wm, pieces, scratch);
  // Mapping may have emptied the memo (grown too large): the key's
  // generation is then already dead, and keeping it would only waste room.
  if (shaped.generation() == h.generation &&
      shaped_keeps(shaped, req.ptr().get(), h.vertical(), scratch, util::font_size(style)))
    thread_joined_memo().add(h, pieces, joined_memo::hash_of(h, pieces), req, advance);
  return advance;
}

}  // namespace

font_measurer::font_measurer(const fonts::fonts& f, log::log_context ctx)
    : fonts_(f), ctx_(std::move(ctx)), memo_(memo_of(f)) {
  product_ = true;
}

std::optional<grapheme_split> text_measurer::split_to_fit(const grapheme_view& gs, real ls, real size, bool vertical,
                                                          real available) const {
  if (gs.size() < 2) return std::nullopt;
  auto width_of = [&](std::size_t k) { return advance(gs.slice(0, k), ls, size, vertical); };
  // Grow the prefix by doubling until it overflows, then halve the gap: only
  // the graphemes that can stay on the line are ever measured.
  std::size_t good = 1, bad = gs.size();
  if (width_of(1) <= available + 1e-4) {
    std::size_t probe = 2;
    while (probe < gs.size() && width_of(probe) <= available + 1e-4) {
      good = probe;
      probe *= 2;
    }
    bad = std::min(probe, gs.size());
    if (bad == gs.size() && width_of(bad - 1) <= available + 1e-4) good = bad - 1;
    while (bad - good > 1) {
      std::size_t mid = good + (bad - good) / 2;
      if (width_of(mid) <= available + 1e-4)
        good = mid;
      else
        bad = mid;
    }
  }
  if (good >= gs.size()) good = gs.size() - 1;  // something must go to the next line
  // A mark the font left apart from its letter goes with it: the cut moves
  // back to the character's start, or on past its end where that is the
  // first character.
  auto inside = [&](std::size_t k) { return fonts::continues_cluster(gs[k - 1], gs[k]); };
  std::size_t cut = good;
  while (cut > 0 && inside(cut)) --cut;
  if (cut == 0) {
    cut = good + 1;
    while (cut < gs.size() && inside(cut)) ++cut;
    if (cut == gs.size()) return std::nullopt;
  }
  return grapheme_split{gs.slice(0, cut), width_of(cut), gs.slice(cut, gs.size())};
}

mapped_text font_measurer::map(const req_ref& req, const css::style::style& style, css::box::direction,
                               css::box::writing_mode wm, std::u32string_view text) const {
  return map_here(req, style, wm, text);
}

std::optional<std::vector<fonts::grapheme>> font_measurer::map_unkept(const req_ref& req, css::box::writing_mode wm,
                                                                       std::u32string_view text) const {
  if (!req) no_request();
  return fonts::glyph_mapping::map_text_unkept(ctx_, fonts_, *req.ptr(), wm != css::box::writing_mode::horizontal,
                                               text);
}

void font_measurer::no_request() { abort::abort("map_text_width: no font request"); }

real text_measurer::joined_advance(const req_ref& req, const css::style::style& style, css::box::direction dir,
                                   css::box::writing_mode wm, std::span<const shared_text* const> pieces,
                                   std::u32string& scratch) const {
  scratch.clear();
  for (const shared_text* p : pieces) scratch += p->str();
  return map(req, style, dir, wm, scratch).advance;
}

real font_measurer::joined_advance(const req_ref& req, const css::style::style& style, css::box::direction dir,
                                   css::box::writing_mode wm, std::span<const shared_text* const> pieces,
                                   std::u32string& scratch) const {
  // A recording clock counts every mapping, as map's own inline probe
  // leaves it to.
  if (!req || pieces.size() > joined_memo::max_pieces || stage_clock::recording_on.load(std::memory_order_relaxed))
    return text_measurer::joined_advance(req, style, dir, wm, pieces, scratch);
  // No direction in the key: map ignores it, so the advance cannot differ
  // by it. A map that read the direction would need it here too.
  const joined_memo::head h =
      joined_memo::head_of(memo_, req, style, wm != css::box::writing_mode::horizontal, pieces.size());
  if (const real* known = thread_joined_memo().find(h, pieces, joined_memo::hash_of(h, pieces))) return *known;
  return measure_joined(*this, memo_, req, style, dir, wm, pieces, scratch);
}

real font_measurer::advance(const grapheme_view& gs, real ls, real size, bool vertical) const {
  const std::span<const fonts::grapheme> all(gs.begin(), gs.size());
  return fonts::graphemes_width(vertical, all, size) + ls * static_cast<double>(fonts::letter_spacings(all, ls));
}

grapheme_view font_measurer::map_char(const req_ref& req, char32_t c) const {
  if (!req) abort::abort("map_char: no font request");
  return grapheme_view(fonts::glyph_mapping::map_char(ctx_, fonts_, *req.ptr(), false, c));
}

std::optional<grapheme_view> font_measurer::glyph_by_index(const req_ref& req, std::int64_t index) const {
  if (!req || index < 0 || index > 0xFFFFFFFF) return std::nullopt;
  auto g = fonts::glyph_by_index(fonts_, *req.ptr(), static_cast<std::uint32_t>(index));
  if (!g) return std::nullopt;
  return grapheme_view(std::vector<fonts::grapheme>{*g});
}

}  // namespace zelvar::pack::knuth
