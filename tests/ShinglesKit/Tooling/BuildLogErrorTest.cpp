// Naming a failed build in one line from its output and its error.
#include "ShinglesKit/core/BuildLogError.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

TEST(BuildLogError, ErrorLines) {
  struct Case {
    const char *line;
    bool error;
  };
  // A line is judged by its own severity, not by words inside it: the warning mentions both "build
  // failed!" and "error:" and still isn't an error. Counts, notes and the bare BUILD FAILED banner
  // don't count either, as they don't say what went wrong.
  const std::vector<Case> cases = {
      {"src/a.cpp:3:4: error: use of undeclared identifier 'x'", true},
      {"src/a.cpp:3:4: warning: unused variable; build failed! error:", false},
      {"note: candidate function", false},
      {"src/a.h:1:1: note: declared here", false},
      {"10 errors generated.", false},
      {"\u274C Step 'compile' failed (exit 65)", false},
      {"Skipping auto-fix: no CLI", false},
      {"error: linker input unused", true},
      {"fatal error: 'q.h' file not found", true},
      {"ld: symbol(s) not found for architecture arm64", true},
      {"clang: linker command failed with exit code 1", true},
      {"Command CompileSwift failed with a nonzero exit code", true},
      {"SwiftCompile normal arm64 /x/y.swift", true},
      {"\u274C iOS build failed", true},
      {"** BUILD FAILED **", false},
      {"npm ERR! code ELIFECYCLE", true},
      {"FAILURE: Build failed with an exception.", true},
      {"src/app.ts(3,1): error TS2304: Cannot find name 'x'.", true},
      {"Code Signing Error: no profile", true},
      {"compiling 3 files", false},
  };
  // Decoded as UTF-8 because some of the lines start with a cross mark.
  for (const Case &c : cases) EXPECT_EQ(BuildLogError::isErrorLine(QString::fromUtf8(c.line)), c.error) << c.line;
}

TEST(BuildLogError, FailureSummary) {
  const QString header = "The following build commands failed:";
  // Starts with a tab, which has to be gone when the command is joined to its header.
  const QString command = "\tCompileC /b/x.o /s/x.c normal arm64 (in target 'App' from project 'App')";
  const QString longLine = QString(300, u'e');
  struct Case {
    const char *name;
    QStringList lines;
    std::optional<QString> message;
    QString summary;
  };
  // The rows show the order of preference. An error line in the output beats a generic message, a
  // specific message beats the plain tail of the log, and a generic one gives way to the last four
  // lines. With no lines the message itself is used, and with neither comes "Build failed.". The
  // joined header and command are well under 200 characters, so the cut in that row changes
  // nothing.
  const std::vector<Case> cases = {
      {"progress then a compiler error", {"Compiling x.c", "  /s/x.c:9:1: error: expected ';'  "}, "Build exited with code 65.",
       "/s/x.c:9:1: error: expected ';'"},
      {"an xcodebuild block joins its command", {"** BUILD FAILED **", "", header, command, "(1 failure)"},
       "Build exited with code 65.", (header + " " + command.trimmed()).left(200)},
      {"the header before its count stands alone", {header, "(1 failure)"}, std::nullopt, header},
      {"a cross-mark line without an error row", {"\u274C something broke", "done"}, std::nullopt,
       QStringLiteral("\u274C something broke")},
      {"a specific message beats the tail", {"step 1", "step 2"}, "  Signing identity missing.  ",
       "Signing identity missing."},
      {"generic message: the last four lines",
       {"1", "2", "3 failed (exit 2)", "4", "5"},
       "Build exited with code 65.",
       "2\n3 failed (exit 2)\n4\n5"},
      {"no lines: the message", {}, "Build exited with code 65.", "Build exited with code 65."},
      {"nothing at all", {}, std::nullopt, "Build failed."},
      {"blank lines only", {"", "  "}, std::nullopt, "Build failed."},
      {"an error line is cut to 200 characters", {"error: " + longLine}, std::nullopt, ("error: " + longLine).left(200)},
  };
  // Both the lines and the message come in untrimmed in some rows, and the summary is expected
  // without the outer spaces.
  for (const Case &c : cases) EXPECT_EQ(BuildLogError::failureSummary(c.lines, c.message), c.summary) << c.name;
}

// Emoji count as one character each when a line is cut.
TEST(BuildLogError, CutsWholeCharacters) {
  QString line = "error: ";
  // Each emoji takes two UTF-16 units in a QString, so the line is 257 characters long but 507
  // units.
  for (int i = 0; i < 250; ++i) line += QStringLiteral("\U0001F525");
  const QString summary = BuildLogError::failureSummary({line}, std::nullopt);
  // Seven characters of prefix leave room for 193 emoji, or 386 units. A cut at 200 units would
  // leave 193 units after the prefix and split the 97th emoji in half.
  EXPECT_EQ(summary, "error: " + line.mid(7, 193 * 2));
}

TEST(BuildLogError, GenericMessagesAndFixContext) {
  // Generic messages are recognised as a whole and in any case. The full stop matters, since
  // "Failed" without it counts as specific, and so does anything after the exit code.
  for (const char *generic : {"", "  ", "Failed.", "build FAILED.", "Build exited with code 65.", "step failed (exit 3)"})
    EXPECT_TRUE(BuildLogError::isGenericMessage(generic)) << generic;
  for (const char *specific : {"Build exited with code 65. Again.", "Failed", "No such scheme"})
    EXPECT_FALSE(BuildLogError::isGenericMessage(specific)) << specific;

  // An error that holds a real error line is handed back untouched, outer spaces included.
  // Otherwise the log is used without its blank ends, and "No compiler error line found" falls
  // into this group although it contains the word. With no log either, the message is all there
  // is.
  const QStringList log = {"  ", "step one", "step two", ""};
  EXPECT_EQ(BuildLogError::fixContext("Build failed.", log), "step one\nstep two");
  EXPECT_EQ(BuildLogError::fixContext("No compiler error line found", log), "step one\nstep two");
  EXPECT_EQ(BuildLogError::fixContext(" x.c:1: error: y ", log), " x.c:1: error: y ");
  EXPECT_EQ(BuildLogError::fixContext("Build failed.", {}), "Build failed.");
  EXPECT_EQ(BuildLogError::fixContext("  ", log), "step one\nstep two");
}

}  // namespace
}  // namespace shingles
