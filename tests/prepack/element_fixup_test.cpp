// ::first-line and ::first-letter: where the letter ends, which paragraph
// and span take part, and the order of the pairs of nested elements.
#include "prepack/element_fixup.h"

#include <gtest/gtest.h>

#include <string>

#include "css/props/pdecls.h"
#include "style_decls.h"

namespace zelvar::prepack::element_fixup {
namespace {

textbuf::textbuf tb(const std::u32string& s) { return textbuf::from_list({s.begin(), s.end()}); }

// Nothing here links outer to inner. The tests express nesting through the blocks they build and
// the order in which they run the fixup for each element.
struct fixture {
  dom::document_ref doc;
  dom::element_ref outer, inner;
  pdecls_value outer_decls{std::make_shared<const css::pdecls::pdeclaration_list>()};
  pdecls_value inner_decls{std::make_shared<const css::pdecls::pdeclaration_list>()};
  fixture() {
    auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("about:blank"));
    xml::document src{loc, std::nullopt, std::nullopt, {}, {}, xml::element{xmlname::xmlname_html_html, {}, {}}};
    doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr, src);
    outer = dom::new_element(doc, xml::element{xmlname::xmlname_html_div, {}, {}});
    inner = dom::new_element(doc, xml::element{xmlname::xmlname_html_p, {}, {}});
  }
};

block para_block(std::vector<span> s, const css::style::style_ptr& style = testing::style_of({})) {
  block b;
  b.block_style = style;
  b.block_content = bcontent_alt::para{para{spans(std::move(s))}};
  return b;
}

// The block must hold a para directly, since std::get throws for any other alternative. Callers
// first descend through the containers.
const para& para_of(const block& b) { return *std::get<bcontent_alt::para>(b.block_content).value; }

TEST(FirstLetter, SplitTable) {
  // An empty split means that the text has no first letter. That differs from a split with an
  // empty rest, as for "A", which still yields a letter.
  struct split_case {
    std::u32string text;
    std::optional<std::pair<std::u32string, std::u32string>> split;
  };
  const split_case cases[] = {
      {U"\u201CA, said he", {{U"\u201CA,", U" said he"}}},
      {U"Word", {{U"W", U"ord"}}},
      {U"-dash", std::nullopt},
      {U"_under", std::nullopt},
      {U".", std::nullopt},
      {U"", std::nullopt},
      {U"(\u00AB-x", std::nullopt},  // a dash after opening punctuation
      {U"A", {{U"A", U""}}},
  };
  for (const auto& c : cases) {
    const auto got = split_first_letter(tb(c.text));
    // Stopping here on a mismatch keeps the dereferences of c.split below valid, because got and
    // c.split are then either both set or both empty.
    ASSERT_EQ(got.has_value(), c.split.has_value()) << std::string(c.text.begin(), c.text.end());
    if (got) {
      EXPECT_EQ(got->first, tb(c.split->first));
      EXPECT_EQ(got->second, tb(c.split->second));
    }
  }
  // A megabyte of punctuation is looked at in one pass.
  EXPECT_EQ(split_first_letter(tb(std::u32string(1 << 20, U'.'))), std::nullopt);
}

TEST(FirstLetter, OnlyTheFirstSpanTakesPart) {
  fixture f;
  const std::vector<span> after_sep{span_alt::sep{separator_alt::wrap_space{}}, span_alt::text{tb(U"Hi")}};
  // The text "Hi" would split on its own, but it isn't the first span. The search doesn't move
  // past a separator or generated content, so the list comes back unchanged.
  EXPECT_EQ(fixup_spans(f.outer, f.outer_decls, after_sep), after_sep);
  const std::vector<span> generated{span_alt::gen_content{}, span_alt::text{tb(U"Hi")}};
  EXPECT_EQ(fixup_spans(f.outer, f.outer_decls, generated), generated);

  // Inside a nested span the letter is cut and the rest stays in it.
  nested_span b;
  b.span_content = spans({span_alt::text{tb(U"Bold")}, span_alt::text{tb(U" more")}});
  const auto out = fixup_spans(f.outer, f.outer_decls, {b, span_alt::text{tb(U"tail")}});
  // The outer list keeps its two spans, while the nested one grows from two to three: "Bold"
  // becomes "B" and "old", and " more" follows untouched.
  ASSERT_EQ(out.size(), 2u);
  const auto& content = *std::get<nested_span>(out[0]).span_content;
  ASSERT_EQ(content.size(), 3u);
  EXPECT_EQ(content[0], span(span_alt::first_letter{{{element_key{f.outer}, f.outer_decls}}, tb(U"B")}));
  EXPECT_EQ(content[1], span(span_alt::text{tb(U"old")}));
}

TEST(FirstLetter, NestedElementsPairOutermostFirst) {
  fixture f;
  // The p is treated first, then the div around it.
  block p = fixup_block(f.inner, f.inner_decls, f.inner_decls, para_block({span_alt::text{tb(U"Go")}}));
  const block div = fixup_block(f.outer, f.outer_decls, f.outer_decls,
                                testing::container(testing::style_of({}), {p}));
  const para& got = para_of(testing::children_of(div)[0]);
  // The outer pair comes first although the outer element is treated last, so the later pass has
  // to put its pair in front of the existing one. It also has to extend the first_letter span
  // already made from "Go" and leave the remaining "o" alone.
  const element_decls order{{element_key{f.outer}, f.outer_decls}, {element_key{f.inner}, f.inner_decls}};
  EXPECT_EQ(got.first_line_style, order);
  EXPECT_EQ(got.para_spans->at(0), span(span_alt::first_letter{order, tb(U"G")}));
}

TEST(FirstLetter, WhichBlockTakesPart) {
  fixture f;
  const block text = para_block({span_alt::text{tb(U"Text")}});
  // Any difference between output and input counts as marked, whether it comes from the first line
  // or the first letter, as declarations are passed for both.
  const auto marked = [&](std::vector<block> blocks) {
    const auto out = fixup_blocks(f.outer, f.outer_decls, f.outer_decls, blocks);
    return out != blocks;
  };
  EXPECT_TRUE(marked({text}));
  EXPECT_TRUE(marked({testing::container(testing::style_of({}), {text})}));
  // A leading float isn't skipped in favour of the paragraph after it: the whole list must stay
  // unchanged, "Text" included. The next check expects the same of an absolutely positioned
  // paragraph inside a container.
  EXPECT_FALSE(marked({para_block({span_alt::text{tb(U"x")}}, testing::style_of({{"float", "left"}})), text}));
  EXPECT_FALSE(marked({testing::container(testing::style_of({}), {para_block({}, testing::style_of({{"position", "absolute"}})), text})}));
  block li;
  li.block_style = testing::style_of({});
  li.block_content = bcontent_alt::list_item{list_item{marker_alt::inside{}, blocks({text})}};
  // The list item holds the same text that was marked when it stood alone, so the list item itself
  // is what ends the search.
  EXPECT_FALSE(marked({li}));
  EXPECT_TRUE(fixup_blocks(f.outer, f.outer_decls, f.outer_decls, {}).empty());

  // A hundred thousand nested divs: the paragraph at the bottom is found.
  block deep = text;
  const auto plain = testing::style_of({});
  for (int i = 0; i < 100000; ++i) deep = testing::container(plain, {deep});
  // With no first-letter declarations given, only the first-line style can show that the paragraph
  // was reached, which is what the last check reads.
  block fixed = fixup_block(f.outer, f.outer_decls, std::nullopt, deep);
  // The descent uses a loop and a pointer into fixed, so the test adds no recursion of its own at
  // this depth, and fixed must outlive the pointer.
  const block* at = &fixed;
  while (std::holds_alternative<bcontent_alt::blocks>(at->block_content)) at = &testing::children_of(*at)[0];
  EXPECT_TRUE(para_of(*at).first_line_style.has_value());
}

}  // namespace
}  // namespace zelvar::prepack::element_fixup
