#include <bit>
#include <optional>

#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/indic_class.h"
#include "fonts/shaping/seam_reach.h"
#include "fonts/shaping/shaping.h"
#include "pack/knuth/line_ends.h"
#include "prepack/text_chars.h"
#include "unicode/grapheme_boundary.h"
#include "unicode/script.h"

namespace zelvar::pack::knuth {

namespace {
thread_local std::size_t t_run_pieces_mapped = 0;

// The transformed texts of the run read last on this thread, each made in
// the round its run_texts was: a round is begun for each run, and a text
// of an older round is made again when read.
struct shown_store {
  std::vector<std::u32string> texts;
  std::vector<std::uint64_t> made;
  std::uint64_t round = 0;
};
thread_local shown_store t_shown;

// See pairs_cut in map_run_in_parts.
constexpr std::size_t k_kerned_run_chars = 32;

// Whether two graphemes add alike to a pen: one glyph each, the same, with
// no marks, at the same place and kerned alike to the bit.
bool adds_alike(const fonts::grapheme& a, const fonts::grapheme& b) {
  return a.base_glyph && b.base_glyph && *a.base_glyph == *b.base_glyph && a.marks.empty() && b.marks.empty() &&
         a.place == b.place && std::bit_cast<std::uint64_t>(a.kerning) == std::bit_cast<std::uint64_t>(b.kerning);
}

// The last glyph of a part ending in `ca`, `last` as the part maps it, as
// the run joined maps it with a next part beginning with `cb`, where only
// the font's pair adjustments read across the seam; with the glyph the
// next part must begin with. Pair adjustment adds to a glyph what each
// pair it begins or ends gives, the same whatever else the run holds, so
// the joined run's glyph is the part's with what the pair at the seam adds.
// That is the first glyph of the two characters mapped alone, where the
// part's last glyph is the first character's own mapped alone (nothing
// before it in the part added to it) and the second glyph is the second
// character's own (the pair adds nothing to it): each of the three is
// mapped in the run's script, so with its lookups. Between syllables the
// shaper substitutes inside each, so the glyphs either side are the two
// syllables' whether joined or apart, and the two characters alone are
// two syllables of one letter each, the same glyphs where they match;
// `syllables_after` is then the text after the seam, else null.
struct kerned_end {
  fonts::grapheme last;
  std::shared_ptr<const fonts::shaped_glyph> head;
};
template <class Look>
std::optional<kerned_end> kerned_at_seam(const fonts::font_req& req, Look&& look, std::uint32_t script,
                                         const fonts::grapheme& last, char32_t ca, char32_t cb,
                                         const fonts::grapheme& next_head, const std::u32string* syllables_after) {
  if (std::holds_alternative<fonts::adjust_anchor>(last.place.value())) return std::nullopt;
  const std::u32string sa(1, ca), sb(1, cb), sab{ca, cb};
  if (shaping::run_script(sa) != script || shaping::run_script(sb) != script) return std::nullopt;
  // Told from the two glyphs as the run's parts have them, before the
  // characters are mapped alone, which keeps nothing: a glyph they map to
  // that the run does not show would be embedded with the document's
  // fonts. One the fonts lack yet tells the seam is not the run's.
  if (!(syllables_after ? fonts::glyph_mapping::syllable_pair_seam(
                              last, ca, next_head, cb, glyphery::seam_reach::takes_no_initial_form(*syllables_after))
                        : fonts::glyph_mapping::pair_seam(req, last, ca, next_head, cb)))
    return std::nullopt;
  const auto a = look(sa);
  if (!a || a->size() != 1 || !adds_alike((*a)[0], last)) return std::nullopt;
  const auto b = look(sb);
  // The next piece mapped alone begins with the glyph checked, or its part
  // would not: a ligature may begin there.
  if (!b || b->size() != 1 || !next_head.base_glyph || *next_head.base_glyph != *(*b)[0].base_glyph)
    return std::nullopt;
  const auto ab = look(sab);
  if (!ab || ab->size() != 2 || !adds_alike((*ab)[1], (*b)[0])) return std::nullopt;
  const fonts::grapheme& kerned = (*ab)[0];
  if (!kerned.base_glyph || !kerned.marks.empty() || *kerned.base_glyph != *last.base_glyph ||
      std::holds_alternative<fonts::adjust_anchor>(kerned.place.value()))
    return std::nullopt;
  return kerned_end{kerned, (*b)[0].base_glyph};
}
}  // namespace

run_texts::run_texts(std::span<const std::u32string* const> own, css::text::text_transform tt, std::size_t capital)
    : own_(own), tt_(tt), capital_(capital), round_(++t_shown.round) {
  if (t_shown.texts.size() < own.size()) {
    t_shown.texts.resize(own.size());
    t_shown.made.resize(own.size(), 0);
  }
}

const std::u32string& run_texts::shown(std::size_t j) const {
  if (t_shown.made[j] != round_) {
    t_shown.texts[j] = prepack::text::transform_piece(tt_, *own_[j], j == capital_);
    t_shown.made[j] = round_;
  }
  return t_shown.texts[j];
}

std::size_t run_pieces_mapped() { return t_run_pieces_mapped; }

void count_run_pieces(std::size_t n) { t_run_pieces_mapped += n; }

bool map_run_in_parts(const font_measurer& fm, const text_common& t, std::span<const std::u32string* const> texts,
                      run_in_parts& s, std::size_t& cut, run_in_parts& at_cut) {
  cut = 0;
  if (!t.style().ptr()) return false;
  return map_run_in_parts(fm, t.font_req(), *t.style(), t.direction, t.writing_mode, texts, s, cut, at_cut);
}

bool text_measurer::map_run_on(const req_ref&, const css::style::style&, css::box::direction, css::box::writing_mode,
                               const run_texts&, run_in_parts&, std::size_t& cut, run_in_parts&) const {
  cut = 0;
  return false;
}

bool map_run_in_parts(const text_measurer& m, const req_ref& font_req, const css::style::style& style,
                      css::box::direction dir, css::box::writing_mode wm, const run_texts& texts, run_in_parts& s,
                      std::size_t& cut, run_in_parts& at_cut) {
  if (const font_measurer* fm = m.as_font_measurer()) {
    if (!map_run_in_parts(*fm, font_req, style, dir, wm, texts, s, cut, at_cut)) return false;
  } else {
    cut = 0;
    if (!m.map_run_on(font_req, style, dir, wm, texts, s, cut, at_cut)) return false;
    t_run_pieces_mapped += texts.size();
  }
  // A piece cut inside keeps the capital for the texts that go on from it.
  if (cut && texts.capital() < cut) at_cut.capital_given = true;
  return true;
}

namespace {

// map_run_in_parts cut at the seams between the pieces `texts`.
bool map_pieces_in_parts(const font_measurer& fm, const req_ref& font_req, const css::style::style& style,
                         css::box::direction dir, css::box::writing_mode wm, const run_texts& texts,
                         run_in_parts& s, std::size_t& cut, run_in_parts& at_cut) {
  cut = 0;
  if (texts.empty()) return false;
  const bool vertical = wm != css::box::writing_mode::horizontal;
  const double size = util::font_size(style);
  auto map = [&](const std::u32string& text) { return fm.map(font_req, style, dir, wm, text); };
  constexpr auto common = static_cast<std::uint32_t>(unicode::script::script::zyyy);
  constexpr auto syriac = static_cast<std::uint32_t>(unicode::script::script::syrc);
  const fonts::font_req* req = font_req.ptr().get();
  if (!req) return false;
  // Whether the seam before texts[j] is free: between characters that
  // stand alone, from both sides as mapped; else only where it cuts no
  // joining, told from the characters alone, before either side is mapped.
  // Under letter spacing not before a letter that carries on the cluster
  // before it (a halfwidth sound mark, which joins nothing): the run
  // spaces the cluster once, where its parts would space each side.
  auto alone = [](char32_t a, char32_t b) {
    return glyphery::seam_reach::stands_alone(a) && glyphery::seam_reach::stands_alone(b);
  };
  const bool spaced = util::letter_spacing(style) != 0;
  auto free_of_joining = [&](char32_t a, std::size_t j) {
    const std::u32string& b = texts[j];
    if (b.empty()) return false;
    using grapheme_boundary::grapheme_class;
    if (spaced && grapheme_boundary::char_grapheme_class(b.front()) == grapheme_class::extend_spacingmark) return false;
    char32_t after = b.size() > 1 ? b[1] : 0;
    for (std::size_t k = j + 1; k < texts.size() && b.size() == 1 && !after; ++k)
      if (!texts[k].empty()) after = texts[k].front();
    return fonts::glyph_mapping::joining_seam_free(*req, a, b.front(), after);
  };
  // Seams only pair adjustments read across are cut in left-to-right
  // horizontal text alone: those are the runs the pen's sum over the parts
  // is shown to match for. Letter spacing changes nothing there: it is
  // added to the pen's sum once per grapheme counted, and shaping reads no
  // spacing, so the parts' counts add up to the run's but where the glyph
  // after the seam carries on the cluster before it, which the run spaces
  // once and its parts twice. And only in long runs: telling such a seam
  // costs more than mapping a run of a few words' length whole (a word
  // broken anywhere, a compound of a few pieces), and only a long run is
  // mapped again and again.
  const auto long_run = [&] {
    std::size_t n = s.chars;
    for (std::size_t k = 0; k < texts.size() && n < k_kerned_run_chars; ++k) n += texts[k].size();
    return n >= k_kerned_run_chars;
  };
  const bool pairs_cut = !vertical && dir == css::box::direction::ltr && long_run();
  auto kerned = [&](std::uint32_t script, const fonts::grapheme& last, char32_t ca, char32_t cb,
                    const fonts::grapheme& next_head,
                    const std::u32string* syllables_after = nullptr) -> std::optional<kerned_end> {
    if (!pairs_cut || (spaced && fonts::continues_cluster(last, next_head))) return std::nullopt;
    auto look = [&](const std::u32string& text) { return fm.map_unkept(font_req, wm, text); };
    return kerned_at_seam(*req, look, script, last, ca, cb, next_head, syllables_after);
  };
  // Between syllables only positioning reads across the seam, the text
  // after it beginning with `head`; under letter spacing not before a glyph
  // that carries on the cluster before it (a vowel sign its syllable put
  // first), which the run spaces once.
  auto syllable_free = [&](const fonts::grapheme& last, char32_t ca, const fonts::grapheme& head,
                           const std::u32string& after) {
    return !(spaced && fonts::continues_cluster(last, head)) &&
           fonts::glyph_mapping::syllable_seam_free(last, ca, head, after.front(),
                                                    glyphery::seam_reach::takes_no_initial_form(after));
  };
  // Where the font's contextual positioning may read across, the seam is
  // told from the glyphs either side, of the text before it as the run
  // shapes it and of the text after it; the first syllable of the text
  // before takes no word-initial form where `before_as_run`.
  auto syllable_free_for = [&](const grapheme_view& before, char32_t ca, const grapheme_view& after,
                               const std::u32string& after_text, bool before_as_run) {
    return !before.empty() && !after.empty() && !(spaced && fonts::continues_cluster(before.back(), after.front())) &&
           fonts::glyph_mapping::syllable_seam_free_for(
               before, ca, after, after_text.front(),
               before_as_run && glyphery::seam_reach::takes_no_initial_form(after_text));
  };
  // A seam between syllables kerned is told by the letter before it mapped
  // alone, as the part's last glyph: a vowel sign or other mark alone
  // stands on a dotted circle, which the part does not show.
  auto kerned_alone = [](char32_t c) {
    using letter = glyphery::indic::indic_char_class;
    const auto cls = glyphery::indic::indic_char_class_of(c).cls;
    return cls == letter::consonant || cls == letter::vowel_independent;
  };
  // A part grows past seams shaping may read across. Where a seam is told
  // by mapping the part before it, one that grows long so is mapped whole
  // by the line's finish instead of again at each seam; one told from its
  // characters alone (where letters join, or no rule may cut) costs
  // nothing to pass, and the part is mapped once, where it ends.
  constexpr std::size_t most_tried = 64;
  const bool fresh = !s.script;
  // A run met anew at a seam between syllables that finds no cut within a
  // quarter of the pieces a part may grow past is mapped whole at once:
  // such seams are told by mapping the pieces either side, and a font that
  // frees few of them would have them tried again at every break.
  bool between_syllables = false;
  const auto tried_most = [&] { return between_syllables && !cut ? most_tried / 4 : most_tried; };
  // The newest seam of a run met anew comes first: a run whose font reads
  // across its seams in more than pairs (contextual kerning) is finished
  // whole, as before, without mapping its pieces apart first.
  if (fresh) {
    if (texts.size() < 2) return false;
    const std::u32string& a = texts[texts.size() - 2];
    const std::u32string& b = texts.back();
    if (a.empty() || b.empty()) return false;
    if (!alone(a.back(), b.front())) {
      if (!free_of_joining(a.back(), texts.size() - 1)) {
        if (!fonts::glyph_mapping::syllable_seam_possible(*req, a.back(), b.front(),
                                                          glyphery::seam_reach::takes_no_initial_form(b)))
          return false;
        between_syllables = true;
        // Between syllables the text before the seam is mapped from the
        // seam between syllables before it, or from the run's start, as
        // the run shapes it; the last piece ends where the run does.
        std::size_t k = texts.size() - 2;
        for (; k > 0 && (texts[k - 1].empty() || texts[k].empty() ||
                         !glyphery::seam_reach::cuts_syllables(texts[k - 1].back(), texts[k].front()));
             --k)
          if (texts.size() - k > most_tried) return false;
        thread_local std::u32string before;
        before.clear();
        for (std::size_t q = k; q + 1 < texts.size(); ++q) before += texts[q];
        const mapped_text ma = map(before), mb = map(b);
        if (ma.graphemes.empty() || mb.graphemes.empty()) return false;
        if (!syllable_free(ma.graphemes.back(), a.back(), mb.graphemes.front(), b) &&
            !syllable_free_for(ma.graphemes, a.back(), mb.graphemes, b,
                               k == 0 || glyphery::seam_reach::takes_no_initial_form(before))) {
          const auto script = shaping::run_script(before);
          if (!script || !kerned_alone(a.back()) ||
              !kerned(*script, ma.graphemes.back(), a.back(), b.front(), mb.graphemes.front(), &b))
            return false;
        }
      }
    } else {
      const mapped_text ma = map(a), mb = map(b);
      if (ma.graphemes.empty() || mb.graphemes.empty()) return false;
      if (!fonts::glyph_mapping::free_seam(*req, ma.graphemes.back(), a.back(), mb.graphemes.front(), b.front())) {
        const auto script = shaping::run_script(a);
        if (!script || !kerned(*script, ma.graphemes.back(), a.back(), b.front(), mb.graphemes.front())) return false;
      }
    }
  }
  thread_local std::u32string text;
  // A cut is told by the piece after it mapped alone, but the part begun
  // there grows past the seams after it that are not free, and its first
  // glyph may then be another (a piece of one "f" that a ligature takes
  // into the next piece): its seam, told again by that glyph, may be
  // refused. The part before is then taken up again from where it began,
  // the state there kept in `before`, and grown past the refused seam;
  // only a part begun where this call began gives the run up.
  run_in_parts before = s;
  std::size_t before_at = 0;
  std::size_t joined_through = 0;  // no seam up to this one is cut
  bool one_grapheme = false;       // the last part maps to one grapheme
  std::size_t i = 0;
  while (i < texts.size()) {
    text.clear();
    // Where in `text` a syllable begins, the last known to: a seam between
    // syllables or the part's start.
    std::size_t syllable_at = 0;
    std::size_t j = i;
    mapped_text part;
    std::optional<kerned_end> kerned_to;
    for (;;) {
      text += texts[j];
      ++t_run_pieces_mapped;
      ++j;
      if (j == texts.size()) break;
      if (j <= joined_through) continue;
      const std::u32string& next = texts[j];
      if (next.empty() || text.empty()) continue;
      const auto next_script = shaping::run_script(next);
      if (!next_script || *next_script == common || (s.script && *next_script != *s.script)) continue;
      const auto own = shaping::run_script(text);
      if (!own || *own != *next_script) continue;
      if (glyphery::seam_reach::cuts_joining(text.back(), next.front())) {
        if (free_of_joining(text.back(), j)) break;
        continue;
      }
      // Only a seam between characters that stand alone, or between two
      // syllables, is cut below: the text before any other is not mapped
      // to ask, which would embed a glyph the run does not show (a
      // ligature a letter joined on after the seam undoes).
      if (!alone(text.back(), next.front())) {
        // Between syllables either side shapes as in the run; the next
        // piece alone does only where it ends a syllable too.
        if (!glyphery::seam_reach::cuts_syllables(text.back(), next.front())) continue;
        const std::size_t seam_at = syllable_at;
        syllable_at = text.size();
        if (j + 1 < texts.size() &&
            (texts[j + 1].empty() || !glyphery::seam_reach::cuts_syllables(next.back(), texts[j + 1].front())))
          continue;
        // The glyphs at the seam are told by the text from the seam between
        // syllables before it, which shapes them as the part does: a part
        // grown past many seams is not mapped whole at each (but where its
        // first syllable there would take a word-initial form). Mapped alone
        // it may position them otherwise: a seam kerned is told by the part.
        if (j - i > tried_most()) return false;
        thread_local std::u32string last_syllables;
        last_syllables.assign(text, seam_at);
        const mapped_text last_part =
            seam_at && glyphery::seam_reach::takes_no_initial_form(last_syllables) ? map(last_syllables) : map(text);
        if (last_part.graphemes.empty()) continue;
        const mapped_text after = map(next);
        if (after.graphemes.empty()) continue;
        const fonts::grapheme& head = after.graphemes.front();
        // The text before the seam shapes as the run: it begins at a seam
        // between syllables after which its part would take no word-initial
        // form, or at the part's start, whose seam is told again below.
        if (syllable_free(last_part.graphemes.back(), text.back(), head, next) ||
            syllable_free_for(last_part.graphemes, text.back(), after.graphemes, next, true)) {
          if (!seam_at) part = last_part;
          break;
        }
        if (!pairs_cut || !kerned_alone(text.back()) ||
            !fonts::glyph_mapping::syllable_pair_seam(last_part.graphemes.back(), text.back(), head,
                                                                    next.front(),
                                                                    glyphery::seam_reach::takes_no_initial_form(next)))
          continue;
        part = map(text);
        if (!part.graphemes.empty() &&
            (kerned_to = kerned(*own, part.graphemes.back(), text.back(), next.front(), head, &next)))
          break;
        part = {};
        continue;
      }
      if (j - i > tried_most()) return false;
      part = map(text);
      if (part.graphemes.empty()) continue;
      const mapped_text after = map(next);
      // A part is kept only where the loop ends at its seam: one mapped
      // here and passed must not stand for the longer part at a later cut.
      if (after.graphemes.empty()) {
        part = {};
        continue;
      }
      if (fonts::glyph_mapping::free_seam(*req, part.graphemes.back(), text.back(), after.graphemes.front(),
                                          next.front()))
        break;
      if ((kerned_to = kerned(*own, part.graphemes.back(), text.back(), next.front(), after.graphemes.front())))
        break;
      part = {};
    }
    if (text.empty()) return false;
    const auto own = shaping::run_script(text);
    // A final Alaph takes its form from the end of its whole run, past any
    // characters that join nothing: a Syriac run cut there ends its first
    // part in a form the run does not give it.
    if (!own || *own == common || *own == syriac || (s.script && *own != *s.script)) return false;
    if (part.graphemes.empty()) part = map(text);
    if (part.graphemes.empty()) return false;
    const fonts::grapheme& head = part.graphemes.front();
    const bool told = !s.kerned_head && s.script;
    const bool stand_alone = told && alone(s.last_char, text.front());
    const bool between = told && !stand_alone && glyphery::seam_reach::cuts_syllables(s.last_char, text.front());
    bool refused =
        s.kerned_head
            ? text.front() != s.kerned_char || !head.base_glyph || *head.base_glyph != *s.kerned_head
            : s.script && (stand_alone
                               ? !fonts::glyph_mapping::free_seam(*req, s.last, s.last_char, head, text.front())
                           : between
                               ? !syllable_free(s.last, s.last_char, head, text) &&
                                     !syllable_free_for(s.last_part, s.last_char, part.graphemes, text, true)
                               : !free_of_joining(s.last_char, i));
    // A run cut inside its pieces was cut before a syllable told from the
    // glyphs of the fragment after it, which may reach past where this part
    // ends: the part is told again with the fragment after it, shaped
    // together as the run shapes them.
    if (refused && between && s.by_syllables && j < texts.size()) {
      thread_local std::u32string further;
      further = text;
      further += texts[j];
      refused = !syllable_free_for(s.last_part, s.last_char, map(further).graphemes, text, true);
    }
    if (refused) {
      if (i == before_at) return false;
      joined_through = i;
      i = before_at;
      s = before;
      cut = before_at;
      if (cut) at_cut = before;
      continue;
    }
    const char32_t seam_before = s.last_char;
    s.script = *own;
    s.count += fonts::letter_spacings(part.graphemes, util::letter_spacing(style));
    s.last_char = text.back();
    s.chars += text.size();
    if (kerned_to) {
      // The pen goes on through the last glyph as the joined run has it.
      s.pen = fonts::graphemes_width_from(vertical, std::span(part.graphemes).first(part.graphemes.size() - 1),
                                          size, s.pen, s.walked);
      s.pen = fonts::graphemes_width_from(vertical, std::span(&kerned_to->last, 1), size, s.pen, s.walked);
      s.last = std::move(kerned_to->last);
      s.last_part = part.graphemes;
      s.kerned_char = texts[j].front();
      s.kerned_head = std::move(kerned_to->head);
    } else {
      s.pen = fonts::graphemes_width_from(vertical, part.graphemes, size, s.pen, s.walked);
      s.last = part.graphemes.back();
      s.last_part = part.graphemes;
      s.kerned_char = 0;
      s.kerned_head = nullptr;
    }
    if (j < texts.size()) {
      // at_cut holds the state where this part began, where it began at a cut.
      if (i) before = std::move(at_cut);
      before_at = i;
      cut = j;
      at_cut = s;
    } else {
      // Not after a seam between syllables: the part before it is cut
      // only where the piece after a seam ends a syllable too, which a
      // piece ending in a virama never does but as the run's newest, so
      // taken up again it would grow to the run's end at every call.
      one_grapheme = part.graphemes.size() == 1 && !glyphery::seam_reach::cuts_syllables(seam_before, text.front());
    }
    i = j;
  }
  // A longer run goes on from the last cut, but where the last part is one
  // grapheme, which the pieces that follow may join into another (a piece
  // of one "f", then one beginning with "i"): the part before it is then
  // taken up again, from the cut before.
  if (cut && one_grapheme) {
    cut = before_at;
    if (cut) at_cut = std::move(before);
  }
  return true;
}

// Whether a script goes to the Indic or the Khmer shaper.
bool syllabic(std::uint32_t script) {
  using glyphery::char_class::shaper;
  const shaper k = glyphery::char_class::shaper_class(shaping::script_tag(script));
  return k == shaper::indic || k == shaper::khmer;
}

// Whether the seam between two characters may lie inside a syllable of the
// Indic or Khmer shaper: both of one script that goes to either, at no
// seam between syllables.
bool inside_syllable(char32_t a, char32_t b) {
  if (glyphery::seam_reach::cuts_syllables(a, b)) return false;
  const std::uint32_t script = shaping::char_script(a);
  return script == shaping::char_script(b) && syllabic(script);
}

// A run's text from where its parts stand, cut into fragments of whole
// syllables: at each seam between pieces but one inside a syllable, and at
// each seam between syllables inside a piece after which the syllable
// takes no word-initial form. A fragment begun inside a piece is mapped
// apart while the run is weighed, and its first syllable, word-initial
// there, would otherwise put a glyph in the document's fonts that the run
// does not show; one begun at a piece's start shapes as that piece does.
struct syllable_fragments {
  std::vector<std::u32string> texts;
  std::vector<const std::u32string*> own;
  // By fragment: the piece it begins in, and where in that piece.
  std::vector<std::pair<std::size_t, std::size_t>> from;
  // Whether a fragment begins inside a piece, or a piece's seam is left
  // uncut: the fragments are not the pieces.
  bool other_than_pieces = false;
};

bool cut_at_syllables(const run_texts& texts, std::size_t skip, syllable_fragments& f) {
  f.texts.clear();
  f.own.clear();
  f.from.clear();
  f.other_than_pieces = skip > 0;
  if (texts.empty() || skip > texts[0].size()) return false;
  thread_local std::u32string joined;
  thread_local std::vector<std::size_t> starts;  // by piece, where it begins in `joined`
  joined.clear();
  starts.clear();
  for (std::size_t k = 0; k < texts.size(); ++k) {
    starts.push_back(joined.size());
    joined.append(texts[k], k ? 0 : skip);
  }
  if (joined.empty()) return false;
  std::size_t piece = 0;  // the piece the character at `at` lies in
  // Whether a piece begins at `at`, the pieces passed.
  auto passed = [&](std::size_t at) {
    bool seam = false;
    for (; piece + 1 < starts.size() && starts[piece + 1] <= at; ++piece) seam = true;
    return seam;
  };
  auto begin_fragment = [&](std::size_t at) {
    f.from.emplace_back(piece, at - starts[piece] + (piece ? 0 : skip));
    f.texts.emplace_back();
  };
  passed(0);
  begin_fragment(0);
  for (std::size_t at = 1; at < joined.size(); ++at) {
    const char32_t a = joined[at - 1], b = joined[at];
    const bool piece_seam = passed(at);
    bool split;
    if (glyphery::seam_reach::cuts_syllables(a, b))
      split = piece_seam || glyphery::seam_reach::takes_no_initial_form(std::u32string_view(joined).substr(at));
    else
      split = piece_seam && !inside_syllable(a, b);
    if (split != piece_seam) f.other_than_pieces = true;
    f.texts.back() += a;
    if (split) begin_fragment(at);
  }
  f.texts.back() += joined.back();
  // A run ending inside a syllable (in a virama) carries it on into the
  // piece after: a cut before that syllable, told from its glyphs here,
  // would be refused once the run is longer, and the parts taken up again
  // from there given up. It stays with the fragment before it.
  if (f.texts.size() > 1 && !glyphery::seam_reach::cuts_syllables(joined.back(), f.texts.back().front())) {
    f.texts[f.texts.size() - 2] += f.texts.back();
    f.texts.pop_back();
    f.from.pop_back();
  }
  for (const auto& t : f.texts) f.own.push_back(&t);
  return true;
}

thread_local syllable_fragments t_fragments;

}  // namespace

bool map_run_in_parts(const font_measurer& fm, const req_ref& font_req, const css::style::style& style,
                      css::box::direction dir, css::box::writing_mode wm, const run_texts& texts, run_in_parts& s,
                      std::size_t& cut, run_in_parts& at_cut) {
  if (!s.by_syllables) {
    const run_in_parts from = s;
    if (map_pieces_in_parts(fm, font_req, style, dir, wm, texts, s, cut, at_cut)) return true;
    s = from;
    // Most runs the pieces' seams do not serve are of other scripts, whose
    // fragments would be their pieces: told from the newest piece.
    if (texts.empty() || texts.back().empty() || !syllabic(shaping::char_script(texts.back().front()))) {
      cut = 0;
      return false;
    }
  }
  // The pieces' seams serve no cut: the run is cut between syllables inside
  // them, where such seams are.
  cut = 0;
  if (!s.into_next.empty() && (texts.empty() || !texts[0].starts_with(s.into_next))) return false;
  syllable_fragments& f = t_fragments;
  if (!cut_at_syllables(texts, s.into_next.size(), f) || (!s.by_syllables && !f.other_than_pieces)) return false;
  std::size_t fragments_cut = 0;
  if (!map_pieces_in_parts(fm, font_req, style, dir, wm, run_texts(f.own), s, fragments_cut, at_cut)) return false;
  s.by_syllables = true;
  s.into_next.clear();
  if (fragments_cut) {
    // A cut inside the first piece is no further than the run was known.
    const auto [piece, into] = f.from[fragments_cut];
    cut = piece;
    at_cut.by_syllables = true;
    at_cut.into_next.assign(texts[piece], 0, into);
  }
  return true;
}

}  // namespace zelvar::pack::knuth
