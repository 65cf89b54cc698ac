#pragma once
// SVG and MathML inside HTML: integration points, breakout tags and the name
// adjustments of foreign content.
#include <string>

#include "html/token.h"
#include "html/tree.h"

namespace zelvar::html {

bool is_mathml_text_integration_point(const html_node* element);
bool is_html_integration_point(const html_node* element);
// A start tag that leaves foreign content.
bool is_breakout_start_tag(const token& t);

void adjust_svg_start_tag_name(std::string& name);
void adjust_svg_attributes(attribute_list& attributes);
void adjust_mathml_attributes(attribute_list& attributes);
void adjust_foreign_attributes(attribute_list& attributes);

}  // namespace zelvar::html
