// The account tab's page: the profile card, the unread feedback dot, the
// pushed pages, the tutorial row and the log-out confirmation, against the
// fake backend.
#include "AccountTabTestSupport.h"

#include "Account/Screens/AccountOverviewView.h"
#include "Account/Screens/AboutScreen.h"
#include "Kit/CentredColumn.h"
#include "Verification/MacTabActiveKey.h"

#include "support/ReferenceImages.h"

namespace account_overview_test {
using namespace vantry;
using vantry::testing::AccountTabTest;

class AccountOverviewTest : public AccountTabTest {
 protected:
  // seenAt has three forms: a time or an empty text, a JSON null, and undefined. Undefined leaves
  // the column out of the row altogether, which is not the same answer as a null.
  QJsonObject feedbackRow(const QString &userId, bool fromDeveloper, const QJsonValue &seenAt) {
    QJsonObject row{{"id", newUuid()},
                    {"user_id", userId},
                    {"from_developer", fromDeveloper},
                    {"body", QStringLiteral("hello")},
                    {"created_at", QStringLiteral("2026-12-01T10:00:00Z")}};
    if (!seenAt.isUndefined()) row.insert(QStringLiteral("seen_at"), seenAt);
    return row;
  }
  static QString cardEmail(ui::testing::Harness &h) {
    // The card's second line: the text right of the avatar and under "You".
    const QRectF you = h.findText(QStringLiteral("You")).frame();
    const auto isText = [](const ui::testing::Element &e) {
      // An element may have no node and a node no primitive, so both are checked before the name
      // is read. Containers around the text share its left edge and would otherwise match too.
      return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("Text");
    };
    for (const auto &e : h.findAll(isText)) {
      const QRectF f = e.frame();
      // The text must start at the left edge of "You" and at most 20 points under it. With "You"
      // ending at 100, a top from 99.5 up to but not including 120 is accepted. The limit on
      // height keeps out larger blocks of text.
      if (std::abs(f.left() - you.left()) < 0.5 && f.top() >= you.bottom() - 0.5 && f.top() < you.bottom() + 20 &&
          f.height() < 30)
        return e.text();
    }
    // This differs from an empty string on purpose: an empty string means the line is there with
    // nothing in it, which tests compare for, while this means that no such line was found.
    return QStringLiteral("<none>");
  }
};

TEST(AccountOverviewInitial, TrimsSpacesAndTabsOnly) {
  struct Row {
    const char *name;
    QString userName;
    QString initial;
  };
  // The first character left after trimming is put in upper case, and "?" stands in when nothing
  // is left. The letter outside the basic plane takes two QString units; taking just the first
  // would show half a character. A line break is kept and becomes the initial itself.
  const std::vector<Row> rows = {
      {"empty", "", "?"},
      {"only spaces", "   ", "?"},
      {"spaces and tabs", " \t ", "?"},
      {"a plain name", "anna", "A"},
      {"leading spaces", "   bo", "B"},
      {"leading tab", "\tcleo", "C"},
      {"accented letter", QStringLiteral("\u00e9mile"), QStringLiteral("\u00c9")},
      {"a letter outside the basic plane stays whole", QStringLiteral("\U0001D4D0bc"), QStringLiteral("\U0001D4D0")},
      {"a line break is not trimmed", "\nzed", "\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AccountOverviewView::profileInitial(row.userName), row.initial);
  }
}

TEST_F(AccountOverviewTest, CardShowsTheSessionsAddressElseTheStoredOne) {
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  EXPECT_EQ(cardEmail(h), QString()) << "no session and no stored address: an empty line";
  EXPECT_TRUE(h.findText(QStringLiteral("?")).exists());

  // The stored fallback is read again each time the page comes on screen.
  defaults().set(QStringLiteral("user_email"), QStringLiteral("stored@vantry.test"));
  // Pushing a page and coming back gives the overview a new appearance, which is when it reads the
  // stored address again.
  h.tap(h.find("btn-about"));
  h.advance(1);
  h.tap(h.find("nav-back"));
  h.advance(1);
  EXPECT_EQ(cardEmail(h), QStringLiteral("stored@vantry.test"));

  // A published address shows at once, without a new appearance.
  signIn(QStringLiteral("anna@vantry.test"));
  // There is one update and no navigation here, so the address can have come just from the
  // session's published value. It also takes the place of the stored one.
  h.update();
  EXPECT_EQ(cardEmail(h), QStringLiteral("anna@vantry.test"));
}

TEST_F(AccountOverviewTest, UnreadDotFollowsTheDevelopersUnseenReplies) {
  defineFeedbackTable();
  // The id is needed for the rows and for the filter checked at the end.
  const QString me = signIn().id;
  struct Row {
    const char *name;
    std::vector<std::pair<bool, QJsonValue>> messages;  // from developer, seen_at
    bool dot;
  };
  // The dot needs a message from the developer whose seen time is null, absent or empty. The last
  // row has a null time too, but the user wrote it, so it does not count.
  const std::vector<Row> rows = {
      {"no messages", {}, false},
      {"one unseen reply", {{true, QJsonValue::Null}}, true},
      {"a reply without the column", {{true, QJsonValue::Undefined}}, true},
      {"a reply seen with an empty time", {{true, QStringLiteral("")}}, true},
      {"a seen reply", {{true, QStringLiteral("2026-12-02T10:00:00Z")}}, false},
      {"the user's own unseen message", {{false, QJsonValue::Null}}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Three things are put back for each row: the table, the service and the request log. Without
    // the service's reset, hasLoaded would still be true from the row before, and the wait below
    // would end before this row's load.
    server.tables().rows(QStringLiteral("feedback_messages")).clear();
    for (const auto &[fromDeveloper, seenAt] : row.messages)
      server.tables().insert(QStringLiteral("feedback_messages"), feedbackRow(me, fromDeveloper, seenAt));
    FeedbackService::shared().reset();
    server.clearLog();
    ui::testing::Harness h(AccountOverviewView{}, {860, 900});
    ASSERT_TRUE(waitUntil(h, [] { return FeedbackService::shared().hasLoaded(); }));
    EXPECT_EQ(h.find("dot-feedback-unread").exists(), row.dot);
    const auto loads = server.requests("GET", QStringLiteral("/rest/v1/feedback_messages"));
    ASSERT_EQ(loads.size(), 1u) << "one load per appearance";
    // "eq." followed by the id is the PostgREST form of an equality filter, so the request asks
    // for this user's messages and no others.
    EXPECT_EQ(queryOf(loads[0])[QStringLiteral("user_id")], QStringLiteral("eq.") + me);
  }
}

TEST_F(AccountOverviewTest, DotChangesWhenTheServicePublishesAndAFailedLoadKeepsIt) {
  defineFeedbackTable();
  const QString me = signIn().id;
  server.tables().insert(QStringLiteral("feedback_messages"), feedbackRow(me, true, QJsonValue::Null));
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  ASSERT_TRUE(waitUntil(h, [&] { return h.find("dot-feedback-unread").exists(); }));

  // The feedback page marks the reply seen: the dot goes without a new load.
  FeedbackService::shared().messages.mutate([](std::vector<FeedbackMessage> &list) {
    list.front().seenAt = QStringLiteral("2026-12-02T10:00:00Z");
  });
  h.update();
  EXPECT_FALSE(h.find("dot-feedback-unread").exists());

  // Coming back on screen loads again; a failed load leaves the list as it was.
  FeedbackService::shared().messages.mutate([](std::vector<FeedbackMessage> &list) { list.front().seenAt.reset(); });
  // The failure is scripted after the first load has succeeded, so it meets the second one.
  server.scriptFailure("GET", QStringLiteral("/rest/v1/feedback_messages"),
                       fake::HttpReply::postgrestError(500, "XX000", "boom"));
  h.tap(h.find("btn-settings"));
  h.advance(1);
  h.tap(h.find("nav-back"));
  h.advance(1);
  // The first load is in the count, so 2 means that the return from Settings has asked again.
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/feedback_messages"), 2));
  // The arrival of a request does not mean that its answer has been handled. The dot is looked at
  // after that, when a failure could have changed it.
  ASSERT_TRUE(waitForBackgroundWork());
  h.update();
  EXPECT_TRUE(h.find("dot-feedback-unread").exists());
  // The earlier success still counts as loaded after the later failure.
  EXPECT_TRUE(FeedbackService::shared().hasLoaded());
}

TEST_F(AccountOverviewTest, EachRowPushesItsPageAndBackReturns) {
  struct Row {
    const char *name;
    QString control;
    QString pageMark;  // an identifier only the pushed page has
    QString title;
  };
  const std::vector<Row> rows = {
      {"profile card", "card-account-profile", "card-account-details", "You"},
      {"settings", "btn-settings", "card-habit-display", "Settings"},
      {"feedback", "btn-feedback", "page-feedback", "Feedback"},
      {"about", "btn-about", "link-about-visit-website", "About"},
  };
  // One harness serves all rows, so each row has to end back on the overview for the next control
  // to be found.
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(h.find(row.control).exists());
    h.tap(h.find(row.control));
    h.advance(1);
    ASSERT_TRUE(h.find(row.pageMark).exists()) << h.dump().toStdString();
    EXPECT_FALSE(h.find("btn-logout").exists()) << "the overview is covered";
    // Exactly one is expected: a second would mean that the page below still offers its own, or
    // that a page was pushed twice.
    EXPECT_EQ(h.findAllIdentified(QStringLiteral("nav-back")).size(), 1u) << "the pushed page's own back control";
    EXPECT_TRUE(h.findText(row.title).exists());
    h.tap(h.find("nav-back"));
    h.advance(1);
    // Both sides are checked after going back: the pushed page is gone and the overview's own
    // button is there again.
    EXPECT_FALSE(h.find(row.pageMark).exists());
    EXPECT_TRUE(h.find("btn-logout").exists());
  }
}

TEST_F(AccountOverviewTest, LogOutAsksFirstAndCancelChangesNothing) {
  signIn(QStringLiteral("anna@vantry.test"));
  defaults().set(QStringLiteral("user_profile_name"), QStringLiteral("Anna"));
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("A")).exists());

  h.tap(h.find("btn-logout"));
  h.advance(0.5);
  ASSERT_TRUE(h.findText(QStringLiteral("Are you sure you want to log out?")).exists());
  EXPECT_TRUE(matchesReference(h, "account-logout-alert"));
  // Cancelling must close the alert and leave both the session and the address on the card.
  h.tap(h.find("btn-logout-cancel"));
  h.advance(0.5);
  EXPECT_FALSE(h.findText(QStringLiteral("Are you sure you want to log out?")).exists());
  EXPECT_TRUE(auth().isLoggedIn());
  EXPECT_EQ(cardEmail(h), QStringLiteral("anna@vantry.test"));

  h.tap(h.find("btn-logout"));
  h.advance(0.5);
  h.tap(h.find("btn-logout-confirm"));
  h.advance(0.5);
  EXPECT_FALSE(auth().isLoggedIn());
  // The stored user id has to be gone as a key, while for the name an empty value is enough.
  EXPECT_FALSE(defaults().contains(QStringLiteral("user_id")));
  EXPECT_EQ(defaults().string(QStringLiteral("user_profile_name")), QString());
  // Both display strings are emptied although the gate is about to replace the page.
  EXPECT_TRUE(h.findText(QStringLiteral("?")).exists());
  // The harness holds the page without the gate around it, so the page stays up after the sign-out
  // and can be seen emptying itself.
  EXPECT_EQ(cardEmail(h), QString());
  EXPECT_EQ(TabSelectionRequest::shared().requestCount(), 0) << "no tab change";
}

TEST_F(AccountOverviewTest, TutorialRowSwitchesToHabitsAndPicksTheStepsByHabits) {
  struct Row {
    const char *name;
    bool hasHabit;
    std::vector<QString> ids;
  };
  const std::vector<Row> rows = {
      {"no habits", false, {"pick-first", "first-habit", "not-done-today"}},
      {"one habit",
       true,
       {"welcome", "grid", "open-habit", "habit-page", "back", "add", "record", "friends", "add-friend", "account",
        "settings", "replay", "home", "done"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    resetAccountTab();
    // This selection is itself a request and counts as the first, which is why 2 are expected
    // after the tap and not 1.
    TabSelectionRequest::shared().select(4);  // the Account tab is showing
    std::vector<UserHabit> habits;
    if (row.hasHabit) {
      UserHabit habit;
      habit.templateName = QStringLiteral("Drink water");
      habits.push_back(habit);
    }
    HabitController::shared().habits.set(habits);
    // An index of 5 would lie past the end of the three-step list, whose last index is 2. Starting
    // the tutorial has to put it back to 0 for either list.
    TutorialController::shared().index.set(5);  // left over from an unfinished run

    ui::testing::Harness h(AccountOverviewView{}, {860, 900});
    h.update();
    h.tap(h.find("btn-tutorial"));
    h.update();
    EXPECT_EQ(TabSelectionRequest::shared().tab(), 0);
    EXPECT_EQ(TabSelectionRequest::shared().requestCount(), 2);
    std::vector<QString> ids;
    // The ids are compared in order, so a step added, moved or renamed in either list has to be
    // changed here as well.
    for (const TutorialStep &step : TutorialController::shared().steps()) ids.push_back(step.id);
    EXPECT_EQ(ids, row.ids);
    EXPECT_EQ(TutorialController::shared().index(), 0);
  }
  // The tour's steps point at this page's rows.
  const auto &tour = TutorialStep::tourSteps();
  EXPECT_EQ(tour[8].anchor, QStringLiteral("btn-settings"));
  EXPECT_EQ(tour[9].anchor, QStringLiteral("btn-tutorial"));
}

TEST_F(AccountOverviewTest, FirstHabitStepNamesTheHabit) {
  // The reference is taken once, before there is a habit, and both captions are asked of it. The
  // second differs, so the caption is worked out at each call from the habits of that moment.
  const TutorialStep &step = TutorialStep::firstHabitSteps()[1];
  EXPECT_EQ(step.caption(), QStringLiteral("That's your habit, right there on your page."));
  UserHabit habit;
  habit.templateName = QStringLiteral("Meditate");
  HabitController::shared().habits.set({habit});
  EXPECT_EQ(step.caption(), QStringLiteral("Meditate. That's your habit, right there on your page."));
}

TEST_F(AccountOverviewTest, NameEditedOnTheDetailsPageReachesTheAvatarAtOnce) {
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  h.tap(h.find("card-account-profile"));
  h.advance(1);
  // The name is typed in small letters while the avatar must show "Z", so the initial passes
  // through the same rule as a stored name.
  typeInto(h, "field-account-name", QStringLiteral("zoe"));
  EXPECT_EQ(defaults().string(QStringLiteral("user_profile_name")), QStringLiteral("zoe"));
  h.tap(h.find("nav-back"));
  h.advance(1);
  EXPECT_TRUE(h.findText(QStringLiteral("Z")).exists());
  // "?" stands for an empty name, so its absence shows that the old initial was replaced.
  EXPECT_FALSE(h.findText(QStringLiteral("?")).exists());
}

TEST_F(AccountOverviewTest, AnAddressChangeAppliedAtOnceShowsOnTheCard) {
  signIn(QStringLiteral("me@vantry.test"));
  // The address changes at once, with no link to follow, so the card can be checked as soon as the
  // page says so.
  server.secureEmailChange = false;
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  h.tap(h.find("card-account-profile"));
  h.advance(1);
  h.tap(h.find("field-account-email"));
  clearFocusedField(h);
  h.type(QStringLiteral("new@vantry.test"));
  h.key(Qt::Key_Return);
  // The sentence marks the end of the request. Going back earlier could show the card with the old
  // address.
  ASSERT_TRUE(waitUntil(h, [&] { return h.findText(QStringLiteral("Email updated.")).exists(); }));
  h.tap(h.find("nav-back"));
  h.advance(1);
  EXPECT_EQ(cardEmail(h), QStringLiteral("new@vantry.test"));
}

TEST_F(AccountOverviewTest, RendersThePage) {
  signIn(QStringLiteral("anna.lindqvist@vantry.test"));
  defaults().set(QStringLiteral("user_profile_name"), QStringLiteral("Anna"));
  FeedbackMessage reply;
  reply.id = QStringLiteral("m1");
  // The seen time is left unset, which makes this reply unread.
  reply.fromDeveloper = true;
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  h.update();
  // The reply is published straight into the service, so the picture does not depend on what a
  // load brings back.
  FeedbackService::shared().messages.set({reply});
  h.update();
  ASSERT_TRUE(h.find("dot-feedback-unread").exists());
  // The rows fill the centred column of the kit's width, one below the other, the card first.
  const QRectF card = h.find("card-account-profile").frame();
  const QRectF settings = h.find("btn-settings").frame();
  const QRectF about = h.find("btn-about").frame();
  EXPECT_NEAR(card.width(), settings.width(), 0.5);
  EXPECT_NEAR(card.width(), kCentredColumnMaxWidth - 32, 0.5);
  EXPECT_NEAR(card.center().x(), 430, 0.5);
  // The gap is 20 points, checked with half a point of tolerance for rounding.
  EXPECT_GE(settings.top(), card.bottom() + 19.5);
  EXPECT_GT(about.top(), settings.bottom());
  // Log Out sits in the bar, above the content, at the trailing edge.
  const QRectF logOut = h.find("btn-logout").frame();
  EXPECT_LT(logOut.bottom(), card.top());
  // The left edge has to lie beyond 430, the middle of the window, so the whole button is in the
  // right half.
  EXPECT_GT(logOut.left(), 860 / 2.0);
  EXPECT_TRUE(matchesReference(h, "account-overview"));
}

}  // namespace account_overview_test

namespace account_overview_test {

TEST_F(AccountOverviewTest, NarrowestWindowKeepsEveryPageInside) {
  // The address is long enough to press against the card's edge at this width, where a line that
  // does not shrink or cut off would push the card out.
  signIn(QStringLiteral("a.very.long.address.for.testing@vantry.test"));
  defaults().set(QStringLiteral("user_profile_name"), QStringLiteral("Anna"));
  ui::testing::Harness h(AccountOverviewView{}, {320, 640});
  h.update();
  struct Row {
    const char *name;
    QString control;  // empty: the overview itself
    std::vector<QString> inside;
  };
  const std::vector<Row> rows = {
      {"overview", "", {"card-account-profile", "btn-settings", "btn-feedback", "btn-tutorial", "btn-about", "btn-logout"}},
      {"settings", "btn-settings", {"card-habit-display", "btn-habit-display-1", "toggle-habit-labels"}},
      {"details", "card-account-profile", {"field-account-name", "field-account-email", "field-account-phone"}},
      {"about", "btn-about", {"link-about-visit-website", "link-about-terms-of-service"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The first row has no control and checks the overview where it stands. The others push a page
    // first and are undone at the end of the loop.
    if (!row.control.isEmpty()) {
      h.tap(h.find(row.control));
      h.advance(1);
    }
    for (const QString &id : row.inside) {
      const QRectF f = h.find(id).frame();
      // Half a point is allowed on each side for rounding: from -0.5 to 320.5 in a window 320
      // wide.
      EXPECT_GE(f.left(), -0.5) << id.toStdString();
      EXPECT_LE(f.right(), 320.5) << id.toStdString();
    }
    ui::testing::ReferenceOptions options;
    // Of these pages, About is the one that shows the commit; elsewhere the find gives nothing and
    // the whole picture is compared.
    if (const auto commit = h.find(QStringLiteral("about-commit"))) {  // changes with every commit
      // The area starts 2 points left of the commit and is as wide as the window, so it reaches
      // the right edge however long the text is.
      options.ignoredAreas = {QRectF(commit.frame().left() - 2, commit.frame().top() - 2, 320, commit.frame().height() + 4)};
    }
    // The row's name is part of the picture's name, as in "account-narrow-details", so renaming a
    // row also changes the reference it is compared with.
    EXPECT_TRUE(matchesReference(h, QStringLiteral("account-narrow-") + QString::fromUtf8(row.name), options));
    if (!row.control.isEmpty()) {
      h.tap(h.find("nav-back"));
      h.advance(1);
    }
  }
}

}  // namespace account_overview_test

namespace account_overview_test {

TEST_F(AccountOverviewTest, ALoadAnsweredAfterSignOutShowsTheOldUsersRepliesToNobody) {
  defineFeedbackTable();
  const QString me = signIn().id;
  server.tables().insert(QStringLiteral("feedback_messages"), feedbackRow(me, true, QJsonValue::Null));
  // The path is held before the page is built because the load starts with the page's appearance.
  server.holdPath(QStringLiteral("/rest/v1/feedback_messages"));
  ui::testing::Harness h(AccountOverviewView{}, {860, 900});
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/feedback_messages"), 1));
  // The sign-out falls between request and answer. The order is what matters: released first, the
  // answer could arrive while the user was still signed in.
  auth().signOut();
  server.releaseHeld();
  ASSERT_TRUE(server.waitForAnswers("GET", QStringLiteral("/rest/v1/feedback_messages"), 1));
  ASSERT_TRUE(waitForBackgroundWork());  // and the load has taken it
  h.update();
  EXPECT_TRUE(FeedbackService::shared().messages().empty());
  // The late answer must not count as a load either, or the next user would seem to have an empty
  // list already fetched.
  EXPECT_FALSE(FeedbackService::shared().hasLoaded());
  EXPECT_FALSE(h.find("dot-feedback-unread").exists());
}

}  // namespace account_overview_test

namespace account_overview_test {

TEST_F(AccountOverviewTest, ComesOnScreenWhenItsTabIsSelected) {
  defineFeedbackTable();
  signIn();
  // The same page is built with the tab selected or not, and the environment value is the one
  // difference between them.
  const auto page = [](bool selected) {
    return ui::View(AccountOverviewView{}).environment<MacTabActiveKey>(selected);
  };
  ui::testing::Harness h(page(false), {860, 900});
  h.update();
  ASSERT_TRUE(waitForBackgroundWork());
  // Background work has ended by now, so the zero shows that no load was started and not that one
  // was slow.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/feedback_messages")), 0) << "built but not shown";

  // The name is written after the page was built, so "M" can appear just if the page reads it when
  // it comes on screen.
  defaults().set(QStringLiteral("user_profile_name"), QStringLiteral("mia"));
  // The root is replaced within the same harness, as when a tab is selected whose page already
  // exists.
  h.setRoot(page(true));
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/feedback_messages"), 1));
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("M")).exists()) << "the name is read again on appearance";

  h.setRoot(page(false));
  // This update lets the page take in that its tab is no longer selected. The selection after it
  // then counts as a new appearance and brings the second load.
  h.update();
  h.setRoot(page(true));
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/feedback_messages"), 2));
}

}  // namespace account_overview_test
