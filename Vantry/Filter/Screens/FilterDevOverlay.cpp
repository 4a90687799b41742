/*
 * Gathers the filter's state into flat rows of group, label and value, narrows them by the search
 * text and lays them out as one list section per group. Each render runs rows(), then matching(),
 * then the grouping in body, so a value added in rows() is searchable and shown with no further
 * work. Part of the data comes from observed objects, but the block set, captured domains and
 * buffered events are read from the app group's defaults. The refresh button therefore ends by
 * raising a token that body reads, which brings those up to date as well.
 */
#include "FilterDevOverlay.h"

#include "FilterDiagnosticsRows.h"
#include "Filter/FilterRouteProbe.h"
#include "Filter/FilterTrafficInspectorModel.h"
#include "FilterTrafficInspectorView.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBuiltInTables.h"
#include "filter-model/src/FilterCatalog.h"
#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Async.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace vantry {

namespace {

// Stands in for an empty value, so that a row with nothing to show can be told from one that
// failed to draw.
const QString kOverlayDash = QStringLiteral("—");

QString overlayFlag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
QString overlayOnOff(bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); }
QString overlayJoined(const QStringList &items) { return items.isEmpty() ? kOverlayDash : items.join(QStringLiteral(", ")); }
QStringList overlayList(const std::vector<QString> &items) { return QStringList(items.begin(), items.end()); }
// Sorting makes the text independent of the order in which the set is walked, so equal sets print
// alike.
QStringList overlaySorted(const FilterNameSet &set) {
  QStringList out(set.begin(), set.end());
  out.sort();
  return out;
}
// Puts the count in the label: "Bundles" with 3 entries becomes "Bundles (3)". The label is also
// half of FilterDevRow::id(), so the id carries the count too.
QString overlayCounted(const char *label, qsizetype n) { return QString::fromUtf8(label) + QStringLiteral(" (%1)").arg(n); }

// The stake is printed in cents with no conversion: stakeCents 2500 in month 3 gives "2500¢ · 3/"
// and then the year. Eight characters of the id are enough to recognise it by.
QString overlaySubscriptionText(const std::optional<FilterSubscription> &s) {
  if (!s) return QStringLiteral("none this month");
  return QStringLiteral("id ") + platform::json::uuidText(s->id).left(8) + QStringLiteral(" · ") + rawValue(s->status) +
         QStringLiteral(" · %1¢ · %2/%3").arg(s->stakeCents).arg(s->month).arg(s->year);
}

// The three loads run one after another and the token is raised last, so the rebuild it causes
// sees the results of them all. The controller is a bare pointer and has to outlive every await.
QCoro::Task<> refreshOverlay(NetworkFilterController *controller, ui::State<int> token) {
  co_await controller->refresh();
  co_await FilterUptimeService::shared().loadSubscription();
  co_await FilterUptimeService::shared().refreshDeviceStatuses();
  token.mutate([](int &t) { ++t; });
}

}  // namespace

std::vector<FilterDevRow> FilterDevOverlay::rows(const NetworkFilterController &controller, const FilterUptimeService &uptime) {
  std::vector<FilterDevRow> rows;
  // The group text is what body() later sections by, so each row of a group must spell it the
  // same; a variant would open a section of its own.
  const auto add = [&rows](const char *group, const QString &label, const QString &value) {
    rows.push_back({QString::fromUtf8(group), label, value});
  };
  // The state is read once, so the three rows derived from it cannot contradict each other.
  const FilterRunState state = controller.runState.get();
  add("Runtime", QStringLiteral("Run state"), rawValue(state));
  add("Runtime", QStringLiteral("Run state label"), filterRunStateName(state));
  add("Runtime", QStringLiteral("Is protecting"), overlayFlag(state == FilterRunState::on));
  add("Runtime", QStringLiteral("Is learning"), overlayFlag(controller.isLearning.get()));
  add("Runtime", QStringLiteral("Provider bundle id"), NetworkFilterController::filterExtensionBundleIdentifier());
  add("Runtime", QStringLiteral("Controller error"), controller.lastError.get().value_or(kOverlayDash));
  add("Runtime", QStringLiteral("Uptime error"), uptime.errorMessage.get().value_or(kOverlayDash));

  // A missing user id and an empty one are treated alike, and both read as signed out.
  const QString userId = platform::UserDefaults::standard().string(QString::fromLatin1(FilterAppGroupKeys::kUserId)).value_or(QString());
  add("Identity", QStringLiteral("Device id"), FilterDeviceID::current());
  add("Identity", QStringLiteral("Platform"), QStringLiteral("macos"));
  add("Identity", QStringLiteral("User id"), userId.isEmpty() ? QStringLiteral("— (signed out)") : userId);
  add("Identity", QStringLiteral("App Group"), QString::fromLatin1(platform::UserDefaults::kAppGroupSuite));

  platform::UserDefaults *suite = filterAppGroupDefaults();
  const FilterBlockSet set = loadFilterBlockSet(suite);
  const QStringList resolvers = overlayList(publicResolverAddressesV4());
  add("Block set", QStringLiteral("Adult filter"), overlayOnOff(set.adultFilterEnabled));
  add("Block set", QStringLiteral("VPN filter"), overlayOnOff(set.vpnFilterEnabled));
  // The addresses are listed only while the VPN filter is on; with three of them the value starts
  // "3: " and the list follows.
  add("Block set", QStringLiteral("Resolver IPs routed"),
      set.vpnFilterEnabled ? QString::number(resolvers.size()) + QStringLiteral(": ") + resolvers.join(QStringLiteral(", "))
                           : QStringLiteral("— (VPN filter off)"));
  add("Block set", QStringLiteral("Enabled bundles"), overlayJoined(overlayList(set.enabledBundleIds)));
  add("Block set", overlayCounted("Custom domains", qsizetype(set.customDomains.size())), overlayJoined(overlayList(set.customDomains)));
  const QStringList blocked = overlaySorted(set.blockedDomains());
  add("Block set", overlayCounted("Blocked domains", blocked.size()), overlayJoined(blocked));
  add("Block set", overlayCounted("Allowed domains", qsizetype(set.allowedDomains.size())), overlayJoined(overlayList(set.allowedDomains)));
  // The row above shows the user's own entries as saved, while this one shows the set that takes
  // effect once the base entries are added.
  const QStringList allowed = overlaySorted(set.allowedDomainSet());
  add("Block set", overlayCounted("Effective allow — user + base", allowed.size()), allowed.join(QStringLiteral(", ")));
  add("Block set", QStringLiteral("Summary"), set.summaryLine());

  std::vector<CapturedDomain> captured = loadCapturedDomains(suite);
  // Most captured first. The sort is stable, so equal counts keep their loaded order: counts 2, 5,
  // 2 become 5, then the first 2, then the second.
  std::stable_sort(captured.begin(), captured.end(), [](const auto &a, const auto &b) { return a.count > b.count; });
  QStringList capturedTexts;
  for (const CapturedDomain &c : captured) capturedTexts << c.domain + QStringLiteral("×%1").arg(c.count);
  // The suite pointer can be null, in which case the flag reads false.
  add("Learn capture", QStringLiteral("Capturing flag"),
      overlayFlag(suite && suite->boolValue(QString::fromLatin1(FilterAppGroupKeys::kCaptureMode))));
  add("Learn capture", overlayCounted("Captured domains", capturedTexts.size()), overlayJoined(capturedTexts));

  QStringList bundles;
  for (const FilterBlockBundle &b : FilterCatalog::current().bundles) bundles << b.id;
  add("Catalog", overlayCounted("Bundles", bundles.size()), bundles.join(QStringLiteral(", ")));
  add("Catalog", QStringLiteral("Stake bounds (cents)"), QStringLiteral("100–100000"));

  add("Subscription", QStringLiteral("Active"), overlaySubscriptionText(uptime.activeSubscription.get()));

  QStringList kinds;
  for (const FilterUptimeEvent &e : loadBufferedFilterEvents(suite)) kinds << rawValue(e.kind);
  add("Events", overlayCounted("Buffered", kinds.size()), overlayJoined(kinds));

  const std::vector<FilterDeviceStatus> &statuses = uptime.deviceStatuses.get();
  // With no devices a single "none" row keeps the group on screen instead of letting it vanish.
  if (statuses.empty()) add("Devices", QStringLiteral("Statuses"), QStringLiteral("none"));
  for (const FilterDeviceStatus &s : statuses) {
    // Six characters of the device id tell apart two devices that share a name.
    add("Devices", deviceStatusName(s) + u' ' + s.deviceId.left(6),
        (deviceStatusReadsOn(s.latestKind) ? QStringLiteral("on") : QStringLiteral("off")) + QStringLiteral(" · ") + s.label());
  }
  return rows;
}

std::vector<FilterDevRow> FilterDevOverlay::matching(const std::vector<FilterDevRow> &rows, const QString &search) {
  // Spaces and tabs only: a line break typed into the field is part of the search.
  qsizetype from = 0, to = search.size();
  while (from < to && (search[from] == u' ' || search[from] == u'\t')) ++from;
  while (to > from && (search[to - 1] == u' ' || search[to - 1] == u'\t')) --to;
  // For two spaces, "Dns" and one space, from is 2 and to is 5, which leaves "dns". Text of blanks
  // alone runs from up to the end and leaves an empty needle.
  const QString needle = search.mid(from, to - from).toLower();
  if (needle.isEmpty()) return rows;
  // Matches keep their build order. Since the group counts as a match, typing a group's name
  // brings up all its rows.
  std::vector<FilterDevRow> out;
  for (const FilterDevRow &r : rows)
    if (r.label.toLower().contains(needle) || r.value.toLower().contains(needle) || r.group.toLower().contains(needle))
      out.push_back(r);
  return out;
}

ui::View FilterDevOverlay::body(ui::Context &ctx) const {
  NetworkFilterController *c = controller ? controller : &NetworkFilterController::shared();
  FilterUptimeService &uptime = FilterUptimeService::shared();
  auto search = ctx.state(QString());
  auto refreshToken = ctx.state(0);
  ctx.observe(*c);
  ctx.observe(uptime);
  (void)*refreshToken;  // read so a refresh rebuilds the rows

  const std::vector<FilterDevRow> shown = matching(rows(*c, uptime), *search);
  ui::Views sections{ui::Section(
      QString(),
      ui::Views{ui::NavigationLink(
          std::function<ui::View()>(
              [c] { return ui::View(FilterTrafficInspectorView{{}, std::make_shared<FilterTrafficInspectorModel>(*c)}); }),
          ui::Label(QStringLiteral("Live traffic inspector"), QStringLiteral("waveform.path.ecg")))},
      QStringLiteral("Every DNS query the filter daemon sees + the verdict (blocked / forwarded / answered / dropped)."))};
  // The inspector link is not subject to the search, so it stays above this message.
  if (shown.empty())
    sections.push_back(ui::Section(ui::Views{ui::Text(QStringLiteral("No matches.")).foregroundStyle(ui::ShapeStyle::secondary())}));
  // Sections by group name; rows keep their build order inside each.
  std::map<QString, ui::Views> groups;
  // The map orders sections by name, not by the order rows() built them: "Block set" comes ahead
  // of "Runtime" although Runtime is added first.
  for (const FilterDevRow &r : shown) groups[r.group].push_back(diagnosticsValueRow(r.label, r.value, true).id(r.id()));
  for (auto &[group, rowViews] : groups) sections.push_back(ui::Section(group, std::move(rowViews)));

  return ui::List(sections)
      .searchable(search.binding(), QStringLiteral("Search filter internals"))
      .navigationTitle(QStringLiteral("Filter — Dev"))
      .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::automatic,
                                ui::Button([c, refreshToken] { platform::detach(refreshOverlay(c, refreshToken)); },
                                           ui::Image::system(QStringLiteral("arrow.clockwise")))
                                    .accessibilityLabel(QStringLiteral("Refresh"))}});
}

}  // namespace vantry
