/*
 * Turns small HTML strings into styled documents, converts those to blocks and prints them as
 * indented text that tests compare with an expected string. One path runs through styled,
 * top_blocks and dump, with convert joining the three; the other, dump_prepared, sends a styled
 * document through the whole preparation and adds a line for the canvas and one for each page
 * section. Both end in printer, which walks the tree with a stack of its own. Loader, fonts, PDF
 * options and log come from the one fixture behind fx(), so what one test leaves there the next
 * one sees.
 */
#include "prepared_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <variant>

#include "base/textbuf.h"
#include "css/props/value_text.h"
#include "css/style/style.h"
#include "fonts/font_context.h"
#include "html/libhtml.h"
#include "css/select/selector.h"
#include "prepack/bookmarks.h"
#include "prepack/forms.h"
#include "prepack/prepare.h"
#include "prepack/sub_info.h"

namespace zelvar::prepack::test_dump {

namespace {

// A loader whose installation is the source tree's data folder, so that
// the default style sheets apply.
resource::loader::loader source_loader(const log::log& g) {
  namespace ld = resource::loader;
  // Without the variable the data folder is looked for under the current directory, so the tests
  // then have to run from the root of the source tree.
  const char* src = std::getenv("ZELVAR_SOURCE_DIR");
  const std::string data = std::string(src != nullptr ? src : ".") + "/data";
  auto made = ld::new_loader(g, ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                                           ld::local_files::use_local_files{}),
                             {data}, {data}, {});
  // The loader is made while fx() builds its static fixture, so a throw here surfaces in the first
  // test that asks for the fixture, and the next call of fx() tries the construction again.
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

const char* pseudo_name(css::selector::pseudo_element p) {
  using pe = css::selector::pseudo_element;
  switch (p) {
    case pe::before: return "::before";
    case pe::after: return "::after";
    case pe::marker: return "::marker";
    case pe::footnote_call: return "::footnote-call";
    case pe::footnote_marker: return "::footnote-marker";
    default: return "::other";
  }
}

std::string origin_name(const element_origin& o) {
  // A non-null result means a real element or a pseudo-element, which print a name and perhaps a
  // bookmark. Boxes made without either get a fixed word from the chain below.
  if (const auto* s = origin_stuff(o)) {
    std::string out;
    if (const auto* e = std::get_if<element_info_alt::element>(&s->element_info))
      out = std::string(xmlname::local_name(dom::element_name(e->value.element)));
    else
      out = pseudo_name(std::get<element_info_alt::pseudo_element>(s->element_info).value->pseudo_element_name);
    // The bookmark follows the name on the same line. Its label is joined from the plain text
    // pieces alone, and other kinds of piece are passed over: level 2 with the pieces "T " and
    // "Head" prints as bookmark=2:"T Head".
    if (s->extras->bookmark_stuff) {
      const auto& b = *s->extras->bookmark_stuff.ptr();
      std::string label;
      for (const auto& t : b.pre_bookmark_content)
        if (const auto* x = std::get_if<text_thing_alt::text>(&t)) label += textbuf::to_string(x->value);
      out += " bookmark=" + std::to_string(b.pre_bookmark_level) + ":\"" + label + "\"";
    }
    return out;
  }
  if (std::holds_alternative<element_origin_alt::para_anonymous>(o)) return "anon";
  if (std::holds_alternative<element_origin_alt::table_anonymous>(o)) return "anon-table";
  if (std::holds_alternative<element_origin_alt::table_anonymous_wrapper>(o)) return "anon-wrapper";
  if (std::holds_alternative<element_origin_alt::image_wrapper>(o)) return "image-wrapper";
  if (std::holds_alternative<element_origin_alt::bidi_span>(o)) return "bidi";
  return "other";
}

std::string type_name(const element_type& t) {
  // The leading space belongs to the returned text, so an original type adds nothing to the line
  // and existing expectations need no trailing blank.
  return std::holds_alternative<element_type_alt::original>(t) ? "" : " fragment";
}

std::string style_fields(const style_ref& style) {
  if (!style) return " no-style";
  const css::style::style& s = *style;
  std::string out;
  // The indent is held in nested variants, so it is read in two steps, and a value that is not a
  // plain length leaves len null and prints nothing.
  const auto* i = std::get_if<css::text::indent>(&s.text->text_indent.v);
  const auto* len = i ? std::get_if<css::text::indent_length>(&i->measure.v) : nullptr;
  // The cast drops any fraction, so the print can't tell apart two indents that differ by less
  // than a whole unit.
  if (len && len->value != 0) out += " indent=" + std::to_string(static_cast<int>(len->value));
  // Just the presence of a reset is shown, not the counter's name or value; tests see the value
  // through the text that reads the counter.
  if (!css::style::counter_reset(s).empty()) out += " counter-reset";
  return out;
}

using node = std::variant<const block*, const span*, const rowgroup*, const row*, const cell*, std::string>;
// One entry of work still to be printed. The string alternative carries a finished line, such as
// "marker outside", that has no node of its own in the tree.
struct item {
  int depth;
  node n;
  std::string label{};  // for row groups: header, body, footer
};

class printer {
 public:
  // Prints depth first: each round takes the top entry, writes its line and pushes its children,
  // which therefore come out before the entry's later siblings. The text gathers in out_, which is
  // not cleared at the start, so a printer serves for one run.
  std::string run(const std::vector<block>& top) {
    push_all(0, top);
    while (!stack_.empty()) {
      // The entry is moved out and popped before it is printed, because print pushes onto the same
      // vector, which may reallocate and would leave a reference into it dangling.
      item cur = std::move(stack_.back());
      stack_.pop_back();
      // Indentation is written here and nowhere else, so each print overload writes the rest of
      // its line and has to end it with a newline.
      out_ += std::string(static_cast<std::size_t>(cur.depth) * 2, ' ');
      std::visit([&](const auto& n) { print(cur.depth, cur.label, n); }, cur.n);
    }
    return out_;
  }

 private:
  // Children go on the stack last first, so they print in order.
  template <class List>
  void push_all(int depth, const List& list, std::string label = {}) {
    // The stack holds plain pointers into the list, so the tree handed to run must stay alive and
    // unchanged until the run is over.
    for (auto it = list.rbegin(); it != list.rend(); ++it) stack_.push_back({depth, node(&*it), label});
  }
  // Takes entries in the order they should print and pushes them in reverse. It serves nodes whose
  // children are of several kinds or depths, which push_all can't express.
  void push_later(std::vector<item> items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) stack_.push_back(std::move(*it));
  }

  void print(int, const std::string&, const std::string& line) { out_ += line + "\n"; }

  // The branches put children on the stack but print none of them, so the block's own line is
  // complete before the first child is written.
  void print(int depth, const std::string&, const block* b) {
    out_ += std::string(bcontent_name(b->block_content)) + " " + origin_name(b->block_element_origin) +
            type_name(b->block_type) + style_fields(b->block_style);
    const int d = depth + 1;
    if (const auto* c = std::get_if<bcontent_alt::blocks>(&b->block_content)) {
      out_ += "\n";
      push_all(d, c->content);
    } else if (const auto* p = std::get_if<bcontent_alt::para>(&b->block_content)) {
      // The size of the first-line style is printed, not its contents, so a test sees that one is
      // present and how large it is.
      if (p->value->first_line_style) out_ += " first-line=" + std::to_string(p->value->first_line_style->size());
      out_ += "\n";
      push_all(d, *p->value->para_spans);
    } else if (const auto* f = std::get_if<bcontent_alt::flex_row>(&b->block_content)) {
      out_ += "\n";
      push_all(d, *f->items);
    } else if (const auto* f = std::get_if<bcontent_alt::flex_col>(&b->block_content)) {
      out_ += "\n";
      push_all(d, *f->items);
    } else if (const auto* f = std::get_if<bcontent_alt::flex_rows>(&b->block_content)) {
      out_ += "\n";
      push_all(d, *f->items);
    } else if (const auto* l = std::get_if<bcontent_alt::list_item>(&b->block_content)) {
      out_ += "\n";
      std::vector<item> later;
      // An inside marker has no block here: this line only records the position, and the marker
      // itself prints as a span within the item's content.
      if (std::holds_alternative<marker_alt::inside>(l->value->marker)) {
        later.push_back({d, std::string("marker inside")});
      } else if (const auto& o = std::get<marker_alt::outside>(l->value->marker); o.block) {
        later.push_back({d, std::string("marker outside")});
        // One level deeper than its heading line. The two are separate stack entries, and their
        // depths alone make the block look like a child of "marker outside".
        later.push_back({d + 1, node(&**o.block)});
      } else {
        later.push_back({d, std::string("marker none")});
      }
      for (const auto& c : l->value->content) later.push_back({d, node(&c)});
      push_later(std::move(later));
    } else if (const auto* t = std::get_if<bcontent_alt::table_anony_box>(&b->block_content)) {
      out_ += "\n";
      const table_anony_box& box = *t->value;
      std::vector<item> later;
      // Entries are gathered in reading order: top captions, header, body groups, footer, bottom
      // captions. Column groups come last, as a count of their columns.
      for (const auto& c : *box.caption_tops) later.push_back({d, node(&c), ""});
      if (box.table.header) later.push_back({d, node(&*box.table.header), "header"});
      for (const auto& g : *box.table.body) later.push_back({d, node(&g), "body"});
      if (box.table.footer) later.push_back({d, node(&*box.table.footer), "footer"});
      for (const auto& c : *box.caption_bottoms) later.push_back({d, node(&c), ""});
      for (const auto& g : box.table.colgroups)
        later.push_back({d, "colgroup " + std::to_string(g.cols.size()) + " cols"});
      push_later(std::move(later));
    } else if (const auto* fc = std::get_if<bcontent_alt::form_control>(&b->block_content)) {
      // A control without an info record prints 99, which keeps it apart from a control whose info
      // holds the first alternative and prints 0.
      out_ += " field=" + std::to_string(fc->info.ptr() ? fc->info.ptr()->index() : 99) + "\n";
    } else {
      out_ += "\n";
    }
  }

  void print(int depth, const std::string& label, const rowgroup* g) {
    out_ += label + " " + origin_name(g->rowgroup_element_origin) + "\n";
    push_all(depth + 1, *g->rowgroup_content);
  }
  void print(int depth, const std::string&, const row* r) {
    out_ += "row " + origin_name(r->row_element_origin) + "\n";
    push_all(depth + 1, *r->row_content);
  }
  void print(int depth, const std::string&, const cell* c) {
    // A slot covered by a neighbouring cell's span still prints a line, so the number of lines
    // under a row shows its slots as well as its cells.
    const auto* real = std::get_if<cell_alt::cell>(c);
    if (!real) {
      out_ += "spanned slot\n";
      return;
    }
    const cell0& c0 = *real->value;
    out_ += "cell " + origin_name(c0.cell_element_origin);
    const auto span_c = sub_info::cell_colspan(c0), span_r = sub_info::cell_rowspan(c0);
    // Columns come first, then rows: a cell two columns wide and one row high prints span=2x1, and
    // a plain cell prints nothing.
    if (span_c != 1 || span_r != 1) out_ += " span=" + std::to_string(span_c) + "x" + std::to_string(span_r);
    out_ += "\n";
    push_all(depth + 1, *c0.cell_content.first);
  }

  void print(int depth, const std::string&, const span* s) {
    const int d = depth + 1;
    if (const auto* n = std::get_if<nested_span>(s)) {
      out_ += "span " + origin_name(n->span_element_origin) + type_name(n->span_type) + style_fields(n->span_style) +
              "\n";
      push_all(d, *n->span_content);
    } else if (const auto* t = std::get_if<span_alt::text>(s)) {
      out_ += "\"" + textbuf::to_string(t->value.buf()) + "\"\n";
    } else if (const auto* sp = std::get_if<span_alt::sep>(s)) {
      // Only the breakable space has a word of its own; the other separators share "sep", so the
      // print doesn't tell those apart.
      out_ += std::holds_alternative<separator_alt::wrap_space>(sp->value) ? "space\n" : "sep\n";
    } else if (const auto* ib = std::get_if<span_alt::inline_block>(s)) {
      out_ += "inline_block\n";
      // A single child needs no reversing, so it goes straight onto the stack.
      stack_.push_back({d, node(&*ib->block)});
    } else if (const auto* ob = std::get_if<span_alt::outflow_block>(s)) {
      out_ += "outflow_block\n";
      stack_.push_back({d, node(&*ob->block)});
    } else if (const auto* f = std::get_if<span_alt::footnote>(s)) {
      // Decides the word on the line and also which alternative std::get reads below; if the two
      // disagreed, std::get would throw.
      const bool inline_body = std::holds_alternative<footnote_body_alt::inline_footnote>(f->footnote_body);
      out_ += std::string("footnote ") + (inline_body ? "inline" : "block") + "\n";
      std::vector<item> later;
      // The call is optional, and without one its heading is left out too, so "footnote block" is
      // then followed directly by the body.
      if (f->call) {
        later.push_back({d, std::string("call")});
        later.push_back({d + 1, node(&**f->call)});
      }
      if (inline_body)
        later.push_back({d, node(&*std::get<footnote_body_alt::inline_footnote>(f->footnote_body).span)});
      else
        later.push_back({d, node(&*std::get<footnote_body_alt::block_footnote>(f->footnote_body).block)});
      push_later(std::move(later));
    } else if (const auto* g = std::get_if<span_alt::gen_content>(s)) {
      // A deferred string shows its name, while any other deferred content prints as a counter
      // without saying which.
      if (const auto* str = std::get_if<gen_content_alt::string>(&g->value))
        out_ += "deferred string(" + str->name + ")\n";
      else
        out_ += "deferred counter\n";
    } else if (const auto* fl = std::get_if<span_alt::first_letter>(s)) {
      out_ += "first_letter \"" + textbuf::to_string(fl->text) + "\" x" + std::to_string(fl->decls.size()) + "\n";
    } else if (const auto* l = std::get_if<span_alt::leader>(s)) {
      out_ += "leader \"" + textbuf::to_string(l->text) + "\"\n";
    } else if (const auto* gi = std::get_if<span_alt::glyph_index>(s)) {
      out_ += "glyph " + std::to_string(gi->index) + "\n";
    } else {
      out_ += "other span\n";
    }
  }

  std::vector<item> stack_;
  std::string out_;
};

}  // namespace

// Members are built in the order the header declares them, not the order written here. env is
// given the log, loader, fonts, docs and the address of pdf, so it has to stay declared after all
// of them.
env_fixture::env_fixture()
    : loader(source_loader(log.handle)),
      fonts(log.handle, loader, nullptr, nullptr, nullptr, nullptr),
      pdf(metadata::default_pdf_options()),
      env{log.handle, loader, fonts, docs, false, &pdf} {}

env_fixture& fx() {
  // Built on the first call and kept until the program ends. Its log goes on collecting from test
  // to test, so a test that checks log lines must clear them first.
  static env_fixture f;
  return f;
}

dom::document_ref styled(const std::string& html) {
  auto nodes = libhtml::parse_html5(html, false);
  if (!nodes) throw std::runtime_error("test document does not parse");
  const xml::element* root = nullptr;
  // Top-level nodes that are not elements are passed over, and the last element found becomes the
  // root.
  for (const auto& n : *nodes)
    if (n.as_element()) root = n.as_element();
  // An absolute address for the document itself. No file of that name is read here, since the
  // markup comes from the string.
  auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("file:///t.html"));
  xml::document src{loc, std::nullopt, std::nullopt, {}, {}, *root};
  auto doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xhtml, dom::default_doc_style_info(),
                               nullptr, src);
  // Styling works on doc itself, so it has to come before the return; top_blocks and dump_prepared
  // expect a document that has been through it.
  styledom::style_document(fx().log.handle, fx().loader, metadata::empty_metadata(), {}, {}, fx().pdf, doc);
  return doc;
}

std::vector<block> top_blocks(const dom::document_ref& doc) {
  // The walk starts at the document's first child with no earlier state, and gives loose things;
  // the next step gathers these into blocks under the initial style, as there is no parent box to
  // inherit from.
  thing::walk_values v = thing::children_to_things(fx().env, false, dom::first_child_of_parent(doc), {});
  return thing::things_to_blocks(fx().log.handle, fx().loader, true, css::style::initial_style(), v.things);
}

std::string dump(const std::vector<block>& top) { return printer().run(top); }

namespace {

// The enumerator's value is the index, so the names must stand in the order of the enumerators and
// the value must lie from 0 to 6.
const char* break_name(css::box::page_break b) {
  static const char* const names[] = {"auto", "always", "avoid", "left", "right", "recto", "verso"};
  return names[static_cast<int>(b)];
}

// No record gives no text. A reset to 1 with an increment of 2 under the name page-counter gives "
// page-counter=reset 1 increment 2", and the blank between the parts appears only when both are
// there.
std::string counter_change(const char* name, const std::optional<counter_reset_and_increment>& c) {
  if (!c) return "";
  std::string out = std::string(" ") + name + "=";
  if (c->counter_reset) out += "reset " + std::to_string(*c->counter_reset);
  if (c->counter_reset && c->counter_increment) out += " ";
  if (c->counter_increment) out += "increment " + std::to_string(*c->counter_increment);
  return out;
}

// Fields at their default are left out, so a plain section prints just "section" and a test names
// only what it cares about.
std::string desc_text(const page_desc& d) {
  std::string out = "section";
  if (d.sec_page_break_before != css::box::page_break::auto_)
    out += std::string(" before=") + break_name(d.sec_page_break_before);
  if (d.sec_page_break_after != css::box::page_break::auto_)
    out += std::string(" after=") + break_name(d.sec_page_break_after);
  out += counter_change("page-counter", d.sec_page_counter_reset_and_increment);
  out += counter_change("pages-counter", d.sec_pages_counter_reset_and_increment);
  if (const auto* n = std::get_if<css::box::page_named>(&d.sec_page_name)) out += " page=" + n->name;
  if (d.sec_page_group == css::box::page_group::start) out += " group=start";
  if (!d.sec_start) out += " continued";
  if (d.sec_defer_page != css::box::float_defer_page{})
    out += " defer=" + std::to_string(d.sec_defer_page.count) + ":" +
           std::to_string(static_cast<int>(d.sec_defer_page.side));
  return out + "\n";
}

// A line is written out when its newline arrives, so text after the last newline would be dropped;
// the callers here pass text whose lines all end in one. "a\nb\n" becomes "  a\n  b\n".
std::string indented(const std::string& lines) {
  std::string out, line;
  for (char c : lines) {
    line += c;
    if (c == '\n') {
      out += "  " + line;
      line.clear();
    }
  }
  return out;
}

}  // namespace

std::string dump_prepared(const dom::document_ref& doc) {
  const prepare_env env{fx().log.handle, fx().loader, fx().fonts, {}, &fx().pdf, hostjs::host_js_disabled{}, nullptr,
                        {}};
  const auto prepared = prepare_documents_again(env, fx().docs, {{doc, {}}}, images::init_images({}));
  // One document goes in, so the first result is the one wanted; at() throws if preparation
  // returned none.
  const pack_document& d = prepared.first.at(0);
  std::string out = "canvas " + css::tostring::color_text(css::style::background_color(*d.doc_style)) +
                    (css::style::direction(*d.doc_style) == css::box::direction::rtl ? " rtl" : " ltr") + "\n";
  for (const auto& sec : d.pack_doc_content) out += desc_text(sec.desc) + indented(dump(sec.content));
  return out;
}

std::string convert(const std::string& body, const std::string& css) {
  return dump(top_blocks(styled("<!DOCTYPE html><html><head><style>" + css + "</style></head><body>" + body +
                                "</body></html>")));
}

std::string in_body(const std::string& lines) {
  // The html and body lines stand at depths 0 and 1, so the expected lines are indented twice:
  // "para p" moves four spaces in.
  return "blocks html\n  blocks body\n" + indented(indented(lines));
}

void expect_cases(std::span<const html_case> cases) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the failing cases by
  // name.
  for (const auto& c : cases) EXPECT_EQ(convert(c.body, c.css), in_body(c.expected)) << c.name;
}

}  // namespace zelvar::prepack::test_dump
