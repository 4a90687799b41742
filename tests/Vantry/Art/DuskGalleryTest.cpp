// "Nature, ten ways": the gallery's controls and samples through ui::testing,
// and each dusk scene's places, taps and eased toggles.
#include "Art/ArtGalleries.h"
#include "Art/Nature/DuskScenes.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantry;

namespace dusk_test {

// A scene over a list the test holds.
struct SceneFixture {
  std::shared_ptr<std::vector<DuskHabit>> habits;
  ui::testing::Harness h;
  SceneFixture(DuskScene scene, std::vector<DuskHabit> list, QSizeF size = {430, 800})
      : habits(std::make_shared<std::vector<DuskHabit>>(std::move(list))),
        h(duskSceneHost(scene, {[l = habits] { return *l; }, [l = habits](const std::vector<DuskHabit> &v) { *l = v; }}),
          size) {
    h.update();
  }
};

std::vector<DuskHabit> withDone(int count, std::initializer_list<int> done) {
  auto list = DuskHabit::samples(count);
  for (DuskHabit &h : list) h.done = std::find(done.begin(), done.end(), int(h.id)) != done.end();
  return list;
}

}  // namespace dusk_test

using namespace dusk_test;

TEST(DuskScenes, RenderedWithThreeAndEightHabits) {
  FixedClock clock;
  for (const DuskSceneSpec &spec : duskScenes()) {
    for (int n : {3, 8}) {
      SceneFixture f(spec.scene, withDone(n, {1, 2, 4, 6}), {430, 800});
      ui::testing::writeArtifact(f.h.render(2), QStringLiteral("dusk-%1-%2").arg(int(spec.scene)).arg(n));
    }
  }
}
