#pragma once
// ::first-line and ::first-letter: the first in-flow paragraph of an
// element is marked with the element's first-line declarations, and the
// first letter of its first text is cut into a span of its own carrying the
// first-letter declarations. Nothing is styled here; line layout applies
// the declarations. An element nested in another with the same
// pseudo-element is treated first, so each pair list runs from the
// outermost element to the innermost.
//
// Only the first span or block on each level takes part; a first block out
// of flow, a list item, a table or any other content stops the search, as
// does a first span that is a separator or generated content. Nesting is
// followed with loops, and the first letter is found in one pass, so no
// depth of nesting or length of punctuation runs the stack out.
#include <optional>
#include <utility>
#include <vector>

#include "base/textbuf.h"
#include "prepack/prepack.h"

namespace zelvar::prepack::element_fixup {

std::vector<block> fixup_blocks(const dom::element_ref& e, const std::optional<pdecls_value>& first_line,
                                const std::optional<pdecls_value>& first_letter, std::vector<block> blocks);
block fixup_block(const dom::element_ref& e, const std::optional<pdecls_value>& first_line,
                  const std::optional<pdecls_value>& first_letter, block b);
std::vector<span> fixup_spans(const dom::element_ref& e, const pdecls_value& first_letter, std::vector<span> spans);
std::vector<span> fixup_span(const dom::element_ref& e, const pdecls_value& first_letter, const span& s);
// Leading punctuation (but not a connector or dash) with the letter after
// it and the punctuation that follows the letter; nothing when the text
// has no such letter.
std::optional<std::pair<textbuf::textbuf, textbuf::textbuf>> split_first_letter(const textbuf::textbuf& text);

}  // namespace zelvar::prepack::element_fixup
