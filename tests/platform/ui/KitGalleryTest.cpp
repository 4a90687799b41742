// The kit gallery: every container and control drawn once, in pages that are
// compared with their reference pictures.
#include <gtest/gtest.h>

#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Containers.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Gauge.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/List.h"
#include "platform/ui/Map.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Searchable.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "support/ReferenceImages.h"

#include <QCoroTask>

using namespace ui;  // NOLINT: test file

namespace {

View card(const char *title, View content) {
  return VStack(HorizontalAlignment::leading(), 6.0,
                {Text(QString::fromLatin1(title)).font(Font::caption()).foregroundStyle(ShapeStyle::secondary()), content})
      .padding(10)
      .background(RoundedRectangle(8).fill(Color::white()));
}

View page(View content, QSizeF size) {
  return content.padding(14).frame(size.width(), size.height(), Alignment::topLeading()).background(Color(0.93, 0.93, 0.92));
}

struct ContainersPage : Component<ContainersPage> {
  View body(Context &ctx) const {
    auto open = ctx.state(true);
    auto shown = ctx.state(1);
    Views pages;
    for (int i = 0; i < 3; ++i)
      pages.push_back(Text(QStringLiteral("Page %1").arg(i + 1)).font(Font::title3()).frameMax().background(Color::teal().opacity(0.2 + 0.2 * i)).tag(i));
    return page(VStack(
               HorizontalAlignment::leading(), 10.0,
               {card("Grid", Grid(Alignment::leading(), 14, 6,
                                  {GridRow({Text("Habit").bold(), Text("Streak").bold(), Text("Best").bold()}), Divider(),
                                   GridRow({Text("Read"), Text("12"), Text("30")}), GridRow({Text("Walk the dog"), Text("4"), Text("9")})})),
                HStack(VerticalAlignment::top(), 10.0,
                       {card("DisclosureGroup",
                             VStack(HorizontalAlignment::leading(), 4.0,
                                    {DisclosureGroup(QStringLiteral("Open"), open.binding(), {Text("Inside the group"), Text("Second line")}),
                                     DisclosureGroup(QStringLiteral("Closed"), {Text("Hidden")})})
                                 .frame(180, std::nullopt, Alignment::leading())),
                        card("ViewThatFits",
                             VStack(HorizontalAlignment::leading(), 4.0,
                                    {ViewThatFits({Text("A long label that needs room"), Text("Short")}).frame(200, std::nullopt, Alignment::leading()),
                                     ViewThatFits({Text("A long label that needs room"), Text("Short")}).frame(60, std::nullopt, Alignment::leading())}))}),
                card("TabView", TabView(shown.binding(), pages).frame(300, 90)),
                card("Gauge",
                     HStack(VerticalAlignment::center(), 18.0,
                            {Gauge(6500, 0, 10000, Text("Steps"), Text("6,500"), Text("0"), Text("10k")).frame(170, std::nullopt),
                             Gauge(0.7, 0, 1, Text("Sleep"), Text("70")).gaugeStyle(GaugeStyle::accessoryCircularCapacity),
                             Gauge(40, 0, 100, Text("Focus"), Text("40"), Text("0"), Text("100")).gaugeStyle(GaugeStyle::accessoryCircular)})),
                card("Control sizes",
                     VStack(HorizontalAlignment::leading(), 6.0,
                            {HStack(8, {Button("Mini", [] {}).controlSize(ControlSize::mini), Button("Small", [] {}).controlSize(ControlSize::small),
                                        Button("Regular", [] {}), Button("Large", [] {}).controlSize(ControlSize::large)}),
                             HStack(8, {Toggle("Mini", open.binding()).controlSize(ControlSize::mini),
                                        Toggle("Small", open.binding()).controlSize(ControlSize::small), Toggle("Regular", open.binding()),
                                        Toggle("Large", open.binding()).controlSize(ControlSize::large)})}))}),
                {560, 600});
  }
};

struct EntryPage : Component<EntryPage> {
  View body(Context &ctx) const {
    auto day = ctx.state(*platform::Calendar::date(2024, 5, 20, 9, 41));
    auto note = ctx.state(QStringLiteral("A note on three lines that wraps once it reaches the edge\nand then a second paragraph"));
    auto essay = ctx.state(QStringLiteral("Dear diary,\n\nToday I walked the dog twice."));
    auto query = ctx.state(QStringLiteral("ap"));
    return page(VStack(
               HorizontalAlignment::leading(), 10.0,
               {HStack(VerticalAlignment::top(), 10.0,
                       {card("DatePicker graphical",
                             DatePicker(QStringLiteral("Time"), day.binding()).datePickerStyle(DatePickerStyle::graphical)),
                        VStack(HorizontalAlignment::leading(), 10.0,
                               {card("DatePicker compact", DatePicker(QStringLiteral("Due"), day.binding())),
                                card("Text field, vertical",
                                     TextField(QStringLiteral("Note"), note.binding(), Axis::vertical).lineLimit(2, 4).frame(230, std::nullopt)),
                                card("Selectable text", Text("Order 4711-B").textSelection(true))})}),
                card("TextEditor", TextEditor(essay.binding()).frame(300, 70)),
                card("Searchable", Text("Results")
                                       .frame(200, 60, Alignment::topLeading())
                                       .searchable(query.binding(), QStringLiteral("Search recipes"),
                                                   {Text("Apple pie").searchCompletion(QStringLiteral("apple pie")),
                                                    Text("Apricot jam").searchCompletion(QStringLiteral("apricot jam"))})
                                       .frame(220, 130, Alignment::topLeading()))}),
                {560, 600});
  }
};

struct PopoverPage : Component<PopoverPage> {
  View body(Context &ctx) const {
    auto day = ctx.state(*platform::Calendar::date(2024, 5, 20, 9, 41));
    return page(VStack(HorizontalAlignment::leading(), 10.0,
                       {card("Popover with the compact calendar", DatePicker(QStringLiteral("Due"), day.binding())), Spacer()}),
                {360, 340});
  }
};

TEST(KitGallery, ContainersAndControlSizes) {
  ui::testing::Harness h(ContainersPage{}, {560, 600});
  EXPECT_TRUE(matchesReference(h, "kit-gallery-containers"));
}

TEST(KitGallery, DatesTextEntryAndSearch) {
  const FixedClock clock;  // "today" in the calendar
  ui::testing::Harness h(EntryPage{}, {560, 600});
  // Select the number in the selectable text.
  const QRectF order = h.findText(QStringLiteral("Order 4711-B")).frame();
  h.drag({order.right() - 1, order.center().y()}, {order.left() + order.width() * 0.5, order.center().y()}, 6, 0.2);
  // Focus the search field (the lowest field) so its suggestions show.
  auto fields = h.findAll([](const ui::testing::Element &e) { return e.hasTrait(AccessibilityTrait::textField); });
  ASSERT_FALSE(fields.empty());
  h.tap(*std::max_element(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.frame().top() < b.frame().top(); }));
  h.key(Qt::Key_End);
  EXPECT_TRUE(matchesReference(h, "kit-gallery-entry"));
}

TEST(KitGallery, Popover) {
  const FixedClock clock;
  ui::testing::Harness h(PopoverPage{}, {360, 340});
  h.tap(h.findLabel(QStringLiteral("Date")));
  h.advance(0.5);  // the panel fades in
  EXPECT_TRUE(matchesReference(h, "kit-gallery-popover"));
}

TEST(KitGallery, PinnedSectionHeaders) {
  auto section = [](const QString &month, int days) {
    Views rows;
    for (int d = 1; d <= days; ++d) rows.push_back(Text(QStringLiteral("%1 %2").arg(month).arg(d)).padding(Edges::horizontal(), 12));
    return View(Section(Text(month).frameMaxWidth(infinity, Alignment::leading()), rows));
  };
  ui::testing::Harness h(page(ScrollView(LazyVStack(HorizontalAlignment::leading(), 0.0, PinnedScrollableViews::headers(),
                                                    Views{section(QStringLiteral("March"), 6), section(QStringLiteral("April"), 6)}))
                                  .background(Color::white()),
                              {260, 240}),
                         {260, 240});
  // Scrolled into the first section: its header stays at the top, over its rows.
  h.scroll({130, 120}, {0, -70});
  EXPECT_TRUE(matchesReference(h, "kit-gallery-pinned"));
}

TEST(KitGallery, ChartsMapsAndMotion) {
  const platform::Date midnight = platform::Date::fromUnixSeconds(1772409600);
  std::vector<ChartMark> steps;
  for (int hour = 6; hour < 20; ++hour)
    steps.push_back(BarMark(PlottableValue::value("Hour", midnight.addingTimeInterval(hour * 3600.0), 3600),
                            PlottableValue::value("Steps", 200 + (hour * 137) % 900))
                        .foregroundStyle(Color::green())
                        .cornerRadius(3));
  steps.push_back(RuleMark::y(PlottableValue::value("Goal", 800)).foregroundStyle(ShapeStyle::secondary()));
  const Coordinate park{52.5145, 13.3501};
  const View map = Map({MapContent::userLocation(Coordinate{park.latitude - 0.002, park.longitude}),
                        MapContent::marker("Gym", {park.latitude + 0.002, park.longitude + 0.003}).tint(Color::orange()),
                        MapContent::circle(park, 150).foregroundStyle(Color::blue().opacity(0.15)).stroke(Color::blue().opacity(0.5))})
                       .frame(240, 150);
  ui::testing::Harness h(
      page(VStack(HorizontalAlignment::leading(), 10.0,
                  {card("Chart", Chart(steps).chartXScale(midnight, midnight.addingTimeInterval(86400)).frame(480, 130)),
                   HStack(VerticalAlignment::top(), 10.0,
                          {card("Map", map),
                           card("Motion", VStack(HorizontalAlignment::leading(), 8.0,
                                                 {numericContentTransition(Text("1,204").font(Font::title()).monospacedDigit(), 1204),
                                                  symbolPulse(Image::system("location.fill").foregroundColor(Color::blue()), true)}))})}),
           {540, 420}),
      {540, 420});
  EXPECT_TRUE(matchesReference(h, "kit-gallery-charts-maps-motion"));
}

// Stays running, so the gallery shows the spinner.
QCoro::Task<> endlessRefresh(platform::CancellationToken token) { co_await ui::sleepFor(3600, token); }

TEST(KitGallery, TabBarAndRefreshing) {
  const FixedClock clock;  // the spinner's phase
  auto tab = [](const QString &title, const QString &symbol, Color tint) {
    return Text(title).font(Font::title3()).frameMax().background(tint.opacity(0.25)).tabItem(Label(title, symbol)).tag(title);
  };
  Views messages;
  for (int i = 1; i <= 6; ++i)
    messages.push_back(Text(QStringLiteral("Message %1").arg(i)).padding(8).frameMaxWidth(infinity, Alignment::leading()));
  ui::testing::Harness h(
      page(HStack(VerticalAlignment::top(), 10.0,
                  {card("TabView, tab bar",
                        TabView(Binding<QString>::constant(QStringLiteral("Sent")),
                                {tab(QStringLiteral("Inbox"), QStringLiteral("tray"), Color::teal()),
                                 tab(QStringLiteral("Sent"), QStringLiteral("paperplane"), Color::orange()), Text("Drafts").tag(QStringLiteral("Drafts"))},
                                TabViewStyle::tabBar)
                            .frame(280, 150)),
                   card("Refreshing", ScrollView(VStack(HorizontalAlignment::leading(), 0.0, messages))
                                          .refreshable(&endlessRefresh)
                                          .frame(160, 150)
                                          .background(Color::white()))}),
           {520, 220}),
      {520, 220});
  h.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
  EXPECT_TRUE(matchesReference(h, "kit-gallery-tabbar-refreshing"));
}

}  // namespace
