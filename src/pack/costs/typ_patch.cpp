/*
 * Looks for a style patch in the installation, reads it whole and swaps the cost block for one
 * derived from its numbers. load_patch does the file work and the logging, and takes the global
 * lock just around parse_patch, which relies on it being held. parse_patch checks the header
 * first, fills a scratch set of inputs and replaces the block as its last step, so an early return
 * changes nothing.
 */
#include "pack/costs/typ_patch.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>

#include "base/abort.h"
#include "base/bytes_reader.h"
#include "base/foreign_lock.h"
#include "base/io_error.h"
#include "pack/costs/para_costs.h"

namespace zelvar::typ_patch {

namespace {

constexpr std::uint8_t k_magic[8] = {0xFE, 0x74, 0x79, 0x70, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint64_t k_header_length = 16;
constexpr std::uint64_t k_max_length = k_header_length + 4 * para_costs::patch_values;  // 280

std::uint32_t big_endian(std::span<const std::uint8_t> b) {
  std::uint32_t v = 0;
  for (std::uint8_t byte : b) v = (v << 8) | byte;
  return v;
}

// The next n bytes as a big-endian number, or nothing past the window.
std::optional<std::uint32_t> read_be(bytes_reader::bytes_reader& r, int n) {
  auto field = bytes_reader::read_field(r, n, big_endian);
  if (!field.ok() || !*field) return std::nullopt;
  return **field;
}

}  // namespace

int parse_patch(std::uint64_t length, const bytes::bytes& data) {
  // The length is a file's size: compared whole, or a file past 4 GiB would
  // pass or fail by its size's low bits.
  if (length < k_header_length || length % 4 != 0 || length > static_cast<std::uint64_t>(data.length()))
    return -2;
  auto r = bytes_reader::sub_reader(data, 0, static_cast<std::int64_t>(std::min(length, k_max_length)));
  auto magic = bytes_reader::read_span(r, 8);
  if (!magic.ok() || !*magic || !std::equal(std::begin(k_magic), std::end(k_magic), (*magic)->begin()))
    return -2;
  const auto a = read_be(r, 2);
  const auto b = read_be(r, 2);
  if (!a || !b || *b < *a) return -2;
  // Read only to step over these four bytes, so that the values start at offset 16.
  if (!read_be(r, 4)) return -2;

  // A failed allocation becomes a status here, not an exception.
  std::unique_ptr<para_costs::patch_inputs> scratch(new (std::nothrow) para_costs::patch_inputs);
  if (!scratch) return -1;
  *scratch = para_costs::patch_defaults();
  for (int i = 0; i < para_costs::patch_values; ++i) {
    // The number is signed 16.16: bytes 00 01 80 00 give 98304 / 65536 = 1.5, and FF FF 00 00 give
    // −1.
    const auto v = read_be(r, 4);
    // The window has ended, so the inputs from here on keep their defaults: a 24-byte file sets
    // inputs 0 and 1 and leaves the other 64.
    if (!v) break;
    (*scratch)[i] = static_cast<std::int32_t>(*v) / 65536.0;
  }
  para_costs::replace_block_locked(para_costs::block_from_inputs(*scratch));
  return 0;
}

void load_patch(const log::log& g, const resource::loader::loader& l) {
  auto path = resource::loader::local_path(l, resource::loader::prefix_locator(l, "patch.typ"));
  if (!path.ok()) abort::abort("Failed to determine path for typesetting patch file.");
  const std::string& file = path->text;
  if (::access(file.c_str(), R_OK) != 0) return;
  log::log_message(g, log::level::info, log::internal{}, "loading typesetting style: " + file);

  std::string message;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    message = io_error::describe("error opening file: ", errno);
  } else {
    auto data = bytes::read_file(in);
    in.clear();  // reading to the end sets failbit; only the close matters here
    in.close();
    // A failed close raises at once, before the result of the read is looked at.
    if (in.fail()) io_error::raise("error closing file: ", errno);
    if (!data.ok()) {
      message = data.message();
    } else {
      int status;
      {
        // The inner scope releases the lock before anything is logged.
        std::lock_guard hold(foreign_lock::foreign_calls());
        status = parse_patch(static_cast<std::uint64_t>(data->length()), *data);
      }
      if (status == 0) return;
      message = status == -1 ? "out of memory" : "failed to read typesetting style file";
    }
  }
  log::log_message(g, log::level::error, log::file{log::filename{file}}, message);
}

}  // namespace zelvar::typ_patch
