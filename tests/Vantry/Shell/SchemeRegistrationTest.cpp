/*
 * Checks the text of the desktop entry that hands vantry links to the program, then that
 * registering rewrites the entry on disk only when the program's path changes.
 */
#include "Shell/SchemeRegistration.h"

#include "platform/core/DocumentStore.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(SchemeRegistration, EntryQuotesTheProgramAndIsWrittenOnce) {
  const QString entry = SchemeRegistration::desktopEntry("/opt/my \"apps\"/$HOME/vantry");
  // Quotes and dollar signs get a backslash, while %u stays outside the quoted path.
  EXPECT_TRUE(entry.contains("Exec=\"/opt/my \\\"apps\\\"/\\$HOME/vantry\" %u\n"));
  EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/vantry;\n"));

  EXPECT_TRUE(SchemeRegistration::ensureRegistered("/usr/bin/vantry", false));
  EXPECT_FALSE(SchemeRegistration::ensureRegistered("/usr/bin/vantry", false));  // already there
  EXPECT_TRUE(SchemeRegistration::ensureRegistered("/usr/local/bin/vantry", false));  // moved binary
  const auto written = platform::DocumentStore::readBytes(SchemeRegistration::desktopEntryPath());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->contains("Exec=\"/usr/local/bin/vantry\" %u"));
}
