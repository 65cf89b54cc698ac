/*
 * Loads each attachment, writes its file specification and embedded stream, and collects the
 * name-tree pairs and references that the caller gets back. A load or read failure is logged and
 * skips only that attachment, before any reference is taken or key used for it.
 */
#include "writepdf/attachments.h"

#include <cstdio>
#include <string>

#include "pdf/common.h"

namespace zelvar::writepdf::attachments {

namespace {

namespace ld = resource::loader;
namespace lc = resource::locator;

// The part after the last slash, a trailing slash ignored; nothing for a
// root, "." or "..".
std::optional<std::string> base_name(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  // With no slash the whole path is the leaf; "docs/a.txt" gives "a.txt".
  std::string leaf = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // A path of slashes alone has been stripped to nothing by now.
  if (leaf.empty() || leaf == "." || leaf == "..") return std::nullopt;
  return leaf;
}

// An explicit name wins, then the last part of a file path; other locators, and paths without a
// usable leaf, fall back to the locator's display string.
std::string file_name(const metadata::pdf_attach& a) {
  if (a.attach_filename) return *a.attach_filename;
  if (const auto* f = std::get_if<lc::file>(&a.attach_locator.locator_url))
    if (auto leaf = base_name(f->path.text)) return *leaf;
  return lc::url_display_string(a.attach_locator.locator_url);
}

std::string attach_key(std::size_t counter) {
  char buf[32];
  // Pads to at least three digits, so 7 gives Attach007; the buffer also holds the longest 64-bit
  // count.
  std::snprintf(buf, sizeof buf, "Attach%03zu", counter);
  return buf;
}

}  // namespace

written_attachments write_attachments(const log::log& g, const ld::loader& loader, const isodate::date& conversion_time,
                                      const std::vector<metadata::pdf_attach>& attachments, pdf::pdf_writer& w) {
  written_attachments out;
  std::size_t counter = 0;
  for (const auto& a : attachments) {
    auto loaded = ld::load(g, loader, ld::resource_description::attachment, a.attach_locator);
    if (const auto* e = std::get_if<ld::load_error>(&loaded)) {
      const auto where = ld::describe_origin(lc::display_string(a.attach_locator), e->message, e->actual_path);
      log::error(g, log::file{log::filename{where.context}}, where.message);
      continue;
    }
    auto& res = std::get<ld::resource>(loaded);
    // A missing type and an empty one are treated alike, so the stream's Subtype is never an empty
    // name.
    const std::string mime =
        res.resource_type && !res.resource_type->mimetype.empty() ? res.resource_type->mimetype
                                                                  : "application/octet-stream";
    std::string data;
    // Loaded bytes and an open stream both end up as one string, because Size below needs the full
    // length.
    if (auto* b = std::get_if<ld::resource_bytes>(&res.resource_data)) {
      data = std::string(b->data.view());
    } else {
      auto& stream = std::get<ld::resource_stream>(res.resource_data).stream;
      auto read = bytes::read_file(*stream);
      stream.reset();  // closed on both paths
      if (!read) {
        log::error(g, log::file{log::filename{lc::display_string(a.attach_locator)}}, read.message());
        continue;
      }
      data = std::string(read->view());
    }
    // Both references are taken up front because the specification names the stream's object
    // before that stream is written.
    const pdf::ref spec = pdf::new_ref(w);
    const pdf::ref file = pdf::new_ref(w);
    const std::string name = file_name(a);
    pdf::dict d{{pdf::name{"Type"}, pdf::name_obj("Filespec")},
                {pdf::name{"F"}, pdf::string_from_text(name)},
                {pdf::name{"UF"}, pdf::text_string(name)},
                {pdf::name{"EF"}, pdf::dict{{pdf::name{"F"}, file}}},
                {pdf::name{"Desc"}, pdf::text_string(a.attach_desc)}};
    if (pdf::allows_associated_files(w)) d.emplace_back(pdf::name{"AFRelationship"}, pdf::name_obj("Unspecified"));
    pdf::write_object(w, spec, d);
    // Size counts the bytes before deflate is applied.
    pdf::dict params{{pdf::name{"Size"}, pdf::int_obj(static_cast<std::int64_t>(data.size()))}};
    // The file's own date is preferred. The conversion time stands in only when the writer
    // requires a date; otherwise ModDate is left out.
    if (res.resource_moddate)
      params.emplace_back(pdf::name{"ModDate"}, pdf::common::pdf_date(*res.resource_moddate));
    else if (pdf::requires_embedded_file_dates(w))
      params.emplace_back(pdf::name{"ModDate"}, pdf::common::pdf_date(conversion_time));
    pdf::write_stream_object(w, file, pdf::stream_filter::deflate,
                             {{pdf::name{"Subtype"}, pdf::name_obj(mime)}, {pdf::name{"Params"}, params}}, data);
    // Key and reference must be pushed together, since the array alternates between them. The
    // counter moves only here, which keeps the numbering free of gaps.
    out.names.push_back(pdf::ascii_obj(attach_key(counter++)));
    out.names.emplace_back(spec);
    out.filespecs.push_back(spec);
  }
  return out;
}

}  // namespace zelvar::writepdf::attachments
