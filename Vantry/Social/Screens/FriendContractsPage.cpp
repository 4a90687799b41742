#include "Social/Screens/FriendContractsPage.h"

#include "Art/ClayHabitIcon.h"
#include "Art/HabitObjectKind.h"
#include "Backend/ServerReachability.h"
#include "Filter/FilterStatusRealtime.h"
#include "Social/Friend.h"
#include "Social/SharingService.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "Kit/CentredColumn.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTRefreshMenu.h"
#include "Social/ContractPalette.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/Screens/FriendContractPage.h"
#include "Social/Screens/FriendContractQuestionnaire.h"
#include "Social/Screens/ServerUnreachableLine.h"
#include "Social/FriendContractService.h"

#include "platform/core/Async.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>
#include <QUuid>

namespace vantry {
namespace {

QCoro::Task<> loadContractsList(platform::CancellationToken) {
  co_await SharingService::shared().loadFriends();
  co_await FriendContractService::shared().fetchMine();
}

QCoro::Task<> refreshContractsList(platform::CancellationToken) { co_await FriendContractService::shared().fetchMine(); }

ui::View contractsSection(const QString &title, ui::View content) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {ui::Text(title.toUpper())
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .kerning(0.8)
                         .foregroundColor(contractSecondaryInk())
                         .padding(ui::Edge::leading, 4),
                     content});
}

ui::View contractsPlaceholder(const QString &text) {
  return ui::Text(text).font(contractSerif(16)).foregroundColor(contractSecondaryInk()).padding(ui::Edge::leading, 4);
}

ui::View contractsRowCard(ui::View content) {
  return content.padding(16)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::RoundedRectangle(18).fill(contractFill()));
}

ui::View contractsRowLink(const FriendContract &contract, ui::View label, const QString &identifier) {
  const QString name = FriendContractsPage::friendName(contract);
  return NavigationLink([name, contract] { return ui::View(FriendContractPage(name, contract)); }, std::move(label))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(identifier);
}

}  // namespace

ui::View StartContractLink::body() const {
  return NavigationLink([] { return ui::View(FriendContractQuestionnaire()); }, label ? label() : ui::View())
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QStringLiteral("contracts-start"));
}

QString FriendContractsPage::friendName(const FriendContract &contract) {
  const std::optional<QString> me = FriendContractService::currentUserId();
  const FriendContractRow &r = contract.row;
  const QString other = me && *me == r.proposerId ? r.signerId : r.proposerId;
  if (isHouseAccount(other)) return QStringLiteral("Vantry");
  for (const Friend &f : SharingService::shared().friends()) {
    const QString side = me && *me == f.userId ? f.friendId : f.userId;
    if (side == other) return f.displayName(me);
  }
  if (other == r.proposerId && r.proposerUsername && !r.proposerUsername->isEmpty())
    return displayNameFromEmail(*r.proposerUsername);
  return QStringLiteral("your friend");
}

ui::Color FriendContractsPage::habitColor(const FriendContractLine &line) {
  if (!line.habitId) return contractSecondaryInk();
  const QString wanted = line.habitId->toLower();
  for (const UserHabit &h : HabitController::shared().habits())
    if (h.id && h.id->toString(QUuid::WithoutBraces).toLower() == wanted) return colorFromHex(h.color);
  return contractSecondaryInk();
}

ui::View FriendContractsPage::body(ui::Context &ctx) const {
  FriendContractService &service = ctx.observe(FriendContractService::shared());
  ctx.observe(SharingService::shared());
  ctx.observe(HabitController::shared());
  const bool unreachable = ctx.observe(ServerReachability::shared()).unreachable.get();
  const qint64 friendsData = ctx.observe(FilterStatusRealtime::shared()).friendsDataSeq.get();
  const std::vector<FriendContract> mine = service.mine();
  const bool loaded = service.loadedMine();
  const std::optional<QString> me = FriendContractService::currentUserId();
  const platform::Date now = platform::Date::now();
  const QString reading = QStringLiteral("Reading your contracts…");

  ui::Views underway;
  for (const ContractLineInForce &item : liveContractLines(mine, me, now)) {
    const FriendContractLine &l = item.line;
    const ui::View label = contractsRowCard(ui::HStack(
        ui::VerticalAlignment::center(), 12.0,
        {ui::View(ClayHabitIcon{{}, HabitObjectKinds::make(l.habitName, false, false), 1.0, std::nullopt, habitColor(l), false})
             .frame(44, 44),
         ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                    {ui::Text(l.habitName).font(contractSerif(17)).foregroundColor(contractInk()),
                     ui::Text(contractMoneyText(l.rateCents) + QStringLiteral(" a missed day · with ") + friendName(item.contract))
                         .font(ui::Font::footnote())
                         .foregroundColor(contractSecondaryInk())})
             .layoutPriority(1),
         ui::Spacer(8),
         ui::Text(contractWindowText(item.contract.startDate(), item.contract.endDate()))
             .font(ui::Font::caption())
             .foregroundColor(contractSecondaryInk())
             .multilineTextAlignment(ui::TextAlignment::trailing)}));
    underway.push_back(contractsRowLink(item.contract, label, QStringLiteral("contracts-underway-row")).id(l.id));
  }

  ui::Views all;
  for (const FriendContract &c : mine) {
    const qint64 daily = c.dailyCentsAllLines();
    const FriendContractState state = c.state(me, now);
    const QString title = me && *me == c.row.proposerId ? QStringLiteral("You proposed a contract")
                                                        : friendName(c) + QStringLiteral(" proposed a contract");
    const ui::View label = contractsRowCard(ui::HStack(
        ui::VerticalAlignment::top(), 12.0,
        {ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                    {ui::Text(title).font(contractSerif(17)).foregroundColor(contractInk()),
                     ui::Text(contractRateSummaryText(daily, c.dayCount(), daily * c.dayCount()))
                         .font(ui::Font::footnote())
                         .foregroundColor(contractSecondaryInk()),
                     ui::Text(stateLabel(state, friendName(c)))
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .foregroundColor(state == FriendContractState::live ? contractGold() : contractSecondaryInk())})
             .layoutPriority(1),
         ui::Spacer(8),
         ui::Image::system(QStringLiteral("chevron.right"))
             .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
             .foregroundColor(contractSecondaryInk())
             .padding(ui::Edge::top, 4)}));
    all.push_back(contractsRowLink(c, label, QStringLiteral("contracts-row"))
                      .accessibilityLabel(contractCardName(title, c, {contractRateSummaryText(daily, c.dayCount(), daily * c.dayCount()),
                                                                      stateLabel(state, friendName(c))}))
                      .id(c.id()));
  }

  const ui::View start = StartContractLink{{}, [] {
                                             return ui::View(ui::Text(QStringLiteral("Start a contract"))
                                                                 .font(ui::Font::system(17, ui::Font::Weight::semibold))
                                                                 .foregroundColor(ui::Color::accentColor())
                                                                 .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                                                                                        .minHeight = 50,
                                                                                        .maxHeight = 50})
                                                                 .background(ui::Capsule().fill(
                                                                     ui::Color::accentColor().opacity(0.14))));
                                           }};
  // Nothing read while the server is out of reach: nothing is known, so
  // neither the lists nor an empty state are claimed.
  const ui::View column =
      !loaded && unreachable
          ? ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 26.0, {serverUnreachableLine()})
                         .padding(ui::EdgeInsets(20, 20, 160, 20)))
          :
      ui::VStack(
          ui::HorizontalAlignment::leading(), 26.0,
          {ui::when(unreachable, [] { return serverUnreachableLine(); }),
           start,
           contractsSection(QStringLiteral("Under contract"),
                            !underway.empty() ? ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 10.0, underway))
                                              : contractsPlaceholder(loaded ? QStringLiteral("No habit of yours has money on it right now.")
                                                                            : reading)),
           contractsSection(QStringLiteral("All contracts"),
                            !all.empty() ? ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 10.0, all))
                                         : contractsPlaceholder(loaded ? QStringLiteral("You haven't made a contract with anyone yet.")
                                                                       : reading)),
           ui::Text(QStringLiteral("Nothing is scored or charged yet. When the window ends you'll still have to work out "
                                   "the misses between you."))
               .font(ui::Font::footnote())
               .foregroundColor(contractSecondaryInk())})
          .padding(ui::EdgeInsets(20, 20, 160, 20));
  return pageBar(ui::View(ui::ScrollView(ui::verticalAxis, true, centredColumn(column)))
                     .background(contractPaper().ignoresSafeArea())
                     .navigationTitle(QStringLiteral("Contracts")),
                 VTRefreshMenu{{}, QStringLiteral("contracts-more")})
      .task(&loadContractsList)
      .refreshable(&refreshContractsList)
      .onChange(friendsData, [](const qint64 &, const qint64 &) {
        platform::detach(FriendContractService::shared().fetchMine());
      })
      // The server answers again: a list whose read got no answer reads again.
      .onChange(unreachable, [](const bool &was, const bool &now) {
        if (was && !now) platform::detach(FriendContractService::shared().fetchMine());
      })
      .accessibilityIdentifier(QStringLiteral("contracts-page"));
}

}  // namespace vantry
