/*
 * Turns XMP text into the parsed model and turns a model back into short strings that tests can
 * compare. read_text sends the bytes through the XML front end with a private log, then hands the
 * document to the XMP reader. The libxml2 setup is registered during static initialization and run
 * by gtest before the first test, so parsing belongs inside tests and not in global initializers.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include "docload/gimmexml.h"
#include "log/server_log.h"
#include "support/libxml_setup.h"

namespace zelvar::test {

namespace {

// gtest takes ownership of the environment; the variable exists just to make the registration run.
[[maybe_unused]] ::testing::Environment* const setup =
    ::testing::AddGlobalTestEnvironment(new test_support::libxml_setup);

}  // namespace

kept_log::kept_log() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
}

std::vector<std::string> kept_log::lines() const { return log::take_buffered_lines(g); }

// An empty result means the XML did not parse; faults in the XMP itself are reported in the
// result's problems.
std::optional<xmp::read_result> read_text(const std::string& text) {
  kept_log quiet;
  auto doc = gimmexml::parse_xml_bytes_without_loader_with_ns_map(
      quiet.g, std::nullopt, resource::locator::parse_command_line("/t/in.xmp"), bytes::from_string(text));
  if (!doc) return std::nullopt;
  return xmp::read_xmp_document(*doc);
}

std::string packet_body(const xmp::xmp& x) {
  const std::string p = xmp::xmp_packet(x);
  const std::string open = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  const auto a = p.find(open);
  const auto b = p.rfind("</rdf:RDF>");
  // The whole packet is returned behind a marker, so a comparison fails with the packet in view.
  if (a == std::string::npos || b == std::string::npos) return "malformed: " + p;
  return p.substr(a + open.size(), b - a - open.size());
}

std::vector<std::string> prefixes(const xmp::xmp& x) {
  std::vector<std::string> out;
  for (const auto& [ns, prefix] : x.ns_prefix_map.prefixes) out.push_back(prefix + "=" + std::string(xmlname::xmlns_uri(ns)));
  return out;
}

}  // namespace zelvar::test
