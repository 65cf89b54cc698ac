// The XMP tests of this program parse XML: libxml2 is set up once for all.
#include "support/libxml_setup.h"

namespace {

[[maybe_unused]] ::testing::Environment* const setup =
    ::testing::AddGlobalTestEnvironment(new zelvar::test_support::libxml_setup);

}  // namespace
