/*
 * Stores fetched resources and their metadata in a directory, and reads the metadata back.
 * file_name derives a name from the locator; the contents go under that name and the JSON
 * description under the same name with "info-" in front. info_to_json and parse_info are the two
 * directions of one format, so a change to a member or a stored name has to be made in both. A
 * file that cannot be opened for writing or copying is logged and skipped, while a failed write or
 * close is reported through io_error.
 */
#include "resource/replay.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/io_error.h"
#include "base/md5.h"
#include "resource/loader.h"
#include "resource/mime.h"
#include "resource/urlspec.h"
#include "base/strerror.h"

namespace zelvar::resource::replay {

namespace loc = zelvar::resource::locator;

// Only the URL part of the locator, without its password, enters the name, so locators that differ
// just in fragment or password share one file. The hash keeps URLs apart; host and last path
// segment are added for human readers. Host "h" and last segment "a.css" give the hash followed by
// "_h-a.css". Changing any step here makes existing captures impossible to find.
std::string file_name(const locator::locator& l) {
  if (std::holds_alternative<loc::standard_input>(l.locator_url)) return "stdin";
  std::string text = loc::url_display_string(loc::without_password(l).locator_url);
  std::string name = bulkio::crypt::md5::to_hex(bulkio::crypt::md5::md5(text));
  auto parsed = urlspec::parse_url(text, urlspec::no_base_parse_relative_url{});
  // Text that does not parse by itself, such as a plain path, gets a second try as a file URL. If
  // that fails too, the name is the bare hash.
  if (!parsed) parsed = urlspec::parse_url("file://" + text, urlspec::no_base_parse_relative_url{});
  if (!parsed) return name;
  std::vector<std::string> parts;
  if (parsed->host) parts.push_back(*parsed->host);
  // A path ending in "/" has an empty last segment, which is left out, so such a URL contributes
  // its host at most.
  if (const auto* p = std::get_if<urlspec::path>(&parsed->path))
    if (!p->path_segments.empty() && !p->path_segments.back().empty()) parts.push_back(p->path_segments.back());
  name += "_";
  for (std::size_t i = 0; i < parts.size(); ++i) name += (i ? "-" : "") + parts[i];
  return name;
}

namespace {

std::string in_directory(std::string_view directory, const std::string& name) {
  std::string out(directory);
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
}

log::log_context file_context(const std::string& path) { return log::file{log::filename{path}}; }

using file_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

void close_or_raise(file_ptr& f) {
  // Ownership is given up before closing, because fclose invalidates the stream even when it fails
  // and the deleter would close it a second time. The result matters, since buffered data may
  // reach the disk only now and a full disk can first show here.
  std::FILE* raw = f.release();
  if (std::fclose(raw) != 0) io_error::raise("error closing file: ", errno);
}

// JSON strings are held in escaped form, so text passes through here on the way in and through
// unescape_string on the way out.
json::json str(std::string_view text) { return json::escape_string(text); }

// parse_info accepts exactly these three names and rejects the whole description for any other.
const char* origin_name(loc::locator_origin o) {
  switch (o) {
    case loc::locator_origin::system_origin: return "system";
    case loc::locator_origin::command_line_origin: return "command-line";
    case loc::locator_origin::document_origin: return "document";
  }
  return "document";
}

// An empty result means there is no name to store, and type_to_json then omits the member. Images
// are stored by bare format name, without a mark that they are images, so these names must stay
// distinct from the other categories.
std::string category_name(const resource_category& c) {
  struct visitor {
    std::string operator()(const category::css&) const { return "css"; }
    std::string operator()(const category::html&) const { return "html"; }
    std::string operator()(const category::xhtml&) const { return "xhtml"; }
    std::string operator()(const category::xml&) const { return "xml"; }
    std::string operator()(const category::svg&) const { return "svg"; }
    std::string operator()(const category::font&) const { return "font"; }
    std::string operator()(const category::javascript&) const { return "javascript"; }
    std::string operator()(const category::unknown&) const { return ""; }
    std::string operator()(const category::image& i) const {
      switch (i.format) {
        case image_format::avif: return "avif";
        case image_format::gif: return "gif";
        case image_format::jpeg: return "jpeg";
        case image_format::png: return "png";
        case image_format::tiff: return "tiff";
        case image_format::webp: return "webp";
      }
      return "";
    }
  };
  return std::visit(visitor{}, c);
}

resource_category category_from_name(std::string_view name) {
  if (name == "css") return category::css{};
  if (name == "html") return category::html{};
  if (name == "xhtml") return category::xhtml{};
  if (name == "xml") return category::xml{};
  if (name == "svg") return category::svg{};
  if (name == "font") return category::font{};
  if (name == "javascript") return category::javascript{};
  if (name == "avif") return category::image{image_format::avif};
  if (name == "gif") return category::image{image_format::gif};
  if (name == "jpeg") return category::image{image_format::jpeg};
  if (name == "png") return category::image{image_format::png};
  if (name == "tiff") return category::image{image_format::tiff};
  if (name == "webp") return category::image{image_format::webp};
  // An unrecognised name is read as unknown instead of failing.
  return category::unknown{};
}

std::string encoding_json_name(const resource_encoding& e) {
  if (std::holds_alternative<encoding::utf8>(e)) return "utf8";
  if (const auto* u = std::get_if<encoding::utf16>(&e))
    return u->byte_order == bytes::endianness::big_endian ? "utf16-be" : "utf16-le";
  if (std::holds_alternative<encoding::iso_8859_1>(e)) return "iso-8859-1";
  if (std::holds_alternative<encoding::ascii>(e)) return "ascii";
  if (std::holds_alternative<encoding::windows1252>(e)) return "windows1252";
  // An unknown encoding is stored under its own name. The std::get throws for any alternative not
  // tested above, so a new encoding needs a line here and one in encoding_from_json_name.
  return std::get<encoding::unknown>(e).name;
}

resource_encoding encoding_from_json_name(const std::string& name) {
  if (name == "utf8") return encoding::utf8{};
  if (name == "utf16-be") return encoding::utf16{bytes::endianness::big_endian};
  if (name == "utf16-le") return encoding::utf16{bytes::endianness::little_endian};
  if (name == "iso-8859-1") return encoding::iso_8859_1{};
  if (name == "ascii") return encoding::ascii{};
  if (name == "windows1252") return encoding::windows1252{};
  return encoding::unknown{name};
}

// The pointer refers into the map and is valid only while the map lives and the entry stays in
// place.
const json::json* member(const json::map& m, std::string_view key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// A missing member and one of the wrong type look the same to the caller. Code that must tell them
// apart, as for "encoding" or "mod-date", uses member directly.
std::optional<std::string> string_member(const json::map& m, std::string_view key) {
  const auto* v = member(m, key);
  if (!v || !v->get_string()) return std::nullopt;
  return json::unescape_string(*v->get_string());
}

void add_type_and_date(json::map& m, const std::optional<resource_type>& type,
                       const std::optional<isodate::date>& date) {
  type_to_json(m, type);
  if (date) m.insert_or_assign("mod-date", str(isodate::date_to_string(*date)));
}

}  // namespace

std::string info_path(std::string_view directory, const locator::locator& l) {
  return in_directory(directory, "info-" + file_name(l));
}

std::string data_path(std::string_view directory, const locator::locator& l) {
  return in_directory(directory, file_name(l));
}

void type_to_json(json::map& m, const std::optional<resource_type>& type) {
  if (!type) return;
  m.insert_or_assign("mime-type", str(type->mimetype));
  json::map params;
  // A parameter name that occurs twice keeps its last value, since the map holds one entry per
  // name.
  for (const auto& [name, value] : type->mimetype_params) params.insert_or_assign(name, str(value));
  // Written even when there are no parameters, because type_from_json treats a missing
  // "mime-type-params" as no type at all.
  m.insert_or_assign("mime-type-params", json::json(std::move(params)));
  std::string cat = category_name(type->category);
  if (!cat.empty()) m.insert_or_assign("category", str(cat));
  if (type->resource_encoding) m.insert_or_assign("encoding", str(encoding_json_name(*type->resource_encoding)));
}

result<resource_type> type_from_json(const json::map& m) {
  const error bad = make_error("no resource type");
  auto mimetype = string_member(m, "mime-type");
  const auto* params_value = member(m, "mime-type-params");
  if (!mimetype || !params_value || !params_value->get_map()) return bad;
  resource_type type;
  type.mimetype = *mimetype;
  // Parameters whose value is not a string are skipped without failing the type.
  for (const auto& [name, value] : *params_value->get_map())
    if (value.get_string()) type.mimetype_params.emplace_back(name, json::unescape_string(*value.get_string()));
  // The writer leaves "category" out for an unknown category, so its absence
  // reads back as unknown.
  const auto* cat = member(m, "category");
  if (cat && !cat->get_string()) return bad;
  type.category = cat ? category_from_name(json::unescape_string(*cat->get_string())) : category::unknown{};
  if (const auto* enc = member(m, "encoding")) {
    // Absence means the encoding is not known, but a value of another kind rejects the whole type.
    if (!enc->get_string()) return bad;
    type.resource_encoding = encoding_from_json_name(json::unescape_string(*enc->get_string()));
  }
  return type;
}

// An absent date is a success holding an empty optional; a value that is not a string or does not
// parse is an error. Callers therefore have to check the result first and the optional second.
result<std::optional<isodate::date>> mod_date_from_json(const json::map& m) {
  const auto* v = member(m, "mod-date");
  if (!v) return std::optional<isodate::date>{};
  if (!v->get_string()) return make_error("bad modification date");
  auto d = isodate::parse_date_string(json::unescape_string(*v->get_string()));
  if (!d) return d.err();
  return std::optional<isodate::date>{*d};
}

// "result" tells the reader which of the three shapes follows. A failure carries a message but no
// type or date; a redirect carries its target in a nested object besides the members an "ok" has.
json::json info_to_json(const replay_resource_info& info) {
  json::map m;
  if (const auto* ok = std::get_if<replay_resource_ok>(&info)) {
    m.insert_or_assign("http-status", json::json(ok->rr_ok_response_code));
    m.insert_or_assign("result", str("ok"));
    add_type_and_date(m, ok->rr_ok_resource_type, ok->rr_ok_mod_date);
  } else if (const auto* r = std::get_if<replay_resource_redirect>(&info)) {
    m.insert_or_assign("http-status", json::json(r->rr_redir_response_code));
    m.insert_or_assign("result", str("redirect"));
    const auto& target = r->rr_redir_redirect;
    json::map redirect;
    redirect.insert_or_assign("url", str(loc::url_display_string(target.locator_url)));
    if (target.locator_fragment) redirect.insert_or_assign("fragment", str(*target.locator_fragment));
    if (target.locator_referer) redirect.insert_or_assign("referrer", str(loc::url_display_string(*target.locator_referer)));
    redirect.insert_or_assign("origin", str(origin_name(target.locator_origin)));
    m.insert_or_assign("redirect", json::json(std::move(redirect)));
    add_type_and_date(m, r->rr_redir_resource_type, r->rr_redir_mod_date);
  } else {
    const auto& f = std::get<replay_resource_failure>(info);
    m.insert_or_assign("http-status", json::json(f.rr_fail_respose_code));
    m.insert_or_assign("result", str("failure"));
    m.insert_or_assign("message", str(f.rr_fail_message));
  }
  return json::json(std::move(m));
}

void write_info(const log::log& g, const std::string& path, const replay_resource_info& info) {
  file_ptr f(std::fopen(path.c_str(), "w"), std::fclose);
  // Failing to open the file loses this one description but does not stop the caller.
  if (!f) {
    log::error(g, file_context(path), strerror::strerror(errno));
    return;
  }
  std::string text = json::to_string(info_to_json(info));
  if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size())
    io_error::raise("error writing to output file: ", errno);
  close_or_raise(f);
}

result<replay_resource_info> read_info(const std::string& path) {
  std::string text;
  {
    // The inner block closes the file before parsing starts.
    file_ptr f(std::fopen(path.c_str(), "r"), std::fclose);
    if (!f) return make_error(strerror::strerror(errno));
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    // fread returns 0 both at the end and on an error, so only this check keeps a truncated text
    // from being parsed as if it were complete.
    if (std::ferror(f.get())) return make_error(strerror::strerror(errno));
  }
  return parse_info(path, text);
}

// The path is used for messages only; nothing is read from it here. Syntax errors are reported as
// path:line:column, errors of content with one common text.
result<replay_resource_info> parse_info(const std::string& path, std::string_view text) {
  auto parsed = json::parse_string(text);
  if (!parsed) {
    const auto& e = parsed.err();
    return make_error(path + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
                      e.message.value_or("JSON parsing error"));
  }
  const error bad = make_error(path + ": parse_json_replay_info failed");
  const auto* m = parsed->get_map();
  if (!m) return bad;
  const auto* status_value = member(*m, "http-status");
  auto result_text = string_member(*m, "result");
  if (!status_value || !status_value->get_int() || !result_text) return bad;
  std::int64_t status64 = *status_value->get_int();
  // The range is checked before narrowing: 3000000000 fits the 64-bit value but not the int, and
  // is rejected instead of wrapping round.
  if (status64 < INT32_MIN || status64 > INT32_MAX) return bad;
  int status = static_cast<int>(status64);

  // Handled before type and date are looked at, since a failure is written without them.
  if (*result_text == "failure") {
    auto message = string_member(*m, "message");
    if (!message) return bad;
    return replay_resource_info{replay_resource_failure{*message, status}};
  }
  if (*result_text != "ok" && *result_text != "redirect") return bad;
  std::optional<resource_type> type;
  // The type is optional, and the reason for a failed read is dropped: a description without a
  // usable type is still accepted, with the type left empty. A bad date, in contrast, rejects the
  // description.
  if (auto t = type_from_json(*m)) type = *t;
  auto date = mod_date_from_json(*m);
  if (!date) return bad;
  if (*result_text == "ok") return replay_resource_info{replay_resource_ok{status, type, *date}};

  const auto* redirect_value = member(*m, "redirect");
  if (!redirect_value || !redirect_value->get_map()) return bad;
  const auto& r = *redirect_value->get_map();
  auto url = string_member(r, "url");
  auto origin_text = string_member(r, "origin");
  if (!url || !origin_text) return bad;
  loc::locator_origin origin;
  if (*origin_text == "system")
    origin = loc::locator_origin::system_origin;
  else if (*origin_text == "document")
    origin = loc::locator_origin::document_origin;
  else if (*origin_text == "command-line")
    origin = loc::locator_origin::command_line_origin;
  else
    return bad;
  std::optional<std::string> fragment, referrer;
  // Fragment and referrer may be missing, but when present they must be strings.
  if (const auto* v = member(r, "fragment")) {
    if (!v->get_string()) return bad;
    fragment = json::unescape_string(*v->get_string());
  }
  if (const auto* v = member(r, "referrer")) {
    if (!v->get_string()) return bad;
    referrer = json::unescape_string(*v->get_string());
  }
  // Stored URLs are parsed strictly and without a base, so they are not resolved against the
  // redirecting resource. The referrer is parsed with the same origin as the target.
  auto target_url = loc::parse_url_or_path(*url, loc::path_or_url::url_strict, std::nullopt, origin).locator_url;
  std::optional<loc::locator_url> referrer_url;
  if (referrer)
    referrer_url = loc::parse_url_or_path(*referrer, loc::path_or_url::url_strict, std::nullopt, origin).locator_url;
  return replay_resource_info{replay_resource_redirect{loc::make(std::move(target_url), fragment, std::move(referrer_url), origin), status,
                                  type, *date}};
}

void save_bytes(const log::log& g, const bytes::bytes& data, const std::string& path) {
  file_ptr f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) {
    log::error(g, file_context(path), strerror::strerror(errno));
    return;
  }
  auto view = data.view();
  // When this throws, the file_ptr still closes the stream during unwinding, and whatever was
  // written stays on disk.
  if (std::fwrite(view.data(), 1, view.size(), f.get()) != view.size())
    throw io_error::io_error("error writing to stream", errno);
  close_or_raise(f);
}

void copy_file(const log::log& g, const std::string& source, const std::string& destination) {
  // The source is opened first, so a missing source neither creates the destination nor empties an
  // existing one.
  file_ptr in(std::fopen(source.c_str(), "rb"), std::fclose);
  if (!in) {
    log::error(g, file_context(source), strerror::strerror(errno));
    return;
  }
  file_ptr out(std::fopen(destination.c_str(), "wb"), std::fclose);
  if (!out) {
    log::error(g, file_context(destination), strerror::strerror(errno));
    return;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (n > 0 && std::fwrite(buffer.data(), 1, n, out.get()) != n)
      throw io_error::io_error("error writing to buffer", errno);
    // A short read means either the end or an error, and ferror tells which. A source of exactly
    // 65536 bytes fills the buffer once and ends with a read of 0 bytes, for which no write is
    // made. A read error is only logged, and the part copied so far remains.
    if (n < buffer.size()) {
      if (std::ferror(in.get())) log::error(g, file_context(source), "read failed: " + strerror::strerror(errno));
      break;
    }
  }
  // Only the output needs a checked close, as it may still hold unwritten data; the input is
  // closed by its deleter.
  close_or_raise(out);
}

// Contents held in memory are written out directly, while contents held as a file are copied from
// their path. The std::get throws if the variant holds anything else.
void save_resource(const log::log& g, const loader::resource_nonhandle& res, const std::string& path) {
  if (const auto* b = std::get_if<loader::resource_bytes>(&res.resource_data))
    save_bytes(g, b->data, path);
  else
    copy_file(g, std::get<loader::resource_path>(res.resource_data).path.text, path);
}

}  // namespace zelvar::resource::replay
