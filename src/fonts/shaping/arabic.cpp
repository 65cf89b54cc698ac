/*
 * Prepares Arabic and Syriac text in two separate stages. preprocess_arabic reorders combining
 * marks among the code points. The gsub functions later work on glyphs through shape, which
 * records each glyph's joining type, applies ccmp, lets join choose a form tag from the
 * neighbours, and then applies the remaining features in table order. A form feature reaches just
 * the glyphs that carry its tag. All of this happens on a copy, so the caller's glyphs change only
 * on success.
 */
#include "fonts/shaping/arabic.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "fonts/shaping/char_class.h"

namespace zelvar::glyphery::arabic {

using gsub::bit;
using gsub::raw_glyph;
using gsub::shape_error;

namespace {

bool is_modifier_mark(char32_t c) {
  switch (c) {
    case 0x0654: case 0x0655: case 0x0658: case 0x06DC: case 0x06E3: case 0x06E7: case 0x06E8: case 0x08CA:
    case 0x08CB: case 0x08CD: case 0x08CE: case 0x08CF: case 0x08D3: case 0x08F3:
      return true;
    default:
      return false;
  }
}

uint8_t mcc(char32_t c) { return char_class::modified_combining_class(c); }

// One run of marks: by class, shadda first, then the modifier marks that
// begin the above and below classes moved to the front.
void order_marks(std::span<char32_t> run) {
  // The sort and the partition are both stable, so marks of equal class keep the order they had in
  // the text.
  std::stable_sort(run.begin(), run.end(), [](char32_t a, char32_t b) { return mcc(a) < mcc(b); });
  std::stable_partition(run.begin(), run.end(), [](char32_t c) { return mcc(c) == 33; });
  // Class 230 is handled before 220, so modifier marks from below end up ahead of those from
  // above, and both ahead of the shadda. A shadda followed by U+0654 becomes U+0654, shadda. Only
  // modifier marks at the start of their class's block move; one behind an ordinary mark of that
  // class stays. If the class is absent, first is the end of the run and the rotation does
  // nothing.
  for (uint8_t cls : {230, 220}) {
    auto first = std::find_if(run.begin(), run.end(), [&](char32_t c) { return mcc(c) == cls; });
    auto end = first;
    while (end != run.end() && is_modifier_mark(*end)) ++end;
    std::rotate(run.begin(), first, end);
  }
}

// Joining types as ICU numbers them.
enum joining : uint8_t { non_joining, join_causing, dual, left, right, transparent };

uint8_t joining_type(const raw_glyph& g) {
  // A glyph that does not stand for a character has no Unicode property to look up, and counting
  // it as non-joining makes it break the join between its neighbours.
  if (!g.origin.is_char) return non_joining;
  switch (u_getIntPropertyValue(static_cast<UChar32>(g.origin.c), UCHAR_JOINING_TYPE)) {
    case U_JT_JOIN_CAUSING: return join_causing;
    case U_JT_DUAL_JOINING: return dual;
    case U_JT_LEFT_JOINING: return left;
    case U_JT_RIGHT_JOINING: return right;
    case U_JT_TRANSPARENT: return transparent;
    default: return non_joining;
  }
}

enum group : uint8_t { other_group, alaph, dalath_rish };

uint8_t joining_group(const raw_glyph& g) {
  if (!g.origin.is_char) return other_group;
  switch (u_getIntPropertyValue(static_cast<UChar32>(g.origin.c), UCHAR_JOINING_GROUP)) {
    case U_JG_ALAPH: return alaph;
    case U_JG_DALATH_RISH: return dalath_rish;
    default: return other_group;
  }
}

// Forward means towards the next glyph in text order. The script runs right to left, so the next
// letter lies on the left, which is why left-joining letters join forward and right-joining ones
// backward.
bool joins_forward(uint8_t t) { return t == dual || t == join_causing || t == left; }
bool joins_backward(uint8_t t) { return t == dual || t == join_causing || t == right; }
bool passed_over(const raw_glyph& g) { return g.extra_data.joining_type == transparent || g.multi_subst_dup; }

constexpr tag::tag t_isol = tag::make("isol"), t_fina = tag::make("fina"), t_fin2 = tag::make("fin2"),
                   t_fin3 = tag::make("fin3"), t_medi = tag::make("medi"), t_med2 = tag::make("med2"),
                   t_init = tag::make("init");

// Compares each letter with the one before it and raises both forms as joins are found. For three
// dual-joining letters, all isol at first, the first pair gives init, fina, and the second turns
// that fina into medi: init, medi, fina. Passed-over glyphs never become prev, so a mark between
// two letters does not part them, while a non-joining glyph does become prev and ends the chain.
void join(std::vector<raw_glyph>& g, bool syriac) {
  std::optional<size_t> prev;
  for (size_t i = 0; i < g.size(); ++i) {
    if (passed_over(g[i])) continue;
    if (!prev) {
      prev = i;
      continue;
    }
    auto& p = g[*prev].extra_data;
    auto& d = g[i].extra_data;
    if (joins_forward(p.joining_type) && joins_backward(d.joining_type)) {
      d.form = syriac && d.joining_group == alaph ? t_med2 : t_fina;
      if (p.form == t_fina) p.form = t_medi;
      else if (p.form == t_isol) p.form = t_init;
    }
    prev = i;
  }
  if (!prev) return;  // every glyph passed over: nothing joins
  if (!syriac) return;
  // A final Alaph takes its form from the letter the analysis joined it to,
  // whatever marks or copies stand between them.
  size_t k = g.size();
  while (k > 0 && (passed_over(g[k - 1]) || g[k - 1].extra_data.joining_type == non_joining)) --k;
  // k is now one past the last glyph that joins at all, so the rest concerns just that one letter
  // of the run.
  if (k == 0) return;
  size_t a = k - 1;
  if (a == 0 || g[a].extra_data.joining_group != alaph) return;
  size_t l = a;
  while (l > 0 && passed_over(g[l - 1])) --l;
  if (l == 0) return;
  const auto& letter = g[l - 1].extra_data;
  // This replaces the form given in the loop, such as med2, once the Alaph proves to be the last
  // letter. It becomes fina if the letter before joins forward, otherwise fin3 after Dalath or
  // Rish and fin2 after others.
  if (joins_forward(letter.joining_type)) g[a].extra_data.form = t_fina;
  else g[a].extra_data.form = letter.joining_group == dalath_rish ? t_fin3 : t_fin2;
}

using F = gsub::feature_bit;
struct step {
  F f;
  bool by_form;
};
// The features after 'ccmp' and the joining forms, in the order applied.
constexpr step arabic_steps[] = {
    {F::locl, false}, {F::isol, true}, {F::fina, true},  {F::medi, true},  {F::init, true},
    {F::rlig, false}, {F::rclt, false}, {F::calt, false}, {F::liga, false}, {F::mset, false}};
constexpr step syriac_steps[] = {
    {F::locl, false}, {F::isol, true}, {F::fina, true}, {F::fin2, true},  {F::fin3, true}, {F::medi, true},
    {F::med2, true},  {F::init, true}, {F::rlig, false}, {F::calt, false}, {F::liga, false}};

std::optional<shape_error> shape(layout::table_cache& cache, const layout::glyph_definitions* gdef, tag::tag script,
                                 std::optional<tag::tag> lang, std::vector<raw_glyph>& glyphs, bool syriac) {
  const auto& scripts = cache.layout_table.scripts;
  if (!scripts) return std::nullopt;
  const auto* rec = layout::script_by_tag(*scripts, script);
  // A font without the script or a usable language system is no error: the glyphs stay as they
  // are, with not even ccmp applied.
  if (!rec || !layout::lang_sys_or_default(rec->table, lang)) return std::nullopt;

  std::vector<raw_glyph> work = glyphs;
  for (auto& g : work) {
    // Everything starts as isol and join changes only letters that find a partner, so a lone
    // letter needs no case of its own.
    g.extra_data = {syriac ? gsub::script_data::kind::syriac : gsub::script_data::kind::arabic, t_isol, {},
                    std::nullopt, joining_type(g), syriac ? joining_group(g) : uint8_t{0}};
  }
  gsub::gsub_table t{cache, gdef};
  auto apply = [&](gsub::feature_bit f, bool by_form) -> std::optional<shape_error> {
    // Each call passes a single feature bit, so one tag describes the whole mask and the callback
    // can ignore its argument.
    tag::tag form = *gsub::feature_mask_tag(bit(f));
    auto r = gsub::apply_shaper_lookups(t, script, lang, bit(f), work, [&](tag::tag) {
      return gsub::glyph_predicate::form_is(form, !by_form);
    });
    if (!r) return shape_error{r.error()};
    return std::nullopt;
  };
  if (auto e = apply(gsub::ccmp, false)) return e;
  join(work, syriac);
  for (const auto& s : syriac ? std::span<const step>(syriac_steps) : std::span<const step>(arabic_steps))
    if (auto e = apply(s.f, s.by_form)) return e;
  for (auto& g : work) g.extra_data = {};
  glyphs = std::move(work);
  return std::nullopt;
}

}  // namespace

void preprocess_arabic(std::span<char32_t> cps) {
  size_t i = 0;
  while (i < cps.size()) {
    // No combining mark lies below U+0300, so the first test spares most text the class lookup.
    // Characters of class 0 bound the runs, and marks never move across them.
    if (cps[i] < 0x300 || mcc(cps[i]) == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < cps.size() && cps[end] >= 0x300 && mcc(cps[end]) != 0) ++end;
    order_marks(cps.subspan(i, end - i));
    i = end;
  }
}

const std::vector<tag::tag>& arabic_features() {
  // Built from the Arabic steps alone, so the Syriac fin2, fin3 and med2 are not in the list.
  static const std::vector<tag::tag> tags = [] {
    std::vector<tag::tag> out{*gsub::feature_mask_tag(bit(gsub::ccmp))};
    for (const auto& s : arabic_steps) out.push_back(*gsub::feature_mask_tag(bit(s.f)));
    return out;
  }();
  return tags;
}

std::optional<shape_error> gsub_apply_arabic(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                             tag::tag script, std::optional<tag::tag> lang,
                                             std::vector<raw_glyph>& glyphs) {
  return shape(cache, gdef, script, lang, glyphs, false);
}

std::optional<shape_error> gsub_apply_syriac(layout::table_cache& cache, const layout::glyph_definitions* gdef,
                                             tag::tag script, std::optional<tag::tag> lang,
                                             std::vector<raw_glyph>& glyphs) {
  return shape(cache, gdef, script, lang, glyphs, true);
}

}  // namespace zelvar::glyphery::arabic
