/*
 * Drives one pdf_writer from begin_pdf to end_pdf and turns a failed start into an exception. The
 * references are reserved first, so objects can point at each other before they are written. The
 * page content is drawn before the page dictionary, because the graphics state collects the
 * resources which that dictionary must list. Page, page tree and outlines can go into object
 * streams; the catalog, info and encryption objects follow once the last of these is closed.
 */
#include "sample.h"

#include "pdf/content.h"
#include "pdf/outlines.h"
#include "pdf/writer.h"

namespace zelvar::pdf::test {

void write_sample(bulkio::buffer::bulkio_buffer& out, const sample_options& o) {
  auto started = begin_pdf(out, o.version, std::nullopt, "Zelvar-sample-id", o.encryption, false, nullptr);
  if (!started) throw std::runtime_error(started.message());
  pdf_writer& w = **started;
  ref catalog = new_ref(w), pages = new_ref(w), page = new_ref(w), contents = new_ref(w), font = new_ref(w);

  // No length is announced, as the size is unknown until the content is drawn. The key pointer is
  // null when the file is not encrypted.
  auto s = begin_stream(w, contents, {o.compress ? stream_filter::deflate : stream_filter::as_is, std::nullopt, {}},
                        w.keys ? &*w.keys : nullptr);
  buffer_t& b = s->out();
  content::gs g = content::new_gs(false);
  auto& lim = w.limits;
  content::begin_text(b);
  // Font number 1 pairs with the F1 entry in the page's resources below; change both together.
  content::set_font_and_size(b, 1, 24, g, lim);
  content::move_text_position(b, 72, 700, lim);
  content::show_text(b, content::bytes_list{sample_text});
  content::end_text(b);
  content::save_gs(b, g);
  content::set_alpha_fill(b, 0.5, g, lim);
  content::set_color_fill(b, color::rgb{0.2, 0.4, 0.8}, g, lim);
  content::move_to(b, 72, 600, lim);
  content::line_to(b, 300, 600, lim);
  content::curve_to(b, 300, 650, 200, 690, 72, 650, lim);
  content::close_path(b);
  content::fill_nonzero(b);
  content::restore_gs(b, g);
  end_stream(w, std::move(s));

  // Read only after the whole page is drawn, so the fill alpha set above is among the used
  // resources.
  dict ext_gs;
  for (const auto& [n, params] : content::ext_gs_entries(g.used_resources))
    ext_gs.emplace_back(name{n}, content::ext_gs_dict(params, {}, {}));
  write_object(w, font,
               dict{{name{"Type"}, name_obj("Font")},
                    {name{"Subtype"}, name_obj("Type1")},
                    {name{"BaseFont"}, name_obj("Helvetica")},
                    {name{"Encoding"}, name_obj("WinAnsiEncoding")}});
  dict resources{{name{"Font"}, dict{{name{"F1"}, font}}}, {name{"ExtGState"}, ext_gs}};
  if (o.object_streams) begin_object_stream(w, o.compress);
  // Goes into the open object stream if there is one, and is written as an ordinary object
  // otherwise.
  write_object_compressible(w, page,
                            dict{{name{"Type"}, name_obj("Page")},
                                 {name{"Parent"}, pages},
                                 {name{"MediaBox"}, array{int_obj(0), int_obj(0), int_obj(612), int_obj(792)}},
                                 {name{"Contents"}, contents},
                                 {name{"Resources"}, resources}});
  write_object_compressible(w, pages,
                            dict{{name{"Type"}, name_obj("Pages")},
                                 {name{"Kids"}, array{page}},
                                 {name{"Count"}, int_obj(1)}});
  dict cat{{name{"Type"}, name_obj("Catalog")}, {name{"Pages"}, pages}};
  if (o.object_streams) {
    // Enough entries to fill more than one object stream.
    std::vector<outlines::outline> top;
    // Each title has at least 116 characters, so 300 of them come to 34,800 or more. The
    // parentheses and accented letters also exercise string encoding, and the alternating state
    // gives both open and closed entries.
    for (int i = 0; i < 300; ++i) {
      outlines::outline e;
      e.title = "Section " + std::to_string(i) + " " + std::string(100, 'x') + " (\xC3\xA9t\xC3\xA9)";
      e.action = dest::dest{dest::explicit_dest{dest::page_ref{page}, dest::align::fit{}}};
      e.children.push_back({"Sub " + std::to_string(i), outlines::no_action{}, outlines::outline_state::open, {}});
      e.state = i % 2 ? outlines::outline_state::closed : outlines::outline_state::open;
      top.push_back(std::move(e));
    }
    ref root = new_ref(w);
    outlines::write_outlines(w, root, top);
    cat.emplace_back(name{"Outlines"}, root);
    // Must come before end_pdf, which refuses to finish while an object stream is open.
    end_object_stream(w);
  }
  write_root_object(w, catalog, cat);
  write_info_object(w, dict{{name{"Title"}, text_string("Sample \xE2\x80\x94 readers")},
                            {name{"Producer"}, ascii_obj("Zelvar tests")}});
  // Does nothing without encryption, so it needs no condition.
  write_encrypt_dict(w);
  end_pdf(w, o.compress);
}

}  // namespace zelvar::pdf::test
