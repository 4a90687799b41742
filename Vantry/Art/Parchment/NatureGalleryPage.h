// The one page the parchment and round galleries share: the scene's title and
// subtitle, the count and scene buttons, the page dots and the scene below,
// over a ground that reaches under every edge. Each gallery gives its look.
#pragma once

#include "Art/SceneKit/NatureScene.h"

#include "platform/ui/Color.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <vector>

namespace vantry {

struct NatureGalleryLook {
  QString idPrefix;          // kebab case: "paper-gallery"
  QString navigationTitle;
  ui::Color ground;
  ui::Color title;           // with its opacity
  ui::Color subtitle;
  ui::Color controls;
  ui::Color countLabel;
  ui::Color dots;            // the dots' colour; opacities below
  double dotOn = 0.65, dotOff = 0.18;
  double dotOffWidth = 3, dotSpacing = 2;
};

struct NatureGalleryState {
  ui::State<std::vector<DuskHabit>> habits;
  int scene = 0;             // the raw value shown
  int sceneCount = 1;
  QString title, subtitle;
  std::function<void(int)> showScene;   // a raw value within 0...sceneCount − 1
  std::function<void(int)> resize;      // a count, limited by the callee
  ui::View sceneView;
};

ui::View natureGalleryPage(const NatureGalleryLook &look, const NatureGalleryState &state);

}  // namespace vantry
