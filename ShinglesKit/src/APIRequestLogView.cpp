/*
 * Draws its screen from a snapshot of the request log, not from the live log. Loading copies the
 * log into an immutable shared vector kept as view state, and the tallies, the rows and the list's
 * identity all hang on that one pointer: while it stays the same, counts are reused and rows can
 * be too. Appearing and refreshing take a new snapshot, and Clear puts an empty one in its place.
 * Copy alone goes past the snapshot and asks the log itself for its report.
 */
#include "APIRequestLogView.h"

#include "ShinglesClipboard.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QDateTime>

#include <algorithm>
#include <ctime>

namespace shingles {

namespace {

// The body keeps the address of this log in its load, Copy and Clear closures, so a log passed in
// must outlive them.
GitHubRequestLog &logOf(const APIRequestLogView &view) { return view.log ? *view.log : GitHubRequestLog::shared(); }

ui::Font mono() { return ui::Font::caption().monospaced(); }

ui::View requestRow(const GitHubRequestRecord &r) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const bool lost = r.status == GitHubRequestRecord::statusRefused || r.status == GitHubRequestRecord::statusNetworkError;
  // Billed is tested first, so a request that was both billed and lost shows the warning colour,
  // not the danger one.
  const ui::Color statusColour = r.billed ? t.warning : lost ? t.danger : t.success;
  ui::Views first{ui::Text(APIRequestLogView::timeText(r.at)).foregroundStyle(t.textSecondary),
                  ui::Text(r.statusLabel())
                      .fontWeight(r.billed ? ui::Font::Weight::semibold : ui::Font::Weight::regular)
                      .foregroundStyle(statusColour),
                  ui::Text(r.method)};
  // The count is optional; a row without it ends at the method.
  if (r.rateRemaining) {
    first.push_back(ui::Spacer(4));
    first.push_back(ui::Text(QStringLiteral("%1 left").arg(*r.rateRemaining)).foregroundStyle(t.textSecondary));
  }
  return shinglesListRow(
      ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                 {ui::HStack(ui::VerticalAlignment::center(), 6.0, first).font(mono()),
                  ui::Text(r.path).font(mono()).lineLimit(2),
                  ui::Text(r.caller + QStringLiteral("  [") + r.trigger + QLatin1Char(']'))
                      .font(ui::Font::caption2())
                      .foregroundStyle(t.textSecondary)
                      .lineLimit(2)})
          .padding(ui::Edges::vertical(), 1));
}

// The local zone a row's time is read in: rows kept from an earlier pass
// were read in the same one.
struct LocalZone {
  // POSIX gives seconds west of UTC without summer time, so a zone one hour east of UTC has -3600.
  long offset = 0;
  // Tells whether the zone has summer time rules at all, not whether summer time is in force now.
  int daylight = 0;
  // Copies, because the C library may change the strings behind tzname at the next tzset.
  QByteArray standardName, daylightName;
  bool operator==(const LocalZone &) const = default;
  static LocalZone current() {
    ::tzset();
    // These globals are only brought up to date by tzset, so it has to run before they are read.
    return {::timezone, ::daylight, QByteArray(::tzname[0]), QByteArray(::tzname[1])};
  }
};

// Newest first without copying the capture; the rows are made only when the list builds them.
struct NewestFirst final : ui::ForEach::Source {
  // Shared ownership keeps the records in place while a list holds this source, which the
  // references from at() and the address test in sameRow both need.
  APIRequestLogView::Records records;
  LocalZone zone = LocalZone::current();
  int count() const override { return int(records->size()); }
  // Mirrors the index: with three records, row 0 is record 2 and row 2 is record 0. The index must
  // be below count(); on an empty snapshot the unsigned subtraction would wrap.
  const GitHubRequestRecord &at(int i) const { return (*records)[records->size() - 1 - size_t(i)]; }
  // Keyed by the record's own id and not by its position, since newer requests push a row further
  // down.
  ui::AnyHashable key(int i) const override { return ui::AnyHashable(at(i).id.toString(QUuid::WithoutBraces)); }
  ui::View view(int i) const override { return requestRow(at(i)); }
  // A snapshot never changes: the same record of it, read in the same zone, makes the same row.
  bool sameRow(int i, const ui::ForEach::Source &last, int j) const override {
    const auto *o = dynamic_cast<const NewestFirst *>(&last);
    // Records are compared by address, which is cheap but ties reuse to one snapshot: after a
    // reload the same request lives in another vector and its row is made anew. A source of
    // another type fails the cast and matches nothing.
    return o && &at(i) == &o->at(j) && zone == o->zone;
  }
};

// The counts the tallies show, of the snapshot they were counted in (held,
// so no later snapshot can take its place in memory).
struct Tallies {
  APIRequestLogView::Records of;
  QString billed, free, refusedAndLost;
  static Tallies count(const APIRequestLogView::Records &records) {
    const std::vector<GitHubRequestRecord> &all = *records;
    // Walks the whole capture once for each count, four times in all, which is why the result is
    // kept per snapshot.
    const auto countIf = [&](auto pred) { return QString::number(std::count_if(all.begin(), all.end(), pred)); };
    const auto withStatus = [](qint64 s) { return [s](const GitHubRequestRecord &r) { return r.status == s; }; };
    // The counts are independent and need not add up to the number recorded: an unbilled 200 is in
    // none of them. Three refused requests and one network error read "3 / 1".
    return {records, countIf([](const GitHubRequestRecord &r) { return r.billed; }), countIf(withStatus(304)),
            countIf(withStatus(GitHubRequestRecord::statusRefused)) + QStringLiteral(" / ") +
                countIf(withStatus(GitHubRequestRecord::statusNetworkError))};
  }
};

ui::View tallyRow(const QString &label, const QString &value) {
  return shinglesListRow(ui::HStack({ui::Text(label), ui::Spacer(),
                                     ui::Text(value).monospacedDigit().foregroundStyle(ShinglesTheme::current().textSecondary)}));
}

}  // namespace

QString APIRequestLogView::timeText(platform::Date at) {
  // The system's local time as Qt reads it, without Qt's date formatting:
  // each row shown is made again on every frame.
  const qint64 ms = at.toMSecsSinceEpoch();
  // Rounds down, also before 1970, so the milliseconds are never negative: -1 ms gives second -1
  // and 999 ms, where plain division would give second 0 and -1 ms.
  const time_t seconds = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const int milliseconds = int(ms - qint64(seconds) * 1000);
  ::tzset();  // follows a change of TZ, as Qt's local time does
  struct tm local;
  // Fails when the year does not fit in a tm; Qt then formats the time instead.
  if (!::localtime_r(&seconds, &local))
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  // The text starts uninitialised, so the calls below must fill exactly its 12 characters:
  // 2+1+2+1+2+1+3.
  QString out(12, Qt::Uninitialized);
  QChar *c = out.data();
  // Writes from the last digit back to the first, padding with zeros, then moves the cursor past
  // them: 7 in three places becomes "007". The value must not be negative.
  const auto digits = [&c](int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10) c[i] = QChar(u'0' + value % 10);
    c += count;
  };
  digits(local.tm_hour, 2);
  *c++ = u':';
  digits(local.tm_min, 2);
  *c++ = u':';
  digits(local.tm_sec, 2);
  *c++ = u'.';
  digits(milliseconds, 3);
  return out;
}

ui::View APIRequestLogView::body(ui::Context &ctx) const {
  // Starts as an empty vector, never a null pointer, because the body dereferences it on the first
  // pass, before anything is loaded.
  const ui::State<Records> records = ctx.state(Records(std::make_shared<const std::vector<GitHubRequestRecord>>()));
  const ui::State<bool> copied = ctx.state(false);
  GitHubRequestLog *const capture = &logOf(*this);
  const auto load = [records, capture] {
    // Each load makes a new vector, so the pointer changes and the tallies are counted again even
    // if the log has gained nothing.
    records = Records(std::make_shared<const std::vector<GitHubRequestRecord>>(capture->snapshot()));
  };

  const std::vector<GitHubRequestRecord> &all = **records;
  // Counted once per snapshot, not on every pass over the same one.
  const std::shared_ptr<Tallies> counted = ctx.stateObject<Tallies>([] { return new Tallies; });
  // A new Tallies holds a null pointer, which differs from any snapshot, so the first pass counts
  // too.
  if (counted->of != *records) *counted = Tallies::count(*records);
  ui::Views tallies{
      tallyRow(QStringLiteral("Recorded"), QString::number(all.size())),
      tallyRow(QStringLiteral("Billed"), counted->billed),
      tallyRow(QStringLiteral("Free 304s"), counted->free),
      tallyRow(QStringLiteral("Refused / net errors"), counted->refusedAndLost),
  };
  ui::Views requests;
  if (all.empty())
    requests.push_back(shinglesListRow(ui::Text(QStringLiteral("No requests recorded yet."))
                                           .font(ui::Font::caption())
                                           .foregroundStyle(ShinglesTheme::current().textSecondary)));
  auto rows = std::make_shared<NewestFirst>();
  rows->records = *records;
  // The source object is new on each pass, while the snapshot pointer changes only on a load or
  // Clear, so the pointer is what identifies the rows. An empty snapshot adds no rows beside the
  // message above.
  requests.push_back(ui::ForEach(std::shared_ptr<const ui::ForEach::Source>(rows)).identifiedBy(*records));

  const auto sectionHeader = [](const QString &title) { return shinglesSectionHeader(ui::Text(title)); };
  return shinglesThemed(
      shinglesScreenStyle(
          shinglesHiddenScrollBackground(ui::List(
              {ui::Section(sectionHeader(QStringLiteral("This capture")),
                           {tallies[0], tallies[1], tallies[2], tallies[3],
                            ui::Text(QStringLiteral(
                                         "Every request since the log was last cleared (kept across relaunches, capped "
                                         "at 5000). Copy exports the whole capture with per-trigger and per-caller "
                                         "billed tallies — paste that to Claude to diagnose a burn."))
                                .font(ui::Font::footnote())
                                .foregroundStyle(ShinglesTheme::current().textSecondary)}),
               ui::Section(sectionHeader(QStringLiteral("Requests (newest first)")), requests)})))
          .navigationTitle(QStringLiteral("GitHub Request Log"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::confirmationAction,
                                    ui::Button(*copied ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                               [copied, capture] {
                                                 // The whole capture, not only what the screen last loaded.
                                                 const ShinglesClipboard::Outcome outcome =
                                                     ShinglesClipboard::copy(capture->report());
                                                 // The label turns to "Copied" only if the clipboard
                                                 // took the report, and a refresh does not turn it
                                                 // back.
                                                 copied = outcome.copied;
                                               })
                                        .accessibilityIdentifier(QStringLiteral("request-log-copy"))},
                    ui::ToolbarItem{ui::ToolbarPlacement::destructiveAction,
                                    ui::Button(QStringLiteral("Clear"),
                                               [records, copied, capture] {
                                                 capture->clear();
                                                 // The screen holds its own copy, so clearing the log
                                                 // alone would leave the old rows on show until the
                                                 // next load.
                                                 records = Records(std::make_shared<const std::vector<GitHubRequestRecord>>());
                                                 copied = false;
                                               })
                                        .accessibilityIdentifier(QStringLiteral("request-log-clear"))}})
          .onAppear(load)
          .refreshable(load));
}

}  // namespace shingles
