#pragma once
// The document outline: the outline dictionary and one dictionary per entry,
// linked by Parent, First, Last, Prev and Next, with the Count of visible
// descendants (negative for a closed entry). Entries go through the
// compressible-object writer, children before their parent.
//
// Outline depth comes from style sheets, so both writing and freeing an
// outline walk it without recursion: 100,000 levels are fine.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pdf/action.h"
#include "pdf/dest.h"
#include "pdf/writer.h"

namespace zelvar::pdf::outlines {

struct no_action {
  friend auto operator<=>(const no_action&, const no_action&) = default;
};
using outline_action = std::variant<dest::dest, action::action, no_action>;

enum class outline_state : std::uint8_t { open, closed };

struct outline {
  std::string title;
  outline_action action = no_action{};
  outline_state state = outline_state::open;
  std::vector<outline> children;

  outline() = default;
  outline(std::string t, outline_action a, outline_state s, std::vector<outline> c)
      : title(std::move(t)), action(std::move(a)), state(s), children(std::move(c)) {}
  outline(const outline&) = default;
  outline(outline&&) = default;
  outline& operator=(const outline&) = default;
  outline& operator=(outline&&) = default;
  ~outline();
  friend bool operator==(const outline&, const outline&) = default;
};

// Writes the outline dictionary at `root` and every entry; `top` must not be
// empty.
void write_outlines(pdf_writer& w, ref root, const std::vector<outline>& top);

}  // namespace zelvar::pdf::outlines
