#include "EditDelayViews.h"

#include "AskAFriendPage.h"
#include "Habits/DelayWaiverService.h"

#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/DateFormat.h"
#include "platform/core/RelativeTime.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Task.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Transition.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View EditDelayBarButton::body() const {
  const bool on = delay.seconds > 0;
  const std::optional<QString> badge = delay.compactText();
  // A shorter delay waiting counts as something waiting too.
  const bool waiting = pendingCount >= 1 || delay.changeAt.has_value();
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 3.0,
                 {ui::Image::system(on ? QStringLiteral("lock.badge.clock.fill") : QStringLiteral("lock.open"))
                      .font(ui::Font::system(16, ui::Font::Weight::semibold)),
                  ui::when(badge.has_value(),
                           [&badge] {
                             return ui::Text(*badge)
                                 .font(ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::rounded)
                                           .weight(ui::Font::Weight::bold)
                                           .monospacedDigit())
                                 .lineLimit(1);
                           })})
          .fixedSize()
          .foregroundColor(on ? colorFromHex(u"000000") : ui::Color::secondary());
  const ui::View dot = ui::when(waiting, [this] {
    return ui::Circle().fill(accent).frame(7, 7).offset(5, -3);
  });
  return ui::Button(action, label.overlay(dot, ui::Alignment::topTrailing())
                                .frame(std::nullopt, 30)
                                .contentShape(ui::AnyShape(ui::Rectangle())))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QStringLiteral("edit-delay-button"))
      .accessibilityLabel(QStringLiteral("Edit delay"))
      .accessibilityValue(EditDelay::durationText(delay.seconds))
      .accessibilityHint(QStringLiteral("Opens the edit delay page"));
}

namespace {

const QString kSeparator = QStringLiteral("  \u00B7  ");
const QString kDash = QStringLiteral(" \u2013 ");

const ui::Color &bannerInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}


QCoro::Task<> refreshMineOnAppear(platform::CancellationToken) { co_await DelayWaiverService::shared().refreshMine(); }

QCoro::Task<> withdrawAsk(DelayWaiverTarget target) { co_await DelayWaiverService::shared().withdraw(target); }

ui::View askEntry(const EditDelayPendingRow &row, const ui::Color &accent) {
  if (!row.waiverTarget || row.waiverSubject.isEmpty()) return ui::EmptyView();
  const DelayWaiverService &waivers = DelayWaiverService::shared();
  if (const std::optional<DelayWaiver> asked = waivers.waiverFor(*row.waiverTarget))
    if (const std::optional<QString> name = waivers.friendName(asked->toUserId))
      return ui::Text(QStringLiteral("Asked ") + *name)
          .font(ui::Font::footnote())
          .fontWeight(ui::Font::Weight::semibold)
          .foregroundColor(accent.opacity(0.7))
          .lineLimit(1)
          .accessibilityIdentifier(QStringLiteral("edit-delay-asked"));
  AskAFriendPage page{{}, *row.waiverTarget, row.waiverSubject, row.detailText(), row.landsAt};
  return NavigationLink([page] { return ui::View(page); },
                        ui::Text(QStringLiteral("Ask a friend"))
                            .font(ui::Font::footnote())
                            .fontWeight(ui::Font::Weight::semibold)
                            .foregroundColor(accent)
                            .lineLimit(1))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QStringLiteral("edit-delay-ask"));
}

ui::View pendingRowView(const EditDelayPendingRow &row, const ui::Color &accent, ui::State<bool> showExplanation) {
  auto cancel = [cancel = row.cancel, target = row.waiverTarget] {
    if (cancel) cancel();
    // The page has dropped the change; no friend should be left with an ask for it.
    if (target) withdrawAsk(*target);
  };
  return ui::VStack(
      ui::HorizontalAlignment::leading(), 6.0,
      {EditDelayPendingBanner::changeSummary(row.changes).font(ui::Font::footnote()),
       ui::HStack(ui::VerticalAlignment::center(), 4.0,
                  {ui::Text(QStringLiteral("Applies at ") +
                            platform::DateFormat::styled(row.landsAt, platform::DateFormat::Style::none,
                                                         platform::DateFormat::Style::shortStyle)),
                   ui::Button(
                       [showExplanation] {
                         ui::withAnimation(ui::Animation::spring(0.22, 0.85),
                                           [&] { showExplanation = !*showExplanation; });
                       },
                       ui::Image::system(*showExplanation ? QStringLiteral("info.circle.fill") : QStringLiteral("info.circle"))
                           .font(ui::Font::caption())
                           .fontWeight(ui::Font::Weight::semibold)
                           .foregroundColor(accent)
                           .frame(24, 20))
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .accessibilityLabel(QStringLiteral("What the edit delay means"))
                       .accessibilityIdentifier(QStringLiteral("edit-delay-explain")),
                   ui::Spacer(8), askEntry(row, accent),
                   ui::Button(std::move(cancel), ui::Text(QStringLiteral("Cancel"))
                                                     .font(ui::Font::footnote())
                                                     .fontWeight(ui::Font::Weight::semibold)
                                                     .foregroundColor(accent))
                       .buttonStyle(VTHapticButtonStyle::plainTap())})
           .font(ui::Font::caption())
           .foregroundStyle(ui::ShapeStyle::secondary())});
}

}  // namespace

QString EditDelayPendingRow::detailText() const {
  QStringList parts;
  for (const EditDelayValueChange &c : changes) {
    QString value = c.from == c.to ? c.to : c.from + kDash + c.to;
    if (c.label) value = *c.label + u' ' + value;
    parts << value;
  }
  return parts.join(kSeparator);
}

platform::Date EditDelayPendingBanner::soonestLanding(const std::vector<EditDelayPendingRow> &rows, platform::Date now) {
  if (rows.empty()) return now;
  platform::Date soonest = rows.front().landsAt;
  for (const EditDelayPendingRow &r : rows) soonest = std::min(soonest, r.landsAt);
  return soonest;
}

QString EditDelayPendingBanner::headline(size_t rowCount) {
  if (rowCount < 2) return QStringLiteral("Change applies in");
  return QStringLiteral("Soonest of ") + QString::number(rowCount) + QStringLiteral(" applies in");
}

QString EditDelayPendingBanner::toggleLabel(size_t rowCount) {
  if (rowCount < 2) return QStringLiteral("Change waiting");
  return QString::number(rowCount) + QStringLiteral(" changes waiting");
}

double EditDelayPendingBanner::elapsedFraction(const std::vector<EditDelayPendingRow> &rows, double totalSeconds,
                                               platform::Date t) {
  if (!(totalSeconds > 0)) return 0;
  const double remaining = std::max(0.0, soonestLanding(rows, t).timeIntervalSince(t));
  return std::clamp(1.0 - remaining / totalSeconds, 0.0, 1.0);
}

ui::Text EditDelayPendingBanner::changeSummary(const std::vector<EditDelayValueChange> &changes) {
  const ui::ShapeStyle secondary = ui::ShapeStyle::secondary();
  ui::Text out(QString{});
  bool first = true;
  for (const EditDelayValueChange &c : changes) {
    if (!first) out = out + ui::Text(kSeparator).foregroundStyle(secondary);
    first = false;
    if (c.label) out = out + ui::Text(*c.label + u' ').foregroundStyle(secondary);
    const ui::Text to = ui::Text(c.to).fontWeight(ui::Font::Weight::semibold).foregroundColor(bannerInk());
    if (c.from == c.to) {
      out = out + to;
    } else {
      out = out + ui::Text(c.from).strikethrough().foregroundStyle(secondary) + ui::Text(kDash).foregroundStyle(secondary) + to;
    }
  }
  return out;
}

ui::View EditDelayPendingBanner::body(ui::Context &ctx) const {
  auto isOpen = ctx.state(false);
  auto showExplanation = ctx.state(false);
  ctx.observe(DelayWaiverService::shared());
  const bool open = *isOpen;
  const bool hasBar = totalSeconds > 0;
  const platform::Date soonest = soonestLanding(rows, platform::Clock::now());

  // Ticks fall on whole seconds before the landing, and the text shows the whole seconds left
  // (rounded up): a rebuild between ticks shows the same text as the tick before it.
  ui::View countdown = ui::TimelineView(ui::TimelineSchedule::periodic(soonest, 1.0),
                                        [soonest](const ui::TimelineContext &t) {
                                          const double left = std::ceil(soonest.timeIntervalSince(t.date));
                                          const platform::Date shown = soonest.addingTimeInterval(-left);
                                          return ui::View(ui::Text(platform::relativeTimeText(soonest, shown))
                                                              .font(ui::Font::title3())
                                                              .fontWeight(ui::Font::Weight::semibold)
                                                              .monospacedDigit()
                                                              .foregroundColor(bannerInk())
                                                              .lineLimit(1));
                                        });
  ui::View header =
      ui::Button(
          [isOpen] { ui::withAnimation(ui::Animation::spring(0.26, 0.85), [&] { isOpen = !*isOpen; }); },
          ui::HStack(ui::VerticalAlignment::center(), 14.0,
                     {ui::Image::system(QStringLiteral("hourglass"))
                          .font(ui::Font::system(16, ui::Font::Weight::semibold))
                          .foregroundColor(accent)
                          .frame(36, 36)
                          .background(ui::Circle().fill(accent.opacity(0.16))),
                      ui::VStack(ui::HorizontalAlignment::leading(), 1.0,
                                 {ui::Text(headline(rows.size())).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()),
                                  countdown}),
                      ui::Spacer(8),
                      ui::Image::system(QStringLiteral("chevron.up"))
                          .font(ui::Font::footnote())
                          .fontWeight(ui::Font::Weight::bold)
                          .foregroundStyle(ui::ShapeStyle::secondary())
                          .rotationEffect(ui::Angle::degrees(open ? 180 : 0))})
              .padding(ui::EdgeInsets(16, 18, hasBar ? 12 : 16, 18))
              .contentShape(ui::Rectangle()))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityLabel(toggleLabel(rows.size()))
          .accessibilityHint(QStringLiteral("Shows what changes and when"))
          .accessibilityIdentifier(QStringLiteral("edit-delay-pending-toggle"));

  ui::Views parts{header};
  if (hasBar) {
    const auto rowsCopy = rows;
    const double total = totalSeconds;
    const ui::Color a = accent;
    parts.push_back(ui::TimelineView(ui::TimelineSchedule::periodic(soonest, 1.0),
                                     [rowsCopy, total, a](const ui::TimelineContext &t) {
                                       const double fraction = elapsedFraction(rowsCopy, total, t.date);
                                       return ui::View(ui::GeometryReader([fraction, a](const ui::GeometryProxy &g) {
                                                return ui::View(ui::ZStack(ui::Alignment::leading(),
                                                                           {ui::Capsule().fill(a.opacity(0.16)),
                                                                            ui::Capsule()
                                                                                .fill(a.opacity(0.8))
                                                                                .frame(std::max(4.0, g.size().width() * fraction), 4)}));
                                              }).frame(std::nullopt, 4))
                                           .animation(ui::Animation::linear(1.0), fraction);
                                     })
                        .padding(ui::EdgeInsets(0, 18, open ? 14 : 16, 18))
                        .accessibilityHidden(true));
  }
  if (open) {
    ui::Views list{ui::Divider().opacity(0.5)};
    const size_t shown = std::min<size_t>(rows.size(), kVisibleRows);
    for (size_t i = 0; i < shown; ++i)
      list.push_back(pendingRowView(rows[i], accent, showExplanation).id(ui::AnyHashable(rows[i].id)));
    if (rows.size() > shown)
      list.push_back(ui::Text(QStringLiteral("+") + QString::number(qint64(rows.size() - shown)) + QStringLiteral(" more waiting."))
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::ShapeStyle::secondary()));
    if (*showExplanation)
      list.push_back(ui::Text(explanation).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()));
    parts.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 14.0, std::move(list))
                        .padding(ui::EdgeInsets(0, 18, 18, 18))
                        .transition(ui::Transition::fade()));
  }
  const ui::UnevenRoundedRectangle shape(24, 0, 0, 24);
  return centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(parts))
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .background(ui::ZStack({shape.fill(ui::ShapeStyle::material(ui::Material::regular)), shape.fill(accent.opacity(0.1)),
                              shape.strokeBorder(accent.opacity(0.22), 1)})
                      .shadow(ui::Color::black().opacity(0.14), 18, 0, -4)
                      .ignoresSafeArea(ui::Edges::of(ui::Edge::bottom))), 640)
      .accessibilityIdentifier(QStringLiteral("edit-delay-pending"))
      .task(&refreshMineOnAppear);
}

ui::View EditDelayPendingBannerInset::body() const {
  ui::View banner = ui::when(!rows.empty(), [this] {
    return ui::View(EditDelayPendingBanner{{}, rows, accent, explanation, totalSeconds})
        .padding(ui::Edge::top, 16)
        .transition(ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::fade()));
  });
  return ui::Group({banner}).animation(ui::Animation::spring(0.42, 0.86), double(rows.size()));
}

}  // namespace vantry
