/*
 * Turns pasted, imported or exported site lists into a changed block set plus one message. Paste
 * and file import both end in transfer_detail::applyText, which reads the current set through the
 * hooks, has importListText merge the names into a copy, saves that copy if there is one and then
 * alerts. Export and copy go the other way and leave the set as it is. The two file panel calls
 * finish in callbacks, so these carry their own copies of the hooks they use.
 */
#include "FilterListTransfer.h"

#include "platform/system/FilePanel.h"
#include "platform/system/Pasteboard.h"

namespace vantry {

QString listSideTitle(FilterListSide side) {
  return side == FilterListSide::allowed ? QStringLiteral("Allowed") : QStringLiteral("Blocked");
}

QString listCopiedMessage(int count, FilterListSide side) {
  // Only a count of 1 drops the plural "s", so 0 reads "Copied 0 … sites".
  return QStringLiteral("Copied %1 %2 site%3 to the clipboard.")
      .arg(count)
      .arg(rawValue(side), count == 1 ? QString() : QStringLiteral("s"));
}

QString noDomainsFoundMessage() {
  return QStringLiteral("No site domains found in that text. Use one domain per line (e.g. youtube.com).");
}

QString listImportedMessage(int added, int skipped, FilterListSide side, double effectiveDelaySeconds) {
  QString text = QStringLiteral("Imported %1 into %2").arg(added).arg(listSideTitle(side));
  if (skipped > 0) text += QStringLiteral(" (%1 already present)").arg(skipped);
  // The delay sentence needs a name that was really added: an import of 0 new and 3 known allows
  // ends in a plain full stop even while a delay is set.
  if (side == FilterListSide::allowed && added > 0 && effectiveDelaySeconds > 0)
    text += QStringLiteral(". New allows wait out the edit delay before they land.");
  else
    text += QLatin1Char('.');
  return text;
}

FilterListImport importListText(const FilterBlockSet &set, const QString &text, FilterListSide side,
                                platform::Date now) {
  const std::vector<QString> names = parseFilterListText(text);
  if (names.empty()) return {std::nullopt, noDomainsFoundMessage()};
  // Work happens on a copy, so the caller's set stays untouched until the result is saved.
  FilterBlockSet changed = set;
  const auto [added, skipped] = changed.importDomains(names, side, now);
  // The message reads the delay from the changed set, so it has to be built before the set is
  // moved into the result.
  const QString message = listImportedMessage(added, skipped, side, clampFilterEditDelay(changed.lockDelaySeconds));
  return {std::move(changed), message};
}

namespace FilterListTransfer {

QString suggestedFileName(FilterListSide side) {
  return side == FilterListSide::allowed ? QStringLiteral("allowed-sites.txt") : QStringLiteral("blocked-sites.txt");
}

namespace transfer_detail {
void applyText(const FilterListTransferHooks &hooks, const QString &text, FilterListSide side) {
  FilterListImport result = importListText(hooks.blockSet(), text, side, platform::Date::now());
  if (result.set) hooks.save(*result.set);
  hooks.alert(result.message);
}
}  // namespace transfer_detail

void exportList(const FilterListTransferHooks &hooks, FilterListSide side) {
  const QByteArray bytes = hooks.blockSet().exportText(side).toUtf8();
  platform::FilePanel::exportDocument(bytes, suggestedFileName(side), platform::FilePanel::plainTextFilters(),
                                      [alert = hooks.alert](platform::Result<std::optional<QString>> done) {
                                        if (!done.ok())
                                          alert(QStringLiteral("Export failed: ") +
                                                done.error().localizedDescription());
                                      });
}

void importList(const FilterListTransferHooks &hooks, FilterListSide side) {
  platform::FilePanel::openDocuments(
      platform::FilePanel::plainTextFilters(), false, [hooks, side](platform::FilePanelAnswer answer) {
        if (!answer.ok()) {
          hooks.alert(QStringLiteral("Import failed: ") + answer.error().localizedDescription());
          return;
        }
        // An answer without a file ends silently; the check also keeps front() off an empty list.
        if (answer.value().empty()) return;
        const platform::Result<QString> text = platform::FilePanel::readText(answer.value().front());
        if (!text.ok()) {
          hooks.alert(QStringLiteral("Couldn’t read that file: ") + text.error().localizedDescription());
          return;
        }
        transfer_detail::applyText(hooks, text.value(), side);
      });
}

void copyList(const FilterListTransferHooks &hooks, FilterListSide side) {
  // One snapshot feeds both the text and the count, so a change in between cannot make them
  // disagree.
  const FilterBlockSet set = hooks.blockSet();
  platform::Pasteboard::clearContents();
  platform::Pasteboard::setString(set.exportText(side));
  hooks.alert(listCopiedMessage(int(set.listDomains(side).size()), side));
}

void pasteIntoList(const FilterListTransferHooks &hooks, FilterListSide side) {
  const QString text = platform::Pasteboard::string();
  // The clipboard holds no text at all: the platform gives an empty string then.
  if (text.isEmpty()) {
    hooks.alert(QStringLiteral("Clipboard is empty."));
    return;
  }
  transfer_detail::applyText(hooks, text, side);
}

}  // namespace FilterListTransfer
}  // namespace vantry
