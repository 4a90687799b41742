/*
 * Sets up the ring scenes' gallery by filling in a shared screen description: the pager's entry
 * picks a scene, the scene supplies the words and the drawing, and the shared screen does the
 * rest.
 */
#include "Art/IconGalleryScreen.h"
#include "Art/Parchment/ParchmentGalleries.h"
#include "Art/Parchment/RingScaffold.h"

#include <QCoreApplication>

namespace vantry {

ui::View HabitNatureRingGalleryView::body(ui::Context &ctx) const {
  // The pager counts from 1; the scenes' raw values from 0.
  const ui::State<int> entry = ctx.state(1);
  // Entry 3 asks for raw value 2. An entry with no scene falls back to the bloom, and the number
  // and titles below are taken from the scene found, so they agree with what is drawn.
  const RingScene scene = ringSceneAt(*entry - 1).value_or(RingScene::bloom);
  const RingSceneEntry &shown = ringScene(scene);
  IconGalleryScreen screen{.navigationTitle = QCoreApplication::translate("HabitNatureRingGallery", "On parchment II"),
                           .idPrefix = QStringLiteral("ring-gallery"),
                           .entryNoun = QStringLiteral("scene"),
                           .entries = kRingSceneCount,
                           .number = int(scene) + 1,
                           .title = QString::fromUtf8(shown.title),
                           .subtitle = QString::fromUtf8(shown.subtitle),
                           .samples = [](int count) { return PaperHabit::samples(count); },
                           .entry = entry,
                           .habits = ctx.state(PaperHabit::samples(7)),
                           .transitions = ctx.state(RingTransitions{}),
                           .selected = ctx.state(std::optional<PaperHabit>{}),
                           .plainTitle = true};
  // The scene and its drawing function are captured by value, since the shared screen calls this
  // after the body has returned.
  screen.pageView = [scene, draw = shown.draw](const std::vector<PaperHabit> &habits, const RingTransitions &changes,
                                               ui::Binding<std::optional<PaperHabit>> selected) {
    // The bloom writes its names round the flower itself.
    return ui::View(RingScaffold{{}, habits, changes, std::move(selected), scene != RingScene::bloom, draw});
  };
  return iconGalleryScreen(std::move(screen));
}

}  // namespace vantry
