/*
 * Draws one person's card: a title or a link into the chat, then a grid with a clay icon and a
 * caption for each habit slot. body() gathers the scores, picks the grid's sizes and has cell()
 * build each slot, while chatHeader() builds the link from the chat state. The static text helpers
 * feed both the visible text and the spoken labels, which keeps the two in agreement. Chat state
 * and buying marks arrive through callbacks; periodChatState() and sharedBuyingMarks() are the
 * versions backed by the shared services.
 */
#include "HabitPeriodIconsRow.h"

#include "Art/ClayHabitIcon.h"
#include "Habits/HabitAmounts.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/UnreadCountBadge.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"
#include "Social/PokeService.h"
#include "Wallet/HabitBuyingStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

namespace period_row_detail {

ui::Color secondaryText() { return colorFromHex(u"3C3C43").opacity(0.6); }

ui::Font serif(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return ui::Font::system(size, weight, ui::Font::Design::serif);
}

// Takes the first character of up to two words and passes over words that start with anything but
// a letter or digit: "big (red) dog" gives "BD". Skipping empty parts is what makes at(0) valid
// when spaces are doubled. The result is empty for a blank name or one made only of symbols.
QString initials(const QString &name) {
  QString letters;
  for (const QString &word : name.trimmed().split(u' ', Qt::SkipEmptyParts))
    if (letters.size() < 2 && word.at(0).isLetterOrNumber()) letters += word.at(0).toUpper();
  return letters;
}

// The friend's initials on a tinted circle (friends' pictures are not kept on this device yet).
ui::View avatar(const QString &name, double size) {
  const QString letters = initials(name);
  const ui::Color accent = ui::Color::accentColor();
  // A name without usable initials gets the person symbol, so the circle is never blank.
  const ui::View mark = letters.isEmpty()
                            ? ui::View(ui::Image::system(QStringLiteral("person.fill"))
                                           .font(ui::Font::system(size * 0.46))
                                           .foregroundColor(accent))
                            : ui::View(ui::Text(letters).font(serif(size / 2, ui::Font::Weight::semibold)).foregroundColor(accent));
  return ui::ZStack({ui::Circle().fill(accent.opacity(0.16)), mark}).frame(size, size);
}

// Hidden from accessibility because iconAccessibilityLabel() already says that the habit is being
// bought.
ui::View boughtBadge(double captionSize) {
  const ui::LinearGradient gold({colorFromHex(u"F7E27F"), colorFromHex(u"E3B94A"), colorFromHex(u"B8860B")},
                                ui::UnitPoint::topLeading(), ui::UnitPoint::bottomTrailing());
  return ui::Image::system(QStringLiteral("dollarsign"))
      .font(ui::Font::system(captionSize + 2, ui::Font::Weight::bold, ui::Font::Design::rounded))
      .foregroundStyle(gold)
      .frame(captionSize + 8, captionSize + 8)
      .accessibilityHidden();
}

}  // namespace period_row_detail

// Draws the icon without animation. The fraction is clamped because a score may exceed its goal:
// 1.3 is drawn as a full 1.0. An unknown score keeps its shape but is faded to 0.4.
ui::View FriendsClayStill::body() const {
  ClayHabitIcon icon;
  icon.kind = kind;
  icon.fraction = std::clamp(fraction, 0.0, 1.0);
  icon.filterOffSeconds = filterOffSeconds;
  icon.color = colorFromHex(colorHex);
  icon.animated = false;
  return ui::View(icon).opacity(isUnknown ? 0.4 : 1);
}

PeriodChatState periodChatState(const QString &friendUserId) {
  PokeService &pokes = PokeService::shared();
  PeriodChatState state;
  state.unread = pokes.unreadCount(friendUserId);
  const std::map<QString, Poke> &latest = pokes.latest.get();
  // A friend without an entry leaves state.latest empty, which chatPreview() words as "No messages
  // yet". The sender's id is carried along because the preview needs it to tell the two sides
  // apart.
  if (const auto it = latest.find(friendUserId); it != latest.end())
    state.latest = PeriodChatMessage{it->second.fromUserId, it->second.message, it->second.createdAt};
  // Every chat message is a poke row; only a nudge makes this a nudged day.
  std::vector<Poke> nudges;
  std::ranges::copy_if(pokes.sent.get(), std::back_inserter(nudges), isSuggestedNudge);
  state.nudgedToday = pokedToday(nudges, friendUserId, std::nullopt, platform::Date::now());
  return state;
}

// Both lambdas look the store up when called and capture nothing, so each read returns the marks
// as they are at that moment.
PeriodBuyingMarks sharedBuyingMarks() {
  return {[] { return HabitBuyingStore::shared().habitIds.get(); },
          [](const QString &habitId) { HabitBuyingStore::shared().setMarked(habitId); }};
}

HabitPeriodIconsRow::GridMetrics HabitPeriodIconsRow::gridMetrics(qint64 gridColumns) {
  // A stored setting outside 2 to 4 is pulled to the nearest end: 0 gives two columns, 7 gives
  // four. More columns mean smaller icons and captions. The default branch is the four-column
  // case.
  switch (std::clamp<qint64>(gridColumns, 2, 4)) {
    case 2: return {2, 112, 14};
    case 3: return {3, 86, 13};
    default: return {4, 64, 12};
  }
}

std::vector<QString> HabitPeriodIconsRow::missedHabitNames(const std::vector<HabitPeriodScore> &scores, bool unseen) {
  std::vector<QString> names;
  // Nothing can be called missed for a friend whose app has not reported, so the list stays empty.
  if (unseen) return names;
  for (const HabitPeriodScore &s : scores) {
    if (s.isUnknown) continue;
    // A filter coverage, when present, decides alone: 0.9995 passes as complete and 0.99 is
    // missed. Otherwise the days decide: 5 held of 7 eligible is missed, while 0 of 0 is not,
    // because no day counted yet.
    const bool missed = s.avgFilterCoverage ? *s.avgFilterCoverage < 0.999
                                            : s.daysEligible > 0 && s.daysHeld < s.daysEligible;
    if (missed) names.push_back(s.habit.name);
  }
  return names;
}

// Seen on Tuesday, the phrase is "today at" plus the time on Tuesday, "yesterday at" plus the time
// on Wednesday, and from Thursday on the weekday and date without a time. The locale shapes only
// the date and time; the surrounding words stay English.
QString HabitPeriodIconsRow::lastSeenPhrase(platform::Date date, platform::Date now, const QLocale &locale) {
  namespace DF = platform::DateFormat;
  const QString time = DF::styled(date, DF::Style::none, DF::Style::shortStyle, locale);
  if (platform::Calendar::isSameDay(date, now)) return QStringLiteral("today at ") + time;
  if (platform::Calendar::daysBetween(date, now) == 1) return QStringLiteral("yesterday at ") + time;
  return DF::fromTemplate(date, QStringLiteral("EEEMMMd"), locale);
}

// Trimming comes before the newline replacement, so line breaks at the ends vanish and only inner
// ones become spaces: "hi\nthere\n" gives "hi there". A sender other than the friend is taken to
// be the user.
QString HabitPeriodIconsRow::chatPreview(const std::optional<PeriodChatMessage> &latest, const QString &friendUserId) {
  if (!latest) return QStringLiteral("No messages yet");
  QString text = trimmedWhitespaceAndNewlines(latest->message);
  text.replace(u'\n', u' ');
  return latest->fromUserId == friendUserId ? text : QStringLiteral("You: ") + text;
}

// Unseen outranks the period, so no figure is shown for such a friend. When a longer period has no
// day count, the single space keeps the caption line's height and the cell stays level with its
// neighbours.
QString HabitPeriodIconsRow::caption(const HabitPeriodScore &score, HabitPeriod period, bool unseen) {
  if (unseen) return QStringLiteral("???");
  if (period == HabitPeriod::today) return score.displayValue();
  return score.heldOfDaysText().value_or(QStringLiteral(" "));
}

QString HabitPeriodIconsRow::iconAccessibilityLabel(const HabitPeriodScore &score, HabitPeriod period, bool unseen,
                                                   bool bought) {
  QString label = unseen ? score.habit.name + QStringLiteral(", unknown \u2014 they haven't opened the app since")
                         : slotAccessibilitySummary(score);
  // The figure under the icon comes first, as it is read on the screen.
  const QString shown = caption(score, period, unseen).trimmed();
  // The insertion point is the length of the habit's name, so the summary has to begin with that
  // name: "Run, …" with "5 of 7" becomes "Run, 5 of 7, …". The contains() test avoids reading a
  // figure twice, and the trim above makes a blank caption count as none.
  if (!unseen && !shown.isEmpty() && !label.contains(shown))
    label.insert(score.habit.name.size(), QStringLiteral(", ") + shown);
  if (bought) label += QStringLiteral(", being bought");
  return label;
}

QString HabitPeriodIconsRow::buyMenuTitle(const QString &habitName, bool bought) {
  return (bought ? QStringLiteral("Stop buying ") : QStringLiteral("Buy ")) + habitName;
}

// Leaves out the slots without a score. cell() still draws those as gaps, so this list can be
// shorter than the grid.
std::vector<HabitPeriodScore> HabitPeriodIconsRow::scores() const {
  std::vector<HabitPeriodScore> list;
  for (const FriendsHabitSlot &slot : slots)
    if (slot.score) list.push_back(*slot.score);
  return list;
}

// Requires title, pokeRecipient and titleDestination to be set, as they are used here without a
// check; body() tests all three before calling.
ui::View HabitPeriodIconsRow::chatHeader() const {
  namespace d = period_row_detail;
  const QString &userId = *pokeRecipient;
  // Without a chat callback the default state has no latest message, and the header is still
  // drawn.
  const PeriodChatState state = chat ? chat(userId) : PeriodChatState{};
  const bool unread = state.unread >= 1;
  const QString preview = chatPreview(state.latest, userId);
  // Stays empty when there is no message, no creation time or one that does not parse; the time is
  // then left out of both the title line and the spoken value.
  std::optional<QString> time;
  if (state.latest && state.latest->createdAt)
    if (const auto at = platform::Iso8601::parseEither(*state.latest->createdAt))
      time = messageTimeText(*at, platform::Date::now());

  const ui::View titleLine = ui::HStack(
      ui::VerticalAlignment::firstTextBaseline(), 8.0,
      {ui::Text(*title)
           .font(d::serif(19, unread ? ui::Font::Weight::semibold : ui::Font::Weight::regular))
           .foregroundColor(palette::ink())
           .lineLimit(1)
           .truncationMode(ui::TruncationMode::tail),
       ui::Spacer(0.0),
       ui::when(time.has_value(), [&] {
         // The higher layout priority lets the time keep its width, so a long name is the part
         // that gets truncated.
         return ui::View(ui::Text(time.value_or(QString()))
                             .font(ui::Font::caption().monospacedDigit())
                             .foregroundColor(unread ? ui::Color::accentColor() : d::secondaryText())
                             .lineLimit(1)
                             .layoutPriority(1));
       })});
  const ui::View trailing =
      unread ? ui::View(UnreadCountBadge(state.unread))
             : ui::View(ui::Image::system(QStringLiteral("chevron.right"))
                            .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                            .foregroundColor(d::secondaryText()));
  const ui::View previewLine = ui::HStack(
      ui::VerticalAlignment::center(), 8.0,
      {ui::Text(preview)
           .font(ui::Font::subheadline())
           .foregroundColor(unread ? palette::ink() : d::secondaryText())
           .lineLimit(2)
           .truncationMode(ui::TruncationMode::tail)
           .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
       trailing});
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {d::avatar(*title, 44),
                  ui::VStack(ui::HorizontalAlignment::leading(), 3.0, {titleLine, previewLine})})
          .contentShape(ui::AnyShape(ui::Rectangle()));

  // Spoken in order of importance: the unread count if any, then the preview, then the time.
  QStringList value;
  if (unread) value << QStringLiteral("%1 unread").arg(state.unread);
  value << preview;
  if (time) value << *time;
  const auto destination = titleDestination;
  const std::vector<QString> missed = missedHabitNames(scores(), unseenSince.has_value());
  // The link's closure holds copies of the destination and the missed names, so it does not depend
  // on this row still existing when it is tapped.
  return ui::View(NavigationLink([destination, missed] { return destination(missed); }, label))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityElement(ui::AccessibilityChildren::combine)
      .accessibilityIdentifier(QStringLiteral("friends-open-chat"))
      .accessibilityLabel(QStringLiteral("Chat with ") + *title)
      .accessibilityValue(value.join(QStringLiteral(", ")))
      .accessibilityHint(state.nudgedToday ? QStringLiteral("You already nudged ") + *title + QStringLiteral(" today")
                                           : QString());
}

ui::View HabitPeriodIconsRow::cell(const FriendsHabitSlot &slot, const GridMetrics &m,
                                   const std::set<QString> &bought) const {
  namespace d = period_row_detail;
  // An empty slot takes up the same icon height and caption line as a filled one, which keeps the
  // following habits in their columns. It is hidden from accessibility and has no menu.
  if (!slot.score)
    return ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                      {ui::Color::clear().frameMaxWidth().frame(std::nullopt, m.iconSize),
                       ui::Text(QStringLiteral(" ")).font(d::serif(m.captionSize))})
        .accessibilityHidden();
  const HabitPeriodScore &s = *slot.score;
  // The lookup uses the lower-case id, so the bought set has to hold lower-case ids. The menu
  // action below passes the id on unchanged.
  const bool isBought = bought.count(s.habit.id.toLower()) > 0;
  const bool unseen = unseenSince.has_value();

  FriendsClayStill still;
  still.kind = s.habit.kind;
  still.fraction = s.iconFraction();
  still.filterOffSeconds = s.avgFilterOffSeconds;
  still.colorHex = s.habit.colorHex;
  // Fading follows the score alone. unseenSince changes the caption and the spoken label but not
  // the icon.
  still.isUnknown = s.isUnknown;
  // The scale is applied after the frame, so the frame keeps the grid's icon size while the
  // drawing is larger: 64 is drawn at about 78. The badge is added afterwards and is therefore not
  // enlarged.
  ui::View icon = ui::View(still).frameMaxWidth().frame(std::nullopt, m.iconSize).scaleEffect(1.22);
  if (isBought) icon = icon.overlay(d::boughtBadge(m.captionSize), ui::Alignment::topTrailing());

  const ui::View content =
      ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                 {icon, ui::Text(caption(s, period, unseen))
                            .font(d::serif(m.captionSize).monospacedDigit())
                            .foregroundColor(d::secondaryText())
                            .lineLimit(1)
                            .minimumScaleFactor(0.7)})
          .contentShape(ui::AnyShape(ui::Rectangle()))  // the whole cell, clear parts of the icon included
          .accessibilityElement(ui::AccessibilityChildren::ignore)
          .accessibilityLabel(iconAccessibilityLabel(s, period, unseen, isBought));

  ui::View tappable = content;
  // With a destination but no iconOpens test, every scored cell is a link; with the test, it can
  // turn single habits down. A cell that does not open keeps its context menu.
  if (iconDestination && (!iconOpens || iconOpens(s))) {
    const auto destination = iconDestination;
    tappable = ui::View(NavigationLink([destination, s] { return destination(s); }, content))
                   .buttonStyle(VTHapticButtonStyle::plainTap())
                   .accessibilityAddTraits(ui::AccessibilityTrait::button);
  }
  const auto mark = buying.setMarked;
  const QString id = s.habit.id;
  return tappable.contextMenu(
      {ui::Button(buyMenuTitle(s.habit.name, isBought),
                  isBought ? QStringLiteral("dollarsign.circle") : QStringLiteral("dollarsign.circle.fill"),
                  [mark, id] {
                    // The callback may be absent, in which case the menu entry does nothing.
                    if (mark) mark(id);
                  })
           .accessibilityIdentifier(QStringLiteral("friends-buy-habit"))});
}

ui::View HabitPeriodIconsRow::body() const {
  namespace d = period_row_detail;
  ui::Views rows;
  if (title) {
    // The chat link needs both a recipient and a destination; with either one missing, the title
    // is plain text.
    if (pokeRecipient && titleDestination) {
      rows.push_back(chatHeader());
    } else {
      rows.push_back(
          ui::Text(*title).font(d::serif(20)).foregroundColor(palette::ink()).padding(ui::Edge::leading, 4));
    }
  }
  const std::vector<HabitPeriodScore> scored = scores();
  // Tests the scores and not the slots, so a card holding only empty slots also says "No habits
  // yet." In that case the unseen note, the grid and the extras are all left out.
  if (scored.empty()) {
    rows.push_back(ui::Text(QStringLiteral("No habits yet.")).font(d::serif(16)).foregroundColor(d::secondaryText()));
  } else {
    if (unseenSince)
      rows.push_back(ui::Text(QStringLiteral("Hasn't opened the app since ") +
                              lastSeenPhrase(*unseenSince, platform::Date::now()))
                         .font(d::serif(14))
                         .foregroundColor(d::secondaryText())
                         .padding(ui::Edge::leading, 4)
                         .accessibilityIdentifier(QStringLiteral("friends-unseen-note")));
    const GridMetrics m =
        gridMetrics(platform::UserDefaults::standard().integer(QStringLiteral("friends.gridColumns"), 4));
    // Fetched once for the whole grid, so all cells are drawn from the same set of marks.
    const std::set<QString> bought = buying.habitIds ? buying.habitIds() : std::set<QString>{};
    ui::Views cells;
    // The slot's id gives its cell a lasting identity across redraws, so ids must be unique within
    // a card.
    for (const FriendsHabitSlot &slot : slots) cells.push_back(cell(slot, m, bought).id(slot.id));
    // The parentheses matter: they make m.columns equal copies of one flexible column.
    std::vector<ui::GridItem> columns(size_t(m.columns), ui::GridItem::flexible(10, ui::infinity, 10));
    rows.push_back(ui::LazyVGrid(std::move(columns), ui::HorizontalAlignment::leading(), 10.0, std::move(cells))
                       .padding(ui::Edges::vertical(), 4)
                       .padding(ui::Edges::horizontal(), 2));
    rows.push_back(extras);
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(rows))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading());
}

}  // namespace vantry
