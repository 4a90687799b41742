// "Nature, ten ways": the ten dusk scenes, each the nature scene host with its
// own sky, living things, tap targets and captions; and the places and poses
// the scenes compute, which the tests check against their numbers.
#pragma once

#include "Art/SceneKit/NatureScene.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace vantry {

enum class DuskScene { fireflies, pond, ferns, grove, tidepool, moths, orchard, mushrooms, garden, stones };

struct DuskSceneSpec {
  DuskScene scene;
  QString title;
  QString subtitle;
  QString countWord;
  double duration;  // seconds a toggle takes to ease in
};
// In case order.
const std::vector<DuskSceneSpec> &duskScenes();
const DuskSceneSpec &duskSceneSpec(DuskScene scene);

// The host of a scene over the gallery's habits, with a fresh toggle record.
NatureScene duskSceneHost(DuskScene scene, const ui::Binding<std::vector<DuskHabit>> &habits);

// The tap target of habit `id` in a scene carries this identifier.
QString duskTargetIdentifier(qint64 id);

// The scene hash: fract(sin(127.1 s + k) × 43758.5453) with k = 311.7 × key.
inline double duskHash(double s, double key) { return art::hash2(s, key); }

// Where things stand, for a scene size.
namespace dusk {
// Fireflies: the resting point and the point in flight.
QPointF fireflyRest(qint64 id, int index, int count, QSizeF size);
QPointF fireflyFlight(qint64 id, int index, int count, QSizeF size, double t);
// The pond: where pad i floats, and the pad's size.
QPointF padAnchor(int index, int count, QSizeF size);
double padSize(int count, QSizeF size);
// Fiddleheads: the frond's centre line (segments + 1 points) at unroll U.
std::vector<QPointF> frondPoints(qint64 id, int index, int count, QSizeF size, double t, double unroll, int segments);
// The leaflet pairs drawn at unroll U: their segment numbers.
std::vector<int> frondLeafletSegments(double unroll, int segments);
// The grove: the hill line, a tree's foot and the sun's centre at a done share.
double hillY(double x, QSizeF size);
QPointF treeBase(int index, int count, QSizeF size);
QPointF sunCentre(QSizeF size, double doneShare);
// The tide pool: an anemone's centre.
QPointF anemoneCentre(qint64 id, int index, int count, QSizeF size);
// The moths' bough and the orchard's branch, u in 0...1.
QPointF boughPoint(double u, QSizeF size);
QPointF branchPoint(double u, QSizeF size);
QPointF fruitAnchor(qint64 id, int index, int count, QSizeF size);
// The mushroom log: a mushroom's x.
double mushroomX(int index, int count, QSizeF size);
// Stepping stones: the stone's centre and its distance scale.
QPointF stonePosition(int index, int count, QSizeF size);
double stoneScale(int index, int count);
}  // namespace dusk

}  // namespace vantry
