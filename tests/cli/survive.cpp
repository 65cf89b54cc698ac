/*
 * Writes one document into a folder, runs the program on it under a time limit and judges the run
 * by its exit status: 0 demands the PDF, 1 demands an error line and no PDF, and anything else
 * fails.
 */
#include "survive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf_tools.h"

namespace zelvar::test {

zelvar_run survive(const std::string& html, int timeout_seconds, const std::string& name) {
  folder dir;
  dir.write(name, html);
  run_setup setup;
  setup.directory = dir.path;
  setup.timeout_seconds = timeout_seconds;
  const zelvar_run r = run_zelvar_with({name, "-o", "x.pdf"}, setup);
  EXPECT_FALSE(r.timed_out) << "still running after " << timeout_seconds << " s";
  EXPECT_EQ(r.signal, 0) << r.err.substr(0, 4000);
  const bool written = std::filesystem::exists(dir.at("x.pdf"));
  if (r.exit_status == 0) {
    EXPECT_TRUE(written);
    // qpdf needs both a file to read and the tool installed; without the tool, the status and file
    // checks still count.
    if (written && !missing_pdf_tool()) {
      EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
    }
  } else if (r.exit_status == 1) {
    EXPECT_FALSE(written);
    EXPECT_NE(r.err.find("error: "), std::string::npos) << "a failure says why:\n" << r.err;
  } else {
    ADD_FAILURE() << "exit status " << r.exit_status << "\n" << r.err.substr(0, 4000);
  }
  return r;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace zelvar::test
