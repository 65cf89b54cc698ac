/*
 * Checks how generated content becomes text in two stages. Counters, named strings, element text
 * and script calls are first evaluated at an element or in a margin box; whatever depends on the
 * page comes back as a deferred item, and the layout test near the end resolves such items against
 * page values and a table of laid-out targets. The fixture shares one document, log and script
 * host among the steps of a test, and counter scopes are stored on the document's element, so they
 * must be set before a counter is read. The last test covers running elements, whose state is
 * handed from one use to the next.
 */
#include "prepack/generated.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "css/props/list_styles.h"
#include "prepack/counters.h"
#include "prepack/doc_env.h"
#include "prepack/strip_out_of_flow.h"
#include "support/css_value.h"
#include "support/kept_log.h"
#include "xml/xmlname.h"

namespace zelvar::prepack::generated {
namespace {

namespace cc = css::content;
namespace cs = css::counter_styles;
using pp = cc::page_policy;

xml::xml el(xmlname::xmlname name, xml::attributes attrs, std::vector<xml::xml> children) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

const resource::locator::locator& doc_url() {
  static const resource::locator::locator url = resource::locator::parse_url_or_path(
      "/work/dir/doc.html", resource::locator::path_or_url::path_or_url, std::nullopt,
      resource::locator::locator_origin::command_line_origin);
  return url;
}
// As a link in the document writes it.
resource::locator::locator link(std::string_view text) { return resource::locator::resolve(doc_url(), text); }

// <html><body><p id="t">  Hello <b>world</b></p></body></html>
dom::document_ref make_doc() {
  using namespace xmlname;
  auto base = std::make_shared<const resource::locator::locator>(doc_url());
  auto p = el(xmlname_html_p, {{xmlname_id, "t"}}, {xml::text{"  Hello "}, el(xmlname_html_b, {}, {xml::text{"world"}})});
  xml::document src{base, std::nullopt, std::nullopt, {}, {},
                    std::get<xml::element>(el(xmlname_html_html, {}, {el(xmlname_html_body, {}, {p})}))};
  return dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           src);
}

dom::element_ref the_p(const dom::document_ref& doc) { return dom::get_element_by_id(doc, "t"); }

// The list runs from the innermost scope outwards, so the first entry is the one a plain counter
// reads.
counter_scopes scopes(std::vector<std::vector<counter_pair>> list) {
  std::vector<counter_scope> out;
  for (auto& s : list) out.push_back(counter_scope::from_list(s));
  return counter_scopes::from_list(out);
}

// The scopes go into a slot on the element, not into the returned context, so a second call for
// the same element replaces what an earlier context would read. The deferred flag marks running
// content, where named strings have to wait for the page.
element_content_context at(const dom::element_ref& e, counter_scopes s, bool deferred = false, text_values v = {}) {
  dom::set_element_counter_scopes(e, targets::scopes_to_slot(s));
  return element_content_context{element_info_alt::element{element_key{e}}, deferred, set_strings::from_list(v)};
}

// A deferred item shows as a marker instead of vanishing, so a value that waits for the page
// cannot pass for empty text.
std::string text_of(const text_things& things) {
  std::string out;
  for (const auto& t : things) {
    if (const auto* x = std::get_if<text_thing_alt::text>(&t)) out += textbuf::to_string(x->value);
    else out += "<deferred>";
  }
  return out;
}

text_things plain(std::string s) { return {text_thing(text_thing_alt::text{textbuf::from_string(s)})}; }

// The members are initialised in the order written, and later ones use earlier ones: the loader
// needs the log, the document table needs the loader and the document, and env needs all but the
// document itself. Moving a member up can make it read one that does not exist yet.
struct fixture : ::testing::Test {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  dom::document_ref doc = make_doc();
  targets::document_table docs = doc_env::add_document(loader, doc, {});
  hostjs::opt_host_js host = hostjs::host_js_disabled{};
  eval_env env{loader, log.handle, host, docs};
};

using Generated = fixture;

TEST_F(Generated, CountersAtAnElement) {
  const auto ctx = at(the_p(doc), scopes({{{"section", 2}}, {}, {{"section", 1}, {"item", 4}}}));
  // A separator asks for all levels, outermost first, and the empty scope in the middle adds
  // nothing: 1 and 2 give "1.2". Without a separator the innermost holder answers, "2" for
  // section, while item is found in the outer scope.
  EXPECT_EQ(text_of(eval_counter(ctx, "section", cs::decimal_style(), pp::page_policy_first, ".")), "1.2");
  EXPECT_EQ(text_of(eval_counter(ctx, "section", cs::decimal_style(), pp::page_policy_first, std::nullopt)), "2");
  EXPECT_EQ(text_of(eval_counter(ctx, "item", cs::decimal_style(), pp::page_policy_first, std::nullopt)), "4");
  // Names no scope holds, and the page totals, wait for the page.
  struct row {
    std::string name;
    counter_content expected;
  };
  const row rows[] = {
      {"page", counter_content_alt::page_context_counter{"page", cs::decimal_style()}},
      {"pages", counter_content_alt::pages_counter{cs::decimal_style()}},
      {"footnote", counter_content_alt::footnote_counter{cs::decimal_style()}},
  };
  for (const auto& r : rows) {
    // These names are asked for at the same element whose scopes hold just section and item, so
    // each comes back as one item for layout to fill in.
    text_things got = eval_counter(ctx, r.name, cs::decimal_style(), pp::page_policy_first, std::nullopt);
    ASSERT_EQ(got.size(), 1u) << r.name;
    EXPECT_EQ(got[0], text_thing(text_thing_alt::gen_content{gen_content_alt::counter{r.expected}})) << r.name;
  }
}

TEST_F(Generated, CountersInAMarginBox) {
  page_content_context page{};
  // With no scopes and no running values a counter reads as zero, and the separator adds nothing
  // to it.
  EXPECT_EQ(text_of(eval_counter(page, "section", cs::decimal_style(), pp::page_policy_first, ".")), "0");
  page.values.prev_cvalues = carried_cvalues::from_list({{"chapter", {3}}});
  // Values set on the page are listed latest first, each as a list of levels. So {5}, {4} means 4
  // was set first and 5 last, and the start policy reaches past both to the carried 3.
  page.values.curr_cvalues = {{"chapter", {{5}, {4}}}};
  EXPECT_EQ(text_of(eval_counter(page, "chapter", cs::decimal_style(), pp::page_policy_first, std::nullopt)), "4");
  EXPECT_EQ(text_of(eval_counter(page, "chapter", cs::decimal_style(), pp::page_policy_last, std::nullopt)), "5");
  EXPECT_EQ(text_of(eval_counter(page, "chapter", cs::decimal_style(), pp::page_policy_start, std::nullopt)), "3");
  // The page sets chapter itself, so first-except yields no value and the counter shows as "0",
  // not as the carried 3.
  EXPECT_EQ(text_of(eval_counter(page, "chapter", cs::decimal_style(), pp::page_policy_first_except, std::nullopt)),
            "0");
  // The page's own scopes win over the running values.
  page.scopes = scopes({{{"chapter", 9}}});
  EXPECT_EQ(text_of(eval_counter(page, "chapter", cs::decimal_style(), pp::page_policy_first, std::nullopt)), "9");
}

TEST_F(Generated, CountersTextKeepsTheBound) {
  // 2,000 levels of "1" with the innermost at 7: the text keeps the
  // innermost levels that fit and still ends with the innermost value.
  std::vector<std::vector<counter_pair>> deep(2000, {{"n", 1}});
  // The front of the list is the innermost scope, so the 7 must come last in the text.
  deep.front() = {{"n", 7}};
  const auto ctx = at(the_p(doc), scopes(deep));
  const std::string text = text_of(eval_counter(ctx, "n", cs::decimal_style(), pp::page_policy_first, "."));
  EXPECT_LE(text.size(), css::list_styles::counter_text_limit);
  // Each outer level adds two characters, "1.", to the final "7", so the length is odd. When the
  // limit is even, the longest text that fits is one character short of it, hence the tolerance of
  // one.
  EXPECT_GE(text.size(), css::list_styles::counter_text_limit - 1);
  EXPECT_EQ(text.substr(text.size() - 4), ".1.7");
  // A separator longer than the bound leaves only the innermost level.
  const std::string long_sep(2000, '-');
  EXPECT_EQ(text_of(eval_counter(ctx, "n", cs::decimal_style(), pp::page_policy_first, long_sep)), "7");
}

TEST_F(Generated, PagePolicies) {
  const auto entry = recent_map<int>::from_list({{"a", 1}});
  // Values are latest first, so for "a" the first policy takes 2 from the back and last takes 3
  // from the front, while start takes the carried 1. An empty list, as for "b", counts as no
  // assignment.
  const std::vector<std::pair<std::string, std::vector<int>>> on_page = {{"a", {3, 2}}, {"b", {}}};
  struct row {
    std::string name;
    pp policy;
    std::optional<int> expected;
  };
  const row rows[] = {
      {"a", pp::page_policy_first, 2},   {"a", pp::page_policy_last, 3},     {"a", pp::page_policy_start, 1},
      {"a", pp::page_policy_first_except, std::nullopt},
      {"b", pp::page_policy_first, std::nullopt}, {"c", pp::page_policy_last, std::nullopt},
  };
  for (const auto& r : rows)
    EXPECT_EQ(page_value_by_policy(entry, on_page, r.name, r.policy), r.expected)
        << r.name << " " << static_cast<int>(r.policy);
  const auto entry_b = recent_map<int>::from_list({{"b", 8}});
  // The empty list for "b" does not block the carried value, so first-except returns 8, whereas
  // for "a" the assignments on the page suppress it.
  EXPECT_EQ(page_value_by_policy(entry_b, on_page, "b", pp::page_policy_first_except), 8);
}

TEST_F(Generated, NamedStringsAndElementText) {
  const cc::text_content chapter = cc::tc::string{"chapter", pp::page_policy_first};
  // The name occurs twice, and the earlier entry wins: the result is "Two".
  const text_values values = {{"chapter", plain("Two")}, {"chapter", plain("One")}};
  EXPECT_EQ(text_of(eval_text_content(env, at(the_p(doc), {}, false, values), chapter)), "Two");
  EXPECT_EQ(text_of(eval_text_content(env, at(the_p(doc), {}, false, {}), chapter)), "");
  // Inside running content the value is the page's, so it waits.
  const text_things deferred = eval_text_content(env, at(the_p(doc), {}, true, values), chapter);
  ASSERT_EQ(deferred.size(), 1u);
  EXPECT_EQ(deferred[0], text_thing(text_thing_alt::gen_content{gen_content_alt::string{"chapter", pp::page_policy_first}}));

  page_content_context page{};
  page.values.prev_tvalues = carried_tvalues::from_list({{"chapter", plain("Entry")}});
  page.values.curr_tvalues = {{"chapter", {plain("Here")}}};
  // Chapter is assigned on this page, so first-except gives nothing, while start still gives the
  // carried "Entry".
  EXPECT_EQ(text_of(eval_text_content(env, page, cc::tc::string{"chapter", pp::page_policy_first_except})), "");
  EXPECT_EQ(text_of(eval_text_content(env, page, cc::tc::string{"chapter", pp::page_policy_start})), "Entry");

  const auto ctx = at(the_p(doc), {});
  // The first letter skips the leading blanks of "  Hello", while the full content below keeps
  // them and includes the text of the nested b element.
  EXPECT_EQ(text_of(eval_text_content(env, ctx, cc::tc::content{cc::content_filter::content_filter_first_letter})), "H");
  EXPECT_EQ(text_of(eval_text_content(env, ctx, cc::tc::content{cc::content_filter::content_filter_all})),
            "  Hello world");
  // A margin box has no element of its own, so content() has nothing to read.
  EXPECT_EQ(text_of(eval_text_content(env, page, cc::tc::content{cc::content_filter::content_filter_all})), "");
  EXPECT_EQ(text_of(eval_text_contents(env, ctx, {cc::tc::text{"<"}, cc::tc::glyph{css::list_styles::list_style_glyph::disc},
                                                 cc::tc::zelvar_base_url{}})),
            "<\u2022/work/dir/doc.html");
  // The target's text, and nothing for a target that does not exist.
  EXPECT_EQ(text_of(eval_text_content(env, ctx, cc::tc::target_content{link("#t")})), "  Hello world");
  EXPECT_EQ(text_of(eval_text_content(env, ctx, cc::tc::target_content{link("#nope")})), "");
}

TEST_F(Generated, ScriptFunctionsWithoutAHost) {
  const cc::text_content call = cc::tc::script_func{"f", {cc::tc::text{"x"}}};
  const auto ctx = at(the_p(doc), {});
  EXPECT_TRUE(eval_text_content(env, ctx, call).empty());
  EXPECT_EQ(log.count("JavaScript is disabled"), 1);
  // Assigning the fixture's host is enough to change the outcome, since env sees the new state
  // without being rebuilt. The message moves from scripting being disabled to the function being
  // unknown.
  host = hostjs::host_js_unused{};
  EXPECT_TRUE(eval_text_content(env, ctx, call).empty());
  EXPECT_EQ(log.count("unknown script function f, register with Zelvar.addScriptFunc"), 1);
}

TEST_F(Generated, ScriptFunctionsThroughTheHook) {
  std::vector<std::vector<std::u16string>> calls;
  // The hook has two parts: one looks a function up by name, the other calls it with its arguments
  // in UTF-16. No value from the first means the function is unknown; no value from the second
  // means the call failed.
  install_script_host_hook(script_host_hook{
      [](hostjs::host_js&, const std::string& name) -> std::optional<opaque<js::eval::js_object>> {
        if (name == "missing") return std::nullopt;
        return opaque<js::eval::js_object>{};
      },
      [&](hostjs::host_js&, const opaque<js::eval::js_object>&, const std::vector<std::u16string>& args)
          -> std::optional<std::u16string> {
        calls.push_back(args);
        if (args.empty()) return u"";
        if (args[0] == u"throw") return std::nullopt;
        if (args[0] == u"lone") return std::u16string(1, char16_t(0xD800));
        return u"<" + args[0] + u">";
      }});
  // The host record itself belongs to the script bindings; the hook alone
  // reads it, so any non-null handle stands in for it here.
  auto keep = std::make_shared<int>(0);
  // The aliasing constructor shares ownership of the int while pointing at it as a host record.
  // The pointer must never be read through, and the lambdas above leave that argument unnamed.
  host = hostjs::host_js_used{std::shared_ptr<hostjs::host_js>(keep, reinterpret_cast<hostjs::host_js*>(keep.get()))};
  const auto ctx = at(the_p(doc), {});
  auto run = [&](std::string name, std::vector<cc::text_content> args) {
    return eval_text_content(env, ctx, cc::tc::script_func{std::move(name), std::move(args)});
  };
  EXPECT_EQ(text_of(run("f", {cc::tc::text{"a\U0001F600"}})), "<a\U0001F600>");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][0], u"a\U0001F600");
  EXPECT_TRUE(run("f", {}).empty());                         // an empty result
  EXPECT_TRUE(run("f", {cc::tc::text{"throw"}}).empty());    // the host reported it
  EXPECT_TRUE(run("f", {cc::tc::text{"lone"}}).empty());     // not text
  EXPECT_TRUE(run("missing", {cc::tc::text{"x"}}).empty());
  EXPECT_EQ(log.count("unknown script function missing"), 1);
  // An argument that waits for the page defers the whole call.
  const std::size_t before = calls.size();
  // No scope here holds page, so the argument cannot be known yet. The call is kept whole with its
  // one argument, and the unchanged call count shows that the host was not run on a partial value.
  text_things later = run("f", {cc::tc::counter{"page", cs::decimal_style(), pp::page_policy_first}});
  ASSERT_EQ(later.size(), 1u);
  const auto* f = std::get_if<text_thing_alt::script_func>(&later[0]);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->value.script_func_args->size(), 1u);
  EXPECT_EQ(calls.size(), before);
  // The installed hook refers to the local calls vector, so it has to be removed before that
  // vector goes away and before another test evaluates a script function.
  install_script_host_hook({});
}

TEST(ScriptStrings, ConversionBothWays) {
  // A code point above U+FFFF becomes a surrogate pair, and 0x110000, beyond the Unicode range,
  // becomes U+FFFD.
  EXPECT_EQ(to_script_string(textbuf::from_list({0x41, 0x10348, 0x110000})), (std::u16string{u"A\U00010348\uFFFD"}));
  EXPECT_EQ(from_script_string(u"A\U00010348"), textbuf::from_list({0x41, 0x10348}));
  // On the way back, a NUL, a lone low surrogate and a high surrogate followed by a plain letter
  // are each refused instead of being replaced.
  for (const std::u16string& bad : {std::u16string(1, char16_t(0)), std::u16string(1, char16_t(0xDC00)),
                                    std::u16string{char16_t(0xD800), u'a'}})
    EXPECT_FALSE(from_script_string(bad).has_value());
}

TEST_F(Generated, DeferredItemsAtLayout) {
  const auto t = targets::locator_target_name(loader, link("#t"));
  dom::set_element_counter_scopes(the_p(doc), targets::scopes_to_slot(scopes({{{"sec", 2}}, {{"sec", 1}}})));
  targets::target_page_nums laid_out = targets::empty_target_page_nums();
  // The page holding the target has page 4 and sec 9, while the element itself has sec 1 and 2.
  // The differing numbers reveal which source answered.
  laid_out.tpn[t] = targets::target_page_num{targets::page_num{4, 4, {{"page", 4}, {"sec", 9}}}, 0, std::nullopt};
  const targets::target_page_nums nothing_yet = targets::empty_target_page_nums();
  page_values values{};
  // The stored string itself contains a deferred page total, so reading it must evaluate nested
  // items too. With 12 pages it becomes "A B 12": the leading blanks go and the other runs shrink
  // to one space.
  values.prev_tvalues = carried_tvalues::from_list(
      {{"title", {text_thing(text_thing_alt::text{textbuf::from_string("  A \n\t B ")}),
                  text_thing(text_thing_alt::gen_content{gen_content_alt::counter{
                      counter_content_alt::pages_counter{cs::decimal_style()}}})}}});
  const std::vector<std::pair<std::string, std::int64_t>> page_counters = {{"page", 3}};
  auto eval = [&](const targets::target_page_nums& table, gen_content g) {
    return eval_gen_content(page_env{docs, values, page_counters, table, 12, std::nullopt}, g);
  };
  auto tc = [&](std::string name, target_counter_context kind, std::optional<std::string> join = std::nullopt) {
    // Read from a sheet first, as a document's reading would be.
    css::testing::parse("target-counter(url(#t), " + name + ")");
    return gen_content(gen_content_alt::counter{
        counter_content_alt::target_counter{t, std::move(name), cs::decimal_style(), std::move(join), kind}});
  };
  const auto el = target_counter_context::element_content_context;
  const auto pg = target_counter_context::page_content_context;
  struct row {
    const char* what;
    const targets::target_page_nums& table;
    gen_content item;
    std::string text;
    bool depends;
  };
  // The last column is true when the answer rests on the target's page and may change once layout
  // moves it, including the "0" for a target not placed yet. Element content reads sec at the
  // element first (2), a margin box at the page first (9). When the page has no value, the
  // element's scopes answer instead: "1.2" with a join, or "0" for item, which neither has, and
  // neither result depends on pages.
  const row rows[] = {
      {"page of a laid-out target", laid_out, tc("page", el), "4", true},
      {"page of a target not laid out yet", nothing_yet, tc("page", el), "0", true},
      {"element counter first in element content", laid_out, tc("sec", el), "2", false},
      {"page counter first in a margin box", laid_out, tc("sec", pg), "9", true},
      {"one level from the page, whatever the join", laid_out, tc("sec", pg, "."), "9", true},
      {"a counter the page lacks, read at the element", laid_out, tc("item", pg), "0", false},
      {"all levels at the element", nothing_yet, tc("sec", pg, "."), "1.2", false},
      {"pages", nothing_yet, tc("pages", el), "12", false},
      {"page-context counter", nothing_yet, gen_content_alt::counter{counter_content_alt::page_context_counter{"page", cs::decimal_style()}}, "3", false},
      {"missing page-context counter", nothing_yet, gen_content_alt::counter{counter_content_alt::page_context_counter{"x", cs::decimal_style()}}, "0", false},
      {"named string, collapsed", nothing_yet, gen_content_alt::string{"title", pp::page_policy_first}, "A B 12", false},
  };
  for (const auto& r : rows) {
    gen_content_result got = eval(r.table, r.item);
    ASSERT_TRUE(got.text.has_value()) << r.what;
    EXPECT_EQ(textbuf::to_string(*got.text), r.text) << r.what;
    EXPECT_EQ(got.depends_on_pages, r.depends) << r.what;
  }
  // An unset string gives no text at all, which differs from empty text; so does a footnote
  // counter, which these page values cannot answer.
  EXPECT_FALSE(eval(nothing_yet, gen_content_alt::string{"nope", pp::page_policy_first}).text);
  EXPECT_FALSE(eval(nothing_yet, gen_content_alt::counter{counter_content_alt::footnote_counter{cs::decimal_style()}}).text);
}

css::style::style_ptr with_flow(std::string name) {
  // The initial style is copied before the flow is set, so the original that other blocks use
  // stays unchanged.
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->flow = css::box::flow_static{std::move(name), css::box::flow_when::current};
  return s;
}

block blocks_of(std::vector<block> children) {
  block b{};
  b.block_content = bcontent_alt::blocks{blocks(std::move(children)), std::nullopt};
  b.block_style = css::style::initial_style();
  return b;
}

TEST(RunningElements, FirstUseWholeLaterUsesStripped) {
  block floated{};
  floated.block_style = with_flow("side");
  block kept = blocks_of({});
  para p{};
  // Puts out-of-flow content at two depths: a footnote directly in the paragraph and a floated
  // block inside a nested span, so stripping has to recurse into spans as well as blocks.
  p.para_spans = spans(std::vector<span>{span(span_alt::text{textbuf::from_string("x")}),
                                         span(span_alt::footnote{}),
                                         span(nested_span{spans(std::vector<span>{span(span_alt::outflow_block{floated})}),
                                                          {}, {}, {}, {}, {}})});
  block para_block{};
  para_block.block_content = bcontent_alt::para{p};
  const block header = blocks_of({kept, floated, para_block});

  const block stripped = pack::strip_out_of_flow(header);
  const auto& children = std::get<bcontent_alt::blocks>(stripped.block_content).content;
  // The floated block is dropped from the three children, which moves the paragraph to index 1.
  ASSERT_EQ(children.size(), 2u);
  const auto& kept_spans = *std::get<bcontent_alt::para>(children[1].block_content).value->para_spans;
  ASSERT_EQ(kept_spans.size(), 2u);  // the footnote went, the nested span stays empty
  EXPECT_TRUE(std::get<nested_span>(kept_spans[1]).span_content->empty());
  // A tree with nothing to strip comes back as it was, sharing its parts.
  const block plain = blocks_of({kept});
  EXPECT_TRUE(std::get<bcontent_alt::blocks>(pack::strip_out_of_flow(plain).block_content)
                  .content.same(std::get<bcontent_alt::blocks>(plain.block_content).content));

  // The flag says the block has not been stripped yet. The first use returns it whole and hands
  // back updated state, and passing that state to the next call is what makes the second use
  // return the stripped form, so footnotes and floats are not produced twice.
  entry_flows entry = {{"head", flagged_block{true, header}}};
  running_result first = running_element(entry, {}, "head", pp::page_policy_first);
  ASSERT_TRUE(first.value);
  EXPECT_EQ(*first.value, header);
  running_result second = running_element(first.entry, first.on_page, "head", pp::page_policy_first);
  ASSERT_TRUE(second.value);
  EXPECT_EQ(*second.value, stripped);
  EXPECT_FALSE(second.entry[0].second.not_yet_stripped);
  // An assignment on the page hides the entry value from first-except.
  page_flows here = {{"head", {flagged_block{false, kept}}}};
  EXPECT_FALSE(running_element(entry, here, "head", pp::page_policy_first_except).value);
  EXPECT_EQ(*running_element(entry, here, "head", pp::page_policy_last).value, kept);
  // The original entry still carries its flag, because the calls above returned new state and left
  // it alone, so start gets the whole header again.
  EXPECT_EQ(*running_element(entry, here, "head", pp::page_policy_start).value, header);
}

}  // namespace
}  // namespace zelvar::prepack::generated
