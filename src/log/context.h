#pragma once
// What every log output needs to know of a message: its level, where it comes
// from, and how a job ended.
#include <string>
#include <string_view>
#include <variant>

namespace zelvar::log {

// The numbers are part of the interface: scripts pass levels by number.
enum class level { debug = 0, info = 1, warning = 2, error = 3, abort = 4 };

enum class finished { success = 0, failure = 1 };

struct filename {
  std::string name;
  friend auto operator<=>(const filename&, const filename&) = default;
};
// A part of an input, printed as the name, ":" and the tag.
struct filename_tag {
  std::string name;
  std::string tag;
  friend auto operator<=>(const filename_tag&, const filename_tag&) = default;
};
using source_file = std::variant<filename, filename_tag>;

struct internal {
  friend auto operator<=>(const internal&, const internal&) = default;
};
struct file {
  source_file source;
  friend auto operator<=>(const file&, const file&) = default;
};
struct file_line {
  source_file source;
  int line = 0;
  friend auto operator<=>(const file_line&, const file_line&) = default;
};
struct font_family {
  std::string family;
  friend auto operator<=>(const font_family&, const font_family&) = default;
};
struct page {
  int number = 0;
  friend auto operator<=>(const page&, const page&) = default;
};
using log_context = std::variant<internal, file, file_line, font_family, page>;

// A value that knows where its messages belong (the page being laid out, for
// instance).
class log_context_of {
 public:
  virtual ~log_context_of() = default;
  virtual log_context context() const = 0;
};

// The source-file text: the name, or the name, ":" and the tag.
std::string write_source_file(const source_file& f);

// Strips leading and trailing white space (tab to carriage return, and
// space), then turns every line feed and carriage return into a space.
std::string tidy(std::string_view text);
log_context tidy(const log_context& context);

}  // namespace zelvar::log
