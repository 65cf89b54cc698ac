/*
 * Replaces the glyphs of a run by the font's GSUB lookups. shape_gsub chooses the route: a script
 * shaper for a complex script asked for with a feature mask, mask_path for the other masks,
 * custom_path for an explicit feature list. These routes turn script, language and features into
 * lookups, ordered by lookup index, and hand them one at a time to apply_lookup. That walks a
 * range of the buffer and returns the range's new length, from which the next lookup has to start.
 * Contextual lookups recurse through apply_subst_context. Selections are remembered in the
 * table_cache that all calls share.
 */
#include "fonts/shaping/gsub.h"

#include <cstdio>
#include <map>

#include "fonts/shaping/arabic.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/indic.h"
#include "fonts/shaping/khmer.h"
#include "fonts/shaping/thai_lao.h"

namespace zelvar::glyphery::gsub {

using context::match_flags;
using layout::table_cache;

namespace {

// An entry's position is its bit number, so a new feature needs the same place here as in the bit
// list. The vertical bit can hold one tag only, vrt2; vert is handled in code by feature_mask_bit
// and mask_lookup_list_index.
struct mask_entry {
  const char* flag;
  tag::tag t;
};
// In bit order.
constexpr mask_entry mask_table[feature_bit_count] = {
    {"ABVF", tag::make("abvf")}, {"ABVS", tag::make("abvs")}, {"AFRC", tag::make("afrc")},
    {"AKHN", tag::make("akhn")}, {"BLWF", tag::make("blwf")}, {"BLWS", tag::make("blws")},
    {"C2SC", tag::make("c2sc")}, {"CALT", tag::make("calt")}, {"CCMP", tag::make("ccmp")},
    {"CFAR", tag::make("cfar")}, {"CJCT", tag::make("cjct")}, {"CLIG", tag::make("clig")},
    {"DLIG", tag::make("dlig")}, {"FINA", tag::make("fina")}, {"FIN2", tag::make("fin2")},
    {"FIN3", tag::make("fin3")}, {"FRAC", tag::make("frac")}, {"HALF", tag::make("half")},
    {"HALN", tag::make("haln")}, {"HLIG", tag::make("hlig")}, {"INIT", tag::make("init")},
    {"ISOL", tag::make("isol")}, {"LIGA", tag::make("liga")}, {"LNUM", tag::make("lnum")},
    {"LOCL", tag::make("locl")}, {"MEDI", tag::make("medi")}, {"MED2", tag::make("med2")},
    {"MSET", tag::make("mset")}, {"NUKT", tag::make("nukt")}, {"ONUM", tag::make("onum")},
    {"ORDN", tag::make("ordn")}, {"PNUM", tag::make("pnum")}, {"PREF", tag::make("pref")},
    {"PRES", tag::make("pres")}, {"PSTF", tag::make("pstf")}, {"PSTS", tag::make("psts")},
    {"RCLT", tag::make("rclt")}, {"RKRF", tag::make("rkrf")}, {"RLIG", tag::make("rlig")},
    {"RPHF", tag::make("rphf")}, {"SMCP", tag::make("smcp")}, {"TNUM", tag::make("tnum")},
    {"VATU", tag::make("vatu")}, {"VRT2_OR_VERT", tag::make("vrt2")}, {"ZERO", tag::make("zero")},
};

constexpr tag::tag tag_vert = tag::make("vert");
constexpr tag::tag tag_vrt2 = tag::make("vrt2");
constexpr tag::tag tag_fina = tag::make("fina");
// Fills the language field of a cache key when no language is given, so a request without one and
// a request for DFLT share an entry.
constexpr tag::tag tag_dflt = tag::make("DFLT");

bool is_vertical(tag::tag t) { return t == tag_vert || t == tag_vrt2; }

// Reads through the untyped pointer of a glyph_view, so data must be a buffer, as view() passes
// it; a plain vector needs vector_id_of.
uint16_t id_of(const void* data, size_t i) { return (*static_cast<const buffer*>(data))[i].glyph_index; }

// The chosen language system, or none when the script or system is missing.
const layout::lang_sys* choose_lang_sys(const table_cache& cache, tag::tag script, std::optional<tag::tag> lang) {
  const auto& scripts = cache.layout_table.scripts;
  if (!scripts) return nullptr;
  const auto* rec = layout::script_or_dflt(*scripts, script);
  if (!rec) return nullptr;
  return layout::lang_sys_or_default(rec->table, lang);
}

// Marks the glyphs after a ligature with its component count, up to the
// next base or ligature glyph (without GDEF classes: to the end).
struct tail_marker {
  // True from the forming of a ligature until the next base or ligature glyph is met.
  bool active = false;
  uint16_t value = 0;
  bool visit(raw_glyph& g, const layout::glyph_definitions* gdef) {
    if (!active) return false;
    if (gdef && gdef->glyph_class_def) {
      // GDEF class 1 is a base and class 2 a ligature. Marks and glyphs without a class go on
      // receiving the value, since they may still belong to the ligature.
      uint16_t cls = layout::glyph_class(*gdef->glyph_class_def, g.glyph_index);
      if (cls == 1 || cls == 2) {
        active = false;
        return false;
      }
    }
    g.liga_component_pos = value;
    // The result tells a trailing loop whether to go on: false means that marking has ended, or
    // had never begun.
    return true;
  }
};

}  // namespace

feature_mask feature_mask::default_mask() {
  return bit(calt) | bit(ccmp) | bit(clig) | bit(liga) | bit(locl) | bit(rlig);
}

feature_request default_feature_selection() { return feature_mask::default_mask(); }

std::optional<feature_info> mask_bit_feature_info(feature_mask m, size_t bit_index) {
  // The range test comes first, because shifting a 64-bit value by 64 or more is undefined.
  if (bit_index >= feature_bit_count || !(m.bits >> bit_index & 1)) return std::nullopt;
  return feature_info{mask_table[bit_index].t, std::nullopt};
}

feature_mask feature_mask_bit(tag::tag t) {
  // vert has no table entry, so without this test it would give the empty mask, and a font with
  // vert but no vrt2 would seem to lack vertical forms.
  if (t == tag_vert) return bit(vrt2_or_vert);
  for (size_t b = 0; b < feature_bit_count; ++b)
    if (mask_table[b].t == t) return {uint64_t{1} << b};
  // An unknown tag gives no bits, which lets supported_feature_mask combine the results for all of
  // a font's features without sorting out the ones it can't name.
  return {};
}

// The mask must equal one single bit: an empty mask, or one with two features, matches no entry
// and gives nothing.
std::optional<tag::tag> feature_mask_tag(feature_mask m) {
  for (size_t b = 0; b < feature_bit_count; ++b)
    if (m.bits == uint64_t{1} << b) return mask_table[b].t;
  return std::nullopt;
}

// Joins the names in bit order, whatever order the mask was built in: ligatures plus composition
// give "CCMP | LIGA".
std::string to_text(feature_mask m) {
  std::string s;
  for (size_t b = 0; b < feature_bit_count; ++b) {
    if (!(m.bits >> b & 1)) continue;
    if (!s.empty()) s += " | ";
    s += mask_table[b].flag;
  }
  // Bits that no feature uses are printed as one hex number, so a mask made of such bits alone
  // does not read as empty. The longest text is "0x", 16 digits and the end mark, 19 bytes of the
  // 24.
  if (uint64_t rest = m.bits & ~feature_mask::defined) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(rest));
    if (!s.empty()) s += " | ";
    s += hex;
  }
  return s.empty() ? "(empty)" : s;
}

std::string_view message(shaper_error e) {
  switch (e) {
    case shaper_error::empty_buffer: return "empty buffer";
    case shaper_error::missing_base_consonant: return "missing base consonant";
    case shaper_error::missing_dotted_circle: return "missing dotted circle";
    case shaper_error::missing_tags: return "missing tags";
    case shaper_error::unexpected_glyph_origin: return "unexpected glyph origin";
  }
  return "";
}

std::string shape_error::message() const {
  if (auto e = std::get_if<shaper_error>(&kind)) return "indic shaping: " + std::string(gsub::message(*e));
  return "shaping parse: " + std::string(binary::display(std::get<read_error>(kind)));
}

// Lets a shaper narrow a lookup to the glyphs it has marked for it. The two selector kinds map a
// number to one bit of the glyph's mask; a number without a case accepts the glyph, so a new
// restricted step needs a case of its own here.
bool glyph_predicate::accepts(const raw_glyph& g) const {
  auto has = [&](feature_bit b) { return g.extra_data.mask.contains(bit(b)); };
  switch (k) {
    case kind::every: return true;
    case kind::form: {
      using sk = script_data::kind;
      // Only Arabic and Syriac data carry a form that can be compared. A glyph with other data is
      // refused unless all_forms is set, whatever its form field holds.
      bool formed = g.extra_data.k == sk::arabic || g.extra_data.k == sk::syriac;
      return all_forms || (formed && g.extra_data.form == t);
    }
    case kind::khmer_selector:
      switch (selector) {
        case 2: return has(pref);
        case 3: return has(blwf);
        case 4: return has(abvf);
        case 6: return has(cfar);
        default: return true;
      }
    case kind::indic_selector:
      switch (selector) {
        case 3: return has(rphf);
        case 5: return has(pref);
        case 6: return has(blwf);
        case 8: return has(half);
        case 9: return has(pstf);
        default: return true;
      }
    // Of the tags used with this kind only init depends on the glyph's mask; the others accept
    // every glyph.
    case kind::indic_feature: return t != tag::make("init") || has(init);
  }
  return true;
}

// Decides whose shaping data a ligature keeps, so that later steps still find the syllable's base
// inside it. Glyphs without Indic data keep what the first one had.
void merge_ligature_data(script_data& first, const script_data& absorbed) {
  if (first.k != script_data::kind::indic) return;
  auto at = [](const script_data& d, syllable_slot s) { return d.slot == static_cast<uint8_t>(s); };
  auto take = [&] {
    first.mask = absorbed.mask;
    first.slot = absorbed.slot;
  };
  using ss = syllable_slot;
  // The order ranks the slots: base beats prebase consonant, and both beat the rest. A first glyph
  // in the prebase slot that absorbs the base takes over the base's mask and slot; a base that
  // absorbs a prebase consonant returns at once and keeps its own.
  for (ss s : {ss::syllable_base, ss::prebase_consonant}) {
    if (at(first, s)) return;
    if (at(absorbed, s)) return take();
  }
  // Below those two a postbase consonant wins, then whichever glyph has a slot at all. Between two
  // other slots the first glyph's data stays.
  if (at(first, ss::postbase_consonant) || !absorbed.slot) return;
  if (at(absorbed, ss::postbase_consonant) || !first.slot) return take();
}

context::glyph_view view(const buffer& b) { return {&b, b.size(), id_of}; }

// Bounds what repeated expansion can do to memory and time. A run of 10 glyphs may grow to 10 * 32
// + 8192 = 8512 records; the constant gives short runs room too.
size_t growth_limit(size_t input_length) { return input_length * 32 + 8192; }

// ---- multiple and ligature substitution ----

void deferred_tail::pay(buffer& buf, size_t to) {
  // Writes the owed value to the records from "from" up to, not including, "to", and moves "from"
  // along, so none is written twice. The end is clipped to the buffer, and a "to" at or before
  // "from" writes nothing.
  if (!active) return;
  for (to = std::min(to, buf.size()); from < to; ++from) buf[from].liga_component_pos = value;
}

// Has to run while positions are still the old ones. With from = 3 and an erase at 5, records 3 to
// 5 are paid and from becomes 6, then 5: the place where the old record 6 will land. An erase
// before "from" only shifts the boundary down.
void deferred_tail::before_erase(buffer& buf, size_t pos) {
  if (!active) return;
  if (pos >= from) pay(buf, pos + 1);
  --from;
}

// One boundary can't describe a gap in the middle of the owed records, so those before the new one
// are paid now. With from = 3 and an insert at 5, records 3 and 4 are paid and from ends at 6,
// where the old record 5 will be.
void deferred_tail::before_insert(buffer& buf, size_t pos) {
  if (!active) return;
  if (pos > from) pay(buf, pos);
  ++from;  // the new record is not owed anything
}

read_result<std::optional<size_t>> apply_multiple_subst(const std::vector<layout::multiple_subst>& subtables,
                                                        size_t i, buffer& buf, deferred_tail* tail) {
  // The result counts the glyphs that now stand in place of record i: 0 if an empty sequence
  // deleted it, nothing if no subtable covers it. The first covering subtable decides. Callers
  // change their range by the result minus one.
  uint16_t g = buf[i].glyph_index;
  for (const auto& s : subtables) {
    auto ci = layout::coverage_index(*s.cov, g);
    if (!ci) continue;
    if (*ci >= s.sequences.size()) return read_error::bad_index;
    const auto& seq = s.sequences[*ci];
    if (seq.empty()) {
      // The tail is told before the buffer changes, here and at the insert below, because it
      // reckons in the positions that hold before the change.
      if (tail) tail->before_erase(buf, i);
      buf.erase(i);
      return std::optional<size_t>(0);
    }
    // One record goes and seq.size() come. Testing this before the first write leaves the record
    // as it was when the sequence is refused.
    if (buf.size() - 1 + seq.size() > buf.limit()) return read_error::limit_exceeded;
    buf[i].glyph_index = seq[0];
    buf[i].origin = glyph_origin::direct();
    for (size_t k = 1; k < seq.size(); ++k) {
      // Copying the first record hands the shaper's data on to each piece, so that later
      // predicates treat the pieces alike.
      raw_glyph dup = buf[i];
      dup.glyph_index = seq[k];
      dup.origin = glyph_origin::direct();
      dup.liga_component_pos = 0;
      dup.multi_subst_dup = true;
      // The first glyph keeps the characters; a copy on every inserted one
      // would give them back once per glyph in the text layer (and twice to
      // a ligature that joins the pieces again).
      dup.unicodes.clear();
      if (tail) tail->before_insert(buf, i + k);
      buf.insert(i + k, std::move(dup));
    }
    return std::optional<size_t>(seq.size());
  }
  return std::optional<size_t>();
}

size_t form_ligature(const layout::ligature& lig, const match_flags& flags, const layout::glyph_definitions* gdef,
                     size_t i, buffer& buf, bool mark_following, deferred_tail* tail) {
  // Joins record i with the next c unignored glyphs; match_forward must have found them already,
  // since running out aborts. Ignored glyphs in between stay and are numbered by the components
  // absorbed before them: in a, mark, b, mark, c the first mark gets 0 and the second 1. The
  // result counts the glyphs that stayed, here 2, so that the caller can step over them.
  size_t c = lig.component_glyphs.size();
  size_t j = i + 1, absorbed = 0, stepped = 0;
  while (absorbed < c) {
    if (j >= buf.size()) abort::abort("form_ligature: ran out of glyphs");
    if (context::is_unignored(flags, gdef, buf[j].glyph_index)) {
      buf[i].unicodes += buf[j].unicodes;
      merge_ligature_data(buf[i].extra_data, buf[j].extra_data);
      if (tail) tail->before_erase(buf, j);
      // j is not advanced here, because the erase moves the next record into its place.
      buf.erase(j);
      ++absorbed;
    } else {
      if (tail) tail->before_write(buf, j);
      buf[j].liga_component_pos = static_cast<uint16_t>(absorbed);
      ++j;
      ++stepped;
    }
  }
  // Marking what follows the ligature is handed to the tail if there is one and done on the spot
  // otherwise. The ligature walk in apply_lookup passes mark_following as false and does it while
  // walking.
  if (mark_following && tail) {
    tail->restart(j, static_cast<uint16_t>(c));
  } else if (mark_following) {
    tail_marker m{true, static_cast<uint16_t>(c)};
    for (size_t k = j; k < buf.size() && m.visit(buf[k], gdef); ++k) {
    }
  }
  buf[i].glyph_index = lig.ligature_glyph;
  buf[i].origin = glyph_origin::direct();
  return stepped;
}

read_result<std::optional<ligature_applied>> apply_ligature_subst(const layout::glyph_definitions* gdef,
                                                                  const std::vector<layout::ligature_subst>& subtables,
                                                                  const match_flags& flags, size_t i, buffer& buf,
                                                                  bool mark_following, deferred_tail* tail) {
  // Tries the subtables, and the ligatures in each set, in the font's order and forms the first
  // that matches. A font thus has to list f f i before f f, or the shorter one would win. The
  // component list leaves out the first glyph, so absorbed is 2 for f f i.
  uint16_t g = buf[i].glyph_index;
  for (const auto& s : subtables) {
    auto set = layout::ligature_set_of(s, g);
    if (!set) return set.error();
    if (!*set) continue;
    for (const auto& lig : **set) {
      auto seq = context::match_sequence::of_glyphs(lig.component_glyphs);
      if (!context::match_forward(flags, gdef, seq, view(buf), i).matched) continue;
      size_t stepped = form_ligature(lig, flags, gdef, i, buf, mark_following, tail);
      return std::optional<ligature_applied>(ligature_applied{lig.component_glyphs.size(), stepped});
    }
  }
  return std::optional<ligature_applied>();
}

// ---- nested application ----

namespace {

// Subtables are alternatives: the first to answer ends the search, and an error ends it too, so a
// damaged subtable is not passed over in favour of a later one.
template <class Sub, class F>
read_result<std::optional<uint16_t>> first_substitute(const std::vector<Sub>& subtables, F&& f) {
  for (const auto& s : subtables) {
    auto r = f(s);
    if (!r) return r.error();
    if (*r) return r;
  }
  return std::optional<uint16_t>();
}

// The first rule of a contextual lookup matching at p.
read_result<std::optional<context::matched_rule>> find_rule(const layout::subst_lookup& lookup,
                                                            const context::match_context& m) {
  // Alternatives 4 and 5 of the subtable variant are the context and chaining context kinds. A
  // lookup of another kind has no rule and gives the empty result.
  if (auto v = std::get_if<4>(&lookup.subtables)) {
    for (const auto& s : *v) {
      auto r = context::find_context_rule(s, m);
      // Both an error and a match end the search; only an empty answer moves on to the next
      // subtable.
      if (!r || *r) return r;
    }
  } else if (auto w = std::get_if<5>(&lookup.subtables)) {
    for (const auto& s : *w) {
      auto r = context::find_chain_context_rule(s, m);
      if (!r || *r) return r;
    }
  }
  return std::optional<context::matched_rule>();
}

// Changes at most the glyph id of one record, so the buffer's length stands and the result is true
// whether or not there was a substitute.
read_result<bool> reverse_chain_at(const gsub_table& t, const std::vector<layout::reverse_chain_single_subst>& subs,
                                   const match_flags& flags, size_t i, buffer& buf) {
  auto r = first_substitute(subs, [&](const layout::reverse_chain_single_subst& s) {
    return context::find_reverse_chain_substitute(s, {t.gdef, flags, view(buf), i});
  });
  if (!r) return r.error();
  if (*r) {
    buf[i].glyph_index = **r;
    buf[i].origin = glyph_origin::direct();
  }
  return true;
}

void set_substitute(raw_glyph& g, uint16_t id, tag::tag feature) {
  g.glyph_index = id;
  g.origin = glyph_origin::direct();
  // The flag is only ever set here, so a vertical form that a later lookup of another feature
  // replaces stays marked as vertical.
  if (is_vertical(feature)) g.is_vert_alt = true;
}

}  // namespace

read_result<std::optional<std::pair<size_t, ptrdiff_t>>> apply_subst_context(
    const gsub_table& t, unsigned budget, tag::tag feature, const match_flags& outer,
    const context::matched_rule& rule, size_t start, buffer& buf, deferred_tail* tail) {
  using out = std::optional<std::pair<size_t, ptrdiff_t>>;
  // The end of the matched range is found before any nested lookup changes the buffer; change then
  // records how far it moves. input.length leaves out the first glyph. For A, mark, B with marks
  // ignored it is 1 and the end is start + 2, so the range holds 3 records; if a nested ligature
  // absorbs B, change is -1 and the range holds 2.
  auto last = context::skip_unignored(outer, t.gdef, view(buf), start, rule.input.length);
  if (!last) return out();
  const auto& lookups = t.cache.layout_table.lookups;
  ptrdiff_t change = 0;
  for (const auto& rec : *rule.lookup_records) {
    if (!lookups) break;
    auto fetched = layout::fetch_subst_lookup(*lookups, t.cache, rec.lookup_list_index);
    if (!fetched) return fetched.error();
    const auto& lookup = **fetched;
    // Two sets of flags are in use: the nested lookup matches under its own, while positions in
    // the rule are counted under those of the outer lookup, which decided what the rule's input
    // was.
    match_flags flags = match_flags::from_lookup_flag(lookup.lookup_flag);
    // Searched anew for each record, because an earlier nested lookup may have added or removed
    // glyphs. A position that no longer exists is passed over without an error.
    auto p = context::skip_unignored(outer, t.gdef, view(buf), start, rec.sequence_index);
    if (!p) continue;
    size_t i = *p;
    const auto& subs = lookup.subtables;
    switch (static_cast<layout::subst_kind>(subs.index())) {
      case layout::subst_kind::single: {
        auto r = first_substitute(std::get<0>(subs), [&](const layout::single_subst& s) {
          return layout::single_substitute(s, buf[i].glyph_index);
        });
        if (!r) return r.error();
        if (*r) set_substitute(buf[i], **r, feature);
        break;
      }
      case layout::subst_kind::multiple: {
        auto r = apply_multiple_subst(std::get<1>(subs), i, buf, tail);
        if (!r) return r.error();
        // Signed, so that a deletion counts as 0 - 1 = -1; a sequence of three glyphs adds 2.
        if (*r) change += static_cast<ptrdiff_t>(**r) - 1;
        break;
      }
      case layout::subst_kind::alternate: {
        for (const auto& s : std::get<2>(subs)) {
          auto ci = layout::coverage_index(*s.cov, buf[i].glyph_index);
          if (!ci) continue;
          if (*ci >= s.alternate_sets.size()) return read_error::bad_index;
          // A rule can't name an alternate, so the first is taken. The tag 0 is not a vertical
          // feature, which leaves is_vert_alt as it was.
          if (!s.alternate_sets[*ci].empty()) set_substitute(buf[i], s.alternate_sets[*ci][0], 0);
          break;
        }
        break;
      }
      case layout::subst_kind::ligature: {
        auto r = apply_ligature_subst(t.gdef, std::get<3>(subs), flags, i, buf, true, tail);
        if (!r) return r.error();
        if (*r) change -= static_cast<ptrdiff_t>((*r)->absorbed);
        break;
      }
      case layout::subst_kind::context:
      case layout::subst_kind::chain_context: {
        // Ends lookups that call each other in a circle. apply_lookup starts with a budget of 2,
        // so a contextual lookup may call a second and that one a third; a fourth is refused.
        if (budget == 0) return read_error::limit_exceeded;
        auto found = find_rule(lookup, {t.gdef, flags, view(buf), i});
        if (!found) return found.error();
        if (!*found) break;
        auto r = apply_subst_context(t, budget - 1, feature, flags, **found, i, buf, tail);
        if (!r) return r.error();
        // The inner range lies within the buffer the outer one counts in, so its growth or loss is
        // passed up through every level.
        if (*r) change += (*r)->second;
        break;
      }
      case layout::subst_kind::reverse_chain: {
        auto r = reverse_chain_at(t, std::get<6>(subs), flags, i, buf);
        if (!r) return r.error();
        break;
      }
    }
  }
  ptrdiff_t length = static_cast<ptrdiff_t>(*last - start + 1) + change;
  // A nested ligature can swallow glyphs beyond the matched range, which a
  // sound font never does: refuse the run rather than walk a negative range.
  if (length < 0) return read_error::bad_value;
  return out(std::pair(static_cast<size_t>(length), change));
}

// ---- one lookup over a range ----

read_result<size_t> apply_lookup(const gsub_table& t, size_t lookup_index, tag::tag feature, size_t alternate,
                                 buffer& buf, size_t start, size_t length, const glyph_predicate& pred) {
  // Runs one lookup over the records from start on and returns how many the range then holds.
  // Callers must go on with that number: glyphs may have been inserted or removed, and the old
  // length would end in the wrong place. Without a lookup list the range is left unchanged.
  const auto& lookups = t.cache.layout_table.lookups;
  if (!lookups) return length;
  auto fetched = layout::fetch_subst_lookup(*lookups, t.cache, lookup_index);
  if (!fetched) return fetched.error();
  // A shared owner for the whole walk: subs and firsts point into the lookup, and contextual rules
  // fetch more lookups through the same cache on the way.
  std::shared_ptr<const layout::subst_lookup> hold = *fetched;
  const auto& subs = hold->subtables;
  const layout::glyph_set& firsts = hold->firsts;
  // A range without a glyph the lookup may act at is left as it is (with
  // nothing formed, no ligature's marking is owed either). A range said to
  // reach past the buffer is left to the walk below and its checked reads.
  if (start + length <= buf.size()) {
    size_t i = start;
    while (i < start + length && !firsts.holds(buf[i].glyph_index)) ++i;
    if (i == start + length) return length;
  }
  match_flags flags = match_flags::from_lookup_flag(hold->lookup_flag);
  // Not a candidate: not a glyph the lookup acts at, ignored by the lookup's
  // flags, or refused by the shaper.
  auto skipped = [&](size_t i) {
    // Evaluated at each position when the walk gets there, as the glyph may by then differ from
    // the one the range began with.
    const uint16_t g = buf[i].glyph_index;
    return !firsts.holds(g) || !context::is_unignored(flags, t.gdef, g) || !pred.accepts(buf[i]);
  };

  switch (static_cast<layout::subst_kind>(subs.index())) {
    case layout::subst_kind::single:
      for (size_t i = start; i < start + length; ++i) {
        if (skipped(i)) continue;
        auto r = first_substitute(std::get<0>(subs), [&](const layout::single_subst& s) {
          return layout::single_substitute(s, buf[i].glyph_index);
        });
        if (!r) return r.error();
        if (*r) set_substitute(buf[i], **r, feature);
      }
      return length;
    case layout::subst_kind::multiple: {
      size_t i = start;
      while (i < start + length) {
        if (skipped(i)) {
          ++i;
          continue;
        }
        auto r = apply_multiple_subst(std::get<1>(subs), i, buf);
        if (!r) return r.error();
        if (!*r) {
          ++i;
          continue;
        }
        // Stepping over the new glyphs keeps the lookup from acting on its own output. In a range
        // of 4, a sequence of 3 at i = 1 moves i to 4 and makes the length 6. After a deletion i
        // stays, since the next glyph has moved there, and the length falls by one.
        i += **r;
        length = length + **r - 1;
      }
      return length;
    }
    case layout::subst_kind::alternate:
      for (size_t i = start; i < start + length; ++i) {
        if (skipped(i)) continue;
        for (const auto& s : std::get<2>(subs)) {
          auto ci = layout::coverage_index(*s.cov, buf[i].glyph_index);
          if (!ci) continue;
          if (*ci >= s.alternate_sets.size()) return read_error::bad_index;
          const auto& set = s.alternate_sets[*ci];
          // Alternates count from 0. A number past the end of the set leaves the glyph alone, and
          // later subtables are not asked, since the first covering one has decided.
          if (alternate < set.size()) {
            buf[i].glyph_index = set[alternate];
            buf[i].origin = glyph_origin::direct();
          }
          break;
        }
      }
      return length;
    case layout::subst_kind::ligature: {
      // The glyphs after a ligature are marked with its component count as
      // the walk reaches them, not all at once when it forms: without GDEF
      // classes the marking runs to the end of the buffer, and doing it per
      // ligature would make a run of ligatures quadratic.
      tail_marker pending;
      size_t i = start;
      while (i < start + length) {
        // Has to come before the candidate test: a mark that the lookup skips still needs its
        // component number, and a base must end the old marking before it starts a ligature of its
        // own.
        pending.visit(buf[i], t.gdef);
        if (skipped(i)) {
          ++i;
          continue;
        }
        auto r = apply_ligature_subst(t.gdef, std::get<3>(subs), flags, i, buf, false);
        if (!r) return r.error();
        if (!*r) {
          ++i;
          continue;
        }
        // Steps over the ligature and the ignored glyphs kept inside it, which already have their
        // numbers and must not get the pending value. For f, mark, i the step is 2 and the length
        // goes from 3 to 2.
        i += (*r)->stepped + 1;
        length -= (*r)->absorbed;
        pending = {true, static_cast<uint16_t>((*r)->absorbed)};
      }
      // The range may end before the buffer does, so marking continues beyond it until a base or
      // ligature, or the buffer's end.
      for (size_t k = i; k < buf.size() && pending.visit(buf[k], t.gdef); ++k) {
      }
      return length;
    }
    case layout::subst_kind::context:
    case layout::subst_kind::chain_context: {
      // With glyph classes a ligature's marking stops at the next base or
      // ligature and stays short; without, it is owed until the pass ends
      // (also when it ends in an error: the changes made stay).
      deferred_tail owed;
      // Without a tail form_ligature marks the following glyphs itself, which is cheap here
      // because the classes stop it early.
      deferred_tail* tail = t.gdef && t.gdef->glyph_class_def ? nullptr : &owed;
      struct pay_at_exit {
        deferred_tail& d;
        buffer& b;
        ~pay_at_exit() { d.finish(b); }
      } pay{owed, buf};
      size_t i = start;
      while (i < start + length) {
        if (skipped(i)) {
          ++i;
          continue;
        }
        auto found = find_rule(*hold, {t.gdef, flags, view(buf), i});
        if (!found) return found.error();
        if (!*found) {
          ++i;
          continue;
        }
        auto r = apply_subst_context(t, 2, feature, flags, **found, i, buf, tail);
        if (!r) return r.error();
        if (!*r) {
          ++i;
          continue;
        }
        auto [matched, change] = **r;
        // Tested as a signed sum: converted straight to size_t, a negative length would become a
        // huge bound for the walk.
        if (static_cast<ptrdiff_t>(length) + change < 0) return read_error::bad_value;
        length = static_cast<size_t>(static_cast<ptrdiff_t>(length) + change);
        // matched is 0 if the nested lookups deleted the whole match. The walk still ends, because
        // change is then at least one record down and the length has shrunk.
        i += matched;
      }
      return length;
    }
    case layout::subst_kind::reverse_chain:
      // Reverse chaining works from the last glyph to the first, so the context after a glyph is
      // already substituted when the glyph is tested. k stays one above the index, which lets the
      // unsigned counter stop correctly at start = 0.
      for (size_t k = start + length; k > start; --k) {
        size_t i = k - 1;
        if (skipped(i)) continue;
        auto r = reverse_chain_at(t, std::get<6>(subs), flags, i, buf);
        if (!r) return r.error();
      }
      return length;
  }
  return length;
}

read_result<size_t> apply_lookup_list(const gsub_table& t, const std::vector<layout::lookup_entry>& list,
                                      buffer& buf, size_t start, size_t length) {
  // Each lookup sees the output of the one before. An error stops the list and leaves the changes
  // made so far in the buffer.
  for (const auto& e : list) {
    auto r = apply_lookup(t, e.lookup_index, e.feature_tag, 0, buf, start, length);
    if (!r) return r;
    length = *r;
  }
  return length;
}

read_result<bool> apply_shaper_lookups(const gsub_table& t, tag::tag script, std::optional<tag::tag> lang,
                                       feature_mask mask, std::vector<raw_glyph>& glyphs,
                                       const std::function<glyph_predicate(tag::tag)>& pred) {
  // The list is chosen before the glyphs are moved out, so a failure here leaves the caller's
  // vector untouched.
  auto index = mask_lookup_list_index(t.cache, script, lang, mask);
  if (!index) return index.error();
  // Has to be computed before the move, which takes the glyphs away and with them the size.
  size_t limit = growth_limit(glyphs.size());
  buffer buf(std::move(glyphs), limit);
  size_t length = buf.size();
  std::optional<read_error> failed;
  // By position: applying a lookup never adds lists, but the list is read
  // afresh each time rather than held across the calls.
  for (size_t k = 0; k < t.cache.lookup_lists[*index].size(); ++k) {
    layout::lookup_entry e = t.cache.lookup_lists[*index][k];
    // The shaper is asked for a predicate for each lookup by its feature tag, so one call can
    // apply several features, each to different glyphs.
    auto r = apply_lookup(t, e.lookup_index, e.feature_tag, 0, buf, 0, length, pred(e.feature_tag));
    if (!r) {
      failed = r.error();
      break;
    }
    length = *r;
  }
  // The glyphs go back to the caller on failure too; returning first would leave it with the
  // moved-from vector.
  glyphs = buf.take();
  if (failed) return *failed;
  return true;
}

// ---- selection ----

read_result<feature_mask> supported_feature_mask(table_cache& cache, tag::tag script, std::optional<tag::tag> lang) {
  // This map depends on script and language alone, so the key's mask field is fixed at 0.
  layout::selection_key key{script, lang.value_or(tag_dflt), 0};
  if (auto it = cache.supported_features.find(key); it != cache.supported_features.end())
    return feature_mask::from_stored(it->second);
  feature_mask m;
  if (const auto* sys = choose_lang_sys(cache, script, lang)) {
    for (uint16_t fi : sys->feature_indices) {
      auto rec = layout::feature_by_index(cache.layout_table, fi);
      if (!rec) return rec.error();
      m = m | feature_mask_bit((*rec)->feature_tag);
    }
  }
  // Reached only when every feature index could be read, so a failure is not cached. A missing
  // script or language system is cached as supporting nothing.
  cache.supported_features.emplace(key, m.bits);
  return m;
}

namespace {
// The first feature record with tag t among the system's indices, checking
// every index it passes.
read_result<const layout::feature_record*> first_feature(const layout::layout_lists& l, const layout::lang_sys& sys,
                                                         tag::tag t) {
  return layout::feature_by_tag(l, sys, t);
}
}  // namespace

read_result<size_t> mask_lookup_list_index(table_cache& cache, tag::tag script, std::optional<tag::tag> lang,
                                           feature_mask mask) {
  layout::selection_key key{script, lang.value_or(tag_dflt), mask.bits};
  if (auto it = cache.lookup_list_index.find(key); it != cache.lookup_list_index.end()) return it->second;
  const auto* sys = choose_lang_sys(cache, script, lang);
  if (!sys) {
    // Callers read lookup_lists at whatever index they get, so list 0 must exist before the first
    // request, and must be empty if a script the font lacks is to pass unchanged.
    cache.lookup_list_index.emplace(key, 0);
    return size_t{0};
  }
  // Keyed by lookup index, because GSUB applies lookups in the order of the lookup list, not of
  // the features. A lookup shared by two features runs once, under the tag of the higher bit: one
  // shared by liga and rlig is listed as rlig.
  std::map<uint16_t, tag::tag> chosen;
  const auto& l = cache.layout_table;
  if (l.features) {
    for (size_t b = 0; b < feature_bit_count; ++b) {
      if (!(mask.bits >> b & 1)) continue;
      tag::tag t = mask_table[b].t;
      auto rec = first_feature(l, *sys, t);
      if (!rec) return rec.error();
      // One bit asks for either vertical feature: vrt2 is preferred, and vert is used only if the
      // system has no vrt2. t changes as well, so that the entries carry the tag that was really
      // found.
      if (!*rec && t == tag_vrt2) {
        t = tag_vert;
        rec = first_feature(l, *sys, t);
        if (!rec) return rec.error();
      }
      if (*rec)
        for (uint16_t li : (*rec)->table.lookup_indices) chosen[li] = t;
    }
  }
  std::vector<layout::lookup_entry> list;
  for (auto [li, t] : chosen) list.push_back({li, t});
  // Lists are appended, so an index that was handed out or cached earlier keeps its meaning.
  cache.lookup_lists.push_back(std::move(list));
  size_t index = cache.lookup_lists.size() - 1;
  cache.lookup_list_index.emplace(key, index);
  return index;
}

binary::basic_result<bool, shape_error> has_gsub_features(table_cache& cache, tag::tag script,
                                                          std::optional<tag::tag> lang, feature_mask mask) {
  auto m = supported_feature_mask(cache, script, lang);
  if (!m) return shape_error{m.error()};
  return m->contains(mask);
}

// Finds the digits around the first slash and returns the offsets of the first and last of them,
// counted from start, not from the buffer's beginning. For a12/34b the slash is at 3 and the
// result is (1, 5). Digits and slash are known by the character a glyph came from, as glyph ids
// differ between fonts.
std::optional<std::pair<size_t, size_t>> find_fraction_span(const buffer& buf, size_t start) {
  auto digit = [&](size_t i) {
    const auto& o = buf[i].origin;
    return o.is_char && o.c >= U'0' && o.c <= U'9';
  };
  for (size_t s = start; s < buf.size(); ++s) {
    const auto& o = buf[s].origin;
    if (!(o.is_char && o.c == U'/')) continue;
    size_t num = s;
    while (num > start && digit(num - 1)) --num;
    size_t den = s;
    while (den + 1 < buf.size() && digit(den + 1)) ++den;
    if (num == s || den == s) return std::nullopt;
    return std::pair(num - start, den - start);
  }
  return std::nullopt;
}

// ---- entry ----

namespace {

// Has to agree with shaper_class: a script listed here whose class is default_shaper would get no
// substitution in shape_gsub, as the mask route is then not taken either.
bool has_complex_shaper(tag::tag s) {
  static constexpr tag::tag complex[] = {
      tag::make("arab"), tag::make("beng"), tag::make("deva"), tag::make("gujr"), tag::make("guru"),
      tag::make("knda"), tag::make("mlym"), tag::make("orya"), tag::make("sinh"), tag::make("taml"),
      tag::make("telu"), tag::make("khmr"), tag::make("thai"), tag::make("lao "), tag::make("syrc"),
  };
  for (tag::tag t : complex)
    if (t == s) return true;
  return false;
}

// Whether no lookup of the list may act at any glyph of the buffer (see
// layout::list_firsts), so that applying the list would leave it as it is.
bool passes_untouched(const gsub_table& t, size_t index, const buffer& buf) {
  auto& all = t.cache.lookup_list_firsts;
  if (all.size() <= index) all.resize(index + 1);
  layout::list_firsts& firsts = all[index];
  using state = layout::list_firsts::state;
  if (firsts.s == state::unknown) {
    // Set before the loop, so a table without lookups ends as known with an empty set, and every
    // buffer passes.
    firsts.s = state::known;
    if (const auto& lookups = t.cache.layout_table.lookups) {
      for (const auto& e : t.cache.lookup_lists[index]) {
        auto fetched = layout::fetch_subst_lookup(*lookups, t.cache, e.lookup_index);
        if (!fetched) {
          // An unreadable lookup turns the shortcut off for this list instead of failing here; the
          // ordinary walk then fetches it and reports the error.
          firsts = {state::unusable, {}};
          break;
        }
        firsts.glyphs.add((*fetched)->firsts);
      }
    }
  }
  if (firsts.s != state::known) return false;
  // Checking the present glyphs once is enough, although lookups can bring in new ones: the first
  // lookup to act would need a glyph from the joint set, and there is none.
  for (size_t i = 0; i < buf.size(); ++i)
    if (firsts.glyphs.holds(buf[i].glyph_index)) return false;
  return true;
}

read_result<bool> mask_path(const gsub_table& t, tag::tag script, std::optional<tag::tag> lang, feature_mask mask,
                            buffer& buf) {
  // Neighbouring runs often ask for the same thing, so the last choice is kept in front of the two
  // maps. It is keyed by the mask as asked, which saves the reduction to supported features as
  // well.
  auto& last = t.cache.last_mask_choice;
  const layout::selection_key asked{script, lang.value_or(tag_dflt), mask.bits};
  feature_mask reduced;  // left empty by a kept choice, which never holds the fraction feature
  size_t index;
  if (last.known && last.key == asked) {
    index = last.index;
  } else {
    auto supported = supported_feature_mask(t.cache, script, lang);
    if (!supported) return supported.error();
    // Requests that differ only in features the font lacks come down to the same mask here and
    // share one list.
    reduced = mask & *supported;
    auto found = mask_lookup_list_index(t.cache, script, lang, reduced);
    if (!found) return found.error();
    index = *found;
    if (!(reduced.bits & bit(frac).bits)) last = {asked, index, true};
  }
  if (!(reduced.bits & bit(frac).bits)) {
    if (passes_untouched(t, index, buf)) return true;
    auto r = apply_lookup_list(t, t.cache.lookup_lists[index], buf, 0, buf.size());
    if (!r) return r.error();
    return true;
  }
  // The same features without frac, for the glyphs outside fractions; the list chosen above
  // includes frac and is meant for the digits and their slash.
  auto plain_index = mask_lookup_list_index(t.cache, script, lang, {reduced.bits & ~bit(frac).bits});
  if (!plain_index) return plain_index.error();
  // Copies: applying a list may add lists to the cache.
  const std::vector<layout::lookup_entry> fraction_list = t.cache.lookup_lists[index];
  const std::vector<layout::lookup_entry> plain_list = t.cache.lookup_lists[*plain_index];
  size_t p = 0;
  // Alternates between the plain stretch before a fraction and the fraction itself. a12/34b gets
  // the plain list on 1 glyph, the fraction list on 5 and the plain list on the last. p advances
  // by the returned lengths, since both lists can change the number of glyphs.
  while (p < buf.size()) {
    auto span = find_fraction_span(buf, p);
    if (!span) {
      auto r = apply_lookup_list(t, plain_list, buf, p, buf.size() - p);
      if (!r) return r.error();
      break;
    }
    auto [k, e] = *span;
    if (k > 0) {
      auto r = apply_lookup_list(t, plain_list, buf, p, k);
      if (!r) return r.error();
      p += *r;
    }
    auto r = apply_lookup_list(t, fraction_list, buf, p, e - k + 1);
    if (!r) return r.error();
    p += *r;
  }
  return true;
}

read_result<bool> custom_path(const gsub_table& t, tag::tag script, std::optional<tag::tag> lang,
                              const std::vector<feature_info>& features, buffer& buf) {
  // Unlike mask_path this caches nothing and has no fallback from vrt2 to vert: only the listed
  // tags are looked up. A script the font doesn't know is a success with nothing changed.
  const auto* sys = choose_lang_sys(t.cache, script, lang);
  if (!sys) return true;
  // Gives lookup index order again; a lookup shared by several features carries the tag of the one
  // listed last.
  std::map<uint16_t, tag::tag> chosen;
  for (const auto& f : features) {
    auto rec = first_feature(t.cache.layout_table, *sys, f.feature_tag);
    if (!rec) return rec.error();
    if (*rec)
      for (uint16_t li : (*rec)->table.lookup_indices) chosen[li] = f.feature_tag;
  }
  if (!t.cache.layout_table.lookups) return true;
  for (auto [li, tg] : chosen) {
    size_t alternate = 0;
    for (const auto& f : features)
      if (f.feature_tag == tg) {
        // If a tag is listed twice, the first entry's alternate counts. No number means alternate
        // 0.
        alternate = f.alternate.value_or(0);
        break;
      }
    size_t start = 0, length = buf.size();
    // The final form applies to the last glyph only: for 5 glyphs the range starts at 4 with
    // length 1. The size is read anew for each lookup, since earlier ones may have moved the end.
    if (tg == tag_fina && !buf.empty()) {
      start = length - 1;
      length = 1;
    }
    auto r = apply_lookup(t, li, tg, alternate, buf, start, length);
    if (!r) return r.error();
  }
  return true;
}

}  // namespace

namespace {
uint16_t vector_id_of(const void* data, size_t i) {
  return (*static_cast<const std::vector<raw_glyph>*>(data))[i].glyph_index;
}

// Whether one lookup would substitute at the index (nothing changed).
read_result<bool> lookup_would_apply(const layout::subst_lookup& lookup, const layout::glyph_definitions* gdef,
                                     const context::glyph_view& v, size_t index) {
  // Makes the same choices as apply_lookup for a single position, but only reads, so a shaper can
  // ask what a font would do before it reorders or marks glyphs.
  match_flags flags = match_flags::from_lookup_flag(lookup.lookup_flag);
  uint16_t g = v.id(index);
  if (!context::is_unignored(flags, gdef, g)) return false;
  const auto& subs = lookup.subtables;
  context::match_context m{gdef, flags, v, index};
  // For these two kinds coverage decides: the first covering subtable gives true, and a coverage
  // index without an entry is an error, as it is when the lookup is applied.
  auto covered_index = [&](const auto& tables, auto size_of) -> read_result<bool> {
    for (const auto& s : tables) {
      auto ci = layout::coverage_index(*s.cov, g);
      if (!ci) continue;
      if (*ci >= size_of(s)) return read_error::bad_index;
      return true;
    }
    return false;
  };
  switch (static_cast<layout::subst_kind>(subs.index())) {
    case layout::subst_kind::single: {
      auto r = first_substitute(std::get<0>(subs), [&](const layout::single_subst& s) {
        return layout::single_substitute(s, g);
      });
      if (!r) return r.error();
      return r->has_value();
    }
    case layout::subst_kind::multiple:
      return covered_index(std::get<1>(subs), [](const layout::multiple_subst& s) { return s.sequences.size(); });
    case layout::subst_kind::alternate:
      return covered_index(std::get<2>(subs), [](const layout::alternate_subst& s) { return s.alternate_sets.size(); });
    case layout::subst_kind::ligature:
      for (const auto& s : std::get<3>(subs)) {
        auto set = layout::ligature_set_of(s, g);
        if (!set) return set.error();
        if (!*set) continue;
        for (const auto& lig : **set)
          if (context::match_forward(flags, gdef, context::match_sequence::of_glyphs(lig.component_glyphs), v, index)
                  .matched)
            return true;
      }
      return false;
    case layout::subst_kind::context:
    case layout::subst_kind::chain_context: {
      // A matching rule is enough; its nested lookups are not tried.
      auto r = find_rule(lookup, m);
      if (!r) return r.error();
      return r->has_value();
    }
    case layout::subst_kind::reverse_chain: {
      auto r = first_substitute(std::get<6>(subs), [&](const layout::reverse_chain_single_subst& s) {
        return context::find_reverse_chain_substitute(s, m);
      });
      if (!r) return r.error();
      return r->has_value();
    }
  }
  return false;
}
}  // namespace

read_result<bool> feature_would_apply(table_cache& cache, const layout::glyph_definitions* gdef,
                                      const layout::lang_sys& sys, tag::tag feature,
                                      const std::vector<raw_glyph>& glyphs, size_t index) {
  const auto& l = cache.layout_table;
  if (!l.features) return false;
  auto rec = first_feature(l, sys, feature);
  if (!rec) return rec.error();
  if (!*rec || !l.lookups) return false;
  context::glyph_view v{&glyphs, glyphs.size(), vector_id_of};
  for (uint16_t li : (*rec)->table.lookup_indices) {
    auto fetched = layout::fetch_subst_lookup(*l.lookups, cache, li);
    if (!fetched) return fetched.error();
    // An index past the end can match nothing, but the remaining lookups are still fetched, so an
    // unreadable one is reported whatever the index.
    if (index >= glyphs.size()) continue;
    auto r = lookup_would_apply(**fetched, gdef, v, index);
    if (!r || *r) return r;
  }
  return false;
}

// U+200C and U+200D are the zero width non-joiner and joiner. They must stay until the lookups
// have run, which may match them, and are of no use afterwards.
void remove_joiner_glyphs(std::vector<raw_glyph>& glyphs) {
  std::erase_if(glyphs, [](const raw_glyph& g) { return g.origin.is_char && (g.origin.c == 0x200C || g.origin.c == 0x200D); });
}

void reset_missing_glyphs(std::vector<raw_glyph>& glyphs, uint16_t glyph_count) {
  for (auto& g : glyphs) {
    // Valid ids run from 0 to glyph_count - 1: with 500 glyphs, 499 is kept and 500 is reset.
    if (g.glyph_index < glyph_count) continue;
    // Keep the characters: dropping them would lose the text from the
    // document's text layer along with the glyph.
    raw_glyph reset;
    reset.unicodes = std::move(g.unicodes);
    g = std::move(reset);
  }
}

std::optional<shape_error> shape_gsub(uint16_t dotted_circle, table_cache& cache,
                                      const layout::glyph_definitions* gdef, tag::tag script,
                                      std::optional<tag::tag> lang, const feature_request& features,
                                      uint16_t glyph_count, std::vector<raw_glyph>& glyphs) {
  const auto* mask = std::get_if<feature_mask>(&features);
  if (mask && has_complex_shaper(script)) {
    std::optional<shape_error> e;
    using char_class::shaper;
    // A mask only opens this route; its bits are not passed on to the shapers.
    switch (char_class::shaper_class(script)) {
      case shaper::indic: e = indic::gsub_apply_indic(dotted_circle, cache, gdef, script, lang, glyphs); break;
      case shaper::arabic: e = arabic::gsub_apply_arabic(cache, gdef, script, lang, glyphs); break;
      case shaper::syriac: e = arabic::gsub_apply_syriac(cache, gdef, script, lang, glyphs); break;
      case shaper::thai_lao: e = thai_lao::gsub_apply_thai_lao(cache, gdef, script, lang, glyphs); break;
      case shaper::khmer: e = khmer::gsub_apply_khmer(dotted_circle, cache, gdef, script, lang, glyphs); break;
      case shaper::default_shaper: break;
    }
    if (!e) remove_joiner_glyphs(glyphs);
    reset_missing_glyphs(glyphs, glyph_count);
    return e;
  }
  // Taken before the move, as in apply_shaper_lookups.
  size_t limit = growth_limit(glyphs.size());
  buffer buf(std::move(glyphs), limit);
  gsub_table t{cache, gdef};
  read_result<bool> r = mask ? mask_path(t, script, lang, *mask, buf)
                             : custom_path(t, script, lang, std::get<1>(features), buf);
  glyphs = buf.take();
  // Joiners are removed only after a successful mask request; an explicit feature list keeps them.
  if (r && mask) remove_joiner_glyphs(glyphs);
  // Also after an error: no later stage may see a glyph the font lacks.
  reset_missing_glyphs(glyphs, glyph_count);
  if (!r) return shape_error{r.error()};
  return std::nullopt;
}

}  // namespace zelvar::glyphery::gsub
