// Record sites: rows from captures, moves, the recorded-sites text, a recording
// against the real daemon (with a Save whose stop gets no reply), and the page.
#include "support/FilterDaemonTest.h"

#include "Filter/Screens/RecordingFlowView.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <csignal>

using namespace vantry;
using platform::Date;
using Dest = RecordingFlowView::Dest;
using Row = RecordingFlowView::PreparedRow;
using RecStatus = FilterBlockSet::DomainStatus;

namespace {

// 2024-03-01 08:00:00 UTC, the zero point from which the captures, the pending edit and the fixed
// clocks are counted in seconds.
const Date kRecT0 = Date::fromUnixSeconds(1709280000);

// firstSeen is in seconds after kRecT0 and fills both date fields, so a larger number means a
// newer row. Names are read as UTF-8, which "Bücher.example" below needs.
CapturedDomain capture(const char *domain, qint64 count, double firstSeen,
                       std::optional<CapturedDomain::Kind> kind = CapturedDomain::Kind::site) {
  return CapturedDomain{QString::fromUtf8(domain), count, kRecT0.addingTimeInterval(firstSeen),
                        kRecT0.addingTimeInterval(firstSeen), kind};
}

// One name for each starting state: casino.example is blocked, docs.example is allowed, and
// pending.example is still blocked with an edit that allows it 600 s after kRecT0. new.example,
// used below, is on neither list.
FilterBlockSet listsSet() {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.customDomains = {QStringLiteral("casino.example"), QStringLiteral("pending.example")};
  set.allowedDomains = {QStringLiteral("docs.example")};
  FilterPendingEdit edit;
  edit.kind = FilterPendingEdit::Kind::allowDomain;
  edit.value = QStringLiteral("pending.example");
  edit.landsAt = kRecT0.addingTimeInterval(600);
  set.pendingEdits = {edit};
  return set;
}

// Looks a row up by its normalised key, not by the captured spelling. The pointer points into the
// vector passed in, so with a temporary it lasts only to the end of that full expression. An
// absent key gives nullptr, so a caller that dereferences at once relies on the row being there.
const Row *rowOf(const std::vector<Row> &rows, const char *key) {
  for (const Row &r : rows)
    if (r.normalized == QLatin1String(key)) return &r;
  return nullptr;
}

// Both callbacks are null, so these sessions serve for rows, texts and drawing, not for saving or
// leaving. "HINT" is a marker that the listening note must end with.
std::shared_ptr<RecordingFlowView::Session> newSession(FilterBlockSet set = listsSet()) {
  return std::make_shared<RecordingFlowView::Session>(std::move(set), nullptr, nullptr, QStringLiteral("HINT"));
}

}  // namespace

TEST(RecordingRows, OneRowPerNameInItsStartingColumn) {
  const std::vector<CapturedDomain> captures = {
      capture("WWW.Casino.example", 2, 1),       capture(" https://casino.example/path\n", 5, 2),
      capture("casino.example", 5, 3),           capture("docs.example", 1, 4),
      capture("pending.example", 1, 5),          capture("new.example", 3, 6),
      capture("2001:DB8::0:1", 1, 7, CapturedDomain::Kind::unparsed), capture("2001:DB8:0::1", 1, 8),
      capture("relay.example", 9, 9, CapturedDomain::Kind::permaBlocked),
  };
  const auto prepared = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), {}, std::nullopt, {});
  ASSERT_EQ(prepared.rows.size(), 6u) << "casino x3, docs, pending, new, the address, relay";
  const Row *casino = rowOf(prepared.rows, "casino.example");
  ASSERT_TRUE(casino);
  EXPECT_EQ(casino->captured.domain, QStringLiteral(" https://casino.example/path\n"));  // highest count, earliest of equals
  EXPECT_EQ(casino->status, RecStatus::blocked);
  EXPECT_EQ(casino->dest, Dest::block);
  EXPECT_FALSE(casino->isChanged);
  const Row *docs = rowOf(prepared.rows, "docs.example");
  EXPECT_EQ(docs->dest, Dest::allow);
  EXPECT_FALSE(docs->isChanged);
  const Row *pending = rowOf(prepared.rows, "pending.example");
  // The name is still on the blocked list, but its waiting edit puts it in Allowed from the start.
  // As that edit already exists, the row is not a change.
  EXPECT_EQ(pending->dest, Dest::allow);
  EXPECT_EQ(pending->pendingAllowAt, kRecT0.addingTimeInterval(600));
  EXPECT_FALSE(pending->isChanged);
  const Row *fresh = rowOf(prepared.rows, "new.example");
  // A name on neither list starts in Blocked and counts as a change although nobody has moved it.
  EXPECT_EQ(fresh->dest, Dest::block);
  EXPECT_TRUE(fresh->isChanged);
  const Row *relay = rowOf(prepared.rows, "relay.example");
  EXPECT_TRUE(relay->isPinned);
  EXPECT_FALSE(relay->isChanged);
  EXPECT_EQ(prepared.changedCount, 2);  // the new name and the new address
  EXPECT_EQ(prepared.rows.front().normalized, QStringLiteral("relay.example"));  // newest first
  EXPECT_EQ(RecordingFlowView::normalizedName(QStringLiteral("www.2001:db8::1")), QStringLiteral("2001:db8::1"));
}

TEST(RecordingRows, MovesChangeColumnsExceptForPinnedRows) {
  const std::vector<CapturedDomain> captures = {capture("casino.example", 1, 1), capture("docs.example", 1, 2),
                                                capture("new.example", 1, 3),
                                                capture("relay.example", 1, 4, CapturedDomain::Kind::permaBlocked)};
  // relay.example is sent to Allowed although its capture is permaBlocked; the row must ignore
  // this and stay in Blocked. The other three are sent to Blocked, whatever their list says.
  std::map<QString, Dest> destOf{{QStringLiteral("relay.example"), Dest::allow}};
  for (const char *key : {"casino.example", "docs.example", "new.example"}) destOf[QLatin1String(key)] = Dest::block;
  const auto rows = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), destOf, std::nullopt, {}).rows;
  // A row is changed when its column differs from its list: casino.example was blocked already,
  // docs.example was allowed. new.example has no list to agree with, so it is changed in either
  // column, as the last check shows.
  EXPECT_FALSE(rowOf(rows, "casino.example")->isChanged);
  EXPECT_TRUE(rowOf(rows, "docs.example")->isChanged);
  EXPECT_TRUE(rowOf(rows, "new.example")->isChanged);
  EXPECT_EQ(rowOf(rows, "relay.example")->dest, Dest::block);
  destOf[QStringLiteral("new.example")] = Dest::allow;
  EXPECT_TRUE(rowOf(RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), destOf, std::nullopt, {}).rows, "new.example")->isChanged);
}

TEST(RecordingRows, TheTunnelsVerdictAndWhenItDisagrees) {
  const std::vector<CapturedDomain> captures = {capture("casino.example", 1, 1), capture("docs.example", 1, 2),
                                                capture("nodot", 1, 3)};
  // The tunnel's set contradicts the lists twice: it lacks casino.example, which they block, and
  // holds docs.example, which they allow. nodot has a single label and gets no verdict, and
  // without a verdict there is nothing to disagree with.
  const FilterNameSet liveBlocked{QStringLiteral("docs.example")};
  const auto rows = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), {}, liveBlocked, {}).rows;
  EXPECT_EQ(rowOf(rows, "casino.example")->live, FilterDomainVerdict::Outcome::unfiltered);
  EXPECT_TRUE(RecordingFlowView::liveDisagrees(*rowOf(rows, "casino.example")));
  EXPECT_TRUE(RecordingFlowView::liveDisagrees(*rowOf(rows, "docs.example")));
  EXPECT_FALSE(rowOf(rows, "nodot")->live);
  EXPECT_FALSE(RecordingFlowView::liveDisagrees(*rowOf(rows, "nodot")));
  EXPECT_EQ(RecordingFlowView::rowStateText(*rowOf(rows, "casino.example"), kRecT0),
            QStringLiteral("on Blocked\ttunnel: NOT filtered"));
  const auto noLive = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), {}, std::nullopt, {}).rows;
  EXPECT_FALSE(RecordingFlowView::liveDisagrees(*rowOf(noLive, "casino.example")));
}

TEST(RecordingRows, ElapsedAndStateTexts) {
  // Seconds are cut, not rounded; minutes run on past 59, as 3725 s is 62 x 60 + 5; a negative
  // time counts as zero.
  const std::pair<double, const char *> elapsed[] = {{0, "00:00"}, {59.9, "00:59"}, {3725, "62:05"}, {-4, "00:00"}};
  for (const auto &[s, text] : elapsed) EXPECT_EQ(RecordingFlowView::elapsedText(s), QLatin1String(text)) << s;
  const std::vector<CapturedDomain> captures = {capture("docs.example", 1, 1), capture("pending.example", 1, 2),
                                                capture("new.example", 1, 3),
                                                capture("10.0.0.1", 1, 4, CapturedDomain::Kind::unparsed),
                                                capture("relay.example", 1, 5, CapturedDomain::Kind::permaBlocked)};
  std::map<QString, Dest> destOf{{QStringLiteral("docs.example"), Dest::block},
                                 {QStringLiteral("new.example"), Dest::allow},
                                 {QStringLiteral("10.0.0.1"), Dest::allow}};
  const auto rows = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(listsSet()), destOf, std::nullopt, {}).rows;
  // At 30 s the edit is 570 s away, which is 9.5 minutes and reads 9; at 570 s the last 30 s read
  // 0 min. No tunnel set was passed, hence "no answer" in each text.
  const std::pair<const char *, const char *> texts[] = {
      {"docs.example", "allowed \u2192 blocked\ttunnel: no answer"},
      {"pending.example", "blocked \u2192 allowed, lands in 9 min (waiting out the edit delay)\ttunnel: no answer"},
      {"new.example", "new \u2192 allowed\ttunnel: no answer"},
      {"10.0.0.1", "address \u2192 allowed\ttunnel: no answer"},
      {"relay.example", "always blocked\ttunnel: no answer"},
  };
  for (const auto &[key, text] : texts)
    EXPECT_EQ(RecordingFlowView::rowStateText(*rowOf(rows, key), kRecT0.addingTimeInterval(30)), QString::fromUtf8(text)) << key;
  EXPECT_TRUE(RecordingFlowView::rowStateText(*rowOf(rows, "pending.example"), kRecT0.addingTimeInterval(570)).contains(
      QLatin1String("lands in 0 min")));
}

TEST(RecordingRows, RecordedSitesLinesOfAnEmptySessionAndTheCaptureLimit) {
  auto &controller = NetworkFilterController::shared();
  // The controller is one object for the whole process, so captures left by another test would
  // appear in this text. It is reset at the end for the same reason.
  controller.resetForTesting();
  platform::Clock::setFixed(kRecT0);
  auto session = newSession();
  session->startDate = kRecT0.addingTimeInterval(-65);
  EXPECT_EQ(session->recordedSitesLines(),
            (QStringList{"RECORDED SITES \u2014 01:05 into this session", "", "ALLOWED (0)", "(none)", "", "BLOCKED (0)", "(none)"}));
  controller.liveCaptured = {capture("a.example", 1, 1), capture("b.example", 4, 2), capture("c.example", 4, 3)};
  controller.liveCaptureDropped = 3;
  const QStringList lines = session->recordedSitesLines();
  // Index 4 is the empty line after the "(none)" of Allowed. A row joins name, count, list state
  // and tunnel state with tabs. The closing line takes its 3 from liveCaptureDropped, not from the
  // three rows.
  EXPECT_EQ(lines.mid(4), (QStringList{"", "BLOCKED (3)", "c.example\t4\tnew\ttunnel: no answer",
                                       "b.example\t4\tnew\ttunnel: no answer", "a.example\t1\tnew\ttunnel: no answer", "",
                                       "3 more not shown \u2014 this session hit the capture limit."}));
  controller.resetForTesting();
  platform::Clock::useSystem();
}

// ---- Against the real daemon.

namespace {
class RecordingAgainstDaemon : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override { startFilter({QStringLiteral("casino.example")}); }
  std::shared_ptr<RecordingFlowView::Session> recordingSession() {
    // The callbacks write into the fixture through this, so they must not run once the test object
    // is gone. The two counters tell a single call from none or several.
    auto session = std::make_shared<RecordingFlowView::Session>(
        loadFilterBlockSet(filterAppGroupDefaults()),
        [this](std::vector<CapturedDomain> a, std::vector<CapturedDomain> b) {
          allowed = std::move(a);
          blocked = std::move(b);
          ++finished;
        },
        [this] { ++cancelled; }, QString());
    return session;
  }
  bool captured(const char *name) {
    for (const CapturedDomain &c : controller().liveCaptured.get())
      if (RecordingFlowView::normalizedName(c.domain) == QLatin1String(name)) return true;
    return false;
  }
  // Sorted, so that the expectations do not depend on the order in which the rows are handed over.
  std::vector<QString> domains(const std::vector<CapturedDomain> &list) {
    std::vector<QString> out;
    for (const auto &c : list) out.push_back(RecordingFlowView::normalizedName(c.domain));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<CapturedDomain> allowed, blocked;
  int finished = 0, cancelled = 0;
};
}  // namespace

TEST_F(RecordingAgainstDaemon, CapturesMovesAndSaves) {
  auto session = recordingSession();
  platform::CancellationToken token;
  platform::detach(session->runSession(token));
  // runSession goes on detached from the test. A query sent before recording is on could be
  // missed, so the flag is awaited first.
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().isRecording.get(); }));
  // These are DNS response codes: 0 is NOERROR and 3 is NXDOMAIN, the answer for the blocked name.
  // Both names must be captured all the same.
  ASSERT_EQ(rcode("www.news.example"), 0);
  ASSERT_EQ(rcode("casino.example"), 3);
  ASSERT_TRUE(vantry_test::runUntil([&] { return captured("news.example") && captured("casino.example"); }));
  // A copy taken before the first move. The pointers from rowOf() point into it, so moving one row
  // cannot invalidate the other.
  auto rows = session->currentRows().rows;
  session->moveRow(*rowOf(rows, "news.example"));  // a new name, to Allowed
  session->moveRow(*rowOf(rows, "casino.example"));  // a blocked one, to Allowed
  vantry_test::awaitTask(session->saveSession());
  token.cancel();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(domains(allowed), (std::vector<QString>{"casino.example", "news.example"}));
  EXPECT_TRUE(blocked.empty());
  EXPECT_FALSE(controller().isRecording.get());
  session->leaveSession();  // after Save: neither cancel nor another stop
  EXPECT_EQ(cancelled, 0);
}

TEST_F(RecordingAgainstDaemon, ASaveWhoseStopGetsNoReplyKeepsTheMovesShown) {
  auto session = recordingSession();
  platform::CancellationToken token;
  platform::detach(session->runSession(token));
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().isRecording.get(); }));
  ASSERT_EQ(rcode("news.example"), 0);
  ASSERT_TRUE(vantry_test::runUntil([&] { return captured("news.example"); }));
  token.cancel();
  session->moveRow(*rowOf(session->currentRows().rows, "news.example"));
  // SIGSTOP freezes the daemon with its connections still open, so the stop request meets silence,
  // not an error, and this timeout has to end the wait; 300 ms keeps that short. SIGCONT and the
  // longer timeout follow right after the save, so that the teardown meets a running daemon.
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  ::kill(pid_t(service_->processId()), SIGSTOP);
  vantry_test::awaitTask(session->saveSession());
  ::kill(pid_t(service_->processId()), SIGCONT);
  controller().setReplyTimeout(std::chrono::milliseconds(30000));
  // The save must still finish and hand over the moved row when the reply never came.
  ASSERT_EQ(finished, 1);
  EXPECT_EQ(domains(allowed), std::vector<QString>{"news.example"});
}

// ---- The page.

namespace {
// Fills the shared controller by hand, with no daemon behind it: rows in different states, a long
// name that strains the narrow layout, and a dropped count. The caller has to reset the controller
// afterwards.
void showCaptures() {
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  controller.isRecording = true;
  controller.runState = FilterRunState::on;
  controller.liveCaptured = {capture("casino.example", 12, 1),
                             capture("docs.example", 3, 2),
                             capture("pending.example", 2, 3),
                             capture("a-rather-long-name.cdn.news.example", 7, 4),
                             capture("10.0.0.1", 1, 5, CapturedDomain::Kind::unparsed),
                             capture("relay.example", 2, 6, CapturedDomain::Kind::permaBlocked)};
  controller.liveCaptureDropped = 3;
}
}  // namespace

TEST(RecordingPage, WideAndNarrow) {
  // The session starts at kRecT0, so the elapsed time stands at 125 s, or 02:05, whenever the
  // images are drawn.
  vantry_testing::FixedClock clock(kRecT0.addingTimeInterval(125));
  showCaptures();
  auto session = newSession();
  session->startDate = kRecT0;
  session->destOf = {{QStringLiteral("docs.example"), Dest::block}};
  ui::testing::Harness wide(RecordingFlowView::Content{{}, session}, {960, 720});
  EXPECT_TRUE(matchesReference(wide, "record-sites-wide"));
  // The three are docs.example, moved to Blocked, and the long name and the address, which are
  // both new. casino.example and pending.example stand where their lists put them, and
  // relay.example is pinned.
  EXPECT_EQ(wide.find(QStringLiteral("record-sites-save")).label(), QStringLiteral("Save changes (3)"));
  ui::testing::Harness narrow(RecordingFlowView::Content{{}, session}, {440, 900});
  EXPECT_TRUE(matchesReference(narrow, "record-sites-narrow"));
  NetworkFilterController::shared().resetForTesting();
}

TEST(RecordingPage, ListeningNoteAndEmptyColumnsBeforeTheFirstCapture) {
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  controller.isRecording = true;
  controller.runState = FilterRunState::connecting;
  auto session = newSession();
  ui::testing::Harness h(RecordingFlowView::Content{{}, session}, {960, 720});
  EXPECT_TRUE(h.find(QStringLiteral("record-sites-listening-note")).label().startsWith(QLatin1String("The filter isn't running yet")));
  EXPECT_FALSE(h.find(QStringLiteral("record-sites-move-all-allowed")).isEnabled());
  EXPECT_TRUE(h.findText(QStringLiteral("Sites will show up as you browse")).exists());
  // The note follows the run state first and, once that is on, whether the provider answers.
  controller.runState = FilterRunState::on;
  controller.liveProviderAnswering = false;
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("record-sites-listening-note")).label(),
            QStringLiteral("Waiting for the filter to answer. Nothing is being recorded until it does. HINT"));
  // The only capture is a blocked site, so Allowed stays empty but now reads "Nothing here yet";
  // the text about browsing belongs to a session without captures. The capture also gives the
  // move-all button something to move.
  controller.liveCaptured = {capture("casino.example", 1, 1)};
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("record-sites-move-all-allowed")).isEnabled());
  EXPECT_TRUE(h.findText(QStringLiteral("Nothing here yet")).exists());
  controller.resetForTesting();
}

TEST(RecordingRows, ListStatusAgreesWithTheBlockSetsOwnRule) {
  FilterBlockSet set = listsSet();
  set.customDomains.push_back(QStringLiteral("a.b.deep.example"));
  set.customDomains.push_back(QStringLiteral("10.1.2.3"));
  set.allowedDomains.push_back(QStringLiteral("x.allowed.example"));
  const auto lists = RecordingFlowView::Lists::of(set);
  const auto [allowed, blocked] = set.allowedAndBlockedSets();
  for (const char *name : {"casino.example", "sub.casino.example", "b.deep.example", "deep.example", "example", "docs.example",
                           "allowed.example", "x.allowed.example", "10.1.2.3", "1.2.3", "2.3", "www.Casino.example",
                           "new.example", "", "apple.com", "casino.example."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lists.status(QString::fromLatin1(name)), FilterBlockSet::domainStatus(QString::fromLatin1(name), allowed, blocked));
  }
}

// Each row's key, list status and tunnel verdict, for names that the row key,
// the list normalisation and the verdict treat differently (a second "www.",
// trailing dots, Unicode, schemes, addresses, the built-in lists).
TEST(RecordingRows, RowsOfAwkwardNames) {
  FilterBlockSet set = listsSet();
  set.customDomains.push_back(QStringLiteral("10.1.2.3"));
  set.customDomains.push_back(QStringLiteral("xn--bcher-kva.example"));
  set.customDomains.push_back(QStringLiteral("bet.example"));
  set.allowedDomains.push_back(QStringLiteral("sub.casino.example"));
  // casino.example is left out, so its verdict is unfiltered whatever its list status says. The
  // umlaut name is here only in its xn-- form, so the captured spelling matches only after
  // conversion.
  const FilterNameSet liveBlocked{QStringLiteral("bet.example"), QStringLiteral("xn--bcher-kva.example"),
                                  QStringLiteral("10.1.2.3")};
  const FilterNameSet liveAllowed{QStringLiteral("docs.example")};
  using Outcome = FilterDomainVerdict::Outcome;
  struct Case {
    const char *domain;
    const char *key;
    RecStatus status;
    std::optional<Outcome> live;
  };
  const Case cases[] = {
      {"www.www.bet.example", "www.bet.example", RecStatus::blocked, Outcome::blocked},
      {"Bet.Example.", "bet.example.", RecStatus::blocked, Outcome::blocked},
      {"bet.example..", "bet.example..", RecStatus::blocked, Outcome::blocked},
      {"casino.example", "casino.example", RecStatus::allowed, Outcome::unfiltered},  // holds an allowed name
      {"https://WWW.Docs.example/path?q=1", "docs.example", RecStatus::allowed, Outcome::allowed},
      {"a.sub.casino.example", "a.sub.casino.example", RecStatus::allowed, Outcome::unfiltered},
      {"Bücher.example", "bücher.example", RecStatus::blocked, Outcome::blocked},
      {"www.10.1.2.3", "10.1.2.3", RecStatus::blocked, Outcome::blocked},
      {"2.3", "2.3", RecStatus::blocked, Outcome::unfiltered},  // not an address: a parent of a listed one
      {"API.Vantry.app", "api.vantry.app", RecStatus::allowed, Outcome::unfiltered},
      {"mask.icloud.com", "mask.icloud.com", RecStatus::none, Outcome::blocked},
      {"nodot", "nodot", RecStatus::none, std::nullopt},
      {".lead.example", ".lead.example", RecStatus::none, std::nullopt},
      {"  ", "", RecStatus::none, std::nullopt},
  };
  std::vector<CapturedDomain> captures;
  // The index serves as the time first seen, so case 0 is the oldest and comes last: with 14
  // cases, case i is at rows[13 - i].
  for (size_t i = 0; i < std::size(cases); ++i) captures.push_back(capture(cases[i].domain, 1, double(i)));
  const auto rows =
      RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(set), {}, liveBlocked, liveAllowed).rows;
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const Row &row = rows[std::size(cases) - 1 - i];  // newest first
    SCOPED_TRACE(c.domain);
    EXPECT_EQ(row.captured.domain, QString::fromUtf8(c.domain));
    EXPECT_EQ(row.normalized, QString::fromUtf8(c.key));
    EXPECT_EQ(row.status, c.status);
    EXPECT_EQ(row.live, c.live);
  }
  // Newest first; names first seen at one instant keep the order they were met in.
  const auto tied = RecordingFlowView::prepareRows({capture("b.example", 1, 5), capture("a.example", 1, 5),
                                                    capture("c.example", 1, 9), capture("b.example", 2, 1)},
                                                   RecordingFlowView::Lists::of(set), {}, std::nullopt, {})
                        .rows;
  ASSERT_EQ(tied.size(), 3u);
  EXPECT_EQ(tied[0].normalized, QStringLiteral("c.example"));
  EXPECT_EQ(tied[1].normalized, QStringLiteral("a.example"));
  EXPECT_EQ(tied[2].normalized, QStringLiteral("b.example")) << "represented by its later, higher-count capture";
}

// The page prepares its rows every second from one Lists, which keeps what it
// learnt of each name: after the tunnel's lists change (a new set, a set
// changed in place, none), or after more captures and moves, the rows equal
// those a fresh Lists gives.
TEST(RecordingRows, RowsOfAReusedListsFollowTheTunnelsListsAndTheCaptures) {
  const FilterBlockSet set = listsSet();
  const RecordingFlowView::Lists reused = RecordingFlowView::Lists::of(set);
  std::vector<CapturedDomain> captures = {capture("casino.example", 1, 1), capture("www.New.example", 2, 2),
                                          capture("docs.example", 1, 3), capture("pending.example", 1, 4)};
  std::map<QString, Dest> destOf;
  std::optional<FilterNameSet> liveBlocked = FilterNameSet{QStringLiteral("casino.example")};
  FilterNameSet liveAllowed;
  // Captures by reference, so a call sees what has changed since the last one. The fresh Lists
  // remembers nothing, so a stale entry in the reused one shows up as a difference. The rows are
  // returned because equality alone would not show that the verdict is the right one.
  const auto expectSameAsFresh = [&](const char *step) {
    SCOPED_TRACE(step);
    const auto rows = RecordingFlowView::prepareRows(captures, reused, destOf, liveBlocked, liveAllowed);
    const auto fresh = RecordingFlowView::prepareRows(captures, RecordingFlowView::Lists::of(set), destOf, liveBlocked, liveAllowed);
    EXPECT_EQ(rows.rows, fresh.rows);
    EXPECT_EQ(rows.changedCount, fresh.changedCount);
    return rows.rows;
  };
  EXPECT_EQ(rowOf(expectSameAsFresh("first"), "new.example")->live, FilterDomainVerdict::Outcome::unfiltered);
  liveBlocked->insert(QStringLiteral("new.example"));  // in place: the held copy keeps the old data
  EXPECT_EQ(rowOf(expectSameAsFresh("changed in place"), "new.example")->live, FilterDomainVerdict::Outcome::blocked);
  // new.example is now in both tunnel sets, and the allowed one wins.
  liveAllowed = FilterNameSet{QStringLiteral("new.example")};
  EXPECT_EQ(rowOf(expectSameAsFresh("allowed"), "new.example")->live, FilterDomainVerdict::Outcome::allowed);
  liveBlocked = FilterNameSet{QStringLiteral("docs.example")};
  liveAllowed.clear();
  EXPECT_EQ(rowOf(expectSameAsFresh("a new set"), "casino.example")->live, FilterDomainVerdict::Outcome::unfiltered);
  liveBlocked.reset();
  EXPECT_FALSE(rowOf(expectSameAsFresh("none"), "casino.example")->live);
  captures.push_back(capture("new.example", 5, 9));  // another spelling of a known name, and a new name
  captures.push_back(capture("Later.example", 1, 8));
  // Moves are keyed by the normalised name, so this one reaches the capture spelt "Later.example".
  destOf[QStringLiteral("later.example")] = Dest::allow;
  destOf[QStringLiteral("casino.example")] = Dest::block;
  const auto rows = expectSameAsFresh("more captures and moves");
  EXPECT_EQ(rowOf(rows, "new.example")->captured.count, 5);
  EXPECT_EQ(rowOf(rows, "later.example")->dest, Dest::allow);
  liveBlocked = FilterNameSet{QStringLiteral("later.example")};
  // The tunnel's sets were absent for the last two steps. Anything remembered as "no verdict" from
  // then must give way to the new set.
  expectSameAsFresh("live again");
}
