#pragma once
// The receiver of a span tree as it is made, for the steps of text into
// spans that build a tree in document order: an opened container span gets
// every span up to its close, and a text is lent only for the call. The bidi
// rebuild hands its tree to such a receiver, so that the break and
// white-space step that follows takes it as it is made instead of walking a
// tree built only for it.
#include <cstddef>
#include <span>

#include "prepack/para.h"
#include "unicode/codepoint.h"

namespace zelvar::prepack::text {

class span_sink {
 public:
  // A nested or expansion text span, its own content to be replaced by
  // what comes until the matching close; `room`, when given, is a list
  // about as long as the content to come.
  virtual void open(span owner, const std::vector<span>* room) = 0;
  // `owner`, when given, is the text span that holds `chars`, so that
  // pieces of them may point into its block.
  virtual void text(std::span<const codepoint::unicode> chars, const span_text* owner) = 0;
  // About how many characters the texts to come hold, before the first.
  virtual void chars_to_come(std::size_t) {}
  virtual void other(const span& s) = 0;
  virtual void close() = 0;

 protected:
  ~span_sink() = default;
};

// Bidi resolution of the spans into the sink, as resolve_bidi would give
// them; false, with nothing put, when the spans hold nothing to resolve
// (resolve_bidi gives them back as they are).
bool resolve_bidi_into(const css::style::style_ptr& style, int base_level, std::optional<css::box::direction> o,
                       const std::vector<span>& input, span_sink& sink);

}  // namespace zelvar::prepack::text
