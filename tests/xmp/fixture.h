#pragma once
// Reading XMP text in tests: libxml2 set up once, a log that keeps its lines,
// and the packet body without its fixed envelope.
#include <string>
#include <vector>

#include "log/log.h"
#include "xmp/xmp.h"

namespace zelvar::test {

struct kept_log {
  log::log g;
  kept_log();
  std::vector<std::string> lines() const;
};

// The model and problems of the text, or nothing when it does not parse.
std::optional<xmp::read_result> read_text(const std::string& text);

// The packet text between the rdf:RDF tags.
std::string packet_body(const xmp::xmp& x);

// The prefix map's entries as "prefix=uri" in namespace order.
std::vector<std::string> prefixes(const xmp::xmp& x);

}  // namespace zelvar::test
