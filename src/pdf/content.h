#pragma once
// The content-stream writer: operators in their exact syntax, and the state
// `gs` threaded through every call of one stream. The state tracks what a
// reader's graphics state holds at the current point, parameter by
// parameter with a known flag, so that a setter whose value is already in
// force writes nothing; it keeps the states saved by "q"; and it collects the
// resources the stream uses for its Resources dictionary.
//
// Saved states form a chain of shared records: saving is a pointer push,
// restoring a pointer pop, and even a chain 100,000 deep is freed without
// recursion. The text matrix and the transformation are not tracked ("Tm",
// "Td" and "cm" are always written).
//
// Every operand is followed by one blank, then the operator and a line feed.
// Real operands pass the implementation-limit check of the `limits` given.
// One state belongs to one caller; no locks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "geom/path.h"
#include "pdf/color.h"
#include "pdf/fixed4.h"
#include "pdf/object.h"
#include "pdf/resources.h"

namespace zelvar::fonts {
// The number of a used font as written to PDF; -1 stands for none.
using font_id = std::int64_t;
}  // namespace zelvar::fonts

namespace zelvar::pdf::content {

enum class blend_mode : std::uint8_t { bm_normal, bm_multiply };
// Stroke boxes are measured in the geometry library, so the cap and join
// are its values.
using stroke_linecap = geom::stroke_linecap;
using stroke_linejoin = geom::stroke_linejoin;
enum class text_render_mode : std::uint8_t { fill, stroke, fill_and_stroke, invisible, clip };

struct stroke_dash {
  std::vector<double> array;
  number phase;
  friend auto operator<=>(const stroke_dash&, const stroke_dash&) = default;
};
// Equal arrays, and phases equal as numbers or as float values.
bool dash_equal(const stroke_dash& a, const stroke_dash& b);

struct soft_mask_for_gradient_pattern {
  std::string id;
  friend auto operator<=>(const soft_mask_for_gradient_pattern&, const soft_mask_for_gradient_pattern&) = default;
};
enum class soft_mask_from_group_subtype : std::uint8_t { luminosity, alpha };
struct soft_mask_from_group {
  std::string group;
  soft_mask_from_group_subtype subtype = soft_mask_from_group_subtype::luminosity;
  friend auto operator<=>(const soft_mask_from_group&, const soft_mask_from_group&) = default;
};
using soft_mask_dict = std::variant<soft_mask_for_gradient_pattern, soft_mask_from_group>;

// ExtGState parameters, alternatives in their standard order.
namespace param {
struct blend_mode {
  content::blend_mode mode;
  friend auto operator<=>(const blend_mode&, const blend_mode&) = default;
};
struct alpha_fill {
  double alpha;
  friend auto operator<=>(const alpha_fill&, const alpha_fill&) = default;
};
struct alpha_stroke {
  double alpha;
  friend auto operator<=>(const alpha_stroke&, const alpha_stroke&) = default;
};
struct soft_mask {
  std::optional<soft_mask_dict> mask;
  friend auto operator<=>(const soft_mask&, const soft_mask&) = default;
};
struct overprint_both_or_stroke {
  bool on;
  friend auto operator<=>(const overprint_both_or_stroke&, const overprint_both_or_stroke&) = default;
};
struct overprint_fill {
  bool on;
  friend auto operator<=>(const overprint_fill&, const overprint_fill&) = default;
};
struct overprint_mode {
  int mode;
  friend auto operator<=>(const overprint_mode&, const overprint_mode&) = default;
};
}  // namespace param
using ext_gs_param = std::variant<param::blend_mode, param::alpha_fill, param::alpha_stroke, param::soft_mask,
                                  param::overprint_both_or_stroke, param::overprint_fill, param::overprint_mode>;
using ext_gs = std::vector<ext_gs_param>;
using ext_gs_list = resources::resources<ext_gs>;
using used_ext_gs_list = std::vector<std::pair<std::string, ext_gs>>;

// The tracked graphics state with the saved states behind it.
struct gs0 {
  bool known_color_fill = true, known_color_stroke = true, known_blend_mode = true, known_alpha_fill = true,
       known_alpha_stroke = true, known_soft_mask = true, known_overprint_fill = true,
       known_overprint_stroke = true, known_overprint_mode = true, known_stroke_width = true,
       known_stroke_linecap = true, known_stroke_linejoin = true, known_stroke_miterlimit = true,
       known_stroke_dash = true, known_text_character_spacing = true, known_text_word_spacing = true,
       known_text_font_and_size = true, known_text_render_mode = true;
  color::color color_fill = color::black;
  color::color color_stroke = color::black;
  content::blend_mode blend_mode = blend_mode::bm_normal;
  double alpha_fill = 1, alpha_stroke = 1;
  std::optional<soft_mask_dict> soft_mask;
  bool overprint_fill = false, overprint_stroke = false;
  int overprint_mode = 0;
  double stroke_width = 1;
  content::stroke_linecap stroke_linecap = stroke_linecap::butt;
  content::stroke_linejoin stroke_linejoin = stroke_linejoin::miter;
  double stroke_miterlimit = 10;
  content::stroke_dash stroke_dash{{}, number::of_int(0)};
  double text_character_spacing = 0, text_word_spacing = 0;
  fonts::font_id text_font = -1;
  double text_font_size = 0;
  content::text_render_mode text_render_mode = text_render_mode::fill;
  std::shared_ptr<gs0> parent;  // the state saved by the innermost open "q"

  gs0() = default;
  gs0(const gs0&) = default;
  gs0& operator=(const gs0&) = default;
  gs0(gs0&&) = default;
  gs0& operator=(gs0&&) = default;
  ~gs0();
  friend bool operator==(const gs0&, const gs0&) = default;
};

struct used_resources {
  std::set<fonts::font_id> font_resources;
  std::set<color_name::color_name> named_color_resources;
  std::set<std::string> colorspace_resources;
  std::set<std::string> image_xobject_resources;
  std::set<std::string> form_xobject_resources;
  std::set<std::string> pattern_resources;
  content::ext_gs_list ext_gs_list{"GS"};
  bool has_device_rgb = false;
  bool has_device_cmyk = false;
  bool has_device_gray_not_bw = false;
  bool stripped_transparency = false;
  bool truncated_clippath = false;
  friend bool operator==(const used_resources&, const used_resources&) = default;
};

struct gs {
  content::gs0 gs0;
  content::used_resources used_resources;
  bool strip_transparency = false;
  friend bool operator==(const gs&, const gs&) = default;
};

// All 18 flags equal to `known`, values of the initial graphics state.
content::gs0 new_content_state(bool known);
gs new_gs(bool strip_transparency);          // pages, rasterised parts, Type 3 fonts
gs new_gs_unknown(bool strip_transparency);  // form XObjects
void forget_graphics_state(gs& g);
void enter_transparency_group(gs& g);

// Tracked setters: write the operator unless the value is known to be in
// force.
void set_line_width(buffer_t& b, double w, gs& g, implementation_limits& lim);
void set_line_cap(buffer_t& b, stroke_linecap c, gs& g);
void set_line_join(buffer_t& b, stroke_linejoin j, gs& g);
void set_miter_limit(buffer_t& b, double m, gs& g, implementation_limits& lim);
void set_line_dash(buffer_t& b, const stroke_dash& d, gs& g, implementation_limits& lim);
void set_font_and_size(buffer_t& b, fonts::font_id font, double size, gs& g, implementation_limits& lim);
void set_text_render_mode(buffer_t& b, text_render_mode m, gs& g);
void set_character_spacing(buffer_t& b, double s, gs& g, implementation_limits& lim);
void set_overprint_mode(buffer_t& b, int mode, gs& g);
void set_overprint_stroke(buffer_t& b, bool on, gs& g);
void set_overprint_fill(buffer_t& b, bool on, gs& g);
void set_blend_mode(buffer_t& b, blend_mode m, gs& g);
void set_alpha_stroke(buffer_t& b, double a, gs& g, implementation_limits& lim);
void set_alpha_fill(buffer_t& b, double a, gs& g, implementation_limits& lim);
void set_soft_mask(buffer_t& b, const std::optional<soft_mask_dict>& m, gs& g);
// Applies the parameters, names the sorted list (GS1, GS2, ...) and writes
// "gs".
void set_ext_gs(buffer_t& b, ext_gs params, gs& g);
void set_color_stroke(buffer_t& b, const color::color& c, gs& g, implementation_limits& lim);
void set_color_fill(buffer_t& b, const color::color& c, gs& g, implementation_limits& lim);
void note_device_color(const color::color& c, gs& g);

void save_gs(buffer_t& b, gs& g);
// Raises pdf_exception graphics_state_stack_underflow without a saved state.
void restore_gs(buffer_t& b, gs& g);

void note_truncated_clippath(gs& g);
void note_stripped_transparency(gs& g);
const used_ext_gs_list& ext_gs_entries(const used_resources& u);
std::vector<soft_mask_dict> used_soft_masks(const used_resources& u);
bool uses_transparency(const used_resources& u);
bool is_multiply(blend_mode m);

// ---- Operators ----

void write_operator(buffer_t& b, const array& operands, std::string_view op, implementation_limits& lim);

void move_to(buffer_t& b, double x, double y, implementation_limits& lim);
void line_to(buffer_t& b, double x, double y, implementation_limits& lim);
void curve_to(buffer_t& b, double x1, double y1, double x2, double y2, double x3, double y3,
              implementation_limits& lim);
void rectangle(buffer_t& b, double x, double y, double w, double h, implementation_limits& lim);
void close_path(buffer_t& b);
void stroke(buffer_t& b);
void fill_nonzero(buffer_t& b);
void fill_evenodd(buffer_t& b);
void fill_nonzero_then_stroke(buffer_t& b);
void fill_evenodd_then_stroke(buffer_t& b);
void end_path(buffer_t& b);
void clip_nonzero(buffer_t& b);
void clip_evenodd(buffer_t& b);

enum class precision : std::uint8_t { default_precision, higher_precision };
void write_cm(buffer_t& b, precision p, double a, double bb, double c, double d, double e, double f,
              implementation_limits& lim);
void write_cm_int(buffer_t& b, std::int64_t a, std::int64_t bb, std::int64_t c, std::int64_t d, std::int64_t e,
                  std::int64_t f);

struct tm {
  number a, b, c, d, e, f;
  friend bool operator==(const tm&, const tm&) = default;
  friend std::partial_ordering operator<=>(const tm&, const tm&) = default;
};
void begin_text(buffer_t& b);
void end_text(buffer_t& b);
void set_text_matrix(buffer_t& b, const tm& m, implementation_limits& lim);
void move_text_position(buffer_t& b, double tx, double ty, implementation_limits& lim);

struct bytes_list {
  std::string bytes;
};
struct hex_bytes {
  std::string bytes;
};
using string_to_show = std::variant<bytes_list, hex_bytes>;
void write_string_to_show(buffer_t& b, const string_to_show& s);
void show_text(buffer_t& b, const string_to_show& s);
void show_text_adjusted(buffer_t& b, const string_to_show& first,
                        const std::vector<std::pair<double, string_to_show>>& rest, implementation_limits& lim);
// The same operators written piece by piece, for callers that make each
// string in a buffer of their own: `hex` is the hex_bytes kind; a byte list
// follows the rules of write_string_to_show.
void write_show_bytes(buffer_t& b, std::string_view bytes, bool hex);
void end_show_text(buffer_t& b);                      // after the one string: " Tj"
void begin_show_adjusted(buffer_t& b);                // "["
void show_adjustment(buffer_t& b, double adjustment, implementation_limits& lim);  // before a further string
void end_show_adjusted(buffer_t& b);                  // "] TJ"

namespace detail {
// The two hex digits of every byte, so that a shown string's byte is one
// copy: most shown strings are hex, one or two bytes per glyph. It must
// agree with bulkio_buffer::write_hex (bulkio.cpp), which shows the strings
// too long for the batch; the gathered-text test in content_test.cpp
// compares the two on every byte value.
inline constexpr std::array<char, 512> hex_pairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 512> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    t[2 * b] = digits[b >> 4];
    t[2 * b + 1] = digits[b & 15];
  }
  return t;
}();
// The escape of every byte of a literal string, 0 for a byte written as it
// is: one look-up a byte over every shown string's bytes. It must agree
// with write_literal_string_bytes (object.cpp), which shows the strings too
// long for the batch; the gathered-text test in content_test.cpp compares
// the two on every byte value.
inline constexpr std::array<char, 256> literal_escapes = [] {
  std::array<char, 256> t{};
  t['\\'] = '\\';
  t['('] = '(';
  t[')'] = ')';
  t['\r'] = 'r';
  return t;
}();
}  // namespace detail

// The operators of text objects gathered and written to the stream in one
// piece: a word's object is a handful of short operators, and a write of
// each cost more than its bytes; the words of one line share a batch.
// Written exactly as the operators above write them; anything written to
// the stream directly must come after flush(), and nothing reaches the
// stream before it.
class text_batch {
 public:
  explicit text_batch(buffer_t& b) : b_(b) {}
  text_batch(const text_batch&) = delete;
  text_batch& operator=(const text_batch&) = delete;
  void begin_text() { add("BT\n"); }
  void end_text() { add("ET\n"); }
  void move_text_position(double tx, double ty, implementation_limits& lim);
  // One string shown with "Tj", by the rules of write_show_bytes.
  void show_text(std::string_view bytes, bool hex);
  // A "TJ" array, as begin_show_adjusted, write_show_bytes and
  // show_adjustment write it: a justified line's text is one of these.
  void begin_show_adjusted() { add("["); }
  void show_string(std::string_view bytes, bool hex);
  // Inlined, as every piece of a justified line after the first writes
  // one: called out of line, the writer's loop over the pieces kept its
  // state on the stack around the call.
  void show_adjustment(double adjustment, implementation_limits& lim) {
    if (adjustment == 0) return;
    if (n_ + fixed4_room + 2 > sizeof text_) flush();
    const double x = adjustment * 1000;
    text_[n_++] = '\n';
    check_real(x, lim);
    n_ += fixed4(x, text_ + n_);
    text_[n_++] = ' ';
  }
  void end_show_adjusted() { add("] TJ\n"); }
  // The string of `count` codes of `width` bytes each (1 or 2, the high
  // byte first), code_at(i) the i-th, written straight from the codes:
  // what show_string(bytes, hex) writes for their bytes, with no bytes made
  // first. Every glyph shown is written this way but for the longest
  // strings. No when the string is too long for a batch (then show_string
  // writes it past the batch), and nothing is written then. When code_at
  // throws, the batch is left as it was, though what it held may have been
  // flushed. Always inlined, so that each caller's loop is made for its
  // width and hex: a justified line's writer calls it from a loop of its
  // own, where it was otherwise left out of line for every width at once.
  template <class CodeAt>
  [[gnu::always_inline]] bool show_codes(std::size_t count, std::size_t width, bool hex, const CodeAt& code_at) {
    const std::size_t most = 2 * width * count + 2;
    if (most > sizeof text_) return false;
    auto low = [](auto code) { return static_cast<unsigned char>(static_cast<unsigned>(code) & 0xff); };
    // Bytes that open as UTF-16BE text are shown in hex, as show_string
    // shows them.
    if (!hex && count * width >= 2) {
      const auto first = static_cast<unsigned>(code_at(0));
      const unsigned char b0 = width == 2 ? low(first >> 8) : low(first), b1 = width == 2 ? low(first) : low(code_at(1));
      hex = b0 == 254 && b1 == 255;
    }
    if (n_ + most > sizeof text_) flush();
    char* to = text_ + n_;
    if (hex) {
      *to++ = '<';
      for (std::size_t i = 0; i < count; ++i) {
        const unsigned code = static_cast<unsigned>(code_at(i));
        if (width == 2) {
          std::memcpy(to, detail::hex_pairs.data() + 2 * ((code >> 8) & 0xff), 2);
          to += 2;
        }
        std::memcpy(to, detail::hex_pairs.data() + 2 * (code & 0xff), 2);
        to += 2;
      }
      *to++ = '>';
    } else {
      *to++ = '(';
      for (std::size_t i = 0; i < count; ++i) {
        const unsigned code = static_cast<unsigned>(code_at(i));
        if (width == 2) put_literal(to, static_cast<unsigned char>((code >> 8) & 0xff));
        put_literal(to, static_cast<unsigned char>(code & 0xff));
      }
      *to++ = ')';
    }
    n_ = static_cast<std::size_t>(to - text_);
    return true;
  }
  // After a string shown alone: " Tj".
  void end_show_text() { add(" Tj\n"); }
  void flush();

 private:
  template <std::size_t N>
  void add(const char (&text)[N]) {
    if (n_ + N - 1 > sizeof text_) flush();
    for (std::size_t i = 0; i + 1 < N; ++i) text_[n_ + i] = text[i];
    n_ += N - 1;
  }
  static void put_literal(char*& to, unsigned char c) {
    if (const char e = detail::literal_escapes[c]) {
      *to++ = '\\';
      *to++ = e;
    } else {
      *to++ = static_cast<char>(c);
    }
  }
  buffer_t& b_;
  std::size_t n_ = 0;
  char text_[2048];
};
// Whether "Tf" with these operands would write nothing.
bool font_and_size_in_force(const gs& g, fonts::font_id font, double size);

void paint_image_xobject(buffer_t& b, const std::string& name, gs& g);
void paint_form_xobject(buffer_t& b, const std::string& name, gs& g);
void paint_xobject(buffer_t& b, const std::string& name);
void paint_shading(buffer_t& b, const std::string& name);

void begin_marked_content(buffer_t& b, const std::string& tag, const dict& properties, implementation_limits& lim);
void end_marked_content(buffer_t& b);

// One ExtGState dictionary; a soft mask missing from its map raises
// pdf_exception missing_soft_mask_for_gradient_pattern or
// missing_transparency_group.
dict ext_gs_dict(const ext_gs& params, const std::map<std::string, ref>& gradient_masks,
                 const std::map<std::string, ref>& groups);

}  // namespace zelvar::pdf::content
