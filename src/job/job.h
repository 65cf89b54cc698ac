#pragma once
// A job is one conversion: the input documents, each with its own loading
// and styling options, one output destination, and the document-wide
// metadata, PDF options and raster options. The command line, the job
// description JSON and the scripts' conversion call all build this record;
// the engine runs it. Every record is an immutable value with equality and a
// total order.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "pdf/bulkio.h"
#include "resource/locator.h"
#include "resource/virtual_path.h"
#include "writepdf/metadata.h"
#include "writepdf/raster_options.h"
#include "xml/doctype.h"
#include "xml/dom.h"
#include "xml/html_options.h"
#include "xml/xml.h"

namespace zelvar::job {

// ---- Where the result goes ----

// Nothing is written (a decoded job whose user has not set a destination).
struct none {
  friend auto operator<=>(const none&, const none&) = default;
};
struct stdout_ {
  friend auto operator<=>(const stdout_&, const stdout_&) = default;
};
// A sink in memory; control mode sends its bytes once the job is done. Two
// destinations are the same only when they share the sink.
struct buffer {
  std::shared_ptr<bulkio::buffer::memory_buffer> sink;
  friend bool operator==(const buffer&, const buffer&) = default;
  friend std::strong_ordering operator<=>(const buffer& a, const buffer& b) {
    return std::compare_three_way{}(a.sink.get(), b.sink.get());
  }
};
struct file {
  virtual_path::physical_path path;
  friend auto operator<=>(const file&, const file&) = default;
};
using output_dest = std::variant<none, stdout_, buffer, file>;

// ---- The inputs ----

struct stdin_ {
  friend auto operator<=>(const stdin_&, const stdin_&) = default;
};
using input_src = std::variant<stdin_, resource::locator::locator>;

struct input_options {
  std::optional<doctype::doctype> input_doctype;  // absent: sniffed from the content
  std::optional<resource::locator::locator> input_base;
  dom::doc_style_info doc_style_info;
  zelvar::html_options::html_options html_options;
  xml::xml_options xml_options;
  friend bool operator==(const input_options&, const input_options&) = default;
  friend auto operator<=>(const input_options&, const input_options&) = default;
};

struct input_doc {
  job::input_options input_options;
  job::input_src input_src;
  friend bool operator==(const input_doc&, const input_doc&) = default;
  friend auto operator<=>(const input_doc&, const input_doc&) = default;
};

struct job {
  std::vector<input_doc> input_documents;
  zelvar::job::output_dest output_dest;
  zelvar::metadata::metadata metadata;
  zelvar::metadata::pdf_options pdf_options;
  zelvar::raster_options::raster_options raster_options;
  friend bool operator==(const job&, const job&) = default;
  friend auto operator<=>(const job&, const job&) = default;
};

// The shape in which a job description arrives: no destination, and the PDF
// options before the metadata.
struct job_options {
  std::vector<input_doc> job_input_docs;
  zelvar::metadata::pdf_options job_pdf_options;
  zelvar::metadata::metadata job_metadata;
  zelvar::raster_options::raster_options job_raster_options;
  friend bool operator==(const job_options&, const job_options&) = default;
  friend auto operator<=>(const job_options&, const job_options&) = default;
};

// The settings only control mode reads.
struct control_job_options {
  std::int64_t job_resource_count = 1;
  bool job_keep_cache = false;
  friend auto operator<=>(const control_job_options&, const control_job_options&) = default;
};

// Sniffed type, no base, media "print", no user sheets or scripts, default and
// author styles on, author scripts off, one layout pass, iframes, XInclude and
// external resources off, DTD loading on.
const input_options& default_input_options();

input_doc input_doc_with_defaults(const input_src& src);

// The source's locator; standard input has its fixed locator, shown as "-".
resource::locator::locator input_src_locator(const input_src& src);

// The same job with the password of every input locator's URL removed, for
// what is stored on disk.
job strip_url_passwords(const job& j);

job job_from_options(job_options options, output_dest dest);

}  // namespace zelvar::job
