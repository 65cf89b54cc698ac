/*
 * Supplies default input options and builds or copies job records, including a copy whose input
 * locators carry no passwords.
 */
#include "job/job.h"

#include <utility>

namespace zelvar::job {

namespace locator = resource::locator;

// Built on the first call and shared afterwards; callers that want changes work on a copy.
const input_options& default_input_options() {
  static const input_options defaults = [] {
    input_options o;
    o.doc_style_info = dom::default_doc_style_info();
    o.xml_options = xml::xml_options{{false}, {false}, {true}};
    return o;
  }();
  return defaults;
}

input_doc input_doc_with_defaults(const input_src& src) { return input_doc{default_input_options(), src}; }

locator::locator input_src_locator(const input_src& src) {
  if (const auto* loc = std::get_if<locator::locator>(&src)) return *loc;
  return locator::stdin_locator();
}

namespace {

// Each locator is replaced by a new object, because the originals are shared with the source job.
// Null entries stay in place, keeping count and order.
std::vector<xml::locator_ref> without_passwords(const std::vector<xml::locator_ref>& refs) {
  std::vector<xml::locator_ref> out;
  out.reserve(refs.size());
  for (const auto& ref : refs)
    out.push_back(ref ? std::make_shared<const locator::locator>(locator::without_password(*ref)) : ref);
  return out;
}

}  // namespace

job strip_url_passwords(const job& j) {
  job out = j;
  for (input_doc& doc : out.input_documents) {
    input_options& o = doc.input_options;
    if (o.input_base) o.input_base = locator::without_password(*o.input_base);
    o.doc_style_info.user_style_sheets = without_passwords(o.doc_style_info.user_style_sheets);
    o.doc_style_info.user_scripts = without_passwords(o.doc_style_info.user_scripts);
    // Standard input has no locator, so it is left as it is.
    if (auto* loc = std::get_if<locator::locator>(&doc.input_src)) *loc = locator::without_password(*loc);
  }
  return out;
}

job job_from_options(job_options options, output_dest dest) {
  // The initializers are positional and follow the order of job, which puts metadata before PDF
  // options, unlike job_options.
  return job{std::move(options.job_input_docs), std::move(dest), std::move(options.job_metadata),
             std::move(options.job_pdf_options), std::move(options.job_raster_options)};
}

}  // namespace zelvar::job
