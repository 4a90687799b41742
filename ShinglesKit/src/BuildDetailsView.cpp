/*
 * Lays out a read-only form that pairs the running application's version and build with the
 * repository facts handed over in `config`. Application values pass through `orQuestionMark`, so a
 * missing one reads "?"; config values go into their rows as they are, so an empty one shows
 * nothing beside its title. No state is kept: both groups are read again whenever the body runs.
 */
#include "BuildDetailsView.h"

#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>
#include <QVariant>

namespace shingles {

namespace {

QString orQuestionMark(const QString &text) { return text.isEmpty() ? QStringLiteral("?") : text; }

// Combining the children makes title and value one accessibility element, so they are announced
// together.
ui::View valueRow(const QString &title, const QString &value) {
  return shinglesListRow(ui::HStack({ui::Text(title), ui::Spacer(),
                                     ui::Text(value).foregroundStyle(ShinglesTheme::current().textSecondary)})
                             .accessibilityElement(ui::AccessibilityChildren::combine));
}

}  // namespace

QString appShortVersion() {
  return orQuestionMark(QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString());
}

QString appBuildNumber() {
  // The property is read through the instance, so a null one must be turned away first.
  if (!QCoreApplication::instance()) return QStringLiteral("?");
  // The packaging sets it as text; anything else counts as missing.
  const QVariant build = QCoreApplication::instance()->property("buildVersion");
  // Testing the type id keeps toString from converting: a property holding the int 42 would
  // otherwise read "42", but here it gives "?".
  return orQuestionMark(build.typeId() == QMetaType::QString ? build.toString() : QString());
}

ui::View BuildDetailsView::body(ui::Context &) const {
  const auto header = [](const QString &title) { return shinglesSectionHeader(ui::Text(title)); };
  return shinglesFullBackground(
             shinglesHiddenScrollBackground(ui::Form(
                 {ui::Section(header(QStringLiteral("App")),
                              {valueRow(QStringLiteral("Version"), appShortVersion()),
                               valueRow(QStringLiteral("Build"), appBuildNumber()),
                               valueRow(QStringLiteral("Commit #"), config.commitCount)}),
                  ui::Section(header(QStringLiteral("Repository")),
                              {valueRow(QStringLiteral("Repo"), config.githubRepo),
                               valueRow(QStringLiteral("Branch"), config.githubBranch),
                               valueRow(QStringLiteral("Path"), config.shinglesPath),
                               valueRow(QStringLiteral("Commit"), config.currentCommitHash),
                               valueRow(QStringLiteral("Last commit"), config.currentCommitMessage)})})))
      .navigationTitle(QStringLiteral("Build Details"));
}

}  // namespace shingles
