/*
 * Builds small fonts from feature sources, shapes nothing itself, and brings the engine's result
 * and hb-shape's output into one form that tests can compare. load_fixture supplies the font and
 * its glyph names, and map_text turns characters into the glyphs the engine takes. On the way
 * back, positions resolves kerning, cursive joins and mark anchors into advances and offsets,
 * while hb_shape runs the external tool and parses the same values from its text. Loaded fonts are
 * kept for the whole process.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "support/fixture_fonts.h"
#include "support/scratch.h"

namespace zelvar::shaping_test {

namespace {

// Status is -1 if the pipe can't be opened, else what pclose returns, where 0 means the command
// succeeded. Output has to be read to its end before pclose.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

// Nothing is special to the shell inside single quotes but the quote itself, which closes, adds an
// escaped quote and reopens: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string source_dir() {
  const char* s = std::getenv("ZELVAR_SOURCE_DIR");
  return s ? s : ".";
}

}  // namespace

// A glyph's place in names is its id, so the list must follow the font's glyph order.
uint16_t fixture::id(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<uint16_t>(i);
  throw std::runtime_error("fixture has no glyph " + name);
}

std::vector<std::string> fixture::names_of(const std::vector<gsub::raw_glyph>& glyphs) const {
  std::vector<std::string> v;
  for (const auto& g : glyphs) v.push_back(g.glyph_index < names.size() ? names[g.glyph_index] : "?");
  return v;
}

std::vector<std::string> fixture::names_of(const std::vector<gpos::info>& infos) const {
  std::vector<std::string> v;
  for (const auto& i : infos) v.push_back(i.glyph.glyph_index < names.size() ? names[i.glyph.glyph_index] : "?");
  return v;
}

// A font is built once per name and later calls return copies that share the same font object, so
// a change to its caches reaches other tests. A failed build is not remembered: it fills why and
// is tried again next time.
std::optional<fixture> load_fixture(const std::string& name, std::string& why) {
  static test::scratch_dir dir;
  static std::map<std::string, fixture> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  const std::optional<std::string> built = test::build_fixture_font(name, dir.path.string(), why);
  if (!built) return std::nullopt;
  const std::string& out = *built;
  const std::string fea = source_dir() + "/tests/fonts/shaping/fixtures/" + name + ".fea";
  std::ifstream in(out, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto font = glyphery::shaping_font::font::open(bytes);
  if (!font) throw std::runtime_error("opening " + out + ": " + font.err().message);
  fixture f{out, *font, {".notdef"}};
  std::ifstream src(fea);
  for (std::string line; std::getline(src, line);) {
    if (line.rfind("# glyphs:", 0) != 0) continue;
    // The prefix is nine characters long. Each item is cut at its first = or :, so x=1:2 gives x,
    // and ids count up from 1 after .notdef.
    std::istringstream items(line.substr(9));
    for (std::string item; items >> item;) f.names.push_back(item.substr(0, item.find_first_of("=:")));
  }
  loaded.emplace(name, f);
  return f;
}

std::vector<gsub::raw_glyph> map_text(const glyphery::shaping_font::font& f, const std::u32string& text) {
  std::vector<gsub::raw_glyph> v;
  for (char32_t c : text) {
    gsub::raw_glyph g;
    g.unicodes = std::u32string(1, c);
    // A character the font lacks becomes glyph 0 but keeps its text in unicodes.
    g.glyph_index = f.glyph_for(c).value_or(0);
    g.origin = gsub::glyph_origin::from_char(c);
    v.push_back(std::move(g));
  }
  return v;
}

std::string to_text(const std::vector<shaped>& v) {
  std::string s = "[";
  for (const auto& g : v) {
    if (s.size() > 1) s += "|";
    s += std::to_string(g.g) + "@" + std::to_string(g.dx) + "," + std::to_string(g.dy) + "+" + std::to_string(g.ax);
  }
  return s + "]";
}

std::vector<shaped> positions(const glyphery::shaping_font::font& f, const std::vector<gpos::info>& infos,
                              bool rtl) {
  size_t n = infos.size();
  std::vector<shaped> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = {infos[i].glyph.glyph_index, f.advance(infos[i].glyph.glyph_index) + infos[i].kerning, 0, 0};
  // Cursive attachment as the oracle does it: the first glyph's advance ends
  // at its exit anchor, the second is pulled back to its entry anchor, and
  // the glyph that hangs on the other takes the height difference of the
  // anchors plus the height of the one it hangs on.
  std::vector<std::optional<size_t>> hangs_on(n);
  // Joins are taken in index order because a glyph already pulled back by one join has a changed
  // dx, which its own exit must include. Left to right, an exit at 500 makes the first advance
  // 500; an entry at 30 turns the next glyph's advance of 600 into 570 and its dx into -30.
  for (size_t i = 0; i < n; ++i) {
    const auto* c = std::get_if<gpos::cursive_anchor>(&infos[i].place);
    if (!c || c->next_index >= n) continue;
    size_t j = c->next_index;
    if (!rtl) {
      out[i].ax = c->exit.x + out[i].dx;
      int d = c->entry.x + out[j].dx;
      out[j].ax -= d;
      out[j].dx -= d;
    } else {
      int d = c->exit.x + out[i].dx;
      out[i].ax -= d;
      out[i].dx -= d;
      out[j].ax = c->entry.x + out[j].dx;
    }
    if (c->right_to_left) {
      out[i].dy = c->entry.y - c->exit.y;
      hangs_on[i] = j;
    } else {
      out[j].dy = c->exit.y - c->entry.y;
      hangs_on[j] = i;
    }
  }
  // Heights add up along a chain, so the glyph hung on must be finished first: forwards for those
  // hanging on an earlier glyph, backwards for the rest. Steps of 0, 100, 100 become 0, 100, 200.
  for (size_t i = 0; i < n; ++i)
    if (hangs_on[i] && *hangs_on[i] < i) out[i].dy += out[*hangs_on[i]].dy;
  for (size_t k = n; k > 0; --k)
    if (hangs_on[k - 1] && *hangs_on[k - 1] > k - 1) out[k - 1].dy += out[*hangs_on[k - 1]].dy;
  // Pens: the sum of the advances to the left, in visual order.
  std::vector<int> pen(n);
  // Pens need the advances left by the cursive step. For right-to-left text the last glyph is
  // leftmost and gets pen 0.
  int x = 0;
  for (size_t k = 0; k < n; ++k) {
    size_t i = rtl ? n - 1 - k : k;
    pen[i] = x;
    x += out[i].ax;
  }
  // Going upwards lets a mark on an earlier mark use that one's final offset. With the base at pen
  // 0, its anchor at 400, the mark's pen at 600 and its own anchor at 100, dx is 400 - 600 - 100 =
  // -300.
  for (size_t i = 0; i < n; ++i) {
    if (auto d = std::get_if<gpos::distance>(&infos[i].place)) {
      out[i].dx += d->dx;
      out[i].dy += d->dy;
    } else if (auto m = std::get_if<gpos::mark_anchor>(&infos[i].place)) {
      const shaped& base = out[m->base_index];
      out[i].dx = pen[m->base_index] + base.dx + m->base_anchor.x - pen[i] - m->mark.x;
      out[i].dy = base.dy + m->base_anchor.y - m->mark.y;
    }
  }
  return out;
}

bool have_hb_shape() {
  int status = 0;
  run("hb-shape --version >/dev/null 2>&1", status);
  return status == 0;
}

std::optional<std::vector<shaped>> hb_shape(const std::string& font_path, const std::string& text,
                                            const std::string& features, const std::string& script,
                                            const std::string& language, bool rtl, std::string& why) {
  // A missing tool is reported through why so that tests can skip; a run that fails throws
  // instead.
  if (!have_hb_shape()) {
    why = "hb-shape (libharfbuzz-bin) is not installed";
    return std::nullopt;
  }
  // Numeric glyph ids without clusters keep the output simple to parse, and a size of upem keeps
  // it in font units.
  std::string cmd = "hb-shape --no-glyph-names --no-clusters --font-size=upem --remove-default-ignorables";
  if (!features.empty()) cmd += " --features=" + quote(features);
  if (!script.empty()) cmd += " --script=" + quote(script);
  if (!language.empty()) cmd += " --language=" + quote(language);
  if (rtl) cmd += " --direction=rtl";
  int status = 0;
  std::string out = run(cmd + " " + quote(font_path) + " --text=" + quote(text) + " 2>&1", status);
  if (status != 0 || out.size() < 2 || out[0] != '[') throw std::runtime_error("hb-shape failed: " + out);
  std::vector<shaped> v;
  std::string body = out.substr(1, out.find(']') - 1);
  std::istringstream items(body);
  for (std::string item; std::getline(items, item, '|');) {
    shaped s;
    // stoi stops at the first character that isn't part of the number, so 12@-30,5+600 reads as
    // glyph 12, offset -30,5 and advance 600. The offset part may be absent.
    s.g = static_cast<uint16_t>(std::stoi(item));
    if (auto at = item.find('@'); at != std::string::npos) {
      s.dx = std::stoi(item.substr(at + 1));
      s.dy = std::stoi(item.substr(item.find(',', at) + 1));
    }
    if (auto plus = item.find('+'); plus != std::string::npos) s.ax = std::stoi(item.substr(plus + 1));
    v.push_back(s);
  }
  // The tool prints glyphs in visual order; reversing them gives the text order that positions
  // returns.
  if (rtl) std::reverse(v.begin(), v.end());
  return v;
}

}  // namespace zelvar::shaping_test
