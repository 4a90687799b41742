// Frame cost of a friend chat thread while it scrolls, on one core: 700
// entries (pokes both ways, asks to skip a delay with their answers, contracts
// and day-off asks with theirs) in the page's lazy column at 420 x 760. A frame
// is a wheel step of about three rows, a pass and painting the whole window.
// The goal is 8 ms of CPU time.
// The process runs in a temporary home so no store touches yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "BenchPaste.h"
#include "GuiBenchmarkMain.h"

#include "Social/Screens/FriendChatPage.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"


namespace {

const QString kMe = QStringLiteral("6f1c1b1e-0c1d-4c55-9d3e-1a2b3c4d5e6f");
const QString kFriend = QStringLiteral("00000000-0000-4000-8000-000000000001");

QString at(int i) {
  return platform::Iso8601::format(platform::Date::fromUnixSeconds(1709632800 - (700 - i) * 1800.0));
}

// 700 entries from 430 pokes, 70 asks (half answered), 30 contracts and 90 day-off asks (half answered).
std::vector<vantry::FriendChatEntry> thread() {
  std::vector<vantry::Poke> pokes;
  std::vector<vantry::DelayWaiver> waivers;
  std::vector<vantry::FriendContract> contracts;
  std::vector<vantry::FriendContractException> exceptions;
  for (int i = 0; i < 430; ++i) {
    vantry::Poke p;
    p.id = QStringLiteral("p%1").arg(i);
    p.fromUserId = i % 2 ? kMe : kFriend;
    p.toUserId = i % 2 ? kFriend : kMe;
    p.message = i % 3 ? QStringLiteral("Did you get your run in today? I'm about to head out.") : QStringLiteral("On it");
    p.createdAt = at(i * 2);
    pokes.push_back(p);
  }
  for (int i = 0; i < 70; ++i) {
    vantry::DelayWaiver w;
    w.id = QStringLiteral("w%1").arg(i);
    w.fromUserId = i % 2 ? kMe : kFriend;
    w.toUserId = i % 2 ? kFriend : kMe;
    w.subject = QStringLiteral("Shorten the edit delay to 5 min");
    w.detail = QStringLiteral("Edit delay 1 hour – 5 min");
    w.createdAt = at(i * 10 + 1);
    if (i % 2) {
      w.decidedAt = at(i * 10 + 3);
      w.approved = i % 4 == 1;
    }
    waivers.push_back(w);
  }
  for (int i = 0; i < 30; ++i) {
    vantry::FriendContract c;
    c.row.id = QStringLiteral("k%1").arg(i);
    c.row.proposerId = i % 2 ? kMe : kFriend;
    c.row.signerId = i % 2 ? kFriend : kMe;
    c.row.periodStart = QStringLiteral("2024-03-04");
    c.row.periodEnd = QStringLiteral("2024-03-10");
    c.row.createdAt = at(i * 20 + 5);
    c.lines.push_back({QStringLiteral("l%1").arg(i), c.row.id, kMe, std::nullopt, QStringLiteral("Run"), {}, {}, 500, {}, {}, {}});
    if (i % 3 == 0) {
      c.signatures.push_back({c.row.id, kMe, std::nullopt, at(i * 20 + 5), at(i * 20 + 5)});
      c.signatures.push_back({c.row.id, kFriend, std::nullopt, at(i * 20 + 5), at(i * 20 + 5)});
    }
    contracts.push_back(c);
  }
  for (int i = 0; i < 90; ++i) {
    vantry::FriendContractException e;
    e.id = QStringLiteral("x%1").arg(i);
    e.contractId = QStringLiteral("k%1").arg(i % 30);
    e.askerId = i % 2 ? kMe : kFriend;
    e.answererId = i % 2 ? kFriend : kMe;
    e.day = QStringLiteral("2024-03-07");
    e.reason = QStringLiteral("Travelling");
    e.createdAt = at(i * 7 + 2);
    if (i % 2) {
      e.decidedAt = at(i * 7 + 4);
      e.approved = i % 4 == 1;
    }
    exceptions.push_back(e);
  }
  return vantry::FriendChatEntry::timeline(pokes, waivers, contracts, exceptions);
}

struct ThreadOnly : ui::Component<ThreadOnly> {
  std::shared_ptr<vantry::FriendChatModel> model;
  ui::View body() const {
    return ui::ScrollView(ui::verticalAxis, true,
                          ui::LazyVStack(ui::HorizontalAlignment::leading(), 10.0, vantry::FriendChatPage::threadContent(model))
                              .padding(ui::EdgeInsets(6, 16, 0, 16)));
  }
};

void BM_FriendChatScrollFrame(benchmark::State &state) {
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), kMe);
  auto model = std::make_shared<vantry::FriendChatModel>(QStringLiteral("friendship"));
  model->entries = thread();
  model->loaded = true;
  if (model->entries.get().size() != 700) state.SkipWithError("the thread is not 700 entries");
  ui::clock::useFake(true);
  ui::Host host(ThreadOnly{{}, model});
  const QSize size(420, 760);
  host.setSize(size);
  host.update();
  FrameSurface surface(host, size, kFrameScale, QColor(0xC9, 0xC6, 0xBC));
  host.update();
  surface.paint();
  const QPointF middle(210, 400);
  int frame = 0;
  surface.startMeasuring();
  for (auto _ : state) {
    // Down the whole thread and back up: every kind of card comes into view.
    const double step = (frame++ / 400) % 2 ? 150 : -150;
    host.wheel(middle, QPointF(0, step), 0);
    host.update();
    surface.paint();
    benchmark::ClobberMemory();
  }
  surface.report(state);
}

// A million characters pasted into the chat's composer (its field of up to four
// lines beside the send button, under the action chips), as the page lays it out.
void BM_MillionCharacterPasteIntoChatComposer(benchmark::State &state) {
  auto model = std::make_shared<vantry::FriendChatModel>(QStringLiteral("friendship"));
  model->loaded = true;
  model->composerFocused = true;
  ui::clock::useFake(true);
  ui::Host host(ui::View(ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                                    {ui::Spacer(), vantry::FriendChatPage::composerArea(model, {}, std::nullopt)}))
                    .padding(ui::EdgeInsets(8, 16, 6, 16)));
  millionCharacterPaste(state, host, {420, 760}, [model] { return model->draft.get().size(); });
}

}  // namespace

BENCHMARK(BM_FriendChatScrollFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MillionCharacterPasteIntoChatComposer)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
