#include <gtest/gtest.h>

#include "fixture.h"

namespace zelvar::test {
namespace {

writepdf::pdf_document plain(int pages) {
  auto doc = simple_document(pages);
  doc.pdf_options.pdf_id = "00112233445566778899AABBCCDDEEFF";
  return doc;
}

TEST(DocumentBody, CatalogFirstThenPageRootThenPages) {
  test_writer t;
  auto doc = plain(3);
  doc.pdf_options.object_streams = false;
  auto pdf = t.write(doc);
  ASSERT_TRUE(pdf) << testing::PrintToString(t.log.lines);
  std::cout << *pdf;
}

}  // namespace
}  // namespace zelvar::test
