#pragma once
// Where a run of glyphs may be cut without changing how it shapes: between
// two glyphs that no lookup of the font can read together. A line of text
// without spaces grows by a few characters at each break; what lies before
// such a seam shapes the same whatever follows it, and what follows shapes
// the same without what lies before, so the run need not be shaped whole
// again each time it grows.
//
// The answer is drawn from the font's tables alone, for every lookup they
// hold (whatever the features asked for), so it holds for any run; or for
// the lookups of a shaper's own features, where the shaper takes no others
// whatever the run asks for, so it holds for any run of that shaper. A lookup
// reads glyphs together only where they match its coverage, classes or
// sequences, and substitution can turn a glyph into another that does, so a
// glyph counts with every glyph it can become.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::seam_reach {

// The glyphs one lookup may read together with a glyph after them (its
// left side) or before them (its right side), counted with what they can
// become; `all` for a side every glyph stands on (a class-based rule that matches any glyph, a
// pair whose second glyph may be any, a lookup that skips bases).
struct side {
  layout::glyph_set glyphs;
  bool all = false;
  bool holds(uint16_t g) const { return all || glyphs.holds(g); }
};

class reach {
 public:
  // From every lookup of GSUB and GPOS (a null cache is a table the font
  // lacks). An error when a lookup cannot be read: no seam is then known
  // to be free. Of GPOS alone, the reach of the glyphs substitution left,
  // for a run whose substitutions stay inside its syllables. With
  // `gsub_features`, of GSUB only the lookups of those features, in any
  // script and language, and the lookups they apply in turn: the reach for
  // runs whose substitutions are those features' alone.
  static layout::read_result<reach> of(layout::table_cache* gsub, layout::table_cache* gpos,
                                       const layout::glyph_definitions* gdef,
                                       const std::vector<tag::tag>* gsub_features = nullptr);
  // Whether a run holding `before` then `after`, next to each other, shapes
  // as the run up to `before` and the run from `after` shaped apart, end to
  // end: no lookup can read both, and neither is a glyph a lookup may skip
  // (a component or mark by GDEF, or a ligature where a lookup that skips
  // ligatures may read the glyphs either side of it), which would let a
  // lookup read past it.
  bool free(uint16_t before, uint16_t after) const;

  // As `free`, for the text at hand, where a contextual positioning lookup
  // may read `before` and `after` together: `left` holds the glyphs of the
  // text before the seam, from some point on (what lies before it is not
  // known), and `right` those of the text after it, up to some point (what
  // follows is not known), each in any order, as positioning reads them
  // (the glyphs substitution left, the same in the run as in each side
  // apart). Positioning changes no glyph, and a contextual lookup reads at
  // each glyph the rules that glyph may begin, from glyph ids alone, and
  // acts only inside the window a rule matched: where no rule can match a
  // window of the glyphs it does not skip that holds glyphs on both sides,
  // each side shapes as in the run. A rule's elements either side of the
  // seam must then each match some glyph of that side the lookup does not
  // skip, as many as that side holds, those past it matching anything. A
  // lookup another applies is read at the places that one picks, with its
  // flags: such a lookup, and every lookup but contextual positioning,
  // binds the seam as `free` says.
  //
  // A side may come with the places of its glyphs in the order
  // positioning reads them, `left` ending at the seam and `right`
  // beginning there: a number per glyph, never falling, the glyphs of one
  // number standing in some order among themselves, all after those of
  // the numbers before; none for a side whose order is not known. A
  // rule's window is then read place by place: its elements either side
  // of the seam must match, nearest first, the glyphs nearest the seam the
  // lookup does not skip, each one of those its place may hold, as many as
  // that side holds. Contextual matching reads from the glyph it is at the
  // next glyph it does not skip, and the one before, and nothing else, so
  // a window across the seam holds just those; a side whose order is not
  // known is read as above.
  struct read_order {
    std::span<const uint32_t> left, right;
  };
  bool free_for(uint16_t before, uint16_t after, std::span<const uint16_t> left, std::span<const uint16_t> right,
                read_order in_order = {}) const;

  // Whether every mark positioning attaches is attached over marks alone:
  // to the nearest glyph before it no lookup skips, with nothing but marks
  // between. Mark to base and mark to ligature attach so whatever their
  // flags; mark to mark reads back past what its flag skips, and one that
  // skips bases stands on every glyph either side, so that no seam is
  // free. So only a lookup that skips ligatures may let a mark attach past
  // a glyph that is no mark.
  bool attaches_over_marks() const { return !skips_ligatures_; }

  // Whether a seam the joining rule frees (cuts_joining) is free in this
  // font, from the glyphs the two characters map to, before shaping: a
  // joining script's glyphs all change form, and lookups read them in
  // every form, so `free` must hold for the glyphs as mapped (the sides
  // count each glyph with what it can become), and each must stay one
  // base glyph in every form, which no substitution splits or deletes, or
  // a ligature of glyphs on its own side of the seam; none formed before
  // the joining forms are given may end at the glyph before the seam (it
  // would carry its first letter's joining type there). Of the lookups of
  // a shaper's own features, each glyph is counted only with what it can
  // become in the joining forms it can take at the seam: `before` joins
  // nothing forward, so it is isolated or final, and `after` follows no
  // letter that joins it, so it is isolated or initial.
  bool free_of_joining(uint16_t before, uint16_t after) const;

  // Whether every lookup that may read `before` and `after` together is a
  // pair adjustment, none skipping either glyph, and neither is a glyph
  // lookups skip: the run joined then shapes as its two sides apart, but
  // for what those lookups add to the two glyphs' advances and offsets.
  // Pair adjustment here reads each glyph with the next it does not skip
  // and moves on to that one, whatever it matched, so what it adds at the
  // seam hangs on the two glyphs alone.
  bool reads_as_pair(uint16_t before, uint16_t after) const;

  // Of each lookup that reads two glyphs together, left then right, and of
  // each two elements next to each other in a context lookup's rules; and
  // every glyph with every glyph where, without glyph classes, a ligature's
  // count of components reaches a mark-to-ligature lookup past any seam.
  const std::vector<std::pair<side, side>>& sides() const { return sides_; }

 private:
  bool stays_whole(uint16_t mapped, bool before_seam) const;
  bool may_read_across(const layout::pos_lookup& l, std::span<const uint16_t> left, std::span<const uint16_t> right,
                       read_order in_order) const;
  // What the glyph can become bearing one of `forms` (bits, as the shaper
  // numbers its joining forms), it among them, into `out`; false where
  // there are too many to judge.
  bool becomes_in_forms(uint16_t mapped, uint8_t forms, std::vector<uint16_t>& out) const;
  // free_of_joining of a seam `free` does not free, judged in the forms
  // the two glyphs can take there.
  bool free_in_forms(uint16_t before, uint16_t after) const;

  std::vector<std::pair<side, side>> sides_;
  // By side: the contextual positioning lookup it was read from, as an
  // index into contexts_ (-1 for any other); null there for one another
  // lookup applies.
  std::vector<int32_t> context_of_;
  std::vector<std::shared_ptr<const layout::pos_lookup>> contexts_;
  // By side: whether its lookup is a pair adjustment that skips no base.
  std::vector<bool> pair_only_;
  // By side: whether its lookup skips ligature glyphs.
  std::vector<bool> skips_ligature_;
  const layout::glyph_definitions* gdef_ = nullptr;
  // By glyph: what a substitution that keeps it one glyph may turn it into;
  // the ligatures of two glyphs or more it may be the first of, and the
  // last of.
  std::vector<std::pair<uint16_t, uint16_t>> becomes_, first_of_, last_of_;
  // Glyphs a multiple substitution splits or deletes.
  layout::glyph_set split_;
  // Glyphs that end a ligature a lookup run before the joining forms are
  // given may form.
  layout::glyph_set early_last_;
  // Glyphs that can become one a multiple substitution deletes.
  layout::glyph_set may_vanish_;
  bool skips_ligatures_ = false;  // some lookup skips ligature glyphs
  // Of a shaper's features: the sides before they were counted with what
  // glyphs can become, and every substitution, sorted by the glyph it
  // acts on, with the joining forms that glyph must bear for it (every
  // form for one acting past where its pass stands), and whether what it
  // makes bears its own form no longer.
  struct made {
    uint16_t from, to;
    uint8_t forms;
    bool leaves_form;
  };
  std::vector<std::pair<side, side>> open_sides_;
  std::vector<made> made_;
  bool by_forms_ = false;
  // free_in_forms by pair of glyphs (before, after).
  mutable std::unordered_map<uint32_t, bool> judged_;
};

// Whether a character maps and shapes the same beside any other, the
// font's lookups aside: a letter, number or punctuation mark of a script
// whose shaper reorders or composes nothing, which takes no joining form
// and is no mark, joiner, selector, modifier or letter that stays with
// the character before it. A seam between two such characters is a seam
// between their glyphs; `reach` says whether the font may read across it.
bool stands_alone(char32_t c);

// Whether the Arabic shaper, shaping a run cut between `before` and
// `after`, gives every character the joining form it gives it in the run
// whole: `before` does not join to what follows (a right-joining or
// non-joining letter, number or punctuation mark), `after` is no mark the
// joining analysis passes over, and both are Arabic or common characters,
// one at least Arabic (so the run holding them goes to the Arabic shaper
// and to no other), neither a mark, joiner or selector. The font's lookups
// are for reach::free_of_joining to judge.
bool cuts_joining(char32_t before, char32_t after);

// Whether the Indic shaper, shaping a run cut between `before` and `after`
// (both Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu,
// Kannada, Malayalam or Sinhala, of one script, a tone mark these scripts
// share counting as of the script after it), or the Khmer shaper (both
// Khmer), cuts both parts into the syllables it cuts the run into and
// shapes each syllable as in the run whole, so that only GPOS can read
// across the seam: `after` begins a syllable (a consonant, a Malayalam
// chillu among them, or independent vowel; in Kannada no Ra, which would
// begin its part otherwise than the run) and `before` is no virama, coeng,
// Indic nukta, joiner or other letter a syllable can carry on from into a
// consonant (Khmer's nikahit, which its shaper classes a nukta, is none). Every substitution the shaper makes stays inside a syllable;
// the word-initial forms a syllable after the seam takes in its part alone
// are the font's to rule out.
bool cuts_syllables(char32_t before, char32_t after);

// Whether the syllable a text begins with holds no vowel sign put before
// its base, whole or in part: the shaper gives word-initial forms only to
// such a sign, so a text begun after a seam between syllables (where its
// first syllable is word-initial, and in the run not) shapes without them
// as the run does. The syllable is taken to run to the text's first seam
// between syllables, or its end.
bool takes_no_initial_form(std::u32string_view text);

}  // namespace zelvar::glyphery::seam_reach
