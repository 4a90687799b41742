#include "IconGalleryScreen.h"

#include <QCoreApplication>

#include "Art/GalleryHeader.h"
#include "Art/PaperHabitDetailPage.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace icon_gallery_screen {

ui::Font rounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

ui::View pager(const IconGalleryScreen &s) {
  ui::Views dots;
  for (int id = 1; id <= s.entries; ++id) {
    const bool on = id == s.number;
    dots.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous)
                       .fill(PaperPalette::ink().opacity(on ? 0.65 : 0.18))
                       .frame(on ? 10 : s.numberedTitle ? 3 : 4, 3));
  }
  return ui::HStack(ui::VerticalAlignment::center(), s.numberedTitle ? 2.0 : 3.0, std::move(dots))
      .animation(ui::Animation::spring(0.3, 1.0, 0), s.number)
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(s.idPrefix + QStringLiteral("-pager"))
      .accessibilityValue(QStringLiteral("%1 of %2").arg(s.number).arg(s.entries));
}

}  // namespace icon_gallery_screen

ui::View iconGalleryScreen(IconGalleryScreen s) {
  using namespace icon_gallery_screen;
  const int count = int(s.habits->size());
  const auto habits = s.habits;
  const auto transitions = s.transitions;
  const auto selected = s.selected;
  const auto entry = s.entry;
  const auto samples = s.samples;
  const int entries = s.entries;
  const auto setHabitCount = [habits, samples](int k) { habits = resizeSampleHabits(*habits, samples(k)); };

  GalleryHeader header;
  header.spacing = s.plainTitle ? 6 : 5;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  const QString title = s.numberedTitle
                            ? QStringLiteral("%1 · %2").arg(s.number, 2, 10, QLatin1Char('0')).arg(s.title.toUpper())
                            : s.title.toUpper();
  header.title = (s.plainTitle ? ui::Text(s.title).font(rounded(14, ui::Font::Weight::semibold))
                                : ui::Text(title)
                                      .font(rounded(13, ui::Font::Weight::semibold))
                                      .tracking(s.numberedTitle ? 1.8 : 2.2))
                     .foregroundColor(PaperPalette::ink().opacity(0.85))
                     .accessibilityIdentifier(s.idPrefix + QStringLiteral("-title"));
  header.subtitle = ui::Text(s.subtitle)
                        .font(rounded(11, ui::Font::Weight::regular))
                        .foregroundColor(PaperPalette::mutedInk())
                        .accessibilityIdentifier(s.idPrefix + QStringLiteral("-subtitle"));
  const QString noun = s.entryNoun;
  header.rows.push_back(
      {galleryControlRow(
           {14,
            ui::Font::system(11, ui::Font::Weight::semibold),
            PaperPalette::mutedInk(),
            {
                galleryControlButton({"minus", [=] { setHabitCount(count - 1); }, count >= 4,
                                      s.idPrefix + QStringLiteral("-fewer"), QStringLiteral("Fewer habits")}),
                ui::Text(QCoreApplication::translate("IconGalleryScreen", "%1 habits").arg(count))
                    .font(rounded(11, ui::Font::Weight::medium))
                    .foregroundColor(PaperPalette::faintInk())
                    .accessibilityIdentifier(s.idPrefix + QStringLiteral("-count")),
                galleryControlButton({"plus", [=] { setHabitCount(count + 1); }, count <= 7,
                                      s.idPrefix + QStringLiteral("-more"), QStringLiteral("More habits")}),
                galleryRowDivider(12),
                galleryControlButton({"chevron.left", [entry] { entry = std::max(*entry - 1, 1); }, s.number >= 2,
                                      s.idPrefix + QStringLiteral("-previous"), QStringLiteral("Previous ") + noun}),
                galleryControlButton({"chevron.right", [entry, entries] { entry = std::min(*entry + 1, entries); },
                                      s.number < entries, s.idPrefix + QStringLiteral("-next"),
                                      QStringLiteral("Next ") + noun}),
            }}),
       0});
  header.rows.push_back({pager(s), 2});

  IconPageScaffold page = s.page;
  page.habits = *habits;
  page.transitions = *transitions;
  page.selected = selected.binding();

  const auto apply = [habits, transitions](qint64 id, double fraction) {
    std::vector<PaperHabit> list = *habits;
    RingTransitions changes = *transitions;
    applyHabitFraction(list, changes, id, fraction, platform::Date::now());
    transitions = changes;
    habits = list;
  };
  const qint64 openId = selected->has_value() ? (*selected)->id : -1;
  const ui::View picture =
      s.pageView ? s.pageView(*habits, *transitions, selected.binding()) : ui::View(page);
  const ui::View screen = ui::VStack(ui::HorizontalAlignment::center(), 0.0, {header, picture.frameMax()})
                              .background(ui::View(PaperPalette::backdrop()).ignoresSafeArea())
                              .navigationTitle(s.navigationTitle);
  return pushedPageDestination(screen, ui::isPresent(selected.binding()), [openId, habits, apply] {
    return ui::View(PaperHabitDetailPage{{}, openId, habits.binding(), apply});
  });
}

}  // namespace vantry
