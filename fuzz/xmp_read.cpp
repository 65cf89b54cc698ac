// fuzz-libs: zelvar_xmp
// The XMP reader over arbitrary bytes, then the packet it would write read
// once more: no input may crash, hang or read out of bounds, and every model
// read must come back unchanged from its own packet, since that packet is
// what a PDF carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xmlbind/io_callbacks.h"
#include "xmlbind/misc.h"
#include "xmp/xmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    zelvar::libxml::misc::init_memory();
    zelvar::libxml::io_callbacks::install_entity_loader();
    return true;
  }();
  (void)ready;
  static const zelvar::log::log quiet = zelvar::log::new_log({}, {}, nullptr, zelvar::log::no_stderr_log{});
  static const auto loc = zelvar::resource::locator::parse_command_line("/fuzz/in.xmp");
  const auto body = zelvar::bytes::from_string(std::string(reinterpret_cast<const char*>(data), size));
  auto first = zelvar::xmp::read_xmp_bytes(quiet, loc, body);
  if (!first) return 0;
  const std::string packet = zelvar::xmp::xmp_packet(*first);
  auto again = zelvar::xmp::read_xmp_bytes(quiet, loc, zelvar::bytes::from_string(packet));
  if (!again || !(*again == *first)) std::abort();
  return 0;
}
