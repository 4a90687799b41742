// "In the round": one of ten round scenes at a time on a night ground.
#include "RoundScenes.h"

#include "NatureGalleryPage.h"

#include "Art/Parchment/ParchmentGalleries.h"
#include "Kit/ColorHex.h"

#include <QCoreApplication>

namespace vantry {

// Holds six sample habits and the chosen scene as view state and hands natureGalleryPage a look of
// fixed colours and dot sizes with a state built from both. The page's callbacks write back into
// that same state, and the scene view gets a binding to the habits, so gallery and drawing share
// one list.
ui::View HabitNatureRoundGalleryView::body(ui::Context &ctx) const {
  auto habits = ctx.state(DuskHabit::samples(6));
  auto scene = ctx.state(RoundScene::web);
  const ui::Color sage = colorFromHex(u"AEB8A2");
  NatureGalleryLook look{
      .idPrefix = QStringLiteral("round-gallery"),
      .navigationTitle = QCoreApplication::translate("NatureGallery", "In the round"),
      .ground = colorFromHex(u"12161A"),
      .title = colorFromHex(u"D8DECB").opacity(0.75),
      .subtitle = sage.opacity(0.5),
      .controls = sage.opacity(0.55),
      .countLabel = sage.opacity(0.38),
      .dots = sage,
      .dotOn = 0.7,
      .dotOff = 0.22,
      .dotOffWidth = 4,
      .dotSpacing = 3,
  };
  // A raw number outside 0 to 9 leaves the scene unchanged, because roundSceneFromRaw returns
  // nothing for it.
  NatureGalleryState state{
      .habits = habits,
      .scene = int(*scene),
      .sceneCount = kRoundSceneCount,
      .title = roundSceneTitle(*scene),
      .subtitle = roundSceneSubtitle(*scene),
      .showScene = [scene](int raw) { if (auto next = roundSceneFromRaw(raw)) scene = *next; },
      .resize = [habits](int count) { habits = resizeDuskHabits(*habits, count); },
      .sceneView = RoundSceneView{{}, *scene, habits.binding(), {}, RoundFlorets{120, 2.399963}},
  };
  return natureGalleryPage(look, state);
}

}  // namespace vantry
