// Text written by the built program in many scripts, read back by poppler:
// one line a page, set in the pinned Debian fonts (Latin with ligatures and
// kerning, Greek, Cyrillic, Hebrew, Arabic with lam-alef, Devanagari with
// conjuncts, reph and a pre-base matra, Thai, Japanese in the CID-keyed CFF
// Noto Sans CJK, emoji in the colour bitmaps of Noto Color Emoji).
// - `pdftotext` gives every line back exactly;
// - `pdffonts` lists every font as embedded, every font but the Type 3 ones
//   as a subset named "ZV…+", and a ToUnicode CMap on every font but the
//   simple MacRoman ones;
// - the file passes `qpdf --check`.
// A missing tool skips its checks, named.
//
// Deliberate differences, each checked against the very difference it names
// (text doubled, lost or changed never passes):
// - reader_bidi_marks: pdftotext wraps the runs of right-to-left lines in
//   the embedding controls U+202A..U+202E; only those code points are
//   removed from what it gives before comparing.
// - rtl_visual_order: a right-to-left run may come back in visual order; it
//   passes when it is exactly the line reversed, code point by code point.
// - indic_reordered_in_cluster: the glyphs of an Indic syllable stand in
//   visual order (a pre-base matra before its consonant, a reph after its
//   base), and so does their text; such a line passes when, cluster by
//   cluster of the expected line, the text holds the same code points in
//   another order. A cluster here is a grapheme cluster whose virama joins
//   the consonant after it (Devanagari conjunct linking), so that a whole
//   conjunct with its matra or reph is one cluster.
// Prints "pdf_text: N passed, M failed, K skipped".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "support/pinned_fonts.h"
#include "support/tools.h"
#include "unicode/grapheme_clusters.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvar;
using namespace zelvar::test;

enum class rule { none, rtl, indic };

struct line {
  const char* name;
  const char* lang;
  const char* attrs;  // extra attributes of the paragraph
  const char* text;
  rule allowed;
};

const line lines[] = {
    {"latin", "en", "", "The fine official office affluent waffle: AVAST Wave To", rule::none},
    {"greek", "el", "", "Ελληνικά: καλημέρα κόσμε", rule::none},
    {"cyrillic", "ru", "", "Русский текст: съешь же ещё", rule::none},
    {"hebrew", "he", " dir=\"rtl\"", "שלום עולם יפה", rule::rtl},
    {"arabic", "ar", " dir=\"rtl\"", "لا إله إلا السلام", rule::rtl},
    {"devanagari", "hi", "", "हिन्दी क्षत्रिय र्क कि प्रिय", rule::indic},
    {"thai", "th", "", "ภาษาไทย สวัสดีครับ", rule::none},
    {"cjk", "ja", " style=\"font-family: 'Noto Sans CJK JP'\"", "日本語の文章と漢字", rule::none},
    {"emoji", "en", " style=\"font-family: 'Noto Color Emoji'\"", "\U0001F600\U0001F389\U0001F44D", rule::none},
};

std::string document() {
  std::ostringstream h;
  h << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
       "@page { size: 400mm 60mm; margin: 5mm }\n"
       "p { break-after: page; white-space: nowrap; margin: 0; font-size: 14pt }\n"
       "</style></head><body>\n";
  for (const line& l : lines) h << "<p lang=\"" << l.lang << "\"" << l.attrs << ">" << l.text << "</p>\n";
  h << "</body></html>\n";
  return h.str();
}

codepoint::unicodes trimmed(const std::string& page) {
  codepoint::unicodes cps = utf8::string_to_list(page);
  auto blank = [](codepoint::unicode c) { return c == ' ' || c == '\n' || c == '\f'; };
  while (!cps.empty() && blank(cps.back())) cps.pop_back();
  cps.erase(cps.begin(), std::find_if_not(cps.begin(), cps.end(), blank));
  return cps;
}

bool is_bidi_mark(codepoint::unicode c) { return c >= 0x202A && c <= 0x202E; }

bool devanagari_consonant(codepoint::unicode c) {
  return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) || (c >= 0x0978 && c <= 0x097F);
}

// The lengths, in code points, of the clusters of the expected text.
std::vector<std::size_t> linked_clusters(const std::string& text) {
  std::vector<std::size_t> lengths;
  std::size_t from = 0;
  codepoint::unicode last = 0;
  for (std::size_t end : grapheme_clusters::cluster_ends(text, 0, text.size())) {
    const codepoint::unicodes cps = utf8::string_to_list(std::string_view(text).substr(from, end - from));
    if (last == 0x094D && devanagari_consonant(cps.front())) lengths.back() += cps.size();
    else lengths.push_back(cps.size());
    last = cps.back();
    from = end;
  }
  return lengths;
}

bool same_clusters(const std::string& text, const codepoint::unicodes& want, const codepoint::unicodes& got) {
  if (want.size() != got.size()) return false;
  std::size_t at = 0;
  for (std::size_t n : linked_clusters(text)) {
    codepoint::unicodes a(want.begin() + at, want.begin() + at + n), b(got.begin() + at, got.begin() + at + n);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return false;
    at += n;
  }
  return at == want.size();
}

std::string text_of(const codepoint::unicodes& cps) { return utf8::from_code_points_replacing(cps); }

void check_line(tally& t, const line& l, const std::string& page) {
  const codepoint::unicodes want = utf8::string_to_list(l.text);
  codepoint::unicodes got = trimmed(page);
  const bool marks = std::any_of(got.begin(), got.end(), is_bidi_mark);
  if (marks && l.allowed == rule::rtl) std::erase_if(got, is_bidi_mark);
  const std::string detail = "expected \"" + std::string(l.text) + "\", got \"" + text_of(got) + "\"";
  if (got == want) return t.check(true, l.name, "");
  if (l.allowed == rule::rtl && codepoint::unicodes(want.rbegin(), want.rend()) == got) {
    std::cout << "RULE rtl_visual_order: " << l.name << "\n";
    return t.check(true, l.name, "");
  }
  if (l.allowed == rule::indic && same_clusters(l.text, want, got)) {
    std::cout << "RULE indic_reordered_in_cluster: " << l.name << "\n";
    return t.check(true, l.name, "");
  }
  t.check(false, l.name, detail);
}

// pdffonts' table: name, type (one or two words), encoding, emb, sub, uni,
// object number and generation.
void check_fonts(tally& t, const std::string& listing) {
  std::istringstream in(listing);
  std::string row;
  int fonts = 0;
  while (std::getline(in, row)) {
    if (row.starts_with("name ") || row.starts_with("---") || row.empty()) continue;
    std::istringstream words(row);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 8) {
      t.check(false, "pdffonts row", "unreadable: " + row);
      continue;
    }
    ++fonts;
    const std::string& name = w[0];
    const std::string& uni = w[w.size() - 3];
    const std::string& sub = w[w.size() - 4];
    const std::string& emb = w[w.size() - 5];
    const bool type3 = row.find(" Type 3 ") != std::string::npos;
    const bool macroman = row.find(" MacRoman ") != std::string::npos && row.find(" CID ") == std::string::npos;
    t.check(emb == "yes", "embedded " + name, row);
    if (!type3) {
      const bool tagged = name.size() > 7 && name.starts_with("ZV") && name[6] == '+' &&
                          std::all_of(name.begin() + 2, name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
      t.check(sub == "yes" && tagged, "subset " + name, row);
    }
    if (!macroman) t.check(uni == "yes", "ToUnicode " + name, row);
  }
  // Every script's font is there: one for the Latin, Greek and Cyrillic
  // lines at least, and the emoji's Type 3 font.
  t.check(fonts >= 7, "font count", std::to_string(fonts) + " fonts:\n" + listing);
  t.check(listing.find("Type 3") != std::string::npos, "emoji as Type 3", listing);
  t.check(listing.find("CID Type 0C") != std::string::npos, "CJK as CID-keyed CFF", listing);
}

}  // namespace

int main(int argc, char** argv) {
  tally t;
  const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zelvar_pdf_text";
  fs::remove_all(out);
  fs::create_directories(out);
  if (auto missing = pin_fonts()) {
    t.skip("pdf_text", "pinned fonts not installed: " + *missing);
    return t.finish("pdf_text");
  }
  const std::string html = (out / "text.html").string(), pdf = (out / "text.pdf").string();
  {
    std::ofstream(html) << document();
  }
  const tool_run r = run({ZELVAR_BINARY, html, "-o", pdf}, (out / "zelvar").string());
  t.check(r.status == 0 && fs::exists(pdf), "conversion", "status " + std::to_string(r.status) + ": " + r.err);
  if (!fs::exists(pdf)) return t.finish("pdf_text");

  if (have("qpdf")) {
    const tool_run q = run({"qpdf", "--check", pdf}, (out / "qpdf").string());
    t.check(q.status == 0, "qpdf --check", q.out + q.err);
  } else {
    t.skip("qpdf --check", "qpdf is not installed");
  }
  if (have("pdftotext")) {
    int page = 1;
    for (const line& l : lines) {
      const std::string n = std::to_string(page++);
      const tool_run p =
          run({"pdftotext", "-enc", "UTF-8", "-f", n, "-l", n, pdf, "-"}, (out / ("page" + n)).string());
      check_line(t, l, p.out);
    }
  } else {
    t.skip("pdftotext", "pdftotext (poppler-utils) is not installed");
  }
  if (have("pdffonts")) check_fonts(t, run({"pdffonts", pdf}, (out / "pdffonts").string()).out);
  else t.skip("pdffonts", "pdffonts (poppler-utils) is not installed");
  return t.finish("pdf_text");
}
