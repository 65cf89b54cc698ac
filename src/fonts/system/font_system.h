#pragma once
// The fonts installed on the host, as fontconfig lists them.
//
// The system font list is made once per job: one fontconfig configuration
// (FONTCONFIG_FILE is honoured), and one listing of every family name, each
// FC_FAMILY value of a face being a name, keyed by the name with its ASCII
// letters lowered (the first spelling met stays). Only sfnt faces count
// (TrueType and CFF outlines); named instances of variable fonts do not.
// The faces of a family are listed only when a request names it, once, and
// sorted by (file, face index) so the result does not depend on the order
// fontconfig keeps its cache in.
//
// Installed faces are addressed by (file, face index); their OS/2 weight and
// width classes are read from their files (through the list's own FreeType
// library where that reader cannot judge a file). The list is immutable once
// made except for its call counter; fontconfig is called under one
// process-wide mutex, never per character.
#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "fonts/system/font_desc.h"
#include "fonts/system/freetype.h"
#include "log/log.h"
#include "resource/locator.h"

struct _FcConfig;

namespace zelvar::font_system {

// An installed face. Two handles naming one face are one face: a face listed
// under two family names shares its cache cell.
struct font_system_handle {
  std::string file;
  int index = 0;
  // True when the face's character set holds U+0061, or fontconfig gives
  // none; the only coverage the list records.
  bool covers_latin_a = true;
  friend bool operator==(const font_system_handle& a, const font_system_handle& b) {
    return a.file == b.file && a.index == b.index;
  }
  friend std::strong_ordering operator<=>(const font_system_handle& a, const font_system_handle& b) {
    if (auto c = a.file <=> b.file; c != 0) return c;
    return a.index <=> b.index;
  }
};

struct local_font {
  resource::locator::locator loc;
  int index = 0;  // 0-based face in the file
  friend bool operator==(const local_font&, const local_font&) = default;
  friend auto operator<=>(const local_font&, const local_font&) = default;
};
struct system_font {
  font_system_handle handle;
  friend bool operator==(const system_font&, const system_font&) = default;
  friend auto operator<=>(const system_font&, const system_font&) = default;
};
// Every local_font sorts before every system_font.
using font_handle = std::variant<local_font, system_font>;

// Newest first.
using face_list = std::vector<std::pair<font_desc::font_desc, font_handle>>;

class font_system_list {
 public:
  font_system_list(const font_system_list&) = delete;
  font_system_list& operator=(const font_system_list&) = delete;
  ~font_system_list();

  // Lower-cased family name -> the name as fontconfig spells it.
  const std::map<std::string, std::string>& families() const { return families_; }
  const freetype::freetype& library() const { return library_; }
  // How often fontconfig was asked: once for the list, once per family.
  long fontconfig_calls() const { return calls_.load(); }

 private:
  font_system_list() = default;
  friend result<std::shared_ptr<font_system_list>> new_font_system(const log::log& g);
  friend bool find_family(const log::log& g, const font_system_list& list, const std::string& lowered,
                          face_list& faces);
  _FcConfig* config_ = nullptr;
  freetype::freetype library_;
  std::map<std::string, std::string> families_;
  mutable std::atomic<long> calls_{0};
};
using font_system = std::shared_ptr<const font_system_list>;

// The engine fails the set-up with "could not access system fonts" when
// this gives an error (fontconfig or FreeType cannot start).
result<std::shared_ptr<font_system_list>> new_font_system(const log::log& g);
// Starts reading the font configuration (the part of new_font_system that
// costs) on a thread of its own, so that the process's start-up goes on
// meanwhile; the next new_font_system takes it instead of reading its own.
// Nothing is logged from that thread. A second call before the configuration
// is taken does nothing.
void prefetch_configuration();

// The installed faces of a family, in the order add_font_entry leaves them;
// empty when the family is not installed. The name is lowered here.
face_list find_family_faces(const log::log& g, const font_system& list, const std::string& family);

// Adds the faces of the family under `lowered` to `faces`; false when a face
// could not be read (logged at debug level; the faces before it stay).
bool find_family(const log::log& g, const font_system_list& list, const std::string& lowered, face_list& faces);

// One face into the list, keeping the first of equal descriptions unless
// it lacks U+0061.
face_list add_font_entry(const log::log& g, const std::string& family, const std::string& style_name,
                         bool slanted, std::int64_t weight, int width, const font_handle& handle,
                         face_list faces);

// A face's OS/2 table read straight from its file: decided when the file is
// a plain sfnt or collection whose directory this reader can judge the way
// FreeType's loader does, and then the table's bytes or none (absent, empty
// or outside the file). Undecided files go to os2_table_by_freetype, the
// general path, which makes a FreeType face. The two agree on every file the
// first decides and FreeType opens, and fontconfig lists only faces that
// FreeType opened when it scanned them. With a stale fontconfig cache (a
// file changed since it was scanned) they may differ, but only in the weight
// and width classes taken for that face.
struct os2_read {
  bool decided = false;
  std::optional<std::vector<std::uint8_t>> table;
};
os2_read os2_table_from_file(const std::string& file, int index);
std::optional<std::vector<std::uint8_t>> os2_table_by_freetype(const freetype::freetype& library,
                                                               const std::string& file, int index);

// An installed face's (weight, width class) from the OS/2 classes (when
// read) and fontconfig's weight (already on the OpenType scale) and width
// class, which stand for the host's traits.
std::pair<std::int64_t, int> face_weight_width(std::optional<std::pair<int, int>> os2, std::int64_t fc_weight,
                                               int fc_width);

// fontconfig's FC_WIDTH (50 ultra-condensed ... 200 ultra-expanded) as a
// width class 1 to 9, the nearest class.
int width_class_of(int fc_width);

}  // namespace zelvar::font_system
