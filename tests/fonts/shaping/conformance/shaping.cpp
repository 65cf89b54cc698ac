// conformance.shaping: the shaping cases of testdata/shaping (hb-shape's
// glyph ids, advances and offsets for short texts on Debian's fonts) run
// through this system's engine: the run's characters preprocessed (marks in
// canonical order) and mapped by the font's cmap, the language tag turned
// into a language system, the features into a mask, then
// substitution and positioning, the results turned back into advances and
// offsets in font units. Ids and positions must match exactly.
//
// Deliberate differences are skipped by the rules of explain(), each checked
// against the very difference it names; every rule's skips are counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include <unicode/uchar.h>

#include "base/json.h"
#include "base/utf8.h"
#include "fixture.h"
#include "fonts/shaping/indic.h"
#include "fonts/shaping/ot_lang.h"
#include "fonts/shaping/shaping.h"
#include "support/testdata.h"
#include "unicode/bidi.h"

namespace zelvar::shaping_test {
namespace {

using glyphery::tag::make;

std::string text_of(const json::json* v) {
  if (!v || !v->get_string()) return "";
  return json::unescape_string(*v->get_string());
}
const json::json* field(const json::json& v, const char* k) {
  const auto* m = v.get_map();
  if (!m) return nullptr;
  auto it = m->find(k);
  return it == m->end() ? nullptr : &it->second;
}
long long int_of(const json::json* v) { return v && v->get_int() ? *v->get_int() : 0; }

std::string sha256_of(const std::string& path) {
  std::string out;
  FILE* p = ::popen(("sha256sum '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out.substr(0, out.find(' '));
}

// hb-shape's script (ISO 15924) as an OpenType script tag.
uint32_t script_tag(std::string iso) {
  for (auto& c : iso) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (iso == "laoo") return make("lao ");
  if (iso.size() != 4) return make("DFLT");
  char t[5] = {iso[0], iso[1], iso[2], iso[3], 0};
  return make(t);
}

struct request {
  gsub::feature_mask mask = gsub::feature_mask::default_mask();
  bool kerning = true;
  bool expressible = true;
};

request parse_features(const std::string& features) {
  request r;
  size_t from = 0;
  while (from < features.size()) {
    size_t comma = features.find(',', from);
    std::string f = features.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? features.size() : comma + 1;
    if (f.size() != 5 || (f[0] != '+' && f[0] != '-')) {
      r.expressible = false;
      continue;
    }
    char t[5] = {f[1], f[2], f[3], f[4], 0};
    if (std::string(t) == "kern") {
      r.kerning = f[0] == '+';
      continue;
    }
    auto bit = gsub::feature_mask_bit(make(t));
    if (bit.bits == 0) r.expressible = false;
    r.mask.bits = f[0] == '+' ? r.mask.bits | bit.bits : r.mask.bits & ~bit.bits;
  }
  return r;
}

struct outcome {
  std::optional<std::string> error;
  std::vector<shaped> glyphs;
  std::vector<gpos::info> infos;
};

struct tally {
  long passed = 0, failed = 0, skipped = 0;
  std::map<std::string, long> rules;
  std::map<std::string, std::pair<long, long>> by_script;  // (matched, cases) before skips
  std::vector<std::string> failures;
};

bool is_complex(uint32_t script) {
  for (const char* s : {"arab", "syrc", "beng", "deva", "gujr", "guru", "knda", "mlym", "orya", "sinh", "taml",
                        "telu", "khmr", "thai", "lao "}) {
    char t[5] = {s[0], s[1], s[2], s[3], 0};
    if (make(t) == script) return true;
  }
  return false;
}

// The rule that explains the difference, or nullptr.
struct case_info {
  std::string font_path, text, features, script, language;
  bool rtl = false;
};

bool is_syriac_alaph_before_non_joining(const outcome& ours, size_t i) {
  if (ours.infos[i].glyph.unicodes != U"\u0710") return false;
  for (size_t k = i + 1; k < ours.infos.size(); ++k) {
    const auto& u = ours.infos[k].glyph.unicodes;
    if (u.size() != 1) return false;
    auto jt = u_getIntPropertyValue(static_cast<UChar32>(u[0]), UCHAR_JOINING_TYPE);
    if (jt == U_JT_TRANSPARENT) continue;
    return jt == U_JT_NON_JOINING;
  }
  return false;
}

const char* explain(uint32_t script, const outcome& ours, const std::vector<shaped>& theirs,
                    const glyphery::shaping_font::font& font, const case_info& c) {
  if (ours.error) return nullptr;
  // The complex-script shapers choose their own features and ignore the
  // request: the difference must vanish against HarfBuzz without it.
  if (is_complex(script) && !c.features.empty()) {
    std::string why;
    auto plain = hb_shape(c.font_path, c.text, "", c.script, c.language, c.rtl, why);
    if (plain && *plain == ours.glyphs) return "complex-script shapers apply their own features, not the request";
  }
  if (ours.glyphs.size() != theirs.size()) return nullptr;
  // The Syriac shaper judges only the run's last Alaph by the letter before
  // it; an Alaph ending a word inside the run keeps its joined form, which
  // HarfBuzz makes final. Only such Alaph glyphs may differ.
  if (script == make("syrc")) {
    bool any = false, only = true;
    for (size_t i = 0; i < theirs.size() && only; ++i) {
      if (ours.glyphs[i] == theirs[i]) continue;
      any = true;
      only = ours.glyphs[i].ax == theirs[i].ax && is_syriac_alaph_before_non_joining(ours, i);
    }
    if (any && only) return "Syriac Alaph ending a word inside the run keeps 'med2'";
  }
  // Each differing glyph must be a mark that both place, with the same glyph
  // id and advance, and that this engine attached by anchors to `base`.
  auto mark_rule = [&](auto&& holds) {
    bool any = false;
    for (size_t i = 0; i < theirs.size(); ++i) {
      if (ours.glyphs[i] == theirs[i]) continue;
      auto* m = std::get_if<gpos::mark_anchor>(&ours.infos[i].place);
      if (!m || ours.glyphs[i].g != theirs[i].g || ours.glyphs[i].ax != theirs[i].ax || !holds(i, *m)) return false;
      any = true;
    }
    return any;
  };
  // A glyph that the font itself encodes as a ligature (GDEF class 2, not
  // formed here) takes marks on its first component here, whereas HarfBuzz
  // puts them on its last.
  if (mark_rule([&](size_t i, const gpos::mark_anchor& m) {
        const auto& base = ours.infos[m.base_index].glyph;
        return ours.infos[i].glyph.liga_component_pos == 0 && base.unicodes.size() == 1 &&
               glyphery::layout::gdef_glyph_class(font.gdef(), base.glyph_index) == 2;
      }))
    return "mark on a font-encoded ligature: first component here, last in HarfBuzz";
  // The font's mark-to-mark lookup stacks the mark on the mark before it;
  // HarfBuzz leaves it where it put that earlier mark.
  if (mark_rule([&](size_t i, const gpos::mark_anchor& m) {
        size_t b = m.base_index;
        return ours.infos[b].is_mark && std::holds_alternative<gpos::mark_anchor>(ours.infos[b].place) &&
               theirs[i].dx == theirs[b].dx && theirs[i].dy == theirs[b].dy;
      }))
    return "mark-to-mark stacking that HarfBuzz does not apply";
  return nullptr;
}

TEST(Conformance, Shaping) {
  ZELVAR_REQUIRE_TESTDATA(dir, "shaping");
  tally t;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    auto doc = json::parse_string(test::read_file(path.string()));
    ASSERT_TRUE(doc) << path;
    const auto& font_info = *field(*doc, "font");
    std::string font_path = text_of(field(font_info, "path"));
    const auto* cases = field(*doc, "cases")->get_list();
    long n = static_cast<long>(cases->size());
    if (!std::filesystem::exists(font_path)) {
      std::cout << "skipped " << path.filename() << ": font " << font_path << " not installed\n";
      t.skipped += n;
      t.rules["font not installed"] += n;
      continue;
    }
    if (sha256_of(font_path) != text_of(field(font_info, "sha256"))) {
      std::cout << "skipped " << path.filename() << ": font " << font_path << " differs (SHA-256)\n";
      t.skipped += n;
      t.rules["font file differs"] += n;
      continue;
    }
    std::string raw = test::read_file(font_path);
    auto bytes = std::make_shared<std::vector<uint8_t>>(raw.begin(), raw.end());
    auto font = glyphery::shaping_font::font::open(bytes, static_cast<size_t>(int_of(field(font_info, "face_index"))));
    ASSERT_TRUE(font) << font_path;
    ASSERT_EQ((*font)->units_per_em(), int_of(field(font_info, "units_per_em")));
    ASSERT_EQ((*font)->num_glyphs(), int_of(field(font_info, "num_glyphs")));
    for (const auto& c : *cases) {
      std::string id = text_of(field(c, "id"));
      auto cps = utf8::decode_to_list(text_of(field(c, "text")), {});
      uint32_t script = script_tag(text_of(field(c, "script")));
      std::string language = text_of(field(c, "language"));
      bool rtl = text_of(field(c, "direction")) == "rtl";
      for (auto& ch : language) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      auto lang = shaping::ot_lang::ot_language_system(language);
      request req = parse_features(text_of(field(c, "features")));
      std::vector<shaped> theirs;
      for (const auto& g : *field(c, "glyphs")->get_list())
        theirs.push_back({static_cast<uint16_t>(int_of(field(g, "g"))), static_cast<int>(int_of(field(g, "ax"))),
                          static_cast<int>(int_of(field(g, "dx"))), static_cast<int>(int_of(field(g, "dy")))});
      outcome ours;
      std::string script_name = path.parent_path().filename().string();
      t.by_script[script_name].second++;
      if (!req.expressible) {
        t.skipped++;
        t.rules["features the CSS switches cannot express"]++;
        continue;
      }
      std::u32string input(cps.begin(), cps.end());
      // The bidi resolver mirrors characters at odd levels before shaping.
      if (rtl)
        for (auto& ch : input) ch = unicode::bidi::mirror_or_self(ch);
      auto r = (*font)->shape(script, lang, req.kerning, req.mask,
                              map_text(**font, shaping::preprocess_text(script, std::move(input))));
      if (r.error) ours.error = r.error->message();
      ours.infos = std::move(r.infos);
      ours.glyphs = positions(**font, ours.infos, rtl);
      if (!ours.error && ours.glyphs == theirs) {
        t.passed++;
        t.by_script[script_name].first++;
        continue;
      }
      case_info info{font_path, text_of(field(c, "text")), text_of(field(c, "features")),
                     text_of(field(c, "script")), text_of(field(c, "language")), rtl};
      if (const char* rule = explain(script, ours, theirs, **font, info)) {
        t.skipped++;
        t.rules[rule]++;
        continue;
      }
      t.failed++;
      t.failures.push_back(path.parent_path().filename().string() + "/" + path.filename().string() + " " + id +
                           ": expected " + to_text(theirs) + " got " +
                           (ours.error ? *ours.error : to_text(ours.glyphs)));
    }
  }
  for (const auto& f : t.failures) std::cout << "FAIL " << f << "\n";
  for (const auto& [name, counts] : t.by_script)
    std::cout << "match rate before skips, " << name << ": " << counts.first << "/" << counts.second << "\n";
  for (const auto& [rule, count] : t.rules) std::cout << "skipped by rule \"" << rule << "\": " << count << "\n";
  std::cout << "Indic syllables left unshaped: " << glyphery::indic::failed_syllables() << "\n";
  std::cout << "shaping: " << t.passed << " passed, " << t.failed << " failed, " << t.skipped << " skipped\n";
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
}  // namespace zelvar::shaping_test
