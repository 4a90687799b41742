/*
 * Turns an item and two flags into a list row, working everything out from those inputs on each
 * build and remembering nothing in between. The static helpers decide the opacity, the ahead
 * wording and the status, and body() lays out what they return. The status view is built first and
 * moved into the row last, so one trailing place shows one state at a time. The ahead and upload
 * pills are decided apart from that status and can stand beside it.
 */
#include "ShingleRow.h"

#include "ChatTextLayout.h"
#include "ShinglesTheme.h"

#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace shingles {

namespace {

using ui::Color;
using ui::View;

// The insets go in as (v, h, v, h), so h = 8 and v = 4 leave 4 above and below and 8 at each side.
// The background follows the padding so that the capsule covers the padded area and not just the
// text.
View pill(const QString &symbol, const QString &text, ui::Font::Weight weight, const Color &ink, double h, double v,
          const Color &fill) {
  return ui::HStack(ui::VerticalAlignment::center(), 4,
                    {ui::Image::system(symbol).font(ui::Font::caption2()),
                     ui::Text(text).font(ui::Font::caption2()).fontWeight(weight)})
      .foregroundStyle(ink)
      .padding(ui::EdgeInsets(v, h, v, h))
      .background(fill, ui::AnyShape(ui::Capsule()));
}

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// copied and returned freely.
struct KindGlyph {
  const char *symbol;
  const char *label;
};

// oneShot leaves the switch for the final return, which also gives a glyph for a value outside the
// enum.
KindGlyph kindGlyph(ShingleWorkKind kind) {
  switch (kind) {
    case ShingleWorkKind::plan: return {"scroll", "Plan"};
    case ShingleWorkKind::iterate: return {"arrow.triangle.2.circlepath", "Iterate"};
    case ShingleWorkKind::oneShot: break;
  }
  return {"drop.fill", "One shot"};
}

}  // namespace

// Criticality counts only once the fix is ahead: otherwise 1 is returned before the flag is looked
// at.
double ShingleRow::rowOpacity(const ShingleItem &item) {
  if (!item.fixIsAheadOfBuild()) return 1;
  return item.isCritical ? 0.75 : 0.45;
}

QString ShingleRow::aheadText(const ShingleItem &item) {
  // The count is optional. A missing one, 0 or a negative number gets the general wording, so "0
  // commits ahead" cannot appear.
  const auto n = item.commitsAheadOfBuild();
  if (!n || *n < 1) return QStringLiteral("Update available");
  return QStringLiteral("%1 commit%2 ahead").arg(*n).arg(*n == 1 ? "" : "s");
}

// The order of the tests is the priority: a commit in progress hides everything else, and a
// working agent hides the verdict. A failed item with an agent named shows working, but once its
// fix is ahead of this build the same item shows failed again.
ShingleRow::Status ShingleRow::status(const ShingleItem &item, bool isCommitting) {
  if (isCommitting) return Status::committing;
  if (item.workingOn && !item.workingOn->isEmpty() && !item.fixIsAheadOfBuild()) return Status::working;
  switch (item.verdict.kind()) {
    case ShingleVerdict::Kind::passed: return Status::passed;
    case ShingleVerdict::Kind::failed: return Status::failed;
    case ShingleVerdict::Kind::pending: break;
  }
  return Status::none;
}

View ShingleRow::body() const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const bool ahead = item.fixIsAheadOfBuild();
  using W = ui::Font::Weight;

  View slot;
  switch (status(item, isCommitting)) {
    case Status::committing:
      slot = ui::HStack(ui::VerticalAlignment::center(), 4,
                        {ui::ProgressView().controlSize(ui::ControlSize::small),
                         ui::Text(QStringLiteral("Committing…")).font(ui::Font::caption2()).foregroundStyle(t.textSecondary)});
      break;
    case Status::working:
      // The children are ignored so that assistive tools get the full sentence instead of the
      // symbol and the short word.
      slot = pill("sparkles", "Working", W::semibold, t.info, 8, 4, t.info.opacity(0.15))
                 .accessibilityElement(ui::AccessibilityChildren::ignore)
                 .accessibilityLabel(QStringLiteral("An agent is working on this item"));
      break;
    case Status::passed:
    case Status::failed: {
      // The two verdicts share a case and one colour, so the symbol and the identifier alone tell
      // them apart.
      const bool passed = status(item, isCommitting) == Status::passed;
      slot = ui::Image::system(passed ? "checkmark.circle.fill" : "xmark.circle.fill")
                 .font(ui::Font::title3())
                 .foregroundStyle(t.icon)
                 .accessibilityIdentifier(passed ? "shingle-row-passed" : "shingle-row-failed");
      break;
    }
    case Status::none: slot = ui::EmptyView(); break;
  }

  const KindGlyph glyph = kindGlyph(item.workKind);
  View text = ui::VStack(
      ui::HorizontalAlignment::leading(), 4,
      {ui::when(item.isCritical,
                [&] {
                  return pill("exclamationmark.triangle.fill", "Critical", W::bold, t.danger, 7, 3, t.danger.opacity(0.15))
                      .accessibilityElement(ui::AccessibilityChildren::ignore)
                      .accessibilityLabel(QStringLiteral("Critical — breaks the whole workflow"));
                }),
       ui::Text(firstLinePreview(item.title, kTitleLimit)).font(ShinglesTheme::serifHeadline()).fontWeight(W::regular).lineLimit(2),
       ui::when(item.latestCommitCount.has_value(), [&] {
         // value_or keeps the read valid without a count; the line is shown only when there is
         // one.
         return ui::Text(QStringLiteral("Commit #%1").arg(item.latestCommitCount.value_or(0)))
             .font(ui::Font::caption2())
             .foregroundStyle(t.textSecondary);
       })});

  // The children stand in display order, with the spacer pushing the pills and the slot to the
  // trailing edge. text and slot are moved in here, so neither may be used afterwards. The opacity
  // comes last and dims the whole row, pills included.
  return ui::HStack(ui::VerticalAlignment::center(), 12,
                    {ui::when(item.isCritical,
                              [&] { return ui::Capsule().fill(t.danger).frame(3, std::nullopt).frameMaxHeight().accessibilityHidden(); }),
                     ui::when(showIcon,
                              [&] {
                                return ui::Image::system(glyph.symbol)
                                    .font(ui::Font::title3())
                                    .foregroundStyle(t.icon)
                                    .frame(32, std::nullopt)
                                    .accessibilityLabel(glyph.label);
                              }),
                     std::move(text), ui::Spacer(),
                     ui::when(ahead, [&] { return pill("arrow.triangle.2.circlepath", aheadText(item), W::medium, t.warning, 6, 3, t.warning.opacity(0.15)); }),
                     ui::when(item.isPendingUpload,
                              [&] {
                                // A stuck upload matters only while the item is still pending; the
                                // stuck flag alone shows no pill.
                                return item.isUploadStuck
                                           ? pill("exclamationmark.icloud", "Upload failed", W::semibold, t.danger, 8, 4, t.danger.opacity(0.12))
                                           : pill("icloud.and.arrow.up", "Pending", W::semibold, t.textSecondary, 8, 4, t.neutral.opacity(0.12));
                              }),
                     std::move(slot)})
      .padding(ui::EdgeInsets(4, 0, 4, 0))
      .opacity(rowOpacity(item));
}

}  // namespace shingles
