// The tree-builder half of the parser unit and the parse entries.
#include "html/parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/abort.h"
#include "html/foreign.h"
#include "html/format.h"
#include "html/misc.h"
#include "html/stack.h"
#include "base/keyword.h"

namespace zelvar::html {

namespace {

// The values run from 0 without gaps, since dispatch tests a mode as a plain number against
// NUM_INSERTION_MODES before use_mode switches on it. A new mode needs a value inside that range
// and a case in use_mode.
enum mode : int {
  m_initial = 0, m_before_html = 1, m_before_head = 2, m_in_head = 3, m_in_head_noscript = 4,
  m_after_head = 5, m_in_body = 6, m_text = 7, m_in_table = 8, m_in_table_text = 9,
  m_in_caption = 10, m_in_column_group = 11, m_in_table_body = 12, m_in_row = 13, m_in_cell = 14,
  m_in_select = 15, m_in_select_in_table = 16, m_in_template = 17, m_after_body = 18,
  m_in_frameset = 19, m_after_frameset = 20, m_after_after_body = 21, m_after_after_frameset = 22,
};

inline bool is_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::size_t leading_ws(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_ws(s[i])) ++i;
  return i;
}

// Removes a character run's leading whitespace; true when nothing is left.
bool drop_leading_whitespace(token& t) {
  // The token's view is narrowed in place, and the change outlives the call. For " \n x" the
  // handler goes on with "x", and whichever mode reprocesses the token sees just that rest.
  std::size_t ws = leading_ws(t.chars);
  t.chars.remove_prefix(ws);
  return t.chars.empty();
}

using keyword::ascii_lower;

// These are the elements that may not hold stray content directly. While foster parenting is on,
// place sends a node elsewhere when the current node is one of them; a td or caption is not
// listed, so content stays inside it.
bool is_table_context(const html_node* n) {
  return n->is(tag::table) || n->is(tag::tbody) || n->is(tag::tfoot) || n->is(tag::thead) ||
         n->is(tag::tr);
}

}  // namespace

// The per-parse state of the tree builder; the tokenizer lives beside it.
class parser_context final : public token_sink {
 public:
  parser_context(html_node* document, bool scripting) : document_(document), scripting_(scripting) {}
  // The context element of a fragment is never linked into the document tree, so freeing the
  // document would not reach it and it is freed here. The document belongs to the caller's guard
  // and is left alone.
  ~parser_context() override {
    stack_.clear();
    formatting_.clear();
    templates_.clear();
    if (context_element_) free_node_tree(context_element_);
  }

  // The tokenizer lives on this call's stack and calls back into process_token while it runs. The
  // pointer to it is therefore set just for the length of the run, which is why the handlers test
  // it before use.
  void run(std::string_view input, int state, int mode) {
    current_mode_ = mode;
    tokenizer tok(input, *this, state);
    tokenizer_ = &tok;
    tok.run();
    tokenizer_ = nullptr;
  }

  // A handler that changes the mode or the stack without using up the token sets reprocess_, and
  // the same token is dispatched again. The flag is cleared before each round, so a handler that
  // does not ask again ends the loop. Every handler that sets it must have changed the mode or the
  // stack, or the loop would not end.
  void process_token(token& t) override {
    do {
      reprocess_ = false;
      dispatch(t);
    } while (reprocess_);
  }

  bool cdata_allowed() const override {
    html_node* cur = stack_.top();
    return cur && cur->ns != ns_html;
  }

  open_elements stack_;
  formatting_list formatting_;
  template_modes templates_;
  html_node* document_;
  html_node* context_element_ = nullptr;
  // Set when the head is inserted and kept after the head is popped: after_head needs it to reopen
  // the head for late metadata, and reset_insertion_mode uses it to tell whether the head has been
  // passed. It stays null when no head was made.
  html_node* head_ = nullptr;
  // The form that blocks a second one from opening. It is not tied to the stack: popping the form
  // leaves it set, and it is cleared by a form end tag outside templates or at the end of isindex.
  html_node* form_ = nullptr;
  std::optional<doctype_token> doctype_;
  int current_mode_ = m_initial;

  int reset_insertion_mode() const;

 private:
  // Before the html element exists the stack is empty and the document node takes its place, so
  // this never returns null during a parse.
  html_node* current() const { return stack_.empty() ? document_ : stack_.top(); }
  // In a fragment the bottom html element is a mere holder. While it is the sole entry, the
  // context element stands in for it when dispatch picks between HTML and foreign rules. Insertion
  // still uses current(), as the context element is not part of the result.
  html_node* adjusted_current() const {
    if (stack_.empty()) return nullptr;
    if (context_element_ && stack_.size() == 1) return context_element_;
    return stack_.top();
  }

  void dispatch(token& t);
  void use_mode(int mode, token& t);
  void foreign_content(token& t);
  void set_tokenizer_state(int s) {
    if (tokenizer_) tokenizer_->set_state(s);
  }

  // Insertion helpers.
  void place(html_node* node) {
    // Both conditions count: the flag says the token came through in_table, and the current node
    // must be a table part. Once a fostered b is open, for example, it is the current node and its
    // children go into it in the normal way.
    if (foster_parenting_ && is_table_context(current()))
      add_child_to_foster_parent(stack_, node);
    else
      add_child_node(current(), node);
  }
  // The attributes are moved into the node, so the token is left with none and must not be
  // inserted a second time expecting them. Pass push as false for an element that can have no
  // content; it then enters the tree but never becomes the current node.
  html_node* insert_element(token& t, bool push = true, html_ns ns = ns_html) {
    html_node* node = new_element(t.name, ns, std::move(t.attributes), t.id);
    t.attributes.clear();
    place(node);
    if (push) stack_.push(node);
    return node;
  }
  html_node* insert_named(const char* name) {
    html_node* node = new_element(name, ns_html);
    place(node);
    stack_.push(node);
    return node;
  }
  void insert_comment(token& t, html_node* parent) { add_child_node(parent, new_comment(t.name)); }
  // A fragment returns the html element's children only, so a comment that
  // would go beside that element (after a frameset) has nowhere to go.
  void comment_to_document(token& t) {
    if (!context_element_) insert_comment(t, document_);
  }
  void insert_characters(std::string_view s) { append_text(current(), s); }
  // The element is pushed and the mode to return to is saved before the switch to m_text. The
  // tokenizer state must change now, while the start tag is being handled, so that the very next
  // characters are read as raw text.
  void generic_raw_text(token& t, int state) {
    insert_element(t);
    set_tokenizer_state(state);
    original_mode_ = current_mode_;
    current_mode_ = m_text;
  }
  void reprocess_in(int mode) {
    current_mode_ = mode;
    reprocess_ = true;
  }
  void close_p_element() {
    // The p is spared here because the next line pops it. Were it popped as an implied end tag,
    // the following pop would look for another p further down and close too much.
    generate_implied_end_tags(stack_, tag::p);
    stack_.pop_elements_up_to(tag::p);
  }
  void close_p_if_in_button_scope() {
    if (has_element_in_button_scope(stack_, tag::p)) close_p_element();
  }
  void reconstruct() { formatting_.reconstruct_active_formatting_elements(stack_); }
  void reset_mode() { current_mode_ = reset_insertion_mode(); }
  void add_missing_attributes(html_node* target, const attribute_list& attrs) {
    // The set holds views into the strings of both lists. The additions are gathered apart first,
    // because growing the target's list in the loop could move the strings that the views refer
    // to.
    std::unordered_set<std::string_view> present;
    for (const auto& a : target->attributes) present.insert(a.name);
    attribute_list extra;
    // The target's own values win. A target with class="a" that meets class="b" id="x" gains just
    // the id, and a name given twice in attrs is taken once, with its first value.
    for (const auto& a : attrs)
      if (present.insert(a.name).second) extra.push_back(a);
    for (auto& a : extra) target->attributes.push_back(std::move(a));
  }
  bool template_open() const { return stack_.count(tag::template_) > 0; }

  void initial(token& t);
  void before_html(token& t);
  void before_head(token& t);
  void in_head(token& t);
  void in_head_noscript(token& t);
  void after_head(token& t);
  void in_body(token& t);
  void in_body_start(token& t);
  void in_body_end(token& t);
  void any_other_end_tag(token& t);
  // The adoption agency for an end tag. A marker can hide an open element of
  // that name (applet, marquee or object popped by a table's end tag leaves
  // its marker behind); the tag then closes as any other end tag would.
  void adoption_agency(token& end) {
    if (!formatting_.run_adoption_agency(stack_, end.id)) any_other_end_tag(end);
  }
  // The same for the end tag that a start tag implies (a, nobr).
  void adoption_agency(tag id, const char* name) {
    token end;
    end.type = token_type::end_tag;
    end.name = name;
    end.id = id;
    adoption_agency(end);
  }
  void text_mode(token& t);
  void in_table(token& t);
  void in_table_text(token& t);
  void in_caption(token& t);
  void in_column_group(token& t);
  void in_table_body(token& t);
  void in_row(token& t);
  void in_cell(token& t);
  void in_select(token& t);
  void in_select_in_table(token& t);
  void in_template(token& t);
  void after_body(token& t);
  void in_frameset(token& t);
  void after_frameset(token& t);
  void after_after_body(token& t);
  void after_after_frameset(token& t);
  void isindex(token& t);
  void close_cell();
  void end_select();

  tokenizer* tokenizer_ = nullptr;
  bool scripting_;
  bool reprocess_ = false;
  // On just while in_table lends a token to in_body; place is the one reader.
  bool foster_parenting_ = false;
  // The mode that m_text and m_in_table_text return to. One field serves both, since pending table
  // text is written out and its mode left before a following start tag can begin a raw text
  // element.
  int original_mode_ = m_initial;
  // Characters met directly in a table, held back until the first other token shows that the run
  // is complete; the whole run decides where it goes.
  std::string table_text_;
};

void parser_context::dispatch(token& t) {
  if (current_mode_ < 0 || current_mode_ >= NUM_INSERTION_MODES)
    abort::abort("tree builder: insertion mode out of range");
  html_node* acn = adjusted_current();
  // An end of file goes to the current mode even inside foreign content, so that open templates
  // are unwound and the remaining structure is made.
  bool html_rules = !acn || acn->ns == ns_html || t.type == token_type::end_of_file;
  // Content inside an integration point is HTML again. A p start tag follows the HTML rules when
  // foreignObject is the adjusted current node, but goes to foreign_content when it is an SVG g.
  // End tags and comments get no such exception and are handled as foreign.
  if (!html_rules) {
    bool chars = t.type == token_type::multi_char;
    bool start = t.type == token_type::start_tag;
    if (is_mathml_text_integration_point(acn) &&
        (chars || (start && t.id != tag::mglyph && t.id != tag::malignmark)))
      html_rules = true;
    else if (acn->ns == ns_mathml && acn->id == tag::annotation_xml && start && t.id == tag::svg)
      html_rules = true;
    else if (is_html_integration_point(acn) && (chars || start))
      html_rules = true;
  }
  if (html_rules) use_mode(current_mode_, t);
  else foreign_content(t);
}

void parser_context::use_mode(int mode, token& t) {
  switch (mode) {
    case m_initial: initial(t); break;
    case m_before_html: before_html(t); break;
    case m_before_head: before_head(t); break;
    case m_in_head: in_head(t); break;
    case m_in_head_noscript: in_head_noscript(t); break;
    case m_after_head: after_head(t); break;
    case m_in_body: in_body(t); break;
    case m_text: text_mode(t); break;
    case m_in_table: in_table(t); break;
    case m_in_table_text: in_table_text(t); break;
    case m_in_caption: in_caption(t); break;
    case m_in_column_group: in_column_group(t); break;
    case m_in_table_body: in_table_body(t); break;
    case m_in_row: in_row(t); break;
    case m_in_cell: in_cell(t); break;
    case m_in_select: in_select(t); break;
    case m_in_select_in_table: in_select_in_table(t); break;
    case m_in_template: in_template(t); break;
    case m_after_body: after_body(t); break;
    case m_in_frameset: in_frameset(t); break;
    case m_after_frameset: after_frameset(t); break;
    case m_after_after_body: after_after_body(t); break;
    case m_after_after_frameset: after_after_frameset(t); break;
    default: abort::abort("tree builder: insertion mode out of range");
  }
}

// Whatever is not a doctype, a comment or whitespace moves on with the same token. Empty input
// shows the chain: the end of file makes html in before_html, head in before_head, pops the head
// in in_head, makes body in after_head and ends in in_body.
void parser_context::initial(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::comment: comment_to_document(t); return;
    case token_type::doctype:
      // Kept beside the tree, not as a node in it; html_parse_memory hands it out with the
      // document. Without a doctype token the optional stays empty.
      doctype_ = doctype_token{t.name, t.public_id, t.system_id};
      current_mode_ = m_before_html;
      return;
    default: break;
  }
  reprocess_in(m_before_html);
}

void parser_context::before_html(token& t) {
  switch (t.type) {
    case token_type::doctype: return;
    case token_type::comment: comment_to_document(t); return;
    case token_type::multi_char:
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::start_tag:
      if (t.id == tag::html) {
        html_node* html = new_element("html", ns_html, std::move(t.attributes));
        t.attributes.clear();
        add_child_node(document_, html);
        stack_.push(html);
        current_mode_ = m_before_head;
        return;
      }
      break;
    case token_type::end_tag:
      // Stray end tags are ignored, apart from these four, which count as a sign that the html
      // element was left out and so create it. The same four are let through in before_head and
      // after_head.
      if (t.id != tag::head && t.id != tag::body && t.id != tag::html && t.id != tag::br) return;
      break;
    default: break;
  }
  html_node* html = new_element("html", ns_html);
  add_child_node(document_, html);
  stack_.push(html);
  reprocess_in(m_before_head);
}

void parser_context::before_head(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      if (t.id == tag::html) {
        in_body(t);
        return;
      }
      if (t.id == tag::head) {
        // Both ways of making the head, from its tag here or implied below, must record it in
        // head_, as after_head and the mode reset depend on it.
        head_ = insert_element(t);
        current_mode_ = m_in_head;
        return;
      }
      break;
    case token_type::end_tag:
      if (t.id != tag::head && t.id != tag::body && t.id != tag::html && t.id != tag::br) return;
      break;
    default: break;
  }
  head_ = insert_named("head");
  reprocess_in(m_in_head);
}

// Other modes lend tokens to this one while current_mode_ stays their own. They pass just those
// that return from one of the cases; a token that reached the lines at the end would pop whatever
// element is current there, not the head.
void parser_context::in_head(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      // Whitespace in the head carries no content: it is dropped.
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::html: in_body(t); return;
        case tag::base: case tag::basefont: case tag::bgsound: case tag::link: case tag::meta:
          // These elements have no content: they enter the tree without being pushed, and the head
          // stays the current node.
          insert_element(t, false);
          return;
        case tag::title: generic_raw_text(t, state_rcdata); return;
        case tag::noframes: case tag::style: generic_raw_text(t, state_rawtext); return;
        case tag::noscript:
          if (!scripting_) {
            add_child_node(current(), new_element("noscript", ns_html, std::move(t.attributes)));
            t.attributes.clear();
            stack_.push(current()->last_child);
            current_mode_ = m_in_head_noscript;
            return;
          }
          break;
        case tag::script: {
          html_node* node = new_element("script", ns_html, std::move(t.attributes));
          t.attributes.clear();
          // The script goes straight under the current node and not through place, so foster
          // parenting does not move it: a script directly in a table stays in the table. The
          // template below is added in the same way.
          add_child_node(current(), node);
          stack_.push(node);
          set_tokenizer_state(state_script_data);
          original_mode_ = current_mode_;
          current_mode_ = m_text;
          return;
        }
        case tag::template_: {
          html_node* node = new_element("template", ns_html, std::move(t.attributes));
          t.attributes.clear();
          add_child_node(current(), node);
          stack_.push(node);
          // The marker keeps formatting elements from outside the template from being reopened
          // inside it. The marker and the entry in templates_ are a pair; the end tag and the end
          // of file take both away again.
          formatting_.push_formatting_marker();
          current_mode_ = m_in_template;
          templates_.push(m_in_template);
          return;
        }
        case tag::head: return;
        default: break;
      }
      break;
    case token_type::end_tag:
      switch (t.id) {
        case tag::head:
          stack_.pop();
          current_mode_ = m_after_head;
          return;
        case tag::body: case tag::html: case tag::br: break;
        case tag::template_:
          if (!template_open()) return;
          generate_implied_end_tags(stack_);
          stack_.pop_elements_up_to(tag::template_);
          formatting_.clear_active_formatting_to_marker();
          // The inner template's mode has to go before reset_mode runs, because the reset may meet
          // an enclosing template on the stack and then reads the mode that is on top of
          // templates_.
          templates_.pop();
          reset_mode();
          return;
        default: return;
      }
      break;
    default: break;
  }
  // Anything that does not belong in a head closes it. The head must be the current node at this
  // point, so that the pop takes the head and leaves html for after_head to put the body in.
  stack_.pop();
  reprocess_in(m_after_head);
}

void parser_context::in_head_noscript(token& t) {
  switch (t.type) {
    case token_type::doctype: return;
    case token_type::multi_char:
      // A run that is whitespace throughout is left to in_head, which drops it. For " x" the
      // noscript is closed instead, and the whole run goes to in_head, which strips the blank and
      // passes "x" on towards the body.
      if (leading_ws(t.chars) == t.chars.size()) {
        in_head(t);
        return;
      }
      break;
    case token_type::comment: in_head(t); return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::html: in_body(t); return;
        case tag::basefont: case tag::bgsound: case tag::link: case tag::meta:
        case tag::noframes: case tag::style:
          in_head(t);
          return;
        case tag::head: case tag::noscript: return;
        default: break;
      }
      break;
    case token_type::end_tag:
      if (t.id == tag::noscript) {
        stack_.pop();
        current_mode_ = m_in_head;
        return;
      }
      if (t.id != tag::br) return;
      break;
    default: break;
  }
  // Closes the noscript, so that the head is current again when in_head sees the same token.
  stack_.pop();
  reprocess_in(m_in_head);
}

void parser_context::after_head(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::html: in_body(t); return;
        case tag::body:
          insert_element(t);
          current_mode_ = m_in_body;
          return;
        case tag::frameset:
          insert_element(t);
          current_mode_ = m_in_frameset;
          return;
        case tag::base: case tag::basefont: case tag::bgsound: case tag::link: case tag::meta:
        case tag::noframes: case tag::script: case tag::style: case tag::template_:
        case tag::title: {
          // With no head to reopen, the token takes the common way out and implies a body.
          if (!head_) break;
          html_node* head = head_;
          // The head was popped earlier and is put back for one token, so that in_head inserts
          // into it.
          stack_.push(head);
          in_head(t);
          // Removed by identity and not popped: after a title start tag the stack is html, head,
          // title, and the title has to stay open for its text. What remains is html, title.
          stack_.remove_element_from_stack(head);
          return;
        }
        case tag::head: return;
        default: break;
      }
      break;
    case token_type::end_tag:
      if (t.id == tag::template_) {
        in_head(t);
        return;
      }
      if (t.id != tag::body && t.id != tag::html && t.id != tag::br) return;
      break;
    default: break;
  }
  insert_named("body");
  reprocess_in(m_in_body);
}

void parser_context::in_body(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      // Formatting elements that were closed by the end of a block are reopened before the text is
      // added. In <p><b>x</p>y the "y" thus lands in a new b, beside the p.
      reconstruct();
      insert_characters(t.chars);
      return;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag: in_body_start(t); return;
    case token_type::end_tag: in_body_end(t); return;
    case token_type::end_of_file:
      // Open templates are unwound by in_template, which closes one and has the end of file
      // reprocessed until none is left. Without templates the parse simply ends with elements
      // still on the stack; they are already in the tree.
      if (!templates_.empty()) in_template(t);
      return;
  }
}

void parser_context::isindex(token& t) {
  // Ignored while a form is open, like a form start tag, since the expansion makes a form of its
  // own.
  if (form_) return;
  close_p_if_in_button_scope();
  html_node* form = new_element("form", ns_html);
  if (auto action = get_attribute_value("action", t.attributes))
    append_attribute("action", *action, ns_default, form->attributes);
  add_child_node(current(), form);
  stack_.push(form);
  form_ = form;
  add_child_node(form, new_element("hr", ns_html));
  reconstruct();
  html_node* label = new_element("label", ns_html);
  add_child_node(current(), label);
  stack_.push(label);
  auto prompt = get_attribute_value("prompt", t.attributes);
  append_text(label, prompt ? *prompt : "This is a searchable index. Enter search keywords:");
  stack_.pop();
  attribute_list attrs;
  // The attributes are shared out: action went to the form and prompt became the label's text,
  // while name is dropped in favour of the fixed one below. From action="/s" prompt="Find"
  // size="9" the input gets size="9" and name="isindex".
  for (const auto& a : t.attributes)
    if (a.name != "name" && a.name != "action" && a.name != "prompt") attrs.push_back(a);
  append_attribute("name", "isindex", ns_default, attrs);
  add_child_node(current(), new_element("input", ns_html, std::move(attrs)));
  add_child_node(current(), new_element("hr", ns_html));
  stack_.pop();
  form_ = nullptr;
}

void parser_context::in_body_start(token& t) {
  switch (t.id) {
    case tag::html:
      // A second html tag makes no element; its attributes fill gaps on the one at the bottom of
      // the stack. Several other modes pass an html start tag here for this reason.
      if (!template_open()) add_missing_attributes(stack_.at(0), t.attributes);
      return;
    case tag::base: case tag::basefont: case tag::bgsound: case tag::link: case tag::meta:
    case tag::noframes: case tag::script: case tag::style: case tag::template_: case tag::title:
      in_head(t);
      return;
    case tag::body:
      // The body, if there is one, is the second entry of the stack. In a fragment that entry may
      // be missing or something else, and then the tag is ignored.
      if (stack_.size() < 2 || !stack_.at(1)->is(tag::body) || template_open()) return;
      add_missing_attributes(stack_.at(1), t.attributes);
      return;
    case tag::frameset: return;
    case tag::address: case tag::article: case tag::aside: case tag::blockquote: case tag::center:
    case tag::details: case tag::dialog: case tag::dir: case tag::div: case tag::dl:
    case tag::fieldset: case tag::figcaption: case tag::figure: case tag::footer: case tag::header:
    case tag::hgroup: case tag::main: case tag::menu: case tag::nav: case tag::ol: case tag::p:
    case tag::section: case tag::summary: case tag::ul:
      close_p_if_in_button_scope();
      insert_element(t, !t.self_closing);
      return;
    case tag::h1: case tag::h2: case tag::h3: case tag::h4: case tag::h5: case tag::h6:
      close_p_if_in_button_scope();
      // Headings do not nest: in <h1>a<h2>b the h1 is closed and the h2 becomes its sibling. Just
      // the current node is looked at, so a heading with another element open inside it stays
      // open.
      if (is_heading(current()->id)) stack_.pop();
      insert_element(t);
      return;
    case tag::pre: case tag::listing:
      close_p_if_in_button_scope();
      insert_element(t);
      // A line feed right after the tag is layout and not content: <pre>, line feed, "x" gives
      // "x". The tokenizer has to be told now, before it goes on to the next character.
      if (tokenizer_) tokenizer_->skip_next_line_feed();
      return;
    case tag::form:
      if (form_) return;
      close_p_if_in_button_scope();
      form_ = insert_element(t);
      return;
    case tag::li: case tag::dd: case tag::dt: {
      // Looks for an earlier item to close. With ul, li, div open, a new li passes the div, finds
      // the li and closes both. With ul, li, ul open, the inner ul is special and ends the search,
      // so the new li nests. A dd or dt closes either of the two.
      for (std::size_t i = stack_.size(); i-- > 0;) {
        html_node* node = stack_.at(i);
        bool match = t.id == tag::li ? node->is(tag::li) : (node->is(tag::dd) || node->is(tag::dt));
        if (match) {
          generate_implied_end_tags(stack_, node->id);
          // The loop ends right after this, as the popping has made the index stale.
          stack_.pop_elements_up_to(node->id);
          break;
        }
        if (is_in_special_category(node) && !node->is_html(tag::address) &&
            !node->is_html(tag::div) && !node->is_html(tag::p))
          break;
      }
      close_p_if_in_button_scope();
      insert_element(t);
      return;
    }
    case tag::plaintext:
      close_p_if_in_button_scope();
      insert_element(t);
      set_tokenizer_state(state_plaintext);
      return;
    case tag::button:
      // Buttons do not nest: an open one is closed with everything in it before the new one is
      // made.
      if (has_element_in_scope(stack_, tag::button)) {
        generate_implied_end_tags(stack_);
        stack_.pop_elements_up_to(tag::button);
      }
      reconstruct();
      insert_element(t);
      return;
    case tag::a:
      if (html_node* a = formatting_.get_formatting_element(tag::a)) {
        // Links do not nest, so the earlier a is closed as if by its end tag. That can leave it on
        // one of the lists, for example when it is not in scope, so it is then taken off both by
        // identity. Otherwise the reconstruction below could open it again.
        adoption_agency(tag::a, "a");
        formatting_.remove_element_from_active_formatting_list(a);
        stack_.remove_element_from_stack(a);
      }
      reconstruct();
      // The same node goes on the stack and on the formatting list. The list entry is what lets
      // reconstruct reopen the element after a block has closed it.
      formatting_.push_active_formatting_element(insert_element(t));
      return;
    case tag::b: case tag::big: case tag::code: case tag::em: case tag::font: case tag::i:
    case tag::s: case tag::small: case tag::strike: case tag::strong: case tag::tt: case tag::u:
      reconstruct();
      formatting_.push_active_formatting_element(insert_element(t));
      return;
    case tag::nobr:
      // Reconstruction comes first, as it may itself reopen a nobr that the scope test must see.
      // The adoption agency then changes the stack, so the formatting is rebuilt once more before
      // the insertion.
      reconstruct();
      if (has_element_in_scope(stack_, tag::nobr)) {
        adoption_agency(tag::nobr, "nobr");
        reconstruct();
      }
      formatting_.push_active_formatting_element(insert_element(t));
      return;
    case tag::applet: case tag::marquee: case tag::object:
      reconstruct();
      insert_element(t);
      // The marker walls off the content of these elements from the formatting outside. Their end
      // tag clears the list back to it.
      formatting_.push_formatting_marker();
      return;
    case tag::table:
      close_p_if_in_button_scope();
      insert_element(t);
      current_mode_ = m_in_table;
      return;
    case tag::area: case tag::br: case tag::embed: case tag::img: case tag::keygen: case tag::wbr:
    case tag::input:
      reconstruct();
      insert_element(t, false);
      return;
    case tag::menuitem: case tag::param: case tag::source: case tag::track:
      insert_element(t, false);
      return;
    case tag::hr:
      close_p_if_in_button_scope();
      insert_element(t, false);
      return;
    case tag::image:
      reconstruct();
      // Name and id are changed together: the name goes into the tree, while the stack and the
      // mode handlers test the id.
      t.name = "img";
      t.id = tag::img;
      insert_element(t, false);
      return;
    case tag::isindex: isindex(t); return;
    case tag::textarea:
      insert_element(t);
      if (tokenizer_) tokenizer_->skip_next_line_feed();
      // The text mode is entered by hand here and not through generic_raw_text, because of the
      // line feed to skip. The saved mode must be the one before m_text, or text_mode would return
      // to itself.
      set_tokenizer_state(state_rcdata);
      original_mode_ = current_mode_;
      current_mode_ = m_text;
      return;
    case tag::xmp:
      close_p_if_in_button_scope();
      reconstruct();
      generic_raw_text(t, state_rawtext);
      return;
    case tag::iframe: case tag::noembed:
      generic_raw_text(t, state_rawtext);
      return;
    case tag::noscript:
      if (scripting_) {
        generic_raw_text(t, state_rawtext);
        return;
      }
      break;
    case tag::select:
      reconstruct();
      insert_element(t);
      // When a table mode lends the tag to in_body, current_mode_ still names the table mode. That
      // tells a select inside a table, which table tags may close, from one elsewhere. Leaving the
      // select recomputes the mode from the stack, so nothing is saved here.
      if (current_mode_ == m_in_table || current_mode_ == m_in_caption ||
          current_mode_ == m_in_table_body || current_mode_ == m_in_row || current_mode_ == m_in_cell)
        current_mode_ = m_in_select_in_table;
      else
        current_mode_ = m_in_select;
      return;
    case tag::optgroup: case tag::option:
      // An option ends at the next option or optgroup, so <option>a<option>b gives siblings.
      if (current()->is(tag::option)) stack_.pop();
      reconstruct();
      insert_element(t);
      return;
    case tag::rp: case tag::rt:
      if (has_element_in_scope(stack_, tag::ruby)) generate_implied_end_tags(stack_);
      insert_element(t);
      return;
    case tag::math:
      reconstruct();
      // The adjustments have to come before insert_element, which moves the attributes out of the
      // token. The element is pushed unless it is self-closing; once it is current, dispatch sends
      // the following tokens to foreign_content.
      adjust_mathml_attributes(t.attributes);
      adjust_foreign_attributes(t.attributes);
      insert_element(t, !t.self_closing, ns_mathml);
      return;
    case tag::svg:
      reconstruct();
      adjust_svg_attributes(t.attributes);
      adjust_foreign_attributes(t.attributes);
      insert_element(t, !t.self_closing, ns_svg);
      return;
    case tag::caption: case tag::col: case tag::colgroup: case tag::frame: case tag::head:
    case tag::tbody: case tag::td: case tag::tfoot: case tag::th: case tag::thead: case tag::tr:
      // Table parts mean something just in the table modes, which take them before in_body sees
      // them. Here they are dropped, while their content is still parsed: <div><td>x leaves "x" in
      // the div.
      return;
    default: break;
  }
  reconstruct();
  // Any other name becomes an ordinary element. A self-closing tag makes the element but does not
  // open it, so what follows becomes its sibling.
  insert_element(t, !t.self_closing);
}

void parser_context::any_other_end_tag(token& t) {
  // The walk from the current node ends at the first element of that name
  // (which is popped with all above it) or at the first special element
  // (the token is ignored); the stack's indexes find both at once.
  std::int64_t at = stack_.topmost(t.id, t.name);
  // The indexes count from the bottom of the stack. With html, body, div, span a span end tag
  // finds 3 against the div's 2 and closes the span. With html, body, span, div it finds 2 against
  // 3, and the tag is ignored. On equal indexes the name wins.
  if (at < 0 || stack_.topmost_boundary(scope_kind::special) > at) return;
  html_node* node = stack_.at(static_cast<std::size_t>(at));
  generate_implied_end_tags(stack_, node->id == tag::other ? tag::count : node->id);
  stack_.pop_ele_up_to(node);
}

void parser_context::in_body_end(token& t) {
  switch (t.id) {
    case tag::template_: in_head(t); return;
    case tag::body:
      if (!has_element_in_scope(stack_, tag::body)) return;
      // The body stays on the stack and just the mode changes, so content after the end tag can
      // still be added to it.
      current_mode_ = m_after_body;
      return;
    case tag::html:
      if (!has_element_in_scope(stack_, tag::body)) return;
      // An html end tag first acts as a body end tag; after_body then sees the same token and
      // deals with the html part.
      reprocess_in(m_after_body);
      return;
    case tag::address: case tag::article: case tag::aside: case tag::blockquote: case tag::button:
    case tag::center: case tag::details: case tag::dialog: case tag::dir: case tag::div:
    case tag::dl: case tag::fieldset: case tag::figcaption: case tag::figure: case tag::footer:
    case tag::header: case tag::hgroup: case tag::listing: case tag::main: case tag::menu:
    case tag::nav: case tag::ol: case tag::pre: case tag::section: case tag::summary: case tag::ul:
      // Without a matching element in scope the tag is ignored; popping up to an element that is
      // not there would close everything.
      if (!has_element_in_scope(stack_, t.id)) return;
      generate_implied_end_tags(stack_);
      stack_.pop_elements_up_to(t.id);
      return;
    case tag::form:
      // Forms inside a template are closed by the stack alone. Outside, form_ names the one form
      // that can be closed.
      if (template_open()) {
        if (!has_element_in_scope(stack_, tag::form)) return;
        generate_implied_end_tags(stack_);
        stack_.pop_elements_up_to(tag::form);
      } else {
        html_node* node = form_;
        // Cleared before the tests, so that even an end tag which closes nothing lets a later form
        // open.
        form_ = nullptr;
        if (!node || !open_elements::is_on_element_stack(node) ||
            !has_element_in_scope(stack_, tag::form))
          return;
        generate_implied_end_tags(stack_);
        // Just the form is taken out of the stack. In <form><div></form>x the div stays open, and
        // "x" still goes into it.
        stack_.remove_element_from_stack(node);
      }
      return;
    case tag::p:
      // An end tag with no p to close makes an empty p, which the next line closes at once, so
      // </p> alone yields one p element.
      if (!has_element_in_button_scope(stack_, tag::p)) insert_named("p");
      close_p_element();
      return;
    case tag::li:
      // List item scope stops at an enclosing list, so an li end tag inside a nested ul does not
      // close the li around that ul.
      if (!has_element_in_list_item_scope(stack_, tag::li)) return;
      generate_implied_end_tags(stack_, tag::li);
      stack_.pop_elements_up_to(tag::li);
      return;
    case tag::dd: case tag::dt:
      if (!has_element_in_scope(stack_, t.id)) return;
      generate_implied_end_tags(stack_, t.id);
      stack_.pop_elements_up_to(t.id);
      return;
    case tag::h1: case tag::h2: case tag::h3: case tag::h4: case tag::h5: case tag::h6:
      if (!has_heading_in_scope(stack_)) return;
      generate_implied_end_tags(stack_);
      // Any heading end tag closes the nearest open heading, whatever its level: <h1>a</h3> closes
      // the h1. The scope test above makes sure that there is one, or this loop would empty the
      // stack.
      while (html_node* cur = stack_.top()) {
        bool heading = is_heading(cur->id);
        stack_.pop();
        if (heading) break;
      }
      return;
    case tag::a: case tag::b: case tag::big: case tag::code: case tag::em: case tag::font:
    case tag::i: case tag::nobr: case tag::s: case tag::small: case tag::strike: case tag::strong:
    case tag::tt: case tag::u:
      adoption_agency(t);
      return;
    case tag::applet: case tag::marquee: case tag::object:
      if (!has_element_in_scope(stack_, t.id)) return;
      generate_implied_end_tags(stack_);
      stack_.pop_elements_up_to(t.id);
      // Drops the formatting opened inside the element together with the marker that its start tag
      // pushed.
      formatting_.clear_active_formatting_to_marker();
      return;
    case tag::br: {
      // A br end tag acts as a start tag. A fresh token is built, so attributes written on the end
      // tag are lost.
      token br;
      br.type = token_type::start_tag;
      br.name = "br";
      br.id = tag::br;
      reconstruct();
      insert_element(br, false);
      return;
    }
    default:
      any_other_end_tag(t);
      return;
  }
}

void parser_context::text_mode(token& t) {
  switch (t.type) {
    case token_type::multi_char: insert_characters(t.chars); return;
    case token_type::end_of_file:
      // The raw text element was never closed. It is popped, and the mode it came from gets the
      // end of file, so that open templates above it are still dealt with.
      stack_.pop();
      reprocess_in(original_mode_);
      return;
    case token_type::end_tag:
      // Whatever the name, the end tag closes the current node, which is the element whose start
      // tag switched to this mode.
      stack_.pop();
      current_mode_ = original_mode_;
      return;
    default: return;
  }
}

void parser_context::in_table(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      table_text_.clear();
      // May be m_in_table_body or m_in_row and not just m_in_table, as those modes pass their
      // characters on to this handler while staying current.
      original_mode_ = current_mode_;
      reprocess_in(m_in_table_text);
      return;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::caption:
          // Clearing comes first, so that the new part becomes a child of the table and not of
          // something left open within it. The marker belongs to the caption and is removed when
          // in_caption closes it.
          clear_stack_to_table_context(stack_);
          formatting_.push_formatting_marker();
          insert_element(t);
          current_mode_ = m_in_caption;
          return;
        case tag::colgroup:
          clear_stack_to_table_context(stack_);
          insert_element(t);
          current_mode_ = m_in_column_group;
          return;
        case tag::col:
          clear_stack_to_table_context(stack_);
          insert_named("colgroup");
          reprocess_in(m_in_column_group);
          return;
        case tag::tbody: case tag::tfoot: case tag::thead:
          clear_stack_to_table_context(stack_);
          insert_element(t);
          current_mode_ = m_in_table_body;
          return;
        case tag::td: case tag::th: case tag::tr:
          clear_stack_to_table_context(stack_);
          // Missing levels are made one by one: <table><td> gives a tbody here, a tr in
          // in_table_body, and in_row then inserts the td itself.
          insert_named("tbody");
          reprocess_in(m_in_table_body);
          return;
        case tag::table:
          // A table directly inside a table closes the first one, and the tag is then handled
          // wherever that leaves the parser. If no table is in scope, the tag is ignored.
          if (!has_element_in_table_scope(stack_, tag::table)) return;
          stack_.pop_elements_up_to(tag::table);
          reset_mode();
          reprocess_ = true;
          return;
        case tag::style: case tag::script: case tag::template_:
          in_head(t);
          return;
        case tag::input: {
          auto type = get_attribute_value("type", t.attributes);
          // A hidden input shows nothing and may stay directly in the table. Other inputs leave
          // the switch and are fostered in front of it.
          if (type && ascii_iequal(*type, "hidden")) {
            add_child_node(current(), new_element("input", ns_html, std::move(t.attributes)));
            t.attributes.clear();
            return;
          }
          break;
        }
        case tag::form:
          if (form_) return;
          // The form is put in the table but not on the stack, so it gets no children. form_ still
          // blocks further forms until a form end tag clears it.
          form_ = new_element("form", ns_html, std::move(t.attributes));
          t.attributes.clear();
          add_child_node(current(), form_);
          return;
        default: break;
      }
      break;
    case token_type::end_tag:
      switch (t.id) {
        case tag::table:
          if (!has_element_in_table_scope(stack_, tag::table)) return;
          stack_.pop_elements_up_to(tag::table);
          reset_mode();
          return;
        case tag::body: case tag::caption: case tag::col: case tag::colgroup: case tag::html:
        case tag::tbody: case tag::td: case tag::tfoot: case tag::th: case tag::thead: case tag::tr:
          return;
        case tag::template_: in_head(t); return;
        default: break;
      }
      break;
    default: break;
  }
  // Elements land before the table whenever their insertion point is a
  // table part; the flag stays on for the whole token, as in body may pop
  // back to the table before it inserts (two li start tags in a row).
  bool saved = foster_parenting_;
  foster_parenting_ = true;
  in_body(t);
  foster_parenting_ = saved;
}

void parser_context::in_table_text(token& t) {
  if (t.type == token_type::multi_char) {
    table_text_.append(t.chars);
    return;
  }
  if (!table_text_.empty()) {
    // One character that is not whitespace moves the whole run: " a " is fostered with both
    // blanks, while a run of blanks alone stays inside the table.
    if (leading_ws(table_text_) != table_text_.size() && is_table_context(current())) {
      add_child_to_foster_parent(stack_, new_text(table_text_));
    } else {
      append_text(current(), table_text_);
    }
    table_text_.clear();
  }
  // The token that ended the run has not been handled yet; the mode that was left for the text
  // takes it now.
  reprocess_in(original_mode_);
}

void parser_context::in_caption(token& t) {
  bool end_caption = t.type == token_type::end_tag && t.id == tag::caption;
  bool leaves = false;
  if (t.type == token_type::start_tag) {
    switch (t.id) {
      case tag::caption: case tag::col: case tag::colgroup: case tag::tbody: case tag::td:
      case tag::tfoot: case tag::th: case tag::thead: case tag::tr:
        leaves = true;
        break;
      default: break;
    }
  } else if (t.type == token_type::end_tag) {
    switch (t.id) {
      case tag::table: leaves = true; break;
      case tag::body: case tag::col: case tag::colgroup: case tag::html: case tag::tbody:
      case tag::td: case tag::tfoot: case tag::th: case tag::thead: case tag::tr:
        return;
      default: break;
    }
  }
  // The caption's own end tag is used up by closing it. The tags marked as leaving close the
  // caption too and are then seen again by in_table. With no caption in table scope both are
  // dropped, as there is nothing to close.
  if (end_caption || leaves) {
    if (!has_element_in_table_scope(stack_, tag::caption)) return;
    generate_implied_end_tags(stack_);
    stack_.pop_elements_up_to(tag::caption);
    formatting_.clear_active_formatting_to_marker();
    current_mode_ = m_in_table;
    if (leaves) reprocess_ = true;
    return;
  }
  in_body(t);
}

void parser_context::in_column_group(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      if (drop_leading_whitespace(t)) return;
      break;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      if (t.id == tag::html) {
        in_body(t);
        return;
      }
      if (t.id == tag::col) {
        insert_element(t, false);
        return;
      }
      if (t.id == tag::template_) {
        in_head(t);
        return;
      }
      break;
    case token_type::end_tag:
      if (t.id == tag::colgroup) {
        // The current node can be something other than a colgroup in a fragment or a template.
        // Nothing is popped then, or the element that holds the result would be lost.
        if (!current()->is(tag::colgroup)) return;
        stack_.pop();
        current_mode_ = m_in_table;
        return;
      }
      if (t.id == tag::col) return;
      if (t.id == tag::template_) {
        in_head(t);
        return;
      }
      break;
    case token_type::end_of_file:
      if (!current()->is(tag::colgroup)) {
        in_body(t);
        return;
      }
      break;
  }
  // The same guard for the common way out: without a colgroup to close the token is dropped.
  // Reprocessing it in the table mode would make no sense there.
  if (!current()->is(tag::colgroup)) return;
  stack_.pop();
  reprocess_in(m_in_table);
}

void parser_context::in_table_body(token& t) {
  if (t.type == token_type::start_tag) {
    switch (t.id) {
      case tag::tr:
        clear_stack_to_table_body_context(stack_);
        insert_element(t);
        current_mode_ = m_in_row;
        return;
      case tag::th: case tag::td:
        clear_stack_to_table_body_context(stack_);
        // A cell without a row gets one; the mode for rows then inserts the cell from the same
        // token.
        insert_named("tr");
        reprocess_in(m_in_row);
        return;
      case tag::caption: case tag::col: case tag::colgroup: case tag::tbody: case tag::tfoot:
      case tag::thead:
        // One of the three sections must be open, since the pop below closes it. After the
        // clearing it is the current node, and the token that starts the next part goes back to
        // the table mode.
        if (!has_element_in_table_scope(stack_, tag::tbody) &&
            !has_element_in_table_scope(stack_, tag::thead) &&
            !has_element_in_table_scope(stack_, tag::tfoot))
          return;
        clear_stack_to_table_body_context(stack_);
        stack_.pop();
        reprocess_in(m_in_table);
        return;
      default: break;
    }
  } else if (t.type == token_type::end_tag) {
    switch (t.id) {
      case tag::tbody: case tag::tfoot: case tag::thead:
        if (!has_element_in_table_scope(stack_, t.id)) return;
        clear_stack_to_table_body_context(stack_);
        stack_.pop();
        current_mode_ = m_in_table;
        return;
      case tag::table:
        if (!has_element_in_table_scope(stack_, tag::tbody) &&
            !has_element_in_table_scope(stack_, tag::thead) &&
            !has_element_in_table_scope(stack_, tag::tfoot))
          return;
        clear_stack_to_table_body_context(stack_);
        stack_.pop();
        reprocess_in(m_in_table);
        return;
      case tag::body: case tag::caption: case tag::col: case tag::colgroup: case tag::html:
      case tag::td: case tag::th: case tag::tr:
        return;
      default: break;
    }
  }
  // The rest is shared with in_table, but the mode stays m_in_table_body, so the next row is still
  // seen here.
  in_table(t);
}

void parser_context::in_row(token& t) {
  // Closes the open row and reports whether there was one. Callers reprocess the token on true
  // alone: on false nothing has changed, and the same token would come back here for ever.
  auto end_tr = [this]() {
    if (!has_element_in_table_scope(stack_, tag::tr)) return false;
    clear_stack_to_table_row_context(stack_);
    stack_.pop();
    current_mode_ = m_in_table_body;
    return true;
  };
  if (t.type == token_type::start_tag) {
    switch (t.id) {
      case tag::th: case tag::td:
        clear_stack_to_table_row_context(stack_);
        insert_element(t);
        current_mode_ = m_in_cell;
        // Keeps formatting from earlier cells out of this one. close_cell and the cell's own end
        // tag clear the list back to this marker.
        formatting_.push_formatting_marker();
        return;
      case tag::caption: case tag::col: case tag::colgroup: case tag::tbody: case tag::tfoot:
      case tag::thead: case tag::tr:
        if (end_tr()) reprocess_ = true;
        return;
      default: break;
    }
  } else if (t.type == token_type::end_tag) {
    switch (t.id) {
      case tag::tr: end_tr(); return;
      case tag::table:
        if (end_tr()) reprocess_ = true;
        return;
      case tag::tbody: case tag::tfoot: case tag::thead:
        // Tests the section before the row is closed, so a stray tfoot end tag inside a tbody
        // leaves the row open.
        if (!has_element_in_table_scope(stack_, t.id)) return;
        if (end_tr()) reprocess_ = true;
        return;
      case tag::body: case tag::caption: case tag::col: case tag::colgroup: case tag::html:
      case tag::td: case tag::th:
        return;
      default: break;
    }
  }
  in_table(t);
}

void parser_context::close_cell() {
  generate_implied_end_tags(stack_);
  // Pops through the nearest cell of either kind, as the tag that forces the close does not say
  // which one is open. Callers first check that a cell or the table part is in table scope.
  while (html_node* cur = stack_.top()) {
    bool cell = cur->is(tag::td) || cur->is(tag::th);
    stack_.pop();
    if (cell) break;
  }
  formatting_.clear_active_formatting_to_marker();
  current_mode_ = m_in_row;
}

void parser_context::in_cell(token& t) {
  if (t.type == token_type::end_tag) {
    switch (t.id) {
      case tag::td: case tag::th:
        if (!has_element_in_table_scope(stack_, t.id)) return;
        generate_implied_end_tags(stack_);
        stack_.pop_elements_up_to(t.id);
        formatting_.clear_active_formatting_to_marker();
        current_mode_ = m_in_row;
        return;
      case tag::body: case tag::caption: case tag::col: case tag::colgroup: case tag::html:
        return;
      case tag::table: case tag::tbody: case tag::tfoot: case tag::thead: case tag::tr:
        // The named table part must be open, or the tag is ignored. If it is, the cell ends and
        // in_row sees the same tag; a table end tag thus closes cell, row, section and table in
        // four rounds.
        if (!has_element_in_table_scope(stack_, t.id)) return;
        close_cell();
        reprocess_ = true;
        return;
      default: break;
    }
  } else if (t.type == token_type::start_tag) {
    switch (t.id) {
      case tag::caption: case tag::col: case tag::colgroup: case tag::tbody: case tag::td:
      case tag::tfoot: case tag::th: case tag::thead: case tag::tr:
        // Without an open cell, as in some fragments, close_cell would pop the whole stack, so the
        // tag is dropped.
        if (!has_element_in_table_scope(stack_, tag::td) && !has_element_in_table_scope(stack_, tag::th))
          return;
        close_cell();
        reprocess_ = true;
        return;
      default: break;
    }
  }
  in_body(t);
}

void parser_context::end_select() {
  stack_.pop_elements_up_to(tag::select);
  // The mode is worked out after the pop, when the stack shows what the select stood in: a cell
  // gives m_in_cell, for instance.
  reset_mode();
}

void parser_context::in_select(token& t) {
  switch (t.type) {
    // Text is kept while most tags around it are dropped by the default cases below:
    // <select><b>x</b> leaves just "x" in the select.
    case token_type::multi_char: insert_characters(t.chars); return;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::end_of_file: in_body(t); return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::html: in_body(t); return;
        case tag::option:
          if (current()->is(tag::option)) stack_.pop();
          insert_element(t);
          return;
        case tag::optgroup:
          // The order matters: an open option lies above its optgroup, which becomes the current
          // node, and can be closed, once the option is gone.
          if (current()->is(tag::option)) stack_.pop();
          if (current()->is(tag::optgroup)) stack_.pop();
          insert_element(t);
          return;
        case tag::select:
          // A select start tag inside a select acts as its end tag and opens no new one.
          if (has_element_in_select_scope(stack_, tag::select)) end_select();
          return;
        case tag::input: case tag::keygen: case tag::textarea:
          if (!has_element_in_select_scope(stack_, tag::select)) return;
          end_select();
          // These controls cannot stand in a select: it is closed, and the tag is then inserted by
          // the mode that end_select has found.
          reprocess_ = true;
          return;
        case tag::script: case tag::template_: in_head(t); return;
        default: return;
      }
    case token_type::end_tag:
      switch (t.id) {
        case tag::optgroup: {
          html_node* cur = current();
          // An option is closed along with the group just when the group is both its parent and
          // the next entry below it. Otherwise the option stays current, and the next test finds
          // no optgroup to pop.
          if (cur->is(tag::option) && cur->parent && cur->parent->is(tag::optgroup) &&
              stack_.size() >= 2 && stack_.at(stack_.size() - 2) == cur->parent)
            stack_.pop();
          if (current()->is(tag::optgroup)) stack_.pop();
          return;
        }
        case tag::option:
          if (current()->is(tag::option)) stack_.pop();
          return;
        case tag::select:
          if (has_element_in_select_scope(stack_, tag::select)) end_select();
          return;
        case tag::template_: in_head(t); return;
        default: return;
      }
  }
}

void parser_context::in_select_in_table(token& t) {
  if (t.type == token_type::start_tag || t.type == token_type::end_tag) {
    switch (t.id) {
      case tag::caption: case tag::table: case tag::tbody: case tag::tfoot: case tag::thead:
      case tag::tr: case tag::td: case tag::th:
        // An end tag for a part that is not open leaves the select alone. Start tags close it in
        // every case.
        if (t.type == token_type::end_tag && !has_element_in_table_scope(stack_, t.id)) return;
        end_select();
        reprocess_ = true;
        return;
      default: break;
    }
  }
  in_select(t);
}

void parser_context::in_template(token& t) {
  // Replaces the template's mode and does not add one, so that a later reset, for example after a
  // nested template, comes back to this mode. A tr start tag picks m_in_table_body, where the tr
  // is then inserted without a table around it.
  auto switch_to = [&](int mode) {
    templates_.pop();
    templates_.push(mode);
    reprocess_in(mode);
  };
  switch (t.type) {
    case token_type::multi_char:
    case token_type::comment:
    case token_type::doctype:
      in_body(t);
      return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::base: case tag::basefont: case tag::bgsound: case tag::link: case tag::meta:
        case tag::noframes: case tag::script: case tag::style: case tag::template_: case tag::title:
          in_head(t);
          return;
        case tag::caption: case tag::colgroup: case tag::tbody: case tag::tfoot: case tag::thead:
          switch_to(m_in_table);
          return;
        case tag::col: switch_to(m_in_column_group); return;
        case tag::tr: switch_to(m_in_table_body); return;
        case tag::td: case tag::th: switch_to(m_in_row); return;
        default: switch_to(m_in_body); return;
      }
    case token_type::end_tag:
      if (t.id == tag::template_) in_head(t);
      return;
    case token_type::end_of_file:
      // Ends the unwinding: each round removes one open template and sees the end of file again,
      // until none is open.
      if (!template_open()) return;
      stack_.pop_elements_up_to(tag::template_);
      formatting_.clear_active_formatting_to_marker();
      templates_.pop();
      reset_mode();
      reprocess_ = true;
      return;
  }
}

void parser_context::after_body(token& t) {
  switch (t.type) {
    case token_type::multi_char:
      if (leading_ws(t.chars) == t.chars.size()) {
        in_body(t);
        return;
      }
      break;
    // The comment goes into the html element, after the body, though the body is still on the
    // stack.
    case token_type::comment: insert_comment(t, stack_.at(0)); return;
    case token_type::doctype: return;
    case token_type::start_tag:
      if (t.id == tag::html) {
        in_body(t);
        return;
      }
      break;
    case token_type::end_tag:
      if (t.id == tag::html) {
        // A fragment stays in this mode, so that later comments still go into the html element,
        // whose children are the result.
        if (!context_element_) current_mode_ = m_after_after_body;
        return;
      }
      break;
    case token_type::end_of_file: return;
  }
  // Content after the body end tag is not lost: the body is still open, and in_body adds to it.
  reprocess_in(m_in_body);
}

void parser_context::in_frameset(token& t) {
  switch (t.type) {
    case token_type::multi_char: return;
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::doctype: return;
    case token_type::end_of_file: return;
    case token_type::start_tag:
      switch (t.id) {
        case tag::html: in_body(t); return;
        case tag::frameset: insert_element(t); return;
        case tag::frame: insert_element(t, false); return;
        case tag::noframes: in_head(t); return;
        default: return;
      }
    case token_type::end_tag:
      if (t.id == tag::frameset) {
        // The bottom html element of a fragment holds the result and must not be popped.
        if (current()->is(tag::html) && stack_.size() == 1) return;
        stack_.pop();
        // With nested framesets the mode stays until the outermost one is closed.
        if (!current()->is(tag::frameset)) current_mode_ = m_after_frameset;
      }
      return;
  }
}

void parser_context::after_frameset(token& t) {
  switch (t.type) {
    case token_type::comment: insert_comment(t, current()); return;
    case token_type::start_tag:
      if (t.id == tag::html) in_body(t);
      else if (t.id == tag::noframes) in_head(t);
      return;
    case token_type::end_tag:
      if (t.id == tag::html) current_mode_ = m_after_after_frameset;
      return;
    default: return;
  }
}

void parser_context::after_after_body(token& t) {
  switch (t.type) {
    // Goes beside the html element, under the document node; in a fragment it is dropped.
    case token_type::comment: comment_to_document(t); return;
    case token_type::doctype: in_body(t); return;
    case token_type::end_of_file: return;
    case token_type::multi_char:
      if (leading_ws(t.chars) == t.chars.size()) {
        in_body(t);
        return;
      }
      break;
    case token_type::start_tag:
      if (t.id == tag::html) {
        in_body(t);
        return;
      }
      break;
    default: break;
  }
  reprocess_in(m_in_body);
}

void parser_context::after_after_frameset(token& t) {
  switch (t.type) {
    case token_type::comment: comment_to_document(t); return;
    case token_type::doctype: in_body(t); return;
    case token_type::start_tag:
      if (t.id == tag::html) in_body(t);
      else if (t.id == tag::noframes) in_head(t);
      return;
    default: return;
  }
}

void parser_context::foreign_content(token& t) {
  html_node* cur = current();
  switch (t.type) {
    case token_type::multi_char: insert_characters(t.chars); return;
    case token_type::comment: insert_comment(t, cur); return;
    case token_type::doctype: return;
    case token_type::end_of_file: return;
    case token_type::start_tag: {
      if (is_breakout_start_tag(t)) {
        // Happens when a fragment has a foreign context element and nothing else is open. There is
        // no foreign element to pop, and reprocessing would lead straight back here, so in_body
        // gets the tag directly.
        if (cur->is(tag::html)) {
          in_body(t);
          return;
        }
        for (std::size_t i = stack_.size(); i-- > 0;) {
          html_node* n = stack_.at(i);
          if (is_mathml_text_integration_point(n) || is_html_integration_point(n) || n->ns == ns_html)
            break;
          if (n->ns == ns_mathml && n->id == tag::annotation_xml) {
            in_body(t);
            return;
          }
        }
        // One pop takes place before any test, so the stack is shorter when the tag is seen again.
        // For a div inside svg, g both are popped and the div lands beside the svg.
        stack_.pop();
        while (html_node* top = stack_.top()) {
          if (is_mathml_text_integration_point(top) || is_html_integration_point(top) ||
              top->ns == ns_html)
            break;
          stack_.pop();
        }
        reprocess_ = true;
        return;
      }
      html_node* acn = adjusted_current();
      // The new element takes the namespace of the adjusted current node, which in a fragment may
      // be the context element. Dispatch comes here just when that node exists.
      html_ns ns = acn->ns;
      if (ns == ns_mathml) {
        adjust_mathml_attributes(t.attributes);
      } else if (ns == ns_svg) {
        // The tokenizer gives lower-case names, while some SVG names have capitals, such as
        // foreignObject; the name must be corrected before the node is made from it.
        adjust_svg_start_tag_name(t.name);
        adjust_svg_attributes(t.attributes);
      }
      adjust_foreign_attributes(t.attributes);
      html_node* node = new_element(t.name, ns, std::move(t.attributes));
      t.attributes.clear();
      add_child_node(cur, node);
      if (!t.self_closing) stack_.push(node);
      return;
    }
    case token_type::end_tag: {
      if (t.id == tag::script && cur->ns == ns_svg && cur->is(tag::script)) {
        stack_.pop();
        return;
      }
      if (!stack_.foreign_name_open(t.name)) {
        // No foreign element of that name is open, so the walk would end at
        // the nearest HTML element: go there at once, as a run of stray end
        // tags inside deep SVG would otherwise walk the stack each time.
        html_node* below = stack_.nearest_html_element();
        // No HTML element to fall back to, or nothing above the bottom entry to pop: the tag is
        // ignored.
        if (!below || stack_.size() < 2) return;
        while (stack_.top() != below) stack_.pop();
        reprocess_ = true;
        return;
      }
      for (std::size_t i = stack_.size(); i-- > 0;) {
        // The bottom entry, the html element, is never popped: in a fragment
        // it holds the result.
        if (i == 0) return;
        html_node* n = stack_.at(i);
        // The element's name is folded because it may have been given capitals: the tag's
        // foreignobject has to match an open foreignObject.
        if (ascii_lower(n->name) == t.name) {
          stack_.pop_ele_up_to(n);
          return;
        }
        html_node* below = stack_.at(i - 1);
        // The next entry down is HTML, so the foreign part ends here without a match. All of it is
        // popped, and the tag is handled by the HTML rules.
        if (below->ns == ns_html) {
          while (stack_.top() != below) stack_.pop();
          reprocess_ = true;
          return;
        }
      }
      return;
    }
  }
}

int parser_context::reset_insertion_mode() const {
  // Only these names decide the mode, and any of them above the bottom
  // entry decides it: the walk starts at the topmost of them, which the
  // stack's index gives at once, and not at the top of a deep stack of
  // other elements (select soup resets it at every select).
  static constexpr tag deciding[] = {tag::select,   tag::td,    tag::th,   tag::tr,       tag::tbody,
                                     tag::thead,    tag::tfoot, tag::caption, tag::colgroup, tag::table,
                                     tag::template_, tag::head, tag::body, tag::frameset, tag::html};
  // An absent name gives a negative index, so starting from 0 makes the walk begin at the bottom
  // entry at the latest.
  std::int64_t topmost = 0;
  for (tag t : deciding) topmost = std::max(topmost, stack_.topmost(t, {}));
  // With the topmost deciding element at index 4 the loop starts at 5 and first looks at 4. The
  // size limits it when the stack is empty, and m_in_body is returned.
  for (std::size_t i = std::min(stack_.size(), static_cast<std::size_t>(topmost) + 1); i-- > 0;) {
    bool last = i == 0;
    const html_node* node = stack_.at(i);
    // The bottom entry of a fragment is judged by the context element: a context of tr gives
    // m_in_row, though no tr is on the stack.
    if (last && context_element_) node = context_element_;
    switch (node->id) {
      case tag::select:
        if (!last) {
          // Below the select the nearer of a table and a template decides;
          // both lie below it, as it is the topmost deciding element.
          const std::int64_t table = stack_.topmost(tag::table, {});
          if (table >= 0 && table > stack_.topmost(tag::template_, {})) return m_in_select_in_table;
        }
        return m_in_select;
      case tag::td: case tag::th:
        // A cell at the bottom is a fragment's context and not an open element. The cell mode
        // would have nothing to close, so the walk falls through to m_in_body; a head context does
        // the same.
        if (!last) return m_in_cell;
        break;
      case tag::tr: return m_in_row;
      case tag::tbody: case tag::thead: case tag::tfoot: return m_in_table_body;
      case tag::caption: return m_in_caption;
      case tag::colgroup: return m_in_column_group;
      case tag::table: return m_in_table;
      case tag::template_: return templates_.empty() ? m_in_template : templates_.current();
      case tag::head:
        if (!last) return m_in_head;
        break;
      case tag::body: return m_in_body;
      case tag::frameset: return m_in_frameset;
      case tag::html: return head_ ? m_after_head : m_before_head;
      default: break;
    }
    if (last) return m_in_body;
  }
  return m_in_body;
}

namespace {

// The input with newlines normalised: a copy owned by the parser when it holds
// a carriage return, else the caller's bytes themselves, read only.
struct normalized_input {
  std::string copy;
  std::string_view text;
};

// Frees a tree that a failing parse leaves behind.
struct tree_freer {
  void operator()(html_node* node) const { free_node_tree(node); }
};
using tree_guard = std::unique_ptr<html_node, tree_freer>;

normalized_input normalize(const char* buffer, std::size_t length) {
  // A null buffer is accepted with length 0 and gives empty text.
  if (!buffer && length) abort::abort("html_parse_memory: no buffer");
  normalized_input in;
  if (!length) return in;
  // Without a carriage return there is nothing to change, and the text refers to the caller's
  // bytes. They must therefore stay valid until the parse is over.
  if (!std::memchr(buffer, '\r', length)) {
    in.text = std::string_view(buffer, length);
    return in;
  }
  in.copy.assign(buffer, length);
  // The newlines are rewritten in place and the string is cut to the new length: the four bytes of
  // "a\r\nb" become the three of "a\nb".
  in.copy.resize(normalize_newlines(in.copy.data(), in.copy.size()));
  in.text = in.copy;
  return in;
}

}  // namespace

parse_result html_parse_memory(const char* buffer, std::size_t length, bool scripting) {
  normalized_input input = normalize(buffer, length);
  // The order of these declarations matters. The context is destroyed first, then the guard, and
  // the pool scope last, so it covers the whole life of both.
  node_pool_scope pool;
  tree_guard document(new_element("DOC", ns_html));
  parser_context ctx(document.get(), scripting);
  ctx.run(input.text, state_data, m_initial);
  // The guard gives the tree up once the run is complete; until then it frees the tree if an
  // exception leaves the function. From here on the caller has to free it.
  return parse_result{document.release(), std::move(ctx.doctype_)};
}

// Returns false after printing a message when the file cannot be opened, measured or held in
// memory, and out is then left unchanged.
bool html_parse_file(const char* path, bool scripting, parse_result& out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
  if (!file) {
    std::printf("Could not open file.");
    return false;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    std::printf("Fseek error.");
    return false;
  }
  long size = std::ftell(file.get());
  if (size < 0) {
    std::printf("Ftell error.");
    return false;
  }
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) {
    std::printf("Fseek error.");
    return false;
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    std::printf("Could not allocate memory.");
    return false;
  }
  // Cut to what was really read, so a short read does not leave zero bytes at the end of the text.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  out = html_parse_memory(bytes.data(), bytes.size(), scripting);
  return true;
}

html_node* html_parse_memory_fragment(const char* buffer, std::size_t length, bool scripting,
                                      std::string_view context, html_ns context_ns) {
  if (context_ns > ns_xmlns) abort::abort("html_parse_memory_fragment: namespace out of range");
  normalized_input input = normalize(buffer, length);
  node_pool_scope pool;
  tree_guard document(new_element("DOC", ns_html));
  parser_context ctx(document.get(), scripting);
  // This html element stands at the bottom of the stack and collects the result. The caller gets
  // the document node with this element as its child, and the parsed nodes are one level further
  // down.
  html_node* html = new_element("html", ns_html);
  add_child_node(document.get(), html);
  ctx.stack_.push(html);
  // Made outside the tree and owned by the parser context from here on, which frees it when it is
  // destroyed.
  ctx.context_element_ = new_element(std::string(context), context_ns);
  // No start tag for the context passes through the tree builder, so the tokenizer state that such
  // a tag would have set is chosen here. With a textarea context, "<b>" is plain text.
  int state = state_data;
  if (context == "title" || context == "textarea") state = state_rcdata;
  else if (context == "style" || context == "xmp" || context == "iframe" || context == "noembed" ||
           context == "noframes")
    state = state_rawtext;
  else if (context == "script") state = state_script_data;
  else if (context == "noscript") state = scripting ? state_rawtext : state_data;
  else if (context == "plaintext") state = state_plaintext;
  // Needs the html element on the stack and the context element set, as it reads both.
  int mode = ctx.reset_insertion_mode();
  ctx.run(input.text, state, mode);
  return document.release();
}

}  // namespace zelvar::html
