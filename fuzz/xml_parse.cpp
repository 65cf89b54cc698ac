// fuzz-libs: zelvar_docload
// The XML and HTML4 entry points of the front end over arbitrary bytes, with
// every option combination and a source that answers every request with a
// small DTD, so that the entity loader, XInclude and the tree conversion all
// run: no input may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/abort.h"
#include "docload/gimmexml.h"
#include "xmlbind/io_callbacks.h"
#include "xmlbind/misc.h"

namespace {

namespace io = zelvar::libxml::io_callbacks;

class fixed_source : public io::document_source {
 public:
  io::load_outcome load_document(const zelvar::log::log&, const zelvar::resource::locator::locator& loc) const override {
    return io::loaded_document{loc, std::nullopt,
                               zelvar::bytes::from_string("<!ENTITY e \"&#65;<b>x</b>\"><!ATTLIST r a CDATA \"d\">")};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    zelvar::libxml::misc::init_memory();
    io::install_entity_loader();
    return true;
  }();
  (void)ready;
  static const zelvar::log::log quiet =
      zelvar::log::new_log({}, {}, nullptr, zelvar::log::no_stderr_log{});
  static const fixed_source source;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const auto body = zelvar::bytes::from_string(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const auto loc = zelvar::resource::locator::parse_command_line("/fuzz/in.xml");
  const zelvar::xml::xml_options options{zelvar::xml::process_xinclude{(flags & 1) != 0},
                                         zelvar::xml::xml_external_resources{(flags & 2) != 0},
                                         zelvar::xml::load_dtd{(flags & 4) != 0}};
  try {
    if (flags & 8) {
      (void)zelvar::gimmexml::parse_html4_bytes(quiet, source, loc, body);
    } else {
      (void)zelvar::gimmexml::parse_xml_bytes(quiet, source, std::nullopt, loc, body, options);
    }
  } catch (const zelvar::abort::program_error&) {
    // A tree without a convertible root is reported by raising.
  }
  return 0;
}
