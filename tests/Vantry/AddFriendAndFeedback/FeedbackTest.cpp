// The feedback conversation against the fake backend (its rows readable and
// writable only by their user): loading the newest 500, sending, marking the
// developers' replies seen, the time labels, and the chat page.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Social/Screens/FeedbackChatPage.h"
#include "Social/FeedbackService.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

namespace feedback_test {
using namespace vantry;
using vantry::testing::BackendTest;

// Exercises the shared FeedbackService and the chat page that shows its messages. Rows are placed
// straight into the fake server's table or sent through the service; load() reads them into
// messages(), and markSeen() stamps the replies on the server first and then locally. The service
// is one object for the whole process, so the fixture resets it before and after each test. The
// page tests add a fake UI clock and drive the same shared service through a Harness, holding or
// failing this path to catch states in between.
const QString kTable = QStringLiteral("/rest/v1/feedback_messages");

class FeedbackTest : public BackendTest {
 protected:
  // The reset drops messages and the loaded flag that another test may have left in the shared
  // service.
  void SetUp() override {
    BackendTest::SetUp();
    FeedbackService::shared().reset();
  }
  // The service lets go of its state while the backend is still up.
  void TearDown() override {
    FeedbackService::shared().reset();
    BackendTest::TearDown();
  }
  static FeedbackService &feedback() { return FeedbackService::shared(); }
  // Writes to the table directly, not by a request. So it can create developer replies and other
  // users' rows, which the backend refuses from a client, and it leaves no entry in the request
  // log. A null `seenAt` means unseen.
  void addRow(const QString &userId, bool fromDeveloper, const QString &body, const QString &createdAt,
              const QJsonValue &seenAt = QJsonValue::Null) {
    server.tables().insert(QStringLiteral("feedback_messages"), QJsonObject{{"id", newUuid()},
                                                                             {"user_id", userId},
                                                                             {"from_developer", fromDeveloper},
                                                                             {"body", body},
                                                                             {"created_at", createdAt},
                                                                             {"seen_at", seenAt}});
  }
  // Has three outcomes: an error, success without a message (blank text, nothing sent), or success
  // with the message now last in the conversation.
  platform::Result<std::optional<FeedbackMessage>> send(const QString &text) {
    return await(feedback().send(text));
  }
};

TEST_F(FeedbackTest, SignedOutLoadsNothingAndCannotSend) {
  // Counts as loaded although nothing was asked, so a signed-out page would not wait for messages
  // forever.
  await(feedback().load());
  EXPECT_TRUE(feedback().hasLoaded());
  EXPECT_TRUE(feedback().messages().empty());
  const auto sent = send(QStringLiteral("hello"));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().domain, QStringLiteral("FeedbackService"));
  EXPECT_EQ(sent.error().code, 401);
  EXPECT_EQ(sent.error().localizedDescription(), QStringLiteral("Sign in to send feedback."));
  // An unseen developer reply placed by hand gives markSeen something to stamp. Without it, the
  // missing PATCH would prove nothing about being signed out.
  feedback().messages.set({FeedbackMessage{"m", "u", true, "hi", std::nullopt, std::nullopt}});
  await(feedback().markSeen());
  EXPECT_EQ(server.count("GET", kTable) + server.count("POST", kTable) + server.count("PATCH", kTable), 0);
}

TEST_F(FeedbackTest, LoadsTheNewest500OldestFirstAndKeepsThemWhenALoadFails) {
  const QString me = signIn().id;
  const QString other = server.addUser(QStringLiteral("other@vantry.test"), QStringLiteral("s")).id;
  // Another user's row, which would show up in the count or at the front if the load did not keep
  // to its own user.
  addRow(other, false, QStringLiteral("not mine"), QStringLiteral("2026-12-01T00:00:00Z"));
  const platform::Date start = platform::Date::fromUnixSeconds(1780000000);
  // Makes m0 to m500, one minute apart, with the odd ones from the developer. The newest 500 are
  // m1 to m500, so m0 falls out.
  for (int i = 0; i < 501; ++i)
    addRow(me, i % 2 == 1, QStringLiteral("m%1").arg(i), platform::Iso8601::format(start.addingTimeInterval(60.0 * i)));
  await(feedback().load());
  ASSERT_EQ(feedback().messages().size(), 500u);
  EXPECT_EQ(feedback().messages().front().body, QStringLiteral("m1")) << "the oldest one is left out";
  EXPECT_EQ(feedback().messages().back().body, QStringLiteral("m500"));

  server.scriptFailure("GET", kTable, fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), "boom"), 5);
  // The reset clears the loaded flag, so finding it set below proves that a failed load sets it
  // too. The kept message is put in afterwards, since the reset would remove it.
  feedback().reset();
  feedback().messages.set({FeedbackMessage{"kept", me, false, "kept", std::nullopt, std::nullopt}});
  await(feedback().load());
  EXPECT_TRUE(feedback().hasLoaded());
  ASSERT_EQ(feedback().messages().size(), 1u);
  EXPECT_EQ(feedback().messages().front().id, QStringLiteral("kept"));
}

TEST_F(FeedbackTest, SendingPostsTheTrimmedTextAndAppendsTheStoredRow) {
  const QString me = signIn().id;
  // This load is the first of the two GET requests counted further down.
  await(feedback().load());
  // Blank text is no error: the result is ok but holds no message, and nothing is posted.
  auto blank = send(QStringLiteral(" \n\t "));
  ASSERT_TRUE(blank.ok());
  EXPECT_FALSE(blank.value().has_value());
  EXPECT_EQ(server.count("POST", kTable), 0);

  // Removes the stored address, to show that the key is still sent, with an empty value.
  defaults().remove(QStringLiteral("user_email"));
  auto sent = send(QStringLiteral("\n  it crashes  \n"));
  ASSERT_TRUE(sent.ok()) << sent.error().debugDescription().toStdString();
  ASSERT_TRUE(sent.value().has_value());
  EXPECT_EQ(sent.value()->body, QStringLiteral("it crashes"));
  EXPECT_FALSE(sent.value()->fromDeveloper);
  ASSERT_EQ(feedback().messages().size(), 1u);
  EXPECT_EQ(feedback().messages().back(), *sent.value());
  const auto posts = server.requests("POST", kTable);
  ASSERT_EQ(posts.size(), 1u);
  const QJsonObject body = posts[0].request.json()->object();
  // QJsonObject returns its keys sorted, so the expected list is in alphabetical order whatever
  // order the sender used.
  EXPECT_EQ(body.keys(), (QStringList{"body", "from_developer", "user_email", "user_id"}));
  EXPECT_EQ(body.value("user_email").toString(), QString()) << "no stored address: an empty one";
  EXPECT_EQ(body.value("user_id").toString(), me);

  // An insert reply without the row: the conversation is reloaded instead.
  server.scriptFailure("POST", kTable, fake::HttpReply::json(201, QJsonArray{}));
  auto reloaded = send(QStringLiteral("second"));
  ASSERT_TRUE(reloaded.ok());
  // One GET from the load at the start and one from the reload after the empty reply.
  EXPECT_EQ(server.count("GET", kTable), 2);
  EXPECT_EQ(reloaded.value().value_or(FeedbackMessage{}).body, QStringLiteral("it crashes"))
      << "the scripted reply stored nothing; the last message after the reload comes back";

  // A refused send gives an error and must not leave a message in the list that the server never
  // stored.
  server.scriptFailure("POST", kTable, fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), "boom"), 5);
  const size_t before = feedback().messages().size();
  auto failed = send(QStringLiteral("third"));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(feedback().messages().size(), before);
}

// The four rows are loaded oldest first, so the indexes below are 0 mine, 1 seen, 2 unseen and 3
// with an empty stamp.
TEST_F(FeedbackTest, MarkingSeenStampsUnseenRepliesAfterTheBackendAccepted) {
  // With the time held still, the stamp written by markSeen equals the one worked out from
  // Date::now() further down.
  FixedClock clock(platform::Date::fromUnixSeconds(1781000000));
  const QString me = signIn().id;
  addRow(me, false, QStringLiteral("mine"), QStringLiteral("2026-12-01T08:00:00Z"));
  addRow(me, true, QStringLiteral("seen"), QStringLiteral("2026-12-01T09:00:00Z"), QStringLiteral("2026-12-01T10:00:00Z"));
  addRow(me, true, QStringLiteral("unseen"), QStringLiteral("2026-12-01T11:00:00Z"));
  addRow(me, true, QStringLiteral("empty"), QStringLiteral("2026-12-01T12:00:00Z"), QStringLiteral(""));
  await(feedback().load());
  // Counts the null stamp and the empty one. The user's own message has no stamp either but is not
  // a developer's reply.
  EXPECT_EQ(unreadDeveloperMessageCount(feedback().messages()), 2);

  server.scriptFailure("PATCH", kTable, fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), "boom"), 5);
  await(feedback().markSeen());
  EXPECT_EQ(unreadDeveloperMessageCount(feedback().messages()), 2) << "a failed update changes nothing";
  // The failure is lifted and the log emptied, so the one PATCH counted below belongs to the
  // second attempt.
  server.clearScriptedFailures();
  server.clearLog();

  await(feedback().markSeen());
  const auto patches = server.requests("PATCH", kTable);
  ASSERT_EQ(patches.size(), 1u);
  // The filters limit the update on the server to this user's developer replies that have no stamp
  // yet, so older stamps are not overwritten.
  const auto q = queryOf(patches[0]);
  EXPECT_EQ(q.at("user_id"), QStringLiteral("eq.") + me);
  EXPECT_EQ(q.at("from_developer"), QStringLiteral("is.true"));
  EXPECT_EQ(q.at("seen_at"), QStringLiteral("is.null"));
  const QString stamp = platform::Iso8601::format(platform::Date::now());
  EXPECT_EQ(unreadDeveloperMessageCount(feedback().messages()), 0);
  EXPECT_EQ(feedback().messages()[2].seenAt, stamp);
  EXPECT_EQ(feedback().messages()[3].seenAt, stamp) << "an empty stamp counts as unseen and is stamped here";
  EXPECT_EQ(feedback().messages()[1].seenAt, QStringLiteral("2026-12-01T10:00:00Z"));
  EXPECT_FALSE(feedback().messages()[0].seenAt.has_value());
  int stampedOnServer = 0;
  // Counts the server's rows with the new stamp. Locally two messages got it, but the null filter
  // does not match the row holding an empty string.
  for (const QJsonObject &row : server.tables().rows(QStringLiteral("feedback_messages")))
    if (row.value("seen_at").toString() == stamp) ++stampedOnServer;
  EXPECT_EQ(stampedOnServer, 1) << "the backend's filter matches only the null one";

  server.clearLog();
  await(feedback().markSeen());
  EXPECT_EQ(server.count("PATCH", kTable), 0) << "nothing unseen: no request";
}

// Checks the fake backend's own row rules, on which the other tests rely.
TEST_F(FeedbackTest, TheBackendKeepsEachUsersRowsToThemselves) {
  const QString other = server.addUser(QStringLiteral("other@vantry.test"), QStringLiteral("s")).id;
  addRow(other, true, QStringLiteral("theirs"), QStringLiteral("2026-12-01T08:00:00Z"));
  const QString me = signIn().id;
  await(feedback().load());
  EXPECT_TRUE(feedback().messages().empty());
  // Posted through sharing() instead of the service, so that the row can name another user. The
  // second row names the right user but claims to come from the developer; both must be refused.
  QJsonObject forged{{"user_id", other}, {"from_developer", false}, {"body", "x"}};
  EXPECT_FALSE(await(sharing().post(QStringLiteral("feedback_messages"), platform::json::compact(forged))).ok());
  QJsonObject asDeveloper{{"user_id", me}, {"from_developer", true}, {"body", "x"}};
  EXPECT_FALSE(await(sharing().post(QStringLiteral("feedback_messages"), platform::json::compact(asDeveloper))).ok());
}

TEST(FeedbackTimeLabel, TodayTimeOnlyElseDateAtTime) {
  FixedClock clock(platform::Date::fromUnixSeconds(1781000000));
  const platform::Date now = platform::Date::now();
  // One minute after midnight is the same calendar day as now, so the label depends on the day and
  // not on how many hours have passed.
  const platform::Date earlierToday = platform::Calendar::startOfDay(now).addingTimeInterval(60);
  const platform::Date lastWeek = platform::Calendar::addingDays(now, -7);
  using platform::DateFormat::Style;
  // The expected texts come from the same formatter as the labels, so the test does not depend on
  // the computer's language or time format.
  const auto timeOf = [](platform::Date d) { return platform::DateFormat::styled(d, Style::none, Style::shortStyle); };
  struct Row {
    const char *name;
    std::optional<QString> createdAt;
    std::optional<QString> label;
  };
  // The first three rows give no label at all: a time that is missing or cannot be read is left
  // out, not shown raw. Stamps with and without fractions of a second are both read.
  const std::vector<Row> rows = {
      {"absent", std::nullopt, std::nullopt},
      {"empty", QString(), std::nullopt},
      {"unreadable", QStringLiteral("yesterday"), std::nullopt},
      {"today, with fractions", platform::Iso8601::format(earlierToday, true), timeOf(earlierToday)},
      {"today, whole seconds", platform::Iso8601::format(earlierToday), timeOf(earlierToday)},
      {"last week", platform::Iso8601::format(lastWeek),
       platform::DateFormat::styled(lastWeek, Style::medium, Style::none) + QStringLiteral(" at ") + timeOf(lastWeek)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FeedbackMessage m{"id", "u", false, "b", row.createdAt, std::nullopt};
    EXPECT_EQ(m.timeLabel(now), row.label);
  }
}

// If the field still begins with the sent text, that part is cut off and the rest stays as typed,
// leading blank included: "hello and more" becomes " and more". A field that no longer begins with
// it is left alone.
TEST(FeedbackDraft, OnlyTheSentTextLeavesTheField) {
  EXPECT_EQ(FeedbackChatPage::draftAfterSend("hello", "hello"), QString());
  EXPECT_EQ(FeedbackChatPage::draftAfterSend("hello", "hello and more"), QStringLiteral(" and more"));
  EXPECT_EQ(FeedbackChatPage::draftAfterSend("hello", "rewritten"), QStringLiteral("rewritten"));
}

// Adds the fake UI clock to the service fixture, so that timed changes on the page happen when a
// test advances the time.
class FeedbackPageTest : public FeedbackTest {
 protected:
  void SetUp() override {
    FeedbackTest::SetUp();
    ui::clock::useFake(true);
  }
  // Undone in reverse order: the real clock comes back before the service and backend are taken
  // down.
  void TearDown() override {
    ui::clock::useFake(false);
    FeedbackTest::TearDown();
  }
  // Updates the page before each check, so a condition may read either the service or what the
  // page shows. Returns false if the wait gives up, which callers assert on.
  static bool waitUntil(ui::testing::Harness &h, const std::function<bool()> &done) {
    return vantry_test::runUntil([&] {
      h.update();
      return done();
    });
  }
};

TEST_F(FeedbackPageTest, EmptyThenTheInvitation) {
  FixedClock clock;
  signIn();
  // Held before the page exists, because showing it starts the load; otherwise the loading text
  // could be gone before it is checked.
  server.holdPath(kTable);
  ui::testing::Harness h(ui::NavigationStack(FeedbackChatPage{}), {600, 700});
  ASSERT_TRUE(server.waitForRequests("GET", kTable, 1));
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("Loading your messages…")).exists());
  // Nothing has been typed, so there is nothing to send.
  EXPECT_FALSE(h.find("btn-feedback-send").isEnabled());
  server.releaseHeld();
  ASSERT_TRUE(waitUntil(h, [] { return FeedbackService::shared().hasLoaded(); }));
  ASSERT_TRUE(waitForBackgroundWork());
  // Moves the harness time on after the reply, so the picture is not taken in the middle of a
  // change.
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Tell me what you think")).exists());
  // The test backend runs on this computer, as the local backend does: nobody reads it.
  EXPECT_FALSE(h.findText(QStringLiteral("This goes straight to the developer — bugs, ideas, things that annoy you. I "
                                         "read every message and reply right here."))
                   .exists());
  EXPECT_TRUE(matchesReference(h, "feedback-empty"));
}

TEST_F(FeedbackPageTest, ConversationSendingAndTextTypedMeanwhile) {
  // The rows' times and their labels are worked out from now, so a fixed time keeps the reference
  // picture the same from day to day.
  FixedClock clock(platform::Date::fromUnixSeconds(1781000000));
  const QString me = signIn().id;
  const platform::Date now = platform::Date::now();
  // The three rows are three days, two days and ten minutes old, in the order the conversation
  // shows them.
  addRow(me, false, QStringLiteral("The week view forgets my scroll position."),
         platform::Iso8601::format(platform::Calendar::addingDays(now, -3)));
  addRow(me, true, QStringLiteral("Thanks! Fixed in the next build — tell me if it comes back."),
         platform::Iso8601::format(platform::Calendar::addingDays(now, -2), true));
  addRow(me, false, QStringLiteral("Works now."), platform::Iso8601::format(now.addingTimeInterval(-600)));
  ui::testing::Harness h(ui::NavigationStack(FeedbackChatPage{}), {600, 700});
  ASSERT_TRUE(waitUntil(h, [] { return FeedbackService::shared().messages().size() == 3; }));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(unreadDeveloperMessageCount(FeedbackService::shared().messages()), 0) << "shown: the reply is seen";
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("feedback-bubble-mine")).size(), 2u);
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("feedback-bubble-developer")).size(), 1u);

  // Text typed while the send runs stays; a failed send keeps everything.
  server.holdPath(kTable);
  h.tap(h.find("field-feedback-message"));
  h.type(QStringLiteral("One more thing"));
  h.update();
  h.tap(h.find("btn-feedback-send"));
  // The send is now stopped at the server, so what follows happens while it runs.
  ASSERT_TRUE(server.waitForRequests("POST", kTable, 1));
  h.update();
  EXPECT_FALSE(h.find("btn-feedback-send").isEnabled()) << "no second send while one runs";
  h.tap(h.find("field-feedback-message"));
  // End puts the caret after the sent text. The field then reads "One more thing and", and cutting
  // off what was sent leaves " and".
  h.key(Qt::Key_End);
  h.type(QStringLiteral(" and"));
  server.releaseHeld();
  // Three rows from the table and the one just stored.
  ASSERT_TRUE(waitUntil(h, [] { return FeedbackService::shared().messages().size() == 4; }));
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();
  EXPECT_EQ(h.find("field-feedback-message").text(), QStringLiteral(" and"));
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "feedback-conversation"));

  server.scriptFailure("POST", kTable, fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), "boom"), 5);
  // Tries to send the " and" that was left over, which the scripted error refuses.
  h.tap(h.find("btn-feedback-send"));
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();
  // Searched by its beginning, because the rest of the line is the error's own text.
  const auto errors = h.findAll([](const ui::testing::Element &e) {
    return e.text().startsWith(QStringLiteral("Couldn't send: "));
  });
  EXPECT_FALSE(errors.empty()) << "the error line";
  EXPECT_EQ(h.find("field-feedback-message").text(), QStringLiteral(" and")) << "a failed send keeps the text";
}

TEST_F(FeedbackPageTest, TheComposerGrowsToFiveLinesThenScrollsAndOnlyControlReturnSends) {
  signIn();
  ui::testing::Harness h(ui::NavigationStack(FeedbackChatPage{}), {600, 700});
  ASSERT_TRUE(waitUntil(h, [] { return FeedbackService::shared().hasLoaded(); }));
  h.tap(h.find("field-feedback-message"));
  h.type(QStringLiteral("line 1"));
  h.update();
  // The height to compare with, taken while the field holds a single line.
  const double oneLine = h.find("field-feedback-message").frame().height();
  std::vector<double> heights;
  for (int line = 2; line <= 7; ++line) {
    // Alt+Return adds a line break in the field.
    h.key(Qt::Key_Return, int(Qt::AltModifier));
    h.type(QStringLiteral("line %1").arg(line));
    h.update();
    heights.push_back(h.find("field-feedback-message").frame().height());
  }
  // The list starts with two lines, so heights[0] is two lines, heights[3] is five, and heights[4]
  // and heights[5] are six and seven.
  EXPECT_GT(heights[0], oneLine);
  EXPECT_GT(heights[3], heights[2]) << "five lines are taller than four";
  EXPECT_EQ(heights[4], heights[3]) << "a sixth line scrolls inside the field";
  EXPECT_EQ(heights[5], heights[3]);
  h.key(Qt::Key_Return);
  h.update();
  // Gives a send started by Return time to reach the log; checking at once could miss it.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("POST", kTable), 0) << "Return does not send";
  h.key(Qt::Key_Return, int(Qt::ControlModifier));
  ASSERT_TRUE(server.waitForRequests("POST", kTable, 1));
  // Waits for all work before counting, so that a second post from the same key press would be
  // seen.
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();
  EXPECT_EQ(server.count("POST", kTable), 1) << "Control+Return presses send once";
  // Nothing was typed during the send, so the whole draft leaves the field.
  EXPECT_TRUE(h.find("field-feedback-message").text().isEmpty());
}

}  // namespace feedback_test
