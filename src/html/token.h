#pragma once
// Tokens that the tokenizer hands to the tree builder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/tree.h"

namespace zelvar::html {

enum class token_type : std::uint8_t {
  doctype = 0,
  start_tag = 1,
  end_tag = 2,
  comment = 3,
  multi_char = 4,
  end_of_file = 5,
};

struct token {
  token_type type = token_type::end_of_file;
  // Tag name (lower case), comment data or DOCTYPE name.
  std::string name;
  tag id = tag::other;
  bool self_closing = false;
  attribute_list attributes;
  // DOCTYPE fields; the force-quirks flag is recorded but nothing reads it.
  std::optional<std::string> public_id;
  std::optional<std::string> system_id;
  bool force_quirks = false;
  // A run of characters (multi_char); it points into the tokenizer's
  // buffers and is valid only while the token is being processed.
  std::string_view chars;

  void reset(token_type t) {
    type = t;
    name.clear();
    id = tag::other;
    self_closing = false;
    attributes.clear();
    public_id.reset();
    system_id.reset();
    force_quirks = false;
    chars = {};
  }
};

// The DOCTYPE that the initial insertion mode received.
struct doctype_token {
  std::string name;
  std::optional<std::string> public_id;
  std::optional<std::string> system_id;
};

// Debug dump of a token on standard output.
void print_token(const token& t);

}  // namespace zelvar::html
