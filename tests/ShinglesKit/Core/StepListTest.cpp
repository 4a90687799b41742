// An item's steps kept as one text and their lengths: every way of reading
// them against the same steps in a QStringList, for steps around the length
// a byte holds, lists long enough to need several marks, and text beyond ASCII.
#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/core/StepList.h"

#include <algorithm>
#include <iterator>
#include <ranges>

#include <gtest/gtest.h>

namespace shingles {
namespace {

// A forward iterator can be copied and the walk repeated from the copy, which a single-pass
// iterator would not allow.
static_assert(std::forward_iterator<StepList::const_iterator>);

struct Case {
  const char *name;
  QStringList steps;
};

QString run(qsizetype n, char16_t c = u'x') { return QString(n, QChar(c)); }

// `count` steps whose lengths cycle through `lengths`.
QStringList cycled(qsizetype count, std::initializer_list<qsizetype> lengths) {
  QStringList out;
  // Length and letter both follow from the index: cycled(5, {1, 2, 0, 3}) gives "a", "bb", "",
  // "ddd", "e". Changing letters make a step read from the wrong place show up. `lengths` must not
  // be empty, as its size is the divisor.
  for (qsizetype i = 0; i < count; ++i) out.append(run(*(lengths.begin() + i % qsizetype(lengths.size())), u'a' + i % 26));
  return out;
}

// Short steps with `at` steps put in at their positions.
QStringList shortWith(qsizetype count, std::initializer_list<std::pair<qsizetype, QString>> at) {
  QStringList out = cycled(count, {1, 2, 0, 3});
  // Replaces the short step at `i` and does not insert, so the list stays `count` long and each
  // position must lie below `count`.
  for (const auto &[i, step] : at) out[i] = step;
  return out;
}

std::vector<Case> cases() {
  return {
      {"no steps", {}},
      {"one empty step", {QString()}},
      {"empty steps over several marks", QStringList(200, QString())},
      {"steps around a byte's length",
       {QStringLiteral("a"), run(254), QStringLiteral("b"), run(255), QString(), run(256), QStringLiteral("c")}},
      {"a step longer than 16 bits count", {QStringLiteral("before"), run(70'000, u'z'), QStringLiteral("after")}},
      {"only long steps", {run(255), run(256), run(70'000), run(300)}},
      {"long steps at the edges of marks",
       shortWith(300, {{0, run(255)}, {63, run(256)}, {64, run(255)}, {127, run(1000)}, {128, run(70'000)}, {299, run(255)}})},
      {"many long steps in one stretch", shortWith(200, {{65, run(255)}, {66, run(300)}, {70, run(256)}, {100, run(400)}, {126, run(255)}})},
      {"many steps over many marks", cycled(5000, {1, 7, 0, 254, 3, 12, 64, 2})},
      {"a step of each short length", [] {
         QStringList out;
         // Lengths 0 to 256 give 257 steps, crossing 255 one unit at a time.
         for (qsizetype n = 0; n <= 256; ++n) out.append(run(n, u'a' + n % 26));
         return out;
       }()},
      {"text beyond ASCII, among plain steps",
       [] {
         QStringList out;
         // The test for 4 modulo 5 comes first, so step 9 is plain although it is a multiple of 3.
         // Step 5 is accented text, and step 6 is emoji, each of which takes two UTF-16 units.
         for (int i = 0; i < 150; ++i)
           out.append(i % 5 == 4 ? QStringLiteral("plain %1").arg(i)
                      : i % 3 ? QStringLiteral("caf\u00e9 \u65e5\u672c %1").arg(i)
                              : QStringLiteral("\U0001F600\U0001F44D"));
         // 200 + 2 + 60 = 262 UTF-16 units, so this step is both beyond ASCII and longer than 255.
         out[77] = QString(200, QChar(0x65e5)) + QStringLiteral("\U0001F600") + QString(60, QChar(0xe9));
         return out;
       }()},
  };
}

// The ways a list is made: appended a step at a time, from a QStringList,
// reserved then squeezed, and read back from an item's file or JSON object.
std::vector<std::pair<const char *, StepList>> made(const QStringList &steps) {
  StepList appended;
  for (const QString &s : steps) appended.append(s);
  StepList reserved;
  // The room asked for is no limit: the long steps go in after it all the same, and squeeze() must
  // leave every step as it was.
  reserved.reserve(steps.size(), 3);
  for (const QString &s : steps) reserved.append(s);
  reserved.squeeze();
  Shingle item;
  item.id = QStringLiteral("steps");
  item.testInstructions = steps;
  const platform::Result<Shingle> read = Shingle::decode(item.encode());
  const platform::Result<Shingle> fromObject = Shingle::fromJson(item.toJson());
  // Stands in for a failed decode. No case holds this single step, so expectSteps() reports a
  // mismatch and the missing result is not dereferenced.
  const StepList unread{QStringLiteral("not read")};
  return {{"appended", appended},
          {"from a list", StepList(steps)},
          {"reserved", reserved},
          {"read from a file", read ? read->testInstructions : unread},
          {"read from a JSON object", fromObject ? fromObject->testInstructions : unread}};
}

void expectSteps(const StepList &list, const QStringList &steps) {
  // Checked first and fatally, because the loops below index both lists by the size of `steps`.
  ASSERT_EQ(list.size(), steps.size());
  EXPECT_EQ(list.isEmpty(), steps.isEmpty());
  for (qsizetype i = 0; i < steps.size(); ++i) ASSERT_EQ(list.at(i), steps[i]) << "step " << i;
  // From the end back, as a reader jumping about would.
  for (qsizetype i = steps.size() - 1; i >= 0; i -= 7) ASSERT_EQ(list[i], steps[i]) << "step " << i;
  qsizetype walked = 0;
  for (const QStringView step : list) {
    // An iterator that ran past its end would otherwise index `steps` out of range.
    ASSERT_LT(walked, steps.size());
    ASSERT_EQ(step, steps[walked]) << "step " << walked;
    ++walked;
  }
  EXPECT_EQ(walked, steps.size());
  EXPECT_EQ(std::ranges::distance(list), steps.size());
  EXPECT_TRUE(std::ranges::equal(list, steps));
  EXPECT_EQ(list.toList(), steps);
  EXPECT_EQ(list.join(u'\n'), steps.join(u'\n'));
  EXPECT_TRUE(list == steps);
  EXPECT_TRUE(list == StepList(steps));
  // An empty list has no first step to ask for.
  if (!steps.isEmpty()) {
    EXPECT_EQ(list.first(), steps.first());
  }
}

TEST(StepList, EveryReadingMatchesTheSteps) {
  for (const Case &c : cases())
    for (const auto &[how, list] : made(c.steps)) {
      // One helper serves all the cases, so a failure inside it needs the case and the way the
      // list was made to be traceable.
      SCOPED_TRACE(std::string(c.name) + ", " + how);
      expectSteps(list, c.steps);
    }
}

TEST(StepList, ListsDifferingAnywhereAreUnequal) {
  for (const Case &c : cases()) {
    // An empty list has no last step to change, and its mid(1) would equal the list itself.
    if (c.steps.isEmpty()) continue;
    SCOPED_TRACE(c.name);
    const StepList list(c.steps);
    QStringList longer = c.steps;
    // An added empty step leaves the joined text the same, so only the number of steps can tell
    // the two lists apart.
    longer.append(QString());
    QStringList changed = c.steps;
    changed.last() += u'!';
    for (const QStringList &other : {longer, changed, c.steps.mid(1)}) {
      EXPECT_FALSE(list == other);
      EXPECT_FALSE(list == StepList(other));
    }
  }
  // The same text cut in other places.
  EXPECT_FALSE((StepList{"ab", "c"} == StepList{"a", "bc"}));
  // Both sides hold 301 x's in two steps. Only the lengths, 300 and 1 against 299 and 2, differ,
  // and they differ in the steps too long for a byte.
  EXPECT_FALSE((StepList{run(300), "x"} == StepList{run(299), "xx"}));
  // The same text and the same two lengths, in the other order.
  EXPECT_FALSE((StepList{run(255), run(300)} == StepList{run(300), run(255)}));
}

TEST(StepList, CopiesShareAndStayRightWhenOneGrows) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    const StepList original(c.steps);
    StepList copy = original;
    if (!c.steps.isEmpty()) {
      // Equal addresses, not just equal text, show that copying the list did not copy its
      // characters.
      EXPECT_EQ(copy.at(0).data(), original.at(0).data()) << "a copy shares the text";
    }
    // Taken before the copy grows and read after it. It points into the original's text, so it
    // stays good only if the append gives the copy text of its own.
    const QStringView lastBefore = original.isEmpty() ? QStringView() : original.at(original.size() - 1);
    copy.append(run(256, u'n'));
    copy.append(u"tail");
    expectSteps(original, c.steps);
    if (!c.steps.isEmpty()) {
      EXPECT_EQ(lastBefore, c.steps.last()) << "a view of the original outlives the copy's growth";
    }
    expectSteps(copy, c.steps + QStringList{run(256, u'n'), QStringLiteral("tail")});
    StepList grown = original;
    // Clearing is a change too, and must let go of the shared text without emptying it for the
    // original.
    grown.clear();
    expectSteps(original, c.steps);
    expectSteps(grown, {});
  }
}

TEST(StepList, AStepAppendedFromItsOwnListIsCopiedWhole) {
  StepList list{QStringLiteral("first"), run(300, u'q')};
  // at() gives a view into the list's own text, and append() may have to move that text to grow.
  // The characters must be copied before the old text goes. The loop adds 50 short and 50 long
  // steps, which brings the text to 51 × 305 = 15,555 units, so it has to grow along the way.
  for (int i = 0; i < 100; ++i) list.append(list.at(i % 2));
  QStringList expected{QStringLiteral("first"), run(300, u'q')};
  for (int i = 0; i < 100; ++i) expected.append(expected[i % 2]);
  expectSteps(list, expected);
}

}  // namespace
}  // namespace shingles
