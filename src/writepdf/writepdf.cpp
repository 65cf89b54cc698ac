/*
 * Drives one conversion from document to PDF output. write_pdf_file opens the target and hands a
 * buffer to write_output_with_threads, which sets up raster workers and passes through
 * write_output to write_pdf. There the options, identifier, dates and output intent are settled in
 * that order before the PDF is begun, the body written and the file ended. Success travels back as
 * a bool, and the file is committed only when it is true.
 */
#include "writepdf/writepdf.h"

#include <ctime>

#include "image/images.h"
#include "pdf/file.h"
#include "writepdf/metadata_ids.h"

namespace zelvar::writepdf {

result<painted_page> unbuilt_page_painter::paint_page(const write_page_info&, pdf::ref, const pack::packed_page&,
                                                      std::int64_t, bool, pdf::buffer_t&, pdf::content::gs&,
                                                      pdf::pdf_writer&) {
  return make_error("page painting is not built yet");
}

void unbuilt_page_painter::write_page_resources(const write_page_info&, pdf::pdf_writer&) {}

bool unbuilt_page_rasteriser::render_page(const log::log& g, const pack::packed_page&, std::int64_t) {
  log::error(g, log::internal{}, "raster output is not built yet");
  return false;
}

namespace {

// Page images asked for while raster output is not built: the PDF is still
// written, the error is logged once, and the write answers no.
bool raster_unavailable(const write_context& ctx) {
  // A missing rasteriser counts the same as one that reports itself not built. Without a raster
  // request the answer is no, whatever the rasteriser is.
  return ctx.raster.raster_output && (!ctx.rasteriser || !ctx.rasteriser->built());
}

}  // namespace

// The tests run from the highest version down and the first match wins, so duplex together with
// tagging gives 1.7, not 1.5. A feature added here belongs in the block of the version it needs. A
// profile overrides all of them, and a null image cache merely skips the 16-bit test.
pdf::pdf_version pdf_version_for_options(const metadata::pdf_options& o, const images::images* images) {
  using pdf::pdf_version;
  if (o.pdf_profile) return pdf::profile::pdf_version(*o.pdf_profile);
  if (o.pdf_duplex || o.pdf_paper_tray == metadata::pdf_paper_tray::pick_tray_by_pdf_size)
    return pdf_version::pdf_1_7;
  if (o.pdf_print_scaling == metadata::pdf_print_scaling::none ||
      o.pdf_page_mode == metadata::pdf_page_mode::show_attachments)
    return pdf_version::pdf_1_6;
  if (o.object_streams || o.pdf_tagged == metadata::tagged_pdf_option::tagged_pdf_yes ||
      (images && images::has_16_bit_image(*images)))
    return pdf_version::pdf_1_5;
  return pdf_version::pdf_1_4;
}

pdf::pdf_version output_pdf_version(const metadata::pdf_options& o, const images::images* images) {
  const pdf::pdf_version v = pdf_version_for_options(o, images);
  // Encryption raises 1.4 or 1.5 to 1.6 and leaves 1.7 alone. With a profile the version stays the
  // one the profile fixes.
  if (o.encrypt && !o.pdf_profile && v < pdf::pdf_version::pdf_1_6) return pdf::pdf_version::pdf_1_6;
  return v;
}

// Passes the flag through unchanged while the writer is within its limits. Otherwise it logs the
// error, notes a profile failure and withdraws the identification; the XMP code writes profile
// properties only under the may_identify flag, so the result has to replace the caller's flag
// before the packet is made.
metadata::identify_pdf_profile report_implementation_limit(const log::log& g, const pdf::pdf_writer& w,
                                                           metadata::identify_pdf_profile flag) {
  if (!pdf::implementation_limit_exceeded(w)) return flag;
  std::string message = "a real number is out of range";
  if (w.profile) message += " for " + pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, *w.profile);
  log::error(g, log::internal{}, message);
  log::note_failure(g, log::fail_type::pdf_profile_error_fail);
  return metadata::identify_pdf_profile::no_identify_pdf_profile;
}

bool write_pdf(const write_context& given_ctx, pdf::buffer_t& output, const pdf_document& given,
               metadata::identify_pdf_profile flag, raster_threads::workers* workers) {
  const log::log& g = *given_ctx.log;
  const bool no_raster = raster_unavailable(given_ctx);
  // The context is copied so that the raster request can be dropped for this write without
  // altering the caller's context.
  write_context ctx = given_ctx;
  if (no_raster) {
    log::error(g, log::internal{}, "raster output is not built yet");
    ctx.raster.raster_output.reset();
  }
  // Only the options and the metadata change here; they travel beside the
  // document rather than in a copy of it, which would copy every page.
  auto checked = metadata::check_pdf_options_for_profile(g, given.pdf_options, given.metadata, flag);
  // Each step feeds the next: the identifier is made from the checked options and metadata, and
  // the dates are set on the metadata that step returns. The flag is carried along and may be
  // changed by both checks, so later code must use the latest value.
  const metadata::pdf_options options = std::move(checked.options);
  flag = checked.identify;
  auto ids = metadata_ids::make_file_identifier(g, options, checked.metadata, flag);
  flag = ids.flag;
  // The time is read once, so the metadata dates and the body share the same instant.
  const isodate::date now = ctx.clock ? ctx.clock() : isodate::now_utc();
  const metadata::metadata meta = metadata_ids::set_profile_dates(options, now, ids.metadata);

  const auto& profile = options.pdf_profile;
  colorspace::colorspace_map colorspaces = colorspace::new_colorspace_map();
  std::optional<output_intent::chosen_output_intent> intent;
  // The intent is skipped if a failure was already noted. The second test also catches one noted
  // while choosing it, and returns before begin_pdf has been given the output.
  if (!log::get_fail_status(g))
    intent = output_intent::choose_output_intent(g, *ctx.loader, options, flag, colorspaces);
  if (log::get_fail_status(g)) return false;

  std::optional<pdf::encrypt> encryption;
  if (options.encrypt) encryption = options.encrypt_info;
  auto opened = pdf::begin_pdf(output, output_pdf_version(options, ctx.images), profile, ids.id,
                               encryption, false, &g);
  if (!opened) {
    log::error(g, log::internal{}, opened.message());
    return false;
  }
  pdf::pdf_writer& w = **opened;
  body_result body = write_document_body(ctx, given, options, meta, now, flag, intent, colorspaces, workers, w);
  // The file is ended only after a complete body; a failed one is left unfinished and reported
  // through the result.
  if (body.ok) pdf::end_pdf(w, options.compress);
  bool ok = body.ok;
  // Raster tasks already started are awaited even when the body failed.
  if (workers) raster_threads::await_all(g, body.raster_tasks, ok);
  // Dropping the raster request still makes the answer no, even if the PDF body was complete, so
  // write_pdf_file does not commit that file.
  return ok && !no_raster;
}

bool write_output(const write_context& ctx, pdf::buffer_t* output, const pdf_document& doc,
                  metadata::identify_pdf_profile flag, raster_threads::workers* workers) {
  const log::log& g = *ctx.log;
  if (output) return write_pdf(ctx, *output, doc, flag, workers);
  if (ctx.raster.raster_output) {
    log::error(g, log::internal{}, "raster output is not built yet");
    return false;
  }
  log::error(g, log::internal{}, "no PDF or raster output");
  return false;
}

bool write_output_with_threads(const write_context& ctx, pdf::buffer_t* output, const pdf_document& doc,
                               metadata::identify_pdf_profile flag) {
  // Stays empty when raster output is unavailable or no thread count is given; write_output then
  // receives a null pointer, and write_pdf skips the wait.
  std::optional<raster_threads::workers> workers;
  if (!raster_unavailable(ctx))
    if (auto n = raster_threads::raster_thread_count(ctx.raster, doc.pages_with_annots.size()))
      workers = raster_threads::create(*ctx.log, *n);
  // Workers are shut down on every path out, an exception included, so that
  // no task outlives the document it renders.
  struct closer {
    // Held by reference, and the closer is declared after the workers, so its destructor runs
    // while the optional still exists. Swapping the two declarations would break that.
    std::optional<raster_threads::workers>& w;
    ~closer() {
      if (w) raster_threads::close(*w);
    }
  } close_workers{workers};
  return write_output(ctx, output, doc, flag, workers ? &*workers : nullptr);
}

bool write_pdf_file(const write_context& ctx, const std::string& path, const pdf_document& doc,
                    metadata::identify_pdf_profile flag) {
  auto file = bulkio::file::output_file::open(path);
  if (!file) {
    log::error(*ctx.log, log::file{log::filename{path}}, file.message());
    return false;
  }
  bool ok = false;
  {
    // The inner scope ends the buffer's life before the file is committed or dropped, since the
    // buffer writes to the file's stream.
    pdf::buffer_t buffer(&(*file)->out(), 65536);
    ok = write_output_with_threads(ctx, &buffer, doc, flag);
    // Bytes may still sit in the buffer after a successful write, so the flush decides too: if it
    // fails, nothing is committed.
    if (ok) ok = buffer.flush() == bulkio::bulkio_result::ok;
    if (!ok) buffer.release();
  }
  if (!ok) return false;  // dropping the file removes what was written
  auto committed = (*file)->commit();
  if (!committed) {
    log::error(*ctx.log, log::file{log::filename{path}}, committed.message());
    return false;
  }
  return true;
}

}  // namespace zelvar::writepdf
