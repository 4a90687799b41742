// The middle of the friend chat: day headers, one bubble per entry with its
// card, the answer buttons on the friend's open asks, and the bottom anchor.
#include "FriendChatPage.h"

#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/Screens/FriendChatLinks.h"
#include "Social/FriendChatStyle.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace {

using friend_chat::ink;
using friend_chat::secondaryInk;
ui::Color accent() { return ui::Color::accentColor(); }

// Built on the first call and shared from then on. Only contracts for which bothHeld() is true are
// filled with it.
const ui::LinearGradient &contractGoldGradient() {
  static const ui::LinearGradient gold(
      ui::Gradient({{colorFromHex(u"F7E27F").opacity(0.45), 0.0},
                    {colorFromHex(u"E3B94A").opacity(0.38), 0.5},
                    {colorFromHex(u"B8860B").opacity(0.3), 1.0}}),
      ui::UnitPoint::topLeading(), ui::UnitPoint::bottomTrailing());
  return gold;
}

ui::View titleLine(const QString &title, const char *symbol) {
  return ui::Label(title, QString::fromLatin1(symbol))
      .font(ui::Font::caption())
      .fontWeight(ui::Font::Weight::semibold)
      .foregroundColor(secondaryInk());
}
ui::View mainLine(const QString &text, ui::Color color = ink()) {
  return ui::Text(text).font(ui::Font::system(16, ui::Font::Weight::semibold)).foregroundColor(color);
}
ui::View secondaryLine(const QString &text) {
  return ui::Text(text).font(ui::Font::footnote()).foregroundColor(secondaryInk());
}
ui::View waitingLine(const QString &friendName) {
  return ui::Text(QStringLiteral("Waiting on ") + friendName)
      .font(ui::Font::caption())
      .fontWeight(ui::Font::Weight::semibold)
      .foregroundColor(secondaryInk());
}

// What a row needs besides its entry, read once per pass.
struct RowContext {
  // Shared ownership, because an answer's coroutine can still be running after the pass that drew
  // the buttons.
  std::shared_ptr<FriendChatModel> model;
  // Empty when no user is signed in. Then no entry counts as the user's own, and the ask cards
  // leave out their buttons.
  std::optional<QString> me;
  QString friendName;
  // One clock reading for the pass, so day headers, time left and contract states agree with each
  // other.
  platform::Date now;
  // Ids of the entries whose answer is on its way. The ask cards look up their own entry id here
  // to disable their buttons.
  std::set<QString> answering;
};

// The side comes from the entry's sideUserId(). Without a signed-in user the whole thread is drawn
// on the friend's side.
bool isMine(const FriendChatEntry &e, const RowContext &c) { return c.me && e.sideUserId() == *c.me; }

// Like answerExceptionTask below, this takes its arguments by value: it runs detached, so its
// frame has to own the model share and the ask it answers.
QCoro::Task<> answerWaiverTask(std::shared_ptr<FriendChatModel> model, DelayWaiver waiver, bool approved) {
  co_await model->answerWaiver(std::move(waiver), approved);
}
QCoro::Task<> answerExceptionTask(std::shared_ptr<FriendChatModel> model, FriendContractException exception,
                                  bool approved) {
  co_await model->answerException(std::move(exception), approved);
}

// The two answers of an open ask; disabled while one is on its way.
ui::View answerButtons(const QString &yes, const QString &no, const QString &idPrefix, bool busy,
                       std::function<void(bool)> answer) {
  const auto button = [&](const QString &title, bool approved, ui::Color color, const QString &id) {
    // The answer callback is captured by value because the tap comes long after answerButtons has
    // returned. The outer lambda may capture by reference, since it is only called within this
    // function.
    return ui::Button([answer, approved] { answer(approved); },
                      ui::Text(title).font(ui::Font::footnote()).fontWeight(ui::Font::Weight::semibold).foregroundColor(color))
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .disabled(busy)
        .accessibilityIdentifier(id);
  };
  // The ids are the prefix plus the answer: "friend-chat-waiver-" gives "friend-chat-waiver-allow"
  // and "friend-chat-waiver-deny". They are the same on each card of a kind and do not name the
  // entry.
  return ui::HStack(ui::VerticalAlignment::center(), 8.0, {
                        button(yes, true, accent(), idPrefix + QStringLiteral("allow")),
                        button(no, false, secondaryInk(), idPrefix + QStringLiteral("deny")),
                        ui::when(busy, [] { return ui::View(ui::ProgressView()).controlSize(ui::ControlSize::small); }),
                    })
      .padding(ui::Edge::top, 2);
}

// Shows the ask and, while decidedAt is empty, what can happen next: a waiting line on the user's
// own ask, two buttons on the friend's. Once decided, the card has neither; the decision is drawn
// by the waiverAnswer kind in bubbleContent.
ui::View waiverCard(const DelayWaiver &w, bool mine, const RowContext &c, const QString &entryId) {
  ui::Views lines{
      titleLine(mine ? QStringLiteral("You asked to skip the delay") : c.friendName + QStringLiteral(" asked to skip the delay"),
                "lock.open.rotation"),
      mainLine(w.subject),
  };
  if (w.detail && !w.detail->isEmpty()) lines.push_back(secondaryLine(*w.detail));
  // Left out when waiverTimeLeft has nothing to give. This does not depend on the decision, so a
  // decided card can still carry the line.
  if (const auto left = waiverTimeLeft(w.landsAt, c.now))
    lines.push_back(secondaryLine(QStringLiteral("Lands on its own in ") + *left + u'.'));
  if (!w.decidedAt) {
    // The asker can only wait. The check on c.me matters because without a signed-in user mine is
    // false for all entries, and the buttons would show up on the user's own asks too.
    if (mine) lines.push_back(waitingLine(c.friendName));
    else if (c.me) {
      // The closure takes its own copies of the model pointer and the waiver; the references
      // passed in are not good for a tap that comes later.
      const auto model = c.model;
      lines.push_back(answerButtons(QStringLiteral("Let it through"), QStringLiteral("Not now"),
                                    QStringLiteral("friend-chat-waiver-"), c.answering.count(entryId) > 0,
                                    [model, w](bool approved) { platform::detach(answerWaiverTask(model, w, approved)); }));
    }
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 6.0, std::move(lines));
}

// Follows the pattern of waiverCard, with the day in place of the subject and no time-left line. A
// change to who may answer has to be made in both.
ui::View exceptionCard(const FriendContractException &e, bool mine, const RowContext &c, const QString &entryId) {
  ui::Views lines{
      titleLine(mine ? QStringLiteral("You asked for an exception") : c.friendName + QStringLiteral(" asked for an exception"),
                "calendar.badge.minus"),
      mainLine(e.dayText()),
  };
  if (e.reason && !e.reason->isEmpty()) lines.push_back(secondaryLine(*e.reason));
  if (!e.decidedAt) {
    if (mine) lines.push_back(waitingLine(c.friendName));
    else if (c.me) {
      const auto model = c.model;
      lines.push_back(answerButtons(QStringLiteral("Give the day"), QStringLiteral("No"),
                                    QStringLiteral("friend-chat-exception-"), c.answering.count(entryId) > 0,
                                    [model, e](bool approved) { platform::detach(answerExceptionTask(model, e, approved)); }));
    }
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 6.0, std::move(lines));
}

ui::View contractCard(const FriendContract &k, bool mine, const RowContext &c) {
  // Sum of the rates of all lines, in cents. Lines of 500 and 250 give 750, and over 7 days the
  // product below is 5250. Being 64 bits wide, it also keeps that multiplication out of int range
  // trouble.
  qint64 total = 0;
  for (const FriendContractLine &l : k.lines) total += l.rateCents;
  const int days = k.dayCount();
  // Colours only the state line here. The bubble around the card asks bothHeld() again for its
  // fill and border, so both have to go by the same test.
  const bool gold = k.bothHeld();
  const QString name = c.friendName;
  // Copies for the link's closure, which needs the name and the contract after this pass is over.
  const FriendContract contract = k;
  // contractPage() is called inside the closure, so the page builder is looked up when the
  // destination is built, not when the card is drawn.
  return NavigationLink([name, contract] { return FriendChatLinks::contractPage()(name, contract); },
                        ui::VStack(ui::HorizontalAlignment::leading(), 6.0, {
                            titleLine(mine ? QStringLiteral("You proposed a contract") : name + QStringLiteral(" proposed a contract"),
                                      "signature"),
                            mainLine(contractRateSummaryText(total, days, total * days)),
                            secondaryLine(contractWindowText(k.startDate(), k.endDate())),
                            ui::Text(stateLabel(k.state(c.me, c.now), name))
                                .font(ui::Font::caption())
                                .fontWeight(ui::Font::Weight::semibold)
                                .foregroundColor(gold ? colorFromHex(u"B8860B") : secondaryInk()),
                        }))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      // Cards alike in all but their habits are told apart by them.
      .accessibilityLabel(contractCardName(mine ? QStringLiteral("You proposed a contract")
                                                : name + QStringLiteral(" proposed a contract"),
                                           k, {contractRateSummaryText(total, days, total * days),
                                               contractWindowText(k.startDate(), k.endDate()),
                                               stateLabel(k.state(c.me, c.now), name)}))
      .accessibilityIdentifier(QStringLiteral("friend-chat-contract-") + k.row.id);
}

ui::View bubbleContent(const FriendChatEntry &e, bool mine, const RowContext &c) {
  const QString id = e.id();
  // The kind decides which accessor may be called on the entry, so each case uses only the one
  // that fits it.
  switch (e.kind) {
    case FriendChatEntry::Kind::poke:
      return ui::Text(e.poke().message)
          .font(ui::Font::system(16))
          .foregroundColor(mine ? accent() : ink())
          .multilineTextAlignment(ui::TextAlignment::leading);
    case FriendChatEntry::Kind::waiver: return waiverCard(e.waiver(), mine, c, id);
    // Reads the same kind of record as the waiver case, but shows the decision as its main line,
    // in the accent colour when approved. The kind, not decidedAt, chooses between ask and answer.
    case FriendChatEntry::Kind::waiverAnswer: {
      const DelayWaiver &w = e.waiver();
      return ui::VStack(ui::HorizontalAlignment::leading(), 4.0, {
                            mainLine(FriendChatEntry::waiverAnswerLine(w.approved, mine, c.friendName),
                                     w.approved ? accent() : ink()),
                            secondaryLine(w.subject),
                        })
          .accessibilityIdentifier(QStringLiteral("friend-chat-waiver-answer"));
    }
    case FriendChatEntry::Kind::contract: return contractCard(e.contract(), mine, c);
    case FriendChatEntry::Kind::exception: return exceptionCard(e.exception(), mine, c, id);
    case FriendChatEntry::Kind::exceptionAnswer: {
      const FriendContractException &x = e.exception();
      return ui::VStack(ui::HorizontalAlignment::leading(), 4.0, {
                            mainLine(FriendContractException::decisionText(x.approved, mine, c.friendName),
                                     x.approved ? accent() : ink()),
                            secondaryLine(x.dayText()),
                        })
          .accessibilityIdentifier(QStringLiteral("friend-chat-exception-answer"));
    }
  }
  // The switch has no default, so compilers that check enums can warn about an unhandled kind.
  // Such an entry would end up here as a bubble without content.
  return ui::EmptyView();
}

ui::View bubble(const FriendChatEntry &e, bool mine, const RowContext &c) {
  const platform::Date d = e.date();
  // distantPast stands for an entry without a usable date. It gets no time here and no header from
  // dayHeader.
  const bool dated = d != platform::Date::distantPast();
  const ui::RoundedRectangle shape(18);
  ui::View filled = ui::VStack(mine ? ui::HorizontalAlignment::trailing() : ui::HorizontalAlignment::leading(), 6.0, {
                                   bubbleContent(e, mine, c),
                                   ui::when(dated, [&] {
                                     // A template instead of a fixed pattern: the j follows the
                                     // locale's hour cycle, so the same moment can read 14:05 or
                                     // 2:05 PM.
                                     return ui::View(ui::Text(platform::DateFormat::fromTemplate(d, QStringLiteral("jmm")))
                                                         .font(ui::Font::caption2())
                                                         .foregroundColor(secondaryInk()));
                                   }),
                               })
                        .padding(ui::EdgeInsets(10, 14, 10, 14));
  // The kind is tested first, so contract() is only called on an entry that holds one. The gold
  // fill replaces the side colour, and only the alignment still tells whose contract it is.
  if (e.kind == FriendChatEntry::Kind::contract && e.contract().bothHeld())
    filled = filled.background(ui::ShapeStyle(contractGoldGradient()), ui::AnyShape(shape))
                 .overlay(ui::View(shape.strokeBorder(colorFromHex(u"E3B94A").opacity(0.55), 1)));
  else
    filled = filled.background(mine ? accent().opacity(0.14) : friend_chat::cardFill(), ui::AnyShape(shape));
  return filled.accessibilityIdentifier(mine ? QStringLiteral("friend-chat-mine") : QStringLiteral("friend-chat-theirs"));
}

// Carries the position as well as the id, because dayHeader has to look at the entry before this
// one.
struct ThreadRow {
  int index;
  QString id;
};

}  // namespace

ui::Views FriendChatPage::threadContent(const std::shared_ptr<FriendChatModel> &model) {
  // Held by shared_ptr because the row builder below may run after this function has returned; its
  // capture keeps the context alive.
  auto context = std::make_shared<RowContext>();
  context->model = model;
  context->me = friend_chat::signedInUserId();
  context->friendName = friendName(model->friendshipId);
  context->now = platform::Date::now();
  context->answering = model->answering.get();
  // A fixed copy for this pass. The indexes in rows point into exactly this vector, so a later
  // change to the model's entries cannot shift them under the row builder.
  auto entries = std::make_shared<const std::vector<FriendChatEntry>>(model->entries.get());

  std::vector<ThreadRow> rows;
  rows.reserve(entries->size());
  for (int i = 0; i < int(entries->size()); ++i) rows.push_back({i, (*entries)[size_t(i)].id()});

  ui::Views out;
  // Until the first load is done only a space is shown, so the page does not claim an empty
  // history it has not checked.
  if (entries->empty())
    out.push_back(ui::Text(model->loaded.get()
                               ? QStringLiteral("Nothing between you and ") + context->friendName +
                                     QStringLiteral(" yet. Send them a nudge, ask them to let one of your waiting "
                                                    "changes through, or write a contract.")
                               : QStringLiteral(" "))
                      .font(ui::Font::footnote())
                      .foregroundColor(secondaryInk())
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .frameMaxWidth()
                      .padding(ui::EdgeInsets(40, 24, 0, 24)));
  out.push_back(ui::ForEach(rows, [entries, context](const ThreadRow &row) {
    const FriendChatEntry &e = (*entries)[size_t(row.index)];
    const bool mine = isMine(e, *context);
    const std::optional<QString> header = dayHeader(*entries, row.index, context->now);
    // The spacer keeps at least 44 points free on the far side, so even a long message does not
    // fill the row and its side stays visible.
    const ui::View line = mine ? ui::View(ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {ui::Spacer(44), bubble(e, true, *context)}))
                               : ui::View(ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {bubble(e, false, *context), ui::Spacer(44)}));
    // Most of a day's entries need no header; the first one is stacked under its label and stays a
    // single row of the list.
    if (!header) return line;
    return ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 10.0, {
        ui::Text(*header).font(ui::Font::caption()).foregroundColor(secondaryInk()).frameMaxWidth().padding(ui::Edge::top, 8),
        line,
    }));
  }));
  // Stands outside the ForEach, so the anchor is there even in an empty thread. Code that scrolls
  // to the end must use this same id.
  out.push_back(ui::View(ui::Color::clear()).frame(std::nullopt, 8.0).id(ui::AnyHashable(QStringLiteral("friend-chat-bottom"))));
  return out;
}

std::optional<QString> FriendChatPage::dayHeader(const std::vector<FriendChatEntry> &entries, int index,
                                                 platform::Date now) {
  // The index must be a valid position in entries; threadContent takes it from a loop over the
  // same vector.
  const platform::Date d = entries[size_t(index)].date();
  if (d == platform::Date::distantPast()) return std::nullopt;
  // Compares with the entry just before, so one header per day relies on the entries being in date
  // order. Monday 9:00, Monday 18:00 and Tuesday 8:00 give headers at 0 and 2. A dated entry after
  // an undated one gets a header, as distantPast is not its day.
  if (index > 0 && platform::Calendar::isSameDay(entries[size_t(index - 1)].date(), d)) return std::nullopt;
  return FriendChatEntry::dayLabel(d, now);
}

}  // namespace vantry
