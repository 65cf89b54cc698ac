#include "xml/html_options.h"

namespace zelvar::html_options {

html_options default_html_options() { return html_options{false}; }

}  // namespace zelvar::html_options
