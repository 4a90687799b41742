// The map: projection, fitting, markers on their coordinates, selection, panning and zooming.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Log.h"
#include "platform/ui/Map.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <cmath>

using namespace ui;  // NOLINT: test file

namespace {

const Coordinate kMapCentre{52.5145, 13.3501};

TEST(Map, ProjectionFitsTheSpanAndRoundTrips) {
  struct Case {
    const char *name;
    CoordinateRegion region;
    QSizeF size;
  } cases[] = {
      {"city, wide view", {kMapCentre, {0.02, 0.02}}, {400, 200}},
      {"city, tall view", {kMapCentre, {0.02, 0.02}}, {200, 400}},
      {"equator", {{0, 0}, {10, 40}}, {300, 300}},
      {"far south", {{-60, -70}, {1, 1}}, {320, 240}},
  };
  for (auto &c : cases) {
    const map::Projection p(c.region, c.size);
    const QPointF mid = p.point(c.region.center);
    EXPECT_NEAR(mid.x(), c.size.width() / 2, 1e-6) << c.name;
    EXPECT_NEAR(mid.y(), c.size.height() / 2, 1e-6) << c.name;
    // The whole span is in view, and it fills the view along one axis.
    const Coordinate &o = c.region.center;
    const QPointF ne = p.point({o.latitude + c.region.span.latitudeDelta / 2, o.longitude + c.region.span.longitudeDelta / 2});
    const QPointF sw = p.point({o.latitude - c.region.span.latitudeDelta / 2, o.longitude - c.region.span.longitudeDelta / 2});
    EXPECT_GE(sw.x(), -1e-6) << c.name;
    EXPECT_LE(ne.x(), c.size.width() + 1e-6) << c.name;
    EXPECT_GE(ne.y(), -1e-6) << c.name;  // north is up
    EXPECT_LE(sw.y(), c.size.height() + 1e-6) << c.name;
    EXPECT_TRUE(std::abs(ne.x() - sw.x() - c.size.width()) < 1e-6 || std::abs(ne.y()) < 1e-6 ||
                std::abs(sw.y() - c.size.height()) < 1e-6)
        << c.name;
    const Coordinate back = p.coordinate({37, 81});
    EXPECT_NEAR(p.point(back).x(), 37, 1e-6) << c.name;
    EXPECT_NEAR(p.point(back).y(), 81, 1e-6) << c.name;
  }
}

TEST(Map, DistancesAndFittingRegions) {
  // A region 2 km across shows 2 km across the narrower side of the view.
  const auto region = CoordinateRegion::around(kMapCentre, 2000, 2000);
  const map::Projection p(region, {300, 200});
  EXPECT_NEAR(p.pointsPerMeter() * 2000, 200, 0.5);
  const QPointF east = p.point({kMapCentre.latitude, kMapCentre.longitude + region.span.longitudeDelta / 2});
  EXPECT_NEAR(east.x() - 150, 100, 0.5);

  // Automatic framing holds every marker and the whole of every circle.
  const auto fit = map::fittingRegion({MapContent::marker("A", {52.50, 13.30}), MapContent::marker("B", {52.52, 13.40}),
                                       MapContent::circle({52.51, 13.45}, 1000)});
  EXPECT_LT(fit.center.latitude - fit.span.latitudeDelta / 2, 52.50);
  EXPECT_GT(fit.center.latitude + fit.span.latitudeDelta / 2, 52.52);
  EXPECT_GT(fit.center.longitude + fit.span.longitudeDelta / 2, 13.45 + 0.0147);  // 1 km east at this latitude
  EXPECT_EQ(map::fittingRegion({}).span.longitudeDelta, 360);
}

struct MapScreen : Component<MapScreen> {
  std::shared_ptr<std::vector<Coordinate>> taps = std::make_shared<std::vector<Coordinate>>();
  View body(Context &ctx) const {
    auto camera = ctx.state(MapCameraPosition::fromRegion({kMapCentre, {0.02, 0.02}}));
    auto selected = ctx.state(std::optional<AnyHashable>());
    auto t = taps;
    const QString picked = selected->has_value() && (*selected)->as<QString>() ? *(*selected)->as<QString>() : QStringLiteral("none");
    return ZStack({Map(camera.binding(), {MapContent::userLocation(Coordinate{kMapCentre.latitude - 0.004, kMapCentre.longitude}),
                                          MapContent::marker("Gym", {kMapCentre.latitude + 0.005, kMapCentre.longitude + 0.005})
                                              .tint(Color::orange())
                                              .tag(AnyHashable(QStringLiteral("gym"))),
                                          MapContent::marker("Library", {kMapCentre.latitude - 0.003, kMapCentre.longitude - 0.006})
                                              .tint(Color::blue())
                                              .tag(AnyHashable(QStringLiteral("library"))),
                                          MapContent::circle(kMapCentre, 300)
                                              .foregroundStyle(Color::green().opacity(0.15))
                                              .stroke(Color::green().opacity(0.5)),
                                          MapContent::polyline({{kMapCentre.latitude - 0.006, kMapCentre.longitude - 0.008},
                                                                {kMapCentre.latitude - 0.002, kMapCentre.longitude - 0.001},
                                                                {kMapCentre.latitude + 0.001, kMapCentre.longitude + 0.007}})
                                              .stroke(Color::purple(), 3)})
                       .mapSelection(selected.binding())
                       .onMapTap([t](Coordinate c) { t->push_back(c); }),
                   Text(picked).accessibilityIdentifier("picked").opacity(0),
                   Text(QString::number(camera->region->center.longitude, 'f', 5) + " " +
                        QString::number(camera->region->span.latitudeDelta, 'f', 5))
                       .accessibilityIdentifier("camera")
                       .opacity(0)});
  }
};

TEST(Map, MarkersSelectTheGroundTellsWhereAndTheCameraMoves) {
  MapScreen screen;
  ui::testing::Harness h(screen, {400, 300});
  const map::Projection proj({kMapCentre, {0.02, 0.02}}, {400, 300});
  const QPointF gymTip = proj.point({kMapCentre.latitude + 0.005, kMapCentre.longitude + 0.005});
  // The marker stands on its coordinate: its tip is there, its label below.
  const auto gym = h.findLabel("Gym");
  ASSERT_TRUE(gym.exists()) << h.dump().toStdString();
  EXPECT_NEAR(gym.frame().center().x(), gymTip.x(), 0.5);
  EXPECT_NEAR(gym.frame().top() + 26 + 6, gymTip.y(), 0.5);
  EXPECT_TRUE(h.findLabel("My Location").exists());

  h.tap({gymTip.x(), gymTip.y() - 14});
  EXPECT_EQ(h.find("picked").label(), "gym");
  EXPECT_TRUE(h.findLabel("Gym").hasTrait(AccessibilityTrait::selected));

  // A tap on the ground clears the selection and reports the coordinate there.
  h.tap({40, 260});
  EXPECT_EQ(h.find("picked").label(), "none");
  ASSERT_EQ(screen.taps->size(), 1u);
  EXPECT_NEAR(screen.taps->back().longitude, proj.coordinate({40, 260}).longitude, 1e-9);
  EXPECT_NEAR(screen.taps->back().latitude, proj.coordinate({40, 260}).latitude, 1e-9);

  // Dragging left moves the camera east by the distance dragged; the wheel zooms.
  h.drag({300, 150}, {200, 150});
  const double east = proj.coordinate({300, 150}).longitude;
  EXPECT_EQ(h.find("camera").label().section(' ', 0, 0), QString::number(east, 'f', 5));
  h.scroll({200, 150}, {0, 240});
  EXPECT_LT(h.find("camera").label().section(' ', 1, 1).toDouble(), 0.02 * 0.5);
}

TEST(Map, SaysOnceThatTilesAreMissingAndRendersItsContent) {
  QStringList lines;
  auto old = platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  ui::testing::Harness h(MapScreen{}, {400, 300});
  h.render(1);
  h.render(1);
  ui::testing::Harness other(Map({MapContent::marker("Alone", kMapCentre)}), {200, 200});
  other.render(1);
  platform::setLogSink(old);
  // Once per process: three maps drawn here say it at most once (the gallery may have said it first).
  EXPECT_LE(lines.count("Map tiles are not available"), 1);
  EXPECT_TRUE(matchesReference(h, "map-content", {.scale = 2}));
}

}  // namespace

TEST(Map, PressAndHoldTellsWhereWhilePanningStillWorks) {
  auto camera = std::make_shared<MapCameraPosition>(MapCameraPosition::fromRegion({kMapCentre, {0.02, 0.02}}));
  auto held = std::make_shared<std::vector<Coordinate>>();
  const Binding<MapCameraPosition> binding([camera] { return *camera; },
                                           [camera](const MapCameraPosition &p) { *camera = p; });
  ui::testing::Harness h(Map(binding, {}).onLongPressAt([held](Coordinate c) { held->push_back(c); }, 0.3, 10),
                         {400, 300});
  const map::Projection proj({kMapCentre, {0.02, 0.02}}, {400, 300});

  h.press({100, 100});
  h.advance(0.2);
  h.release({100, 100});
  EXPECT_TRUE(held->empty()) << "too short";

  h.press({100, 100});
  h.advance(0.35);
  h.release({100, 100});
  ASSERT_EQ(held->size(), 1u);
  EXPECT_NEAR(held->back().latitude, proj.coordinate({100, 100}).latitude, 1e-9);
  EXPECT_NEAR(held->back().longitude, proj.coordinate({100, 100}).longitude, 1e-9);

  // A press that moves pans the map and drops nothing.
  h.press({200, 150});
  h.move({215, 150});
  h.move({230, 150});
  h.advance(0.4);
  h.release({230, 150});
  EXPECT_EQ(held->size(), 1u);
  ASSERT_TRUE(camera->region);
  EXPECT_LT(camera->region->center.longitude, kMapCentre.longitude);
}
