// Layout rules checked against frames worked out by hand. Each screen sits in
// a 300 x 300 window inside a top-leading 300 x 300 frame, so frames are
// window coordinates from the top-left corner.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

using uitest::tagged;
Box flexible(double maxW, double maxH) { return Box({0, 0}, {maxW, maxH}, {maxW, maxH}); }

using Row = uitest::FrameRow;
using uitest::checkRows;

TEST(Layout, Stacks) {
  checkRows({
      {"greedy children share what the fixed one leaves",
       HStack(10, {tagged(Box(50, 20), "a"), tagged(Box::greedy(), "b"), tagged(Box::greedy(), "c")}),
       {{"a", {0, 140, 50, 20}}, {"b", {60, 0, 115, 300}}, {"c", {185, 0, 115, 300}}}},
      {"the least flexible child is offered space first",
       HStack(0, {tagged(flexible(100, 10), "small"), tagged(Box::greedy(), "big")}),
       {{"small", {0, 145, 100, 10}}, {"big", {100, 0, 200, 300}}}},
      {"higher priority is served first, lower keeps its minimum",
       HStack(0, {tagged(flexible(250, 10), "low"), tagged(flexible(250, 10).layoutPriority(1), "high")}),
       {{"low", {0, 0, 50, 10}}, {"high", {50, 0, 250, 10}}}},
      {"spacer pushes its neighbours to the edges",
       HStack({tagged(Box(50, 10), "l"), Spacer(), tagged(Box(50, 10), "r")}),
       {{"l", {0, 0, 50, 10}}, {"r", {250, 0, 50, 10}}}},
      {"spacer min length holds against fixed neighbours",
       HStack(0, {tagged(Box(200, 10), "l"), Spacer(40), tagged(Box(200, 10), "r")}).fixedSize(),
       {{"l", {0, 0, 200, 10}}, {"r", {240, 0, 200, 10}}}},
      {"column aligns leading",
       VStack(HorizontalAlignment::leading(), 4.0, {tagged(Box(50, 10), "a"), tagged(Box(100, 10), "b")}),
       {{"a", {0, 0, 50, 10}}, {"b", {0, 14, 100, 10}}}},
      {"column aligns trailing",
       VStack(HorizontalAlignment::trailing(), 0.0, {tagged(Box(50, 10), "a"), tagged(Box(100, 10), "b")}),
       {{"a", {50, 0, 50, 10}}, {"b", {0, 10, 100, 10}}}},
      {"row aligns bottoms",
       HStack(VerticalAlignment::bottom(), 0.0, {tagged(Box(10, 50), "tall"), tagged(Box(10, 20), "short")}),
       {{"tall", {0, 0, 10, 50}}, {"short", {10, 30, 10, 20}}}},
      {"layers align bottom-trailing and size to the largest",
       ZStack(Alignment::bottomTrailing(), {tagged(Box(100, 100), "back"), tagged(Box(20, 20), "front")}),
       {{"back", {0, 0, 100, 100}}, {"front", {80, 80, 20, 20}}}},
      {"layers size to their highest-priority child",
       ZStack({tagged(Box::greedy(), "fill"), tagged(Box(40, 30).layoutPriority(1), "sizer")}),
       {{"fill", {0, 0, 40, 30}}, {"sizer", {0, 0, 40, 30}}}},
      {"empty views take no spacing",
       HStack(10, {tagged(Box(10, 10), "a"), View(), tagged(Box(10, 10), "b")}).fixedSize(),
       {{"a", {0, 0, 10, 10}}, {"b", {20, 0, 10, 10}}}},
      {"alignment guide moves one child",
       VStack(HorizontalAlignment::leading(), 0.0,
              {tagged(Box(50, 10), "a"),
               tagged(Box(50, 10).alignmentGuide(HorizontalAlignment::leading(),
                                                 [](const ViewDimensions &d) { return d[HorizontalAlignment::leading()] - 20; }),
                      "b")})
           .fixedSize(),
       {{"a", {0, 0, 50, 10}}, {"b", {20, 10, 50, 10}}}},
  });
}

TEST(Layout, Frames) {
  checkRows({
      {"fixed frame aligns its child top-leading",
       tagged(tagged(Box(20, 20), "child").frame(100, 50, Alignment::topLeading()), "frame"),
       {{"frame", {0, 0, 100, 50}}, {"child", {0, 0, 20, 20}}}},
      {"fixed width keeps the child's height",
       tagged(Box(20, 30).frame(80, std::nullopt), "frame"), {{"frame", {0, 0, 80, 30}}}},
      {"max width infinity fills the offer and centres the child",
       tagged(tagged(Box(20, 20), "child").frameMaxWidth(), "frame"),
       {{"frame", {0, 0, 300, 20}}, {"child", {140, 0, 20, 20}}}},
      {"min width grows a small child's frame",
       tagged(Box(20, 20).frame(FrameLimits{100, std::nullopt, std::nullopt}), "frame"),
       {{"frame", {0, 0, 100, 20}}}},
      {"max width below the child's size wins",
       tagged(Box(20, 20).frame(FrameLimits{std::nullopt, std::nullopt, 10}), "frame"),
       {{"frame", {0, 0, 10, 20}}}},
      {"ideal width is used when the offer is unspecified",
       tagged(Box::greedy().frame(FrameLimits{std::nullopt, 60, std::nullopt, std::nullopt, 30, std::nullopt}), "frame")
           .fixedSize(),
       {{"frame", {0, 0, 60, 30}}}},
      {"fixed size makes a greedy view ideal",
       tagged(Box::greedy().fixedSize(), "box"), {{"box", {0, 0, 10, 10}}}},
      {"fixed size on one axis only",
       tagged(Box::greedy().fixedSize(true, false), "box"), {{"box", {0, 0, 10, 300}}}},
  });
}

TEST(Layout, PaddingAspectOverlayOffsetPosition) {
  checkRows({
      {"padding per edge",
       tagged(tagged(Box(10, 10), "child").padding(Edge::top, 5).padding(Edge::leading, 3), "pad"),
       {{"pad", {0, 0, 13, 15}}, {"child", {3, 5, 10, 10}}}},
      {"padding takes the offer down for greedy content",
       tagged(tagged(Box::greedy(), "child").padding(20), "pad"),
       {{"pad", {0, 0, 300, 300}}, {"child", {20, 20, 260, 260}}}},
      {"aspect ratio fit", tagged(Box::greedy().aspectRatio(2.0, ContentMode::fit), "r"), {{"r", {0, 0, 300, 150}}}},
      {"aspect ratio fill", tagged(Box::greedy().aspectRatio(2.0, ContentMode::fill), "r"), {{"r", {0, 0, 600, 300}}}},
      {"aspect ratio from the ideal size",
       tagged(Box({0, 0}, {40, 20}, {infinity, infinity}).scaledToFit(), "r"), {{"r", {0, 0, 300, 150}}}},
      {"overlay aligns in the content's frame",
       Box(100, 100).overlay(tagged(Box(10, 10), "o"), Alignment::topTrailing()), {{"o", {90, 0, 10, 10}}}},
      {"background takes the content's size",
       tagged(Box(50, 20), "c").background(tagged(Box::greedy(), "bg")),
       {{"c", {0, 0, 50, 20}}, {"bg", {0, 0, 50, 20}}}},
      {"offset moves the frame on screen, not the layout",
       HStack(0, {tagged(Box(10, 10).offset(5, 7), "moved"), tagged(Box(10, 10), "next")}),
       {{"moved", {5, 7, 10, 10}}, {"next", {10, 0, 10, 10}}}},
      {"position centres the child on a point in the offered space",
       tagged(Box(10, 10), "p").position(50, 60), {{"p", {45, 55, 10, 10}}}},
  });
}

TEST(Layout, SafeAreas) {
  // A 40-point bar inset at the top: content starts under it unless it ignores the safe area.
  auto screen = [](bool ignores) {
    View content = tagged(Box::greedy(), "content");
    if (ignores) content = content.ignoresSafeArea();
    return content.safeAreaInset(Edge::top, tagged(Box(300, 40), "bar"));
  };
  checkRows({
      {"content below an inset bar", screen(false), {{"bar", {0, 0, 300, 40}}, {"content", {0, 40, 300, 260}}}},
      {"content that ignores the safe area reaches under the bar", screen(true), {{"content", {0, 0, 300, 300}}}},
  });

  ui::testing::Harness h(VStack(0.0, {tagged(Box::greedy(), "top"), tagged(Box::greedy().ignoresSafeArea(), "all")}),
                         {300, 300});
  h.host().setSafeAreaInsets(EdgeInsets(20, 0, 10, 0));
  h.update();
  EXPECT_EQ(h.find("top").frame(), QRectF(0, 20, 300, 135));
  EXPECT_EQ(h.find("all").frame(), QRectF(0, 155, 300, 145));  // reaches the window's bottom edge
}

TEST(Layout, GeometryReaderSeesItsSize) {
  QSizeF seen;
  QRectF global;
  ui::testing::Harness h(VStack(0.0, {Box(300, 100), GeometryReader([&](const GeometryProxy &g) {
                                        seen = g.size();
                                        global = g.frame();
                                        return tagged(Box(10, 10), "inside");
                                      })}),
                         {300, 300});
  EXPECT_EQ(seen, QSizeF(300, 200));
  EXPECT_EQ(global, QRectF(0, 100, 300, 200));
  EXPECT_EQ(h.find("inside").frame(), QRectF(0, 100, 10, 10));  // top-leading
}

struct Item {
  int id;
  QString name;
};

struct ItemRow : Component<ItemRow> {
  Item item;
  std::map<int, State<int>> *states;
  View body(Context &ctx) const {
    (*states)[item.id] = ctx.state(0);
    return tagged(Box(10, 10), "row").accessibilityLabel(item.name);
  }
};

TEST(Layout, ForEachKeepsStateWithTheElementWhenOrderChanges) {
  std::map<int, State<int>> states;
  auto screen = [&](std::vector<Item> items) {
    return VStack(Views{ForEach(items, [&](const Item &i) { return ItemRow{{}, i, &states}; })});
  };
  ui::testing::Harness h(screen({{1, "one"}, {2, "two"}}), {300, 300});
  states[1] = 11;
  states[2] = 22;
  h.update();
  h.setRoot(screen({{2, "two"}, {3, "three"}, {1, "one"}}));
  EXPECT_EQ(*states[1], 11);
  EXPECT_EQ(*states[2], 22);
  EXPECT_EQ(*states[3], 0);
}

}  // namespace
