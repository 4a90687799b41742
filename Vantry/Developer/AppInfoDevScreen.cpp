/*
 * Builds the page in two steps: rows() gathers flat records that each name their section, and
 * body() groups neighbouring records with the same section name into list sections. The grouping
 * looks only at the previous name, so records of one section must stay together in rows().
 */
#include "AppInfoDevScreen.h"

#include "BuildInfo.h"

#include "filter-model/src/FilterDeviceID.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/List.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

namespace {

const QString kDash = QStringLiteral("—");

// Only a missing value becomes the dash; an empty text that is present is shown as it is.
QString orDash(const std::optional<QString> &s, const QString &dash = kDash) { return s ? *s : dash; }

}  // namespace

ui::View devValueRow(const QString &label, ui::View value) {
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                    {ui::Text(label).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()), ui::Spacer(),
                     std::move(value)});
}

std::vector<AppInfoRow> AppInfoDevScreen::rows() {
  const QString build = QStringLiteral("Build"), account = QStringLiteral("Account");
  const AppBundleInfo bundle = AppBundleInfo::current();
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  return {
      {build, QStringLiteral("Commit"), QString::fromLatin1(buildCommit())},
      {build, QStringLiteral("Branch"), QString::fromLatin1(buildBranch())},
      {build, QStringLiteral("Commit count"), QString::fromLatin1(buildCommitCount())},
      {build, QStringLiteral("Bundle id"), orDash(bundle.identifier)},
      {build, QStringLiteral("Version"), orDash(bundle.shortVersion)},
      {build, QStringLiteral("Build number"), orDash(bundle.buildVersion)},
      {account, QStringLiteral("User id"), orDash(defaults.string(QStringLiteral("user_id")), QStringLiteral("— signed out"))},
      {account, QStringLiteral("Email"), orDash(defaults.string(QStringLiteral("user_email")))},
      {account, QStringLiteral("Filter device id"), FilterDeviceID::current()},
  };
}

ui::View AppInfoDevScreen::body(ui::Context &) const {
  ui::Views sections;
  QString current;
  ui::Views rowViews;
  // Closes the section being gathered. It reads the title from current, so it must run before
  // current changes; the clear gives the moved-from vector a known empty state for the next
  // section.
  const auto flush = [&] {
    if (!rowViews.empty()) sections.push_back(ui::Section(current, std::move(rowViews)));
    rowViews.clear();
  };
  for (const AppInfoRow &r : rows()) {
    if (r.section != current) {
      // On the first row nothing is gathered yet, so no section is added. At the seventh, "User
      // id", the six Build rows are closed under their title.
      flush();
      current = r.section;
    }
    rowViews.push_back(devValueRow(r.label, ui::Text(r.value)
                                                 .font(ui::Font::footnote().monospaced())
                                                 .multilineTextAlignment(ui::TextAlignment::trailing)
                                                 .textSelection(true)
                                                 .accessibilityIdentifier(QStringLiteral("appinfo-") + r.label)));
  }
  // The loop closes a section only when the next begins, so the last one, the three Account rows,
  // is added here.
  flush();
  return ui::List(sections);
}

}  // namespace vantry
