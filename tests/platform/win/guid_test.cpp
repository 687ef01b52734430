/*
 * Checks GUID text conversion: parsing accepts lowercase hex and printing uses uppercase. Every
 * malformed form is refused with CO_E_CLASSSTRING and leaves the output GUID unchanged.
 */
#include "platform/win/guid.h"

#include <gtest/gtest.h>

TEST(Guid, RoundTripsTheBracedForm) {
  GUID g;
  ASSERT_EQ(GuidFromString("{0002CE02-0000-0000-c000-000000000046}", &g), S_OK);
  EXPECT_EQ(g.Data1, 0x0002CE02u);
  EXPECT_EQ(g.Data4[0], 0xC0);
  EXPECT_EQ(g.Data4[7], 0x46);
  EXPECT_EQ(GuidToString(g), "{0002CE02-0000-0000-C000-000000000046}");
}

TEST(Guid, RefusesMalformedText) {
  GUID g = GUID_NULL;
  for (const char* text :
       {"", "0002CE02-0000-0000-C000-000000000046", "{0002CE02-0000-0000-C000-00000000004}",
        "{0002CE02_0000-0000-C000-000000000046}", "{0002CE0G-0000-0000-C000-000000000046}"})
    EXPECT_EQ(GuidFromString(text, &g), CO_E_CLASSSTRING) << text;
  EXPECT_EQ(g, GUID_NULL);
}
