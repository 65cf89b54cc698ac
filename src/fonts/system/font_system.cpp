#include "fonts/system/font_system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>

#include "base/keyword.h"
#include "fonts/glyphery/tables.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::font_system {

namespace {

// fontconfig keeps process-wide state behind its configurations; one lock
// keeps jobs of control mode from building or listing at the same time.
std::mutex& fontconfig_mutex() {
  static std::mutex m;
  return m;
}

// A configuration read ahead by prefetch_configuration: the reading
// thread's result, null when fontconfig failed.
struct read_ahead {
  std::mutex mutex;
  std::future<FcConfig*> config;
  // A configuration that no job took (a run that stopped before its job
  // began) is freed here, once its thread is done.
  ~read_ahead() {
    if (!config.valid()) return;
    try {
      if (FcConfig* c = config.get()) FcConfigDestroy(c);
    } catch (...) {
      // A read that failed has nothing to free, and exit must not stop here.
    }
  }
};

read_ahead& prefetched() {
  // The mutex the reading thread takes is made first, so that it outlives
  // this cell, whose end waits for a thread still reading at exit.
  fontconfig_mutex();
  static read_ahead r;
  return r;
}

// The configuration read ahead, if one was started; waits for it. Called
// without the fontconfig mutex, which the reading thread holds.
std::optional<FcConfig*> take_prefetched() {
  auto& r = prefetched();
  std::lock_guard hold(r.mutex);
  if (!r.config.valid()) return std::nullopt;
  return r.config.get();
}

struct pattern_deleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct object_set_deleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct font_set_deleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_deleter>;
using object_set_ptr = std::unique_ptr<FcObjectSet, object_set_deleter>;
using font_set_ptr = std::unique_ptr<FcFontSet, font_set_deleter>;

// Outline formats FreeType reports for sfnt faces.
bool is_sfnt_face(FcPattern* p) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* f = reinterpret_cast<const char*>(format);
  return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

// fontconfig numbers the named instances of a variable font in the high
// bits of FC_INDEX; the face itself has none there.
bool is_named_instance(FcPattern* p) {
  int index = 0;
  return FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch && (index >> 16) != 0;
}

std::vector<std::string> family_names(FcPattern* p) {
  std::vector<std::string> out;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    out.emplace_back(reinterpret_cast<const char*>(name));
  return out;
}

// A font file read at offsets, without a FreeType face; closed on every way
// out. A read that the file cannot fill gives nothing.
class font_file {
 public:
  explicit font_file(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size >= 0) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~font_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  font_file(const font_file&) = delete;
  font_file& operator=(const font_file&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }
  std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t n) const {
    if (offset > size_ || n > size_ - offset) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    return out;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace

os2_read os2_table_from_file(const std::string& file, int index) {
  const os2_read undecided{false, std::nullopt};
  namespace bin = glyphery::binary;
  font_file f(file);
  if (!f.is_open() || index < 0) return undecided;
  try {
    auto header = f.read(0, 12);
    if (!header) return undecided;
    bin::read_cursor c{bin::read_scope(*header)};
    std::uint32_t tag = c.u32();
    std::uint64_t start = 0;
    if (tag == glyphery::tag::make("ttcf")) {
      c.u32();  // version
      const std::uint32_t count = c.u32();
      // FreeType refuses a collection claiming more faces than its size can
      // hold (32 bytes each at least), or whose offsets run past the end.
      if (count == 0 || count > f.size() / 32 || static_cast<std::uint32_t>(index) >= count) return undecided;
      auto offsets = f.read(12, std::uint64_t{count} * 4);
      if (!offsets) return undecided;
      bin::read_cursor oc{bin::read_scope(*offsets)};
      oc.skip(static_cast<std::size_t>(index) * 4);
      start = oc.u32();
      header = f.read(start, 12);
      if (!header) return undecided;
      c = bin::read_cursor{bin::read_scope(*header)};
      tag = c.u32();
    } else if (index != 0) {
      return undecided;
    }
    if (tag != 0x00010000u && tag != glyphery::tag::make("OTTO") && tag != glyphery::tag::make("true")) return undecided;
    const std::uint16_t num_tables = c.u16();
    if (num_tables == 0) return undecided;
    auto dir = f.read(start + 12, std::uint64_t{num_tables} * 16);
    if (!dir) return undecided;
    bin::read_cursor d{bin::read_scope(*dir)};
    bool has_head = false;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> os2;  // offset, length
    for (std::uint16_t i = 0; i < num_tables; ++i) {
      const std::uint32_t t = d.u32();
      d.u32();  // checksum
      const std::uint32_t offset = d.u32();
      const std::uint32_t length = d.u32();
      // FreeType drops the entries that lie outside the file. It clips the
      // metrics tables instead, but they do not matter here.
      if (offset > f.size() || length > f.size() - offset) continue;
      if (t == glyphery::tag::make("head") || t == glyphery::tag::make("bhed")) {
        if (length < 0x36) return undecided;
        has_head = true;
      } else if (t == glyphery::tag::make("OS/2")) {
        // Which of two tables FreeType takes has changed between versions.
        if (os2) return undecided;
        os2 = std::pair{offset, length};
      }
    }
    // FreeType loads no face without a head table (the directory check lets
    // some through, the loader then fails them).
    if (!has_head) return undecided;
    // An empty table counts as none, as it does for FreeType.
    if (!os2 || os2->second == 0) return {true, std::nullopt};
    auto bytes = f.read(os2->first, os2->second);
    if (!bytes) return undecided;
    return {true, std::move(*bytes)};
  } catch (const bin::read_failure&) {
    return undecided;
  }
}

std::optional<std::vector<std::uint8_t>> os2_table_by_freetype(const freetype::freetype& library,
                                                               const std::string& file, int index) {
  auto face = freetype::new_file_face(library, file.c_str(), index);
  if (!face) return std::nullopt;
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face->get(), TTAG_OS2, 0, nullptr, &length) != 0 || length == 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face->get(), TTAG_OS2, 0, bytes.data(), &length) != 0) return std::nullopt;
  return bytes;
}

namespace {

// The OS/2 (usWeightClass, usWidthClass), read through our own bounds-checked
// reader; none when absent or unreadable. Making a FreeType face costs far
// more than the table (a CFF collection's face most of all), so the table is
// read from the file itself, and FreeType decides only where that reader
// cannot vouch for giving FreeType's answer.
std::optional<std::pair<int, int>> os2_classes(const freetype::freetype& library, const std::string& file,
                                               int index) {
  os2_read direct = os2_table_from_file(file, index);
  std::optional<std::vector<std::uint8_t>> bytes =
      direct.decided ? std::move(direct.table) : os2_table_by_freetype(library, file, index);
  if (!bytes) return std::nullopt;
  auto os2 = glyphery::tables::read_os2(glyphery::binary::read_scope(*bytes), bytes->size());
  if (!os2) return std::nullopt;
  return std::pair<int, int>{os2->us_weight_class, os2->us_width_class};
}

struct listed_face {
  std::string file;
  int index = 0;
  std::string style;
  std::int64_t weight = 400;
  int width = 5;
  bool slanted = false;
  bool covers_latin_a = true;
};

// One face as fontconfig describes it; an error names the missing value.
result<listed_face> read_face(FcPattern* p) {
  listed_face f;
  FcChar8* file = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return make_error("fontconfig: face has no file");
  f.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  f.index = index & 0xFFFF;
  FcChar8* style = nullptr;
  if (FcPatternGetString(p, FC_STYLE, 0, &style) != FcResultMatch)
    return make_error("fontconfig: style is missing for " + f.file);
  f.style = reinterpret_cast<const char*>(style);
  double weight = 0;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &weight) != FcResultMatch) {
    int w = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &w) != FcResultMatch)
      return make_error("fontconfig: failed to get value for weight of " + f.file);
    weight = w;
  }
  f.weight = FcWeightToOpenType(static_cast<int>(weight + 0.5));
  int width = 0;
  if (FcPatternGetInteger(p, FC_WIDTH, 0, &width) != FcResultMatch) {
    double wd = 0;
    if (FcPatternGetDouble(p, FC_WIDTH, 0, &wd) != FcResultMatch)
      return make_error("fontconfig: failed to get value for stretch of " + f.file);
    width = static_cast<int>(wd + 0.5);
  }
  f.width = width_class_of(width);
  int slant = 0;
  if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) != FcResultMatch)
    return make_error("fontconfig: failed to get value for slant of " + f.file);
  f.slanted = slant != FC_SLANT_ROMAN;
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &charset) == FcResultMatch && charset)
    f.covers_latin_a = FcCharSetHasChar(charset, 0x61);
  return f;
}

}  // namespace

font_system_list::~font_system_list() {
  if (config_) {
    std::lock_guard lock(fontconfig_mutex());
    FcConfigDestroy(config_);
  }
}

int width_class_of(int fc_width) {
  static constexpr std::array<int, 9> steps = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                               FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                               FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
  int best = 0;
  for (int i = 1; i < 9; ++i)
    if (std::abs(steps[i] - fc_width) < std::abs(steps[best] - fc_width)) best = i;
  return best + 1;
}

std::pair<std::int64_t, int> face_weight_width(std::optional<std::pair<int, int>> os2, std::int64_t fc_weight,
                                               int fc_width) {
  // A table that says 400 for a face the host calls anything but regular
  // is not believed: the host's weight decides.
  if (os2 && font_desc::weight_class_ok(os2->first) && !(os2->first == 400 && fc_weight != 400)) {
    int w = os2->second;
    int width = fc_width;
    if (w >= 1 && w <= 9 && w != 5) width = w;
    else if (w == 5) width = fc_width == 5 ? 5 : fc_width;
    return {os2->first, width};
  }
  return {fc_weight, fc_width};
}

void prefetch_configuration() {
  auto& r = prefetched();
  std::lock_guard hold(r.mutex);
  if (r.config.valid()) return;
  try {
    r.config = std::async(std::launch::async, [] {
      std::lock_guard lock(fontconfig_mutex());
      return FcInitLoadConfigAndFonts();
    });
  } catch (const std::system_error&) {
    // No thread to be had: new_font_system reads the configuration itself.
  }
}

result<std::shared_ptr<font_system_list>> new_font_system(const log::log& g) {
  log::debug(g, "enumerate font families");
  std::shared_ptr<font_system_list> list(new font_system_list());
  auto lib = freetype::init_freetype();
  if (!lib) return lib.err();
  list->library_ = std::move(*lib);

  const std::optional<FcConfig*> ahead = take_prefetched();
  std::lock_guard lock(fontconfig_mutex());
  list->config_ = ahead ? *ahead : FcInitLoadConfigAndFonts();
  if (!list->config_) return make_error("fontconfig: unable to load the font configuration");
  ++list->calls_;
  pattern_ptr pattern(FcPatternCreate());
  object_set_ptr objects(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_INDEX, nullptr));
  font_set_ptr set(FcFontList(list->config_, pattern.get(), objects.get()));
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      if (!is_sfnt_face(p) || is_named_instance(p)) continue;
      for (std::string& name : family_names(p)) {
        if (name.find('\0') != std::string::npos) {
          log::debug(g, "unable to convert font name to C string");
          continue;
        }
        list->families_.try_emplace(keyword::ascii_lower(name), std::move(name));
      }
    }
  }
  if (g.log_verbosity.base == log::verbosity_base::debug)
    for (const auto& [key, name] : list->families_) log::debug(g, "font scan: " + name);
  return list;
}

bool find_family(const log::log& g, const font_system_list& list, const std::string& lowered, face_list& faces) {
  auto it = list.families_.find(lowered);
  if (it == list.families_.end()) return true;
  const std::string& host_name = it->second;
  log::debug(g, "scan fonts: " + host_name);

  font_set_ptr set;
  {
    std::lock_guard lock(fontconfig_mutex());
    ++list.calls_;
    pattern_ptr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(host_name.c_str()));
    object_set_ptr objects(FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT,
                                            FC_CHARSET, FC_FONTFORMAT, nullptr));
    set.reset(FcFontList(list.config_, pattern.get(), objects.get()));
  }
  if (!set) return true;
  // fontconfig's family match is looser than ours (blanks, case): keep the
  // faces that carry the host spelling itself.
  std::vector<listed_face> listed;
  std::optional<std::string> failure;
  for (int i = 0; i < set->nfont && !failure; ++i) {
    FcPattern* p = set->fonts[i];
    if (!is_sfnt_face(p) || is_named_instance(p)) continue;
    auto names = family_names(p);
    if (std::find(names.begin(), names.end(), host_name) == names.end()) continue;
    auto face = read_face(p);
    if (!face) failure = face.message();
    else listed.push_back(std::move(*face));
  }
  std::sort(listed.begin(), listed.end(),
            [](const listed_face& a, const listed_face& b) { return std::tie(a.file, a.index) < std::tie(b.file, b.index); });
  for (const listed_face& f : listed) {
    auto [weight, width] = face_weight_width(os2_classes(list.library(), f.file, f.index), f.weight, f.width);
    font_handle handle = system_font{{f.file, f.index, f.covers_latin_a}};
    faces = add_font_entry(g, host_name, f.style, f.slanted, weight, width, handle, std::move(faces));
  }
  if (failure) {
    log::debug(g, *failure);
    return false;
  }
  return true;
}

face_list find_family_faces(const log::log& g, const font_system& list, const std::string& family) {
  face_list faces;
  (void)find_family(g, *list, keyword::ascii_lower(family), faces);
  return faces;
}

face_list add_font_entry(const log::log& g, const std::string& family, const std::string& style_name,
                         bool slanted, std::int64_t weight, int width, const font_handle& handle,
                         face_list faces) {
  font_desc::font_desc d;
  d.family = family;
  d.desc0.origin = font_desc::font_desc_origin::font_desc_origin_system_font;
  d.desc0.style = slanted ? css::fonts::font_style::italic : css::fonts::font_style::normal;
  d.desc0.weight = font_desc::weight_class_ok(weight) ? weight : 400;
  d.desc0.width = width;
  std::string text = family + " " + style_name;

  auto same = std::find_if(faces.begin(), faces.end(), [&](const auto& e) { return e.first == d; });
  if (same == faces.end()) {
    log::debug(g, "found font: " + text);
    faces.insert(faces.begin(), {std::move(d), handle});
    return faces;
  }
  const auto* earlier = std::get_if<system_font>(&same->second);
  if (earlier && !earlier->handle.covers_latin_a) {
    log::debug(g, "better font: " + text);
    faces.erase(same);
    faces.insert(faces.begin(), {std::move(d), handle});
    return faces;
  }
  log::debug(g, "duplicate font: " + text);
  return faces;
}

}  // namespace zelvar::font_system
