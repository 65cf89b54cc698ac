// Loading style sheets by locator: the import chain, the resource's type,
// the encoding settled on the raw bytes, decoding.
#include <algorithm>

#include "base/keyword.h"
#include "base/utf8.h"
#include "css/sheets/sheet.h"
#include "resource/decode_text.h"
#include "resource/mime.h"

namespace zelvar::css::parser {

namespace msg = warnings::msg;
namespace ld = resource::loader;

namespace {

// The warning is located by file name alone, since loading and decoding problems have no line.
void add_file_warning(const std::string& name, warnings::warning_message m, env& e) {
  e.warnings.push_back(warnings::warning{log::file{log::filename{name}}, std::move(m)});
}

// Streams from the loader are closed when the last reference goes; taking
// the reference out of the resource closes it on every path out of here.
struct stream_closer {
  // A reference to the resource's own pointer, not a copy: a copy would hold a second count and
  // keep the stream open.
  std::shared_ptr<std::istream>& stream;
  ~stream_closer() { stream.reset(); }
};

}  // namespace

// Matches the rule byte for byte at the very start, before decoding. In @charset "latin1"; the
// pattern takes bytes 0 to 9, the name 10 to 15, the closing quote is byte 16 and the ";" must be
// byte 17. A malformed rule gives nothing, which leaves the choice to the caller's default.
std::optional<resource::resource_encoding> charset_rule_encoding(std::string_view bytes) {
  constexpr std::string_view pattern = "@charset \"";
  if (!bytes.starts_with(pattern)) return std::nullopt;
  // The subtraction cannot wrap, as the pattern has matched at least 10 bytes. With the quote at
  // index 1022 at the latest, the ";" lies within the first 1024 bytes.
  const std::size_t last = std::min<std::size_t>(1022, bytes.size() - 1);
  std::size_t q = std::string_view::npos;
  for (std::size_t i = pattern.size(); i <= last; ++i) {
    if (bytes[i] == '"') {
      q = i;
      break;
    }
  }
  if (q == std::string_view::npos || q + 1 >= bytes.size() || bytes[q + 1] != ';') return std::nullopt;
  const std::string_view name = bytes.substr(pattern.size(), q - pattern.size());
  if (!utf8::is_valid(name)) return std::nullopt;
  const std::string lower = keyword::ascii_lower(name);
  auto known = resource::mime::known_encoding(lower);
  // A well-formed rule with an unrecognised name still counts: it is passed on as an unknown
  // encoding and does not fall back to UTF-8.
  if (!known) return resource::encoding::unknown{lower};
  // The rule is written in an ASCII-compatible encoding, so it cannot
  // truthfully name UTF-16.
  if (std::holds_alternative<resource::encoding::utf16>(*known)) return std::nullopt;
  return *known;
}

void decode_and_parse_sheet(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                            const resource::locator::locator& base, const std::string& source_name,
                            const std::optional<resource::resource_type>& type, std::string_view bytes, env& e) {
  const resource::resource_encoding fallback =
      charset_rule_encoding(bytes).value_or(resource::resource_encoding{resource::encoding::utf8{}});
  // The encoding from the rule, or UTF-8 without one, is just the fallback handed over with the
  // resource type.
  const resource::resource_encoding encoding = resource::type_encoding(type, fallback);
  auto text = decode_text::decode_text(bytes, encoding);
  if (!text) {
    add_file_warning(source_name, msg::unexpected_charset{resource::encoding_name(encoding)}, e);
    // Text that cannot be decoded drops the whole sheet with a warning; nothing is parsed from it.
    return;
  }
  parse_sheet(sl, origin, chain, base, log::filename{source_name}, *text, e);
}

// Does not look for cycles itself: parse_sheet_once does that and passes a chain that already
// contains this sheet. A failed load ends as a warning, so an importing sheet can carry on.
void parse_sheet_with_imports(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                              const resource::locator::locator& loc, env& e) {
  auto loaded = ld::load(sl.log, sl.loader, ld::resource_description::stylesheet, loc);
  if (auto err = std::get_if<ld::load_error>(&loaded)) {
    auto d = ld::describe_origin(resource::locator::url_display_string(resource::locator::url(loc)), err->message,
                                 err->actual_path);
    add_file_warning(d.context, msg::resource_error{d.message}, e);
    return;
  }
  auto& res = std::get<ld::resource>(loaded);
  std::shared_ptr<std::istream> none;
  auto* stream = std::get_if<ld::resource_stream>(&res.resource_data);
  // The closer refers to none when the resource has no stream, so none must be declared first and
  // outlive it; resetting the empty pointer does nothing.
  stream_closer closer{stream ? stream->stream : none};
  // A resource without a type is accepted; one with a known type other than CSS is refused before
  // its data is read.
  if (res.resource_type && !std::holds_alternative<resource::category::css>(res.resource_type->category)) {
    add_file_warning(resource::locator::display_string(res.resource_locator),
                     msg::unexpected_mime_type{res.resource_type->mimetype}, e);
    return;
  }
  // The name and the base address come from the locator the loader returned, which need not equal
  // the one asked for.
  const std::string source_name = resource::locator::url_display_string(resource::locator::url(res.resource_locator));
  if (auto b = std::get_if<ld::resource_bytes>(&res.resource_data)) {
    decode_and_parse_sheet(sl, origin, chain, res.resource_locator, source_name, res.resource_type, b->data.view(),
                           e);
    return;
  }
  auto data = bytes::read_file(*stream->stream);
  if (!data) {
    add_file_warning(source_name, msg::resource_error{data.message()}, e);
    return;
  }
  decode_and_parse_sheet(sl, origin, chain, res.resource_locator, source_name, res.resource_type, data->view(), e);
}

// Stops import cycles by comparing against the ancestors of this sheet, without a warning. The
// chain is copied for the sheet below, so siblings do not see each other: if b and c both import
// d, d is parsed twice, but a importing b importing a ends at the second a.
void parse_sheet_once(const sheet_loader& sl, css::origin origin, const import_chain& chain,
                      const resource::locator::locator& loc, env& e) {
  const auto& url = resource::locator::url(loc);
  if (std::find(chain.begin(), chain.end(), url) != chain.end()) return;
  import_chain inner = chain;
  inner.push_back(url);
  parse_sheet_with_imports(sl, origin, inner, loc, e);
}

}  // namespace zelvar::css::parser
