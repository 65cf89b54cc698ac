#pragma once
// Whether a local file of unknown type is XML (XHTML or other XML) or HTML.
#include <string>

namespace zelvar::libxml::sniff {

// True when the file should be parsed as XML, false when as HTML. Any
// trouble reading or parsing the start of the file answers false.
bool sniff_file(const std::string& path);

}  // namespace zelvar::libxml::sniff
