/*
 * Shows the bundled clay stills of one picked habit, a card for each. The picker writes a habit
 * key into the view's state, the key is turned into asset names, and names without a bundled still
 * are dropped before the cards are built. The same key strings serve as picker tags, as the source
 * of the asset stem and as the start of each card's identity, so renaming one affects all three.
 */
#include "ClayIconVersionsLab.h"

#include "Art/ClayStillStore.h"
#include "Art/HabitGalleries.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace clay_versions {

// Each pair is the key, then the label shown. The list is built on first use, and its order is the
// order of the segments. The view starts on "sleep", which has to stay among the keys.
const std::vector<std::pair<QString, QString>> &habitOptions() {
  static const std::vector<std::pair<QString, QString>> options = {
      {QStringLiteral("sleep"), QStringLiteral("Sleep")},
      {QStringLiteral("reading"), QStringLiteral("Reading")},
      {QStringLiteral("brush_teeth"), QStringLiteral("Brush teeth")},
      {QStringLiteral("exercise"), QStringLiteral("Exercise")},
      {QStringLiteral("tech_use"), QStringLiteral("Tech use")},
      {QStringLiteral("mindfulness"), QStringLiteral("Mindfulness")},
      {QStringLiteral("writing"), QStringLiteral("Writing")},
      {QStringLiteral("meal_prep"), QStringLiteral("Meal prep")},
      {QStringLiteral("walk"), QStringLiteral("Walk")},
      {QStringLiteral("water"), QStringLiteral("Water")},
      {QStringLiteral("protein"), QStringLiteral("Protein")},
      {QStringLiteral("supplements"), QStringLiteral("Supplements")},
  };
  return options;
}

QString assetStem(const QString &key) {
  if (key == u"brush_teeth") return QStringLiteral("BrushTeeth");
  if (key == u"tech_use") return QStringLiteral("TechUse");
  if (key == u"meal_prep") return QStringLiteral("MealPrep");
  // Other keys are split at underscores and each piece gets a capital: "walk" gives "Walk". Empty
  // pieces are skipped, so an empty key gives an empty stem.
  QString stem;
  for (const QString &piece : key.split(u'_', Qt::SkipEmptyParts)) stem += piece.left(1).toUpper() + piece.mid(1);
  return stem;
}

// Lists the stills from best to worst state: up to four for tech use, up to two for other habits.
// The image check is passed in, so the naming does not depend on where stills are kept. If no name
// passes, the list is empty and no cards appear.
std::vector<IconVariant> variants(const QString &key, const std::function<bool(const QString &)> &hasImage) {
  const QString stem = assetStem(key);
  const bool tech = key == u"tech_use";
  const QString complete = QStringLiteral("Clay") + stem + QStringLiteral("Complete");
  const QString incomplete = QStringLiteral("Clay") + stem + QStringLiteral("Incomplete");
  std::vector<IconVariant> out;
  // The id joins key and suffix, as in "sleep-complete", so it is unique within a habit and
  // differs between habits.
  const auto add = [&](const QString &suffix, const QString &title, const QString &name) {
    if (hasImage(name)) out.push_back({key + suffix, title, name});
  };
  add(QStringLiteral("-complete"), QStringLiteral("Complete (good)"), complete);
  // These two names do not come from the stem. They match what ClayHabitIcon::assetName picks for
  // off times up to 900 and up to 3600 seconds, the 15 minutes and 1 hour in the titles.
  if (tech) {
    add(QStringLiteral("-near"), QStringLiteral("Light cracks (≤15 min off)"), QStringLiteral("ClayTechUseNearComplete"));
    add(QStringLiteral("-damaged"), QStringLiteral("Heavy cracks (≤1 h off)"), QStringLiteral("ClayTechUseDamaged"));
  }
  add(QStringLiteral("-incomplete"), tech ? QStringLiteral("Shattered (>1 h off)") : QStringLiteral("Incomplete (bad)"),
      incomplete);
  return out;
}

// The picture's 140 points plus 12 of padding above and below make 164, which fits the 168-point
// well. Clip and border share one shape so their corners line up.
ui::View card(const IconVariant &v) {
  const ui::RoundedRectangle well(16);
  return ui::VStack(
             ui::HorizontalAlignment::leading(), 8.0,
             {ui::Text(v.title)
                  .font(ui::Font::system(15, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                  .foregroundColor(paperInk().opacity(0.9)),
              ui::ZStack({ui::View(paperPage()).clipShape(well),
                          ui::Image(ClayStillStore::bundledAssetName(v.assetName))
                              .resizable()
                              .interpolation(ui::ImageInterpolation::high)
                              .scaledToFit()
                              .frame(std::nullopt, 140)
                              .padding(12)})
                  .frameMaxWidth()
                  .frame(std::nullopt, 168)
                  .overlay(well.strokeBorder(paperInk().opacity(0.1), 0.5))})
      .padding(12)
      .background(ui::RoundedRectangle(14).fill(paperCard().opacity(0.85)));
}

}  // namespace clay_versions

ui::View ClayIconVersionsLabView::body(ui::Context &ctx) const {
  namespace d = clay_versions;
  const ui::State<QString> habit = ctx.state(QStringLiteral("sleep"));
  ui::Views segments;
  // The tag is the key, not the label, and its type matches the picker's QString, so a pick puts
  // the key into the state.
  for (const auto &[folder, label] : d::habitOptions()) segments.push_back(ui::Text(label).tag(folder));
  // The list is rebuilt on each run of the body, so a new pick brings its own cards.
  const std::vector<d::IconVariant> cards = d::variants(*habit, &ClayStillStore::hasBundledStill);
  ui::Views stack{ui::Picker<QString>(QStringLiteral("Habit"), habit.binding(), std::move(segments))
                      .pickerStyle(ui::PickerStyle::segmented)};
  stack.push_back(ui::ForEach(cards, [](const d::IconVariant &v) { return ui::AnyHashable(v.id); }, &d::card));
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                        ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(stack)).padding(16))
      .background(ui::View(paperPage()).ignoresSafeArea())
      .accessibilityIdentifier(QStringLiteral("clay-icon-versions-lab"));
}

}  // namespace vantry
