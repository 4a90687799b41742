// The ten round scenes' rows and the view that stands each one in the nature
// host: a night ground, the drawing (or a stack of petal views), the tap rule,
// the names, the heart and the date and count lines.
#include "RoundSceneKit.h"

#include "Art/SceneKit/PaperKit.h"

#include "platform/ui/Stack.h"

#include <QCoreApplication>

#include <array>
#include <cmath>

namespace vantry {

// Describes the ten scenes as rows of one table and turns the chosen row into a NatureScene host.
// RoundSceneView::body reads the row through roundSceneSpec and fills the host's geometry, ground,
// draw, pick, label, overlay and furniture. The draw, pick and label closures wrap the host's
// frame in a RoundFrame with the row's duration and the florets, so all three see the same
// progress and radius. Scene routines speak in habit positions while the host speaks in ids and
// habits, and the closures translate between the two.
QPointF aroundCircleLabel(const RoundFrame &f, double r, double angle) {
  using namespace parchment;
  return clampLabelPoint(f.at(r, angle), f.size, LabelBounds{34, 30, 24});
}

namespace {

// Half a step past habitAngle: with four habits, habit 0 has its middle at 45 degrees and its
// habitAngle at 0.
double sectorMiddle(int i, const RoundFrame &f) { return (i + 0.5) * 2 * parchment::pi / f.n(); }

// Gives the position of the first habit with this id, or nothing when there is no id or the list
// no longer holds it.
std::optional<int> roundIndexOf(const RoundFrame &f, std::optional<qint64> id) {
  using namespace parchment;
  if (!id) return std::nullopt;
  for (int i = 0; i < int(f.habits.size()); ++i)
    if (f.habits[size_t(i)].id == *id) return i;
  return std::nullopt;
}
// The flag must agree with where the names stand. Scenes that pick with centredSector label at
// habitAngle, and those that pick with startSector label at sectorMiddle; changing one without the
// other puts names and tap areas half a sector apart.
std::optional<int> centredSector(QPointF p, const RoundFrame &f) { return roundIndexOf(f, NatureScene::sectorPick(p, f, true)); }
std::optional<int> startSector(QPointF p, const RoundFrame &f) { return roundIndexOf(f, NatureScene::sectorPick(p, f, false)); }

QPointF webLabel(int i, const RoundFrame &f) { return aroundCircleLabel(f, f.R + 18, f.habitAngle(i)); }
QPointF sunflowerLabel(int i, const RoundFrame &f) { return aroundCircleLabel(f, f.R + 20, f.habitAngle(i)); }
// Measures along the arm to the frame's edge instead of using f.R, which is 0 in this scene and
// would pile the names up at the centre.
QPointF frostLabel(int i, const RoundFrame &f) {
  using namespace parchment;
  const double a = f.habitAngle(i);
  return aroundCircleLabel(f, 0.8 * roundEdgeDistance(f.c, a, f.w(), f.h()), a);
}
QPointF citrusLabel(int i, const RoundFrame &f) { return aroundCircleLabel(f, 0.52 * f.R, sectorMiddle(i, f)); }
QPointF dandelionLabel(int i, const RoundFrame &f) { return aroundCircleLabel(f, f.R + 16, sectorMiddle(i, f)); }
QPointF urchinLabel(int i, const RoundFrame &f) { return aroundCircleLabel(f, f.R + 22, sectorMiddle(i, f)); }
QPointF swiftsLabel(int i, const RoundFrame &f) {
  using namespace parchment;
  const double r = swiftOrbitRadius(i, int(f.habits.size()), f.R);
  return {std::min(f.c.x() + 0.7071 * r, f.w() - 38), std::max(f.c.y() - 0.7071 * r, 28.0)};
}

double byHeight(double k, QSizeF s) { return k * s.height(); }
double webRadius(QSizeF s) { return byHeight(0.44, s); }
// Half the diagonal plus 6, so the outermost ring passes beyond the corners: a 300 by 400 frame
// gives 250 + 6 = 256.
double ringsRadius(QSizeF s) { return std::hypot(s.width(), s.height()) / 2 + 6; }
// The height counts only at 0.62, so a tall frame is ruled by its width: 400 by 800 compares 400
// with 496 and gives 184.
double sunflowerRadius(QSizeF s) { return 0.46 * std::min(s.width(), 0.62 * s.height()); }
double frostRadius(QSizeF) { return 0; }
double succulentRadius(QSizeF s) { return byHeight(0.47, s); }
double dahliaRadius(QSizeF s) { return byHeight(0.46, s); }
double citrusRadius(QSizeF s) { return 0.5 * std::hypot(s.width(), s.height()) + 4; }
double dandelionRadius(QSizeF s) { return byHeight(0.45, s); }
double urchinRadius(QSizeF s) { return 0.42 * std::min(s.width(), s.height()); }
double swiftsRadius(QSizeF s) { return byHeight(0.46, s); }

#define T(text) QT_TRANSLATE_NOOP("RoundScene", text)
using RS = RoundScene;
// Rows must stand in the order of the RoundScene enum, since roundSceneSpec indexes by the enum's
// value. The fields are positional: the last two strings are the label colour and the heart, and a
// null after the first ground colour means a flat ground. T only marks a text for translation;
// roundTr looks it up later.
const std::array<RoundSceneSpec, kRoundSceneCount> kRoundScenes{{
    {RS::web, T("The web"), T("dew strung spoke by spoke on an orb web"), T("strung"), 2.2, "1A2020", "0D1112", webRadius,
     drawRoundWeb, centredSector, webLabel, 0.6, 0.28, nullptr, "D8DECB"},
    {RS::rings, T("Growth rings"), T("the day as a trunk's cross-section, ring by ring"), T("grown"), 2.0, "17110B", nullptr,
     ringsRadius, drawRoundRings, pickRoundRings, roundRingsLabel, 0.65, 0.3, nullptr, "E9CC7E"},
    {RS::sunflower, T("The sunflower"), T("spiral florets lighting family by family"), T("alight"), 2.4, "1E211A", "0F110C",
     sunflowerRadius, drawRoundSunflower, pickRoundSunflower, sunflowerLabel, 0.6, 0.28, nullptr, nullptr},
    {RS::frost, T("Frost star"), T("crystal arms branching to the glass's edge"), T("crystallized"), 2.6, "0E1420", "070A11",
     frostRadius, drawRoundFrost, centredSector, frostLabel, 0.6, 0.28, nullptr, "C9D8E8"},
    {RS::succulent, T("The succulent"), T("fat whorled leaves flushing, outside in"), T("flushed"), 2.2, "191E17", "0D100C",
     succulentRadius, drawRoundSucculent, pickRoundSucculent, roundSucculentLabel, 0.65, 0.3, nullptr, nullptr},
    {RS::dahlia, T("The dahlia"), T("one ring of petals per habit, opening inward"), T("open"), 2.2, "1C1A20", "0E0D11",
     dahliaRadius, drawRoundDahlia, pickRoundDahlia, roundDahliaLabel, 0.65, 0.3, nullptr, "241C10"},
    {RS::citrus, T("The citrus slice"), T("segments turning juicy between pith and peel"), T("juicy"), 2.0, "241C10", nullptr,
     citrusRadius, drawRoundCitrus, startSector, citrusLabel, 0.55, 0.25, "EFE6C8", "EFE6C8"},
    {RS::dandelion, T("The dandelion"), T("a seed head silvering sector by sector"), T("silvered"), 2.4, "1B1E22", "0E1013",
     dandelionRadius, drawRoundDandelion, startSector, dandelionLabel, 0.6, 0.28, nullptr, nullptr},
    {RS::urchin, T("The urchin"), T("bead rows and spines waking around the shell"), T("awake"), 2.2, "191D1E", "0C0F10",
     urchinRadius, drawRoundUrchin, startSector, urchinLabel, 0.6, 0.28, nullptr, "D8DECB"},
    {RS::swifts, T("The swifts"), T("one bird per orbit, flying once its habit is done"), T("on the wing"), 2.0, "202430",
     "10121A", swiftsRadius, drawRoundSwifts, pickRoundSwifts, swiftsLabel, 0.6, 0.28, nullptr, nullptr},
}};
#undef T

// The context must stay the same as the one in T, or the marked texts are not found.
QString roundTr(const char *text) { return QCoreApplication::translate("RoundScene", text); }

}  // namespace

// The index is not checked, so a plain number has to pass through roundSceneFromRaw first. The
// reference points into a static table and stays valid for the program's life.
const RoundSceneSpec &roundSceneSpec(RoundScene scene) { return kRoundScenes[size_t(scene)]; }

std::optional<RoundScene> roundSceneFromRaw(int raw) {
  using namespace parchment;
  if (raw < 0 || raw >= kRoundSceneCount) return std::nullopt;
  return RoundScene(raw);
}
QString roundSceneTitle(RoundScene scene) { return roundTr(roundSceneSpec(scene).title); }
QString roundSceneSubtitle(RoundScene scene) { return roundTr(roundSceneSpec(scene).subtitle); }

// The closures given to the host copy the duration, florets and routines they need, so none of
// them points back at this view.
ui::View RoundSceneView::body() const {
  using namespace parchment;
  const RoundSceneSpec &spec = roundSceneSpec(scene);
  const RoundFlorets flo = florets;
  const double D = spec.duration;
  NatureScene host;
  host.habits = habits;
  host.initialAnim = anim;
  // The centre is always the middle of the frame; the radius is worked out anew from whatever size
  // the host passes.
  host.geometry = [radius = spec.radius](QSizeF s) { return NatureGeometry{{s.width() / 2, s.height() / 2}, radius(s)}; };
  // Both branches are wrapped in ui::View because a conditional needs one common type.
  host.background = spec.bottom ? ui::View(DuskBackground{{}, hex(spec.top), hex(spec.bottom)})
                                : ui::View(hex(spec.top)).ignoresSafeArea();
  if (spec.draw)
    host.draw = [draw = spec.draw, D, flo](ui::GraphicsContext &g, const NatureFrame &f) { draw(g, RoundFrame(f, D, flo)); };
  host.pick = [pick = spec.pick, D, flo](QPointF p, const NatureFrame &f) -> std::optional<qint64> {
    const RoundFrame frame(f, D, flo);
    const std::optional<int> i = pick(p, frame);
    // A routine may find no habit under the tap, and an empty list has no id to give, so both end
    // here before the list is indexed.
    if (!i || f.habits.empty()) return std::nullopt;
    return f.habits[size_t(*i)].id;
  };
  std::optional<ui::Color> labelColour;
  if (spec.labelColour) labelColour = hex(spec.labelColour);
  // Holding spec by reference is fine because it lives in the static table.
  host.label = [&spec, labelColour, D, flo](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    const RoundFrame frame(f, D, flo);
    // Without a scene colour each name takes its own habit's tint, as in the sunflower.
    const ui::Color colour = labelColour.value_or(h.tint);
    return NatureLabel{h.name, 9, colour.opacity(h.done ? spec.labelDone : spec.labelOpen),
                       spec.label(duskIndexOf(f.habits, h), frame)};
  };
  // Only the citrus, whose row names a heart colour, gets this layer.
  if (spec.heart)
    host.overlay = [colour = hex(spec.heart)](const NatureFrame &f) {
      return ui::View(RoundHeartPercent{{}, f.habits, colour}).position(f.c.x(), f.c.y());
    };
  // The count word is translated when body runs, not each time the host asks for the furniture.
  host.furniture = [word = roundTr(spec.countWord)](const std::vector<DuskHabit> &list) {
    return ui::View(DuskFurniture{{}, list, word});
  };
  // The scene's number is the view's identity, so two scenes do not pass for the same view.
  return ui::View(host).id(ui::AnyHashable(int(scene)));
}

}  // namespace vantry
