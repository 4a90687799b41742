// The screen the packs and styles galleries share: a header naming the entry
// shown (its number, title and one line), the habit count and stepping
// controls and a pager, over the slot page; a tapped habit's detail page is
// pushed, and its changes ease in on the page.
#pragma once

#include "Art/IconPageScaffold.h"

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

struct IconGalleryScreen {
  QString navigationTitle;
  QString idPrefix;    // of the controls: "<prefix>-fewer", "-more", "-previous", "-next"
  QString entryNoun;   // "pack", "style": what the chevrons step through
  int entries = 0;     // the entries are numbered 1...entries
  int number = 1;      // the entry shown
  QString title;
  QString subtitle;
  // The samples for a habit count (3...8), before the current fractions are kept.
  std::function<std::vector<PaperHabit>(int count)> samples;
  ui::State<int> entry;  // the entry shown, moved by the chevrons
  ui::State<std::vector<PaperHabit>> habits;
  ui::State<RingTransitions> transitions;
  ui::State<std::optional<PaperHabit>> selected;
  IconPageScaffold page;  // layout, render and reach; its habits and state are filled in here
  // How the header reads: "01 · TITLE" tracked 1.8 with dots 3 wide 2 apart,
  // or the bare title tracked 2.2 with dots 4 wide 3 apart.
  bool numberedTitle = true;
  // The title as it is in 14 points, rows 6 apart, dots as numbered (the ring gallery).
  bool plainTitle = false;
  // A picture that is not a slot page (the ring scenes): built from the
  // gallery's habits, changes and selection in place of `page`.
  std::function<ui::View(const std::vector<PaperHabit> &, const RingTransitions &,
                         ui::Binding<std::optional<PaperHabit>>)>
      pageView;
};

ui::View iconGalleryScreen(IconGalleryScreen screen);

}  // namespace vantry
