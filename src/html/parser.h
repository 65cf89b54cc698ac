#pragma once
// The HTML5 parser unit: tokenizer, tree builder and the parse entries. It
// builds the parser's own tree (tree.h) and never reports parse errors.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "html/token.h"
#include "html/tree.h"

namespace zelvar::html {

struct attribute_index;

constexpr int NUM_TOKENIZATION_STATES = 68;
constexpr int NUM_INSERTION_MODES = 23;

// Tokenizer states that callers may start in or switch to.
enum tokenizer_state : int {
  state_data = 0,
  state_rcdata = 2,
  state_rawtext = 4,
  state_script_data = 5,
  state_plaintext = 6,
  state_cdata_section = 67,
};

// Receives every token as soon as it is complete.
class token_sink {
 public:
  virtual ~token_sink() = default;
  virtual void process_token(token& t) = 0;
  // Whether "<![CDATA[" opens a CDATA section (the current node is foreign).
  virtual bool cdata_allowed() const { return false; }
};

// Every CR LF pair and lone CR becomes one LF, in place; returns the new length.
std::size_t normalize_newlines(char* buffer, std::size_t length);

struct charref_result {
  bool ok = false;
  std::size_t consumed = 0;  // characters after the "&"
  std::string text;          // UTF-8 replacement
};

// Reads a character reference at in (the character after "&"); allowed is the
// additional allowed character, or -1.
charref_result consume_character_reference(const char* in, std::size_t available, bool in_attribute,
                                           int allowed);
// The replacement of a named reference (name with or without ";"), or nullptr.
const char* lookup_named_reference(std::string_view name);
bool is_forbidden_reference_code_point(char32_t cp);

class tokenizer {
 public:
  tokenizer(std::string_view input, token_sink& sink, int state = state_data);
  ~tokenizer();
  tokenizer(const tokenizer&) = delete;
  tokenizer& operator=(const tokenizer&) = delete;

  void set_state(int state);
  int state() const { return state_; }
  void set_last_start_tag(std::string name) {
    last_start_tag_ = std::move(name);
    has_last_start_tag_ = true;
  }
  // Skip the next input character when it is a line feed.
  void skip_next_line_feed() { skip_lf_ = true; }
  // Tokenizes the whole input, then emits the end-of-file token.
  void run();

 private:
  void flush();
  void emit_current();
  void emit_comment();
  void emit_doctype();
  void start_attribute();
  void finish_attribute();
  bool appropriate_end_tag() const;
  void end_of_input();
  bool char_ref_in_text();
  bool char_ref_in_attribute(char quote);
  void handle_end_tag_name(char c, int text_state, bool& advance);
  void handle_bogus_comment();
  void handle_markup_declaration();
  void handle_cdata();

  std::string_view in_;
  std::size_t pos_ = 0;
  int state_;
  token_sink& sink_;
  std::string text_;  // pending character run
  token cur_;
  token chars_;
  std::string attr_name_;
  std::string attr_value_;
  bool in_attribute_ = false;
  std::unique_ptr<attribute_index> seen_;
  std::string last_start_tag_;
  bool has_last_start_tag_ = false;
  std::string temp_;              // script double-escape buffer
  std::size_t end_tag_start_ = 0;  // position of "</" for fallbacks
  bool skip_lf_ = false;
};

struct parse_result {
  html_node* document = nullptr;  // element "DOC"; free with free_node_tree
  std::optional<doctype_token> doctype;
};

parse_result html_parse_memory(const char* buffer, std::size_t length, bool scripting);
// Reads a whole file, then as html_parse_memory. Failures print one of the
// unit's messages on standard output and give false; nothing in the system
// calls this.
bool html_parse_file(const char* path, bool scripting, parse_result& out);

html_node* html_parse_memory_fragment(const char* buffer, std::size_t length, bool scripting,
                                      std::string_view context, html_ns context_ns);

}  // namespace zelvar::html
