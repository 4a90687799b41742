// "On parchment": one of twenty inked scenes at a time over six sample habits.
#include "PaperScenes.h"

#include "NatureGalleryPage.h"

#include "Art/Parchment/ParchmentGalleries.h"
#include "Art/SceneKit/BloomDay.h"
#include "Art/SceneKit/PaperPalette.h"

#include <QCoreApplication>

namespace vantry {

std::vector<DuskHabit> paperGallerySamples(int count) {
  // The day bloom's table: one list of eight sample habits for both galleries.
  std::vector<DuskHabit> out;
  // The copy goes field by field because the two habit types differ, so a field added to DuskHabit
  // has to be filled in here as well.
  for (const BloomDayHabit &h : BloomDayHabit::samples(count)) out.push_back({h.id, h.name, h.tint, h.done});
  return out;
}

// The fresh samples supply the rows for the new count and the current list supplies the done
// marks; calling paperGallerySamples(count) alone would put the marks back to the samples' own.
std::vector<DuskHabit> resizePaperHabits(const std::vector<DuskHabit> &current, int count) {
  return resizeDuskHabits(current, paperGallerySamples(count));
}

ui::View HabitNaturePaperGalleryView::body(ui::Context &ctx) const {
  auto habits = ctx.state(paperGallerySamples(6));
  auto scene = ctx.state(PaperScene::laurel);
  NatureGalleryLook look{
      .idPrefix = QStringLiteral("paper-gallery"),
      .navigationTitle = QCoreApplication::translate("NatureGallery", "On parchment"),
      .ground = PaperPalette::backdrop(),
      .title = PaperPalette::ink().opacity(0.8),
      .subtitle = PaperPalette::mutedInk(),
      .controls = PaperPalette::mutedInk(),
      .countLabel = PaperPalette::faintInk(),
      .dots = PaperPalette::ink(),
  };
  // The callbacks hold the state handles by value, so they don't refer to locals of body() once it
  // has returned. A raw number outside 0...19 leaves the scene as it is: 20 gives an empty
  // optional and nothing is assigned.
  NatureGalleryState state{
      .habits = habits,
      .scene = int(*scene),
      .sceneCount = kPaperSceneCount,
      .title = paperSceneTitle(*scene),
      .subtitle = paperSceneSubtitle(*scene),
      .showScene = [scene](int raw) { if (auto next = paperSceneFromRaw(raw)) scene = *next; },
      .resize = [habits](int count) { habits = resizePaperHabits(*habits, count); },
      .sceneView = PaperSceneView{{}, *scene, habits.binding(), {}},
  };
  return natureGalleryPage(look, state);
}

}  // namespace vantry
