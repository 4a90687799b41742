#include "MonthHabitsView.h"

#include "Art/HabitDayBloom.h"
#include "Kit/ColorHex.h"
#include "Kit/VTBackButton.h"
#include "Planning/MonthLoad.h"
#include "Planning/MonthSection.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantry {
namespace month_view_detail {

const QString kScrollSpace = QStringLiteral("month-scroll");

// Section identities: the month date's exact value.
double monthId(platform::Date d) { return d.timeIntervalSinceReferenceDate(); }

struct Palette {
  ui::Color background, tint, weekday, secondary;
};

Palette palette(bool dark) {
  if (dark) return {colorFromHex(u"#241F18"), colorFromHex(u"#C4CDB2"), colorFromHex(u"#6E6A5C"), colorFromHex(u"#A6A18E")};
  return {colorFromHex(u"#C9C6BC"), colorFromHex(u"#4A5540"), colorFromHex(u"#A9A290"), colorFromHex(u"#6F6A58")};
}

QCoro::Task<> loadMonths(platform::CancellationToken token, ui::State<std::shared_ptr<const MonthLoadResult>> loaded,
                         ui::State<bool> isLoading, std::vector<platform::Date> months, platform::Date currentMonth) {
  const std::optional<MonthLoadResult> result = co_await loadMonthEvidence(token, months, currentMonth);
  // A screen that went away keeps nothing of its load.
  if (token.isCancelled()) co_return;
  ui::Transaction still;
  still.disablesAnimations = true;
  ui::withTransaction(still, [&] {
    if (result) loaded.set(std::make_shared<const MonthLoadResult>(*result));
    isLoading.set(false);
  });
}

// What the page keeps between passes: the width the month in view was last
// reported at, and the sections of the last load at the last size, one set per
// colour scheme (a pass while scrolling, or after the scheme turned and back,
// copies and compares no month).
struct ScrollMemory {
  double width = 0;
  std::shared_ptr<const MonthLoadResult> result;
  double cell = 0;
  std::vector<std::shared_ptr<const MonthSection>> sections[2];  // light, dark

  const std::vector<std::shared_ptr<const MonthSection>> &sectionsFor(
      const std::shared_ptr<const MonthLoadResult> &loaded, double cellWidth, bool darkScheme) {
    if (loaded != result || cellWidth != cell) {
      result = loaded;
      cell = cellWidth;
      sections[0].clear();
      sections[1].clear();
    }
    auto &built = sections[darkScheme ? 1 : 0];
    if (!built.empty() || loaded->monthModels.empty()) return built;
    std::vector<ui::Color> colors;
    std::optional<int> filterIndex;
    for (size_t i = 0; i < loaded->segments.size(); ++i) {
      colors.push_back(loaded->segments[i].color);
      if (loaded->segments[i].isFilter && !filterIndex) filterIndex = int(i);
    }
    for (const MonthModel &model : loaded->monthModels)
      built.push_back(std::make_shared<const MonthSection>(
          MonthSection{model, cellWidth, 2 * cellWidth, colors, filterIndex, darkScheme}));
    return built;
  }
};

// Puts a month's section at the top now, and once more after the pass that
// lays the sections out at their new size; not once the screen is gone.
void scrollToTop(const ui::ScrollViewProxy &proxy, double month, const std::shared_ptr<ScrollMemory> &alive) {
  const ui::AnyHashable id(month);
  proxy.scrollTo(id, ui::UnitPoint::top());
  platform::onMain([weak = std::weak_ptr<ScrollMemory>(alive), proxy, id] {
    if (weak.lock()) proxy.scrollTo(id, ui::UnitPoint::top());
  });
}

// The grid's place `i`: a blank before day 1, a day, or a blank after the last.
ui::View cellView(const MonthSection &s, size_t i) {
  const size_t blanks = size_t(std::max(s.model.leadingBlanks, 0));
  if (i < blanks || i - blanks >= s.model.days.size()) return ui::Color::clear().frame(s.cell, s.cellHeight);
  const MonthDayModel &day = s.model.days[i - blanks];
  return HabitDayBloom{{}, s.wedges(day), day.number, day.isFuture, day.isToday, s.cell, s.cellHeight}
      .frame(s.cell, s.cellHeight)
      .accessibilityLabel(QString::number(day.number));
}

int gridRows(const MonthModel &m) { return (std::max(m.leadingBlanks, 0) + int(m.days.size()) + 6) / 7; }

double gridHeight(const MonthModel &m, double cellHeight) {
  const int rows = gridRows(m);
  return rows > 0 ? rows * cellHeight + (rows - 1) * 6.0 : 0;
}

// The rows of a month's grid that are drawn, first to last; none when first > last.
struct RowRange {
  int first = 0;
  int last = -1;
  bool operator==(const RowRange &) const = default;
};

// One month, kept as drawn while its model, sizes, colours, scheme and drawn
// rows stay the same. Rows out of sight are not drawn: a space of their exact
// height stands for them, so the page draws and lays out about a screenful of
// glyphs however many months it holds, and a month scrolled to lands exactly.
struct MonthSectionView : ui::Component<MonthSectionView> {
  std::shared_ptr<const MonthSection> section;
  RowRange drawn;

  bool sameInputs(const MonthSectionView &last) const {
    if (drawn != last.drawn) return false;
    if (section == last.section) return true;
    // The scheme and sizes first: a turned scheme differs there, not in the month.
    const MonthSection &a = *section, &b = *last.section;
    return a.darkScheme == b.darkScheme && a.cell == b.cell && a.cellHeight == b.cellHeight && a == b;
  }

  ui::View body() const {
    const auto s = section;
    const Palette colors = palette(s->darkScheme);
    const int count = gridRows(s->model);
    const int first = std::max(drawn.first, 0);
    const int last = std::min(drawn.last, count - 1);
    const auto space = [&](int rows) { return ui::Color::clear().frame(std::nullopt, rows * s->cellHeight + (rows - 1) * 6.0); };
    ui::Views rows;
    if (first > last) {
      if (count > 0) rows.push_back(space(count));
    } else {
      if (first > 0) rows.push_back(space(first));
      for (int r = first; r <= last; ++r) {
        // Places after the last day are blanks of the same size.
        ui::Views row;
        row.reserve(7);
        for (size_t i = size_t(r) * 7; i < size_t(r) * 7 + 7; ++i) row.push_back(cellView(*s, i));
        rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(row)));
      }
      if (last < count - 1) rows.push_back(space(count - 1 - last));
    }
    return ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                      {
                          ui::Text(s->model.title)
                              .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                              .foregroundColor(colors.secondary)
                              .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                          ui::VStack(ui::HorizontalAlignment::center(), 6.0, std::move(rows)).frameMaxWidth(),
                      });
  }
};

// The rows of each month that meet the content between `from` and `to` (the
// part in sight, in the content's coordinates), widened by half a row.
std::vector<RowRange> rowsInSight(const std::vector<MonthModel> &models, double cellHeight, double from, double to) {
  constexpr double kTitle = 13 + 10;  // the section title's line and the space under it
  const double margin = cellHeight / 2;
  std::vector<RowRange> ranges;
  double y = 8;  // the content's top padding
  for (const MonthModel &m : models) {
    const double gridTop = y + kTitle;
    const double pitch = cellHeight + 6;
    RowRange r;
    r.first = std::max(0, int(std::floor((from - margin - gridTop) / pitch)));
    r.last = std::min(gridRows(m) - 1, int(std::floor((to + margin - gridTop) / pitch)));
    ranges.push_back(r);
    y = gridTop + gridHeight(m, cellHeight) + 26;
  }
  return ranges;
}

ui::View topBar(const Palette &colors, const QString &title, const std::vector<QString> &symbols, double cell) {
  ui::Views labels;
  for (const QString &symbol : symbols)
    labels.push_back(ui::Text(symbol)
                         .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                         .foregroundColor(colors.weekday)
                         .frame(cell, std::nullopt));
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                   {
                                       VTBackButton(colors.tint).frame(std::nullopt, 36),
                                       ui::Text(title)
                                           .font(ui::Font::headline())
                                           .foregroundColor(colors.tint)
                                           .lineLimit(1)
                                           .minimumScaleFactor(0.8)
                                           .frameMaxWidth(),
                                       ui::Color::clear().frame(36, 36),
                                   })
                            .frame(std::nullopt, 44)
                            .padding(ui::Edges::horizontal(), 8),
                        ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(labels))
                            .frameMaxWidth()
                            .padding(ui::EdgeInsets(0, 4, 6, 4)),
                    })
      .background(ui::View(ui::Rectangle().fill(ui::ShapeStyle::material(ui::Material::ultraThin)))
                      .ignoresSafeArea(ui::Edges::of(ui::Edge::top)));
}

ui::View bottomBar(const Palette &colors, const std::vector<MonthSegment> &segments, const MonthPercentTexts &percent) {
  ui::Views legend;
  QStringList names;
  for (const MonthSegment &segment : segments) {
    names << segment.habit.templateName;
    legend.push_back(ui::HStack(ui::VerticalAlignment::center(), 5.0,
                                {
                                    ui::Circle().fill(segment.color).frame(8, 8),
                                    ui::Text(segment.habit.templateName)
                                        .font(ui::Font::caption2().weight(ui::Font::Weight::medium))
                                        .foregroundColor(colors.secondary)
                                        .lineLimit(1),
                                }));
  }
  return ui::VStack(
             ui::HorizontalAlignment::center(), 8.0,
             {
                 ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                            {
                                ui::Text(percent.figure)
                                    .font(ui::Font::system(28, ui::Font::Weight::bold, ui::Font::Design::rounded))
                                    .monospacedDigit()
                                    .foregroundColor(colors.tint)
                                    .accessibilityIdentifier(QStringLiteral("calendar-month-percent")),
                                ui::Text(QStringLiteral("complete this month"))
                                    .font(ui::Font::subheadline())
                                    .foregroundColor(colors.secondary),
                                ui::Spacer(0.0),
                            })
                     .padding(ui::Edges::horizontal(), 4)
                     .accessibilityLabel(percent.accessibilityLabel),
                 ui::ScrollView(ui::horizontalAxis, false,
                                ui::HStack(ui::VerticalAlignment::center(), 12.0, std::move(legend))
                                    .padding(ui::EdgeInsets(0, 4, 4, 4)))
                     .scrollIndicators(ui::ScrollIndicatorVisibility::hidden)
                     .accessibilityElement(ui::AccessibilityChildren::combine)
                     .accessibilityLabel(names.join(QStringLiteral(", "))),
             })
      .padding(ui::EdgeInsets(10, 0, 6, 0))
      .background(ui::View(ui::Rectangle().fill(ui::ShapeStyle::material(ui::Material::ultraThin)))
                      .ignoresSafeArea(ui::Edges::of(ui::Edge::bottom)))
      .accessibilityElement(ui::AccessibilityChildren::combine);
}

}  // namespace month_view_detail

std::vector<QString> MonthHabitsView::localeWeekdaySymbols() {
  std::vector<QString> symbols;
  const int first = platform::Calendar::firstWeekday();
  for (int i = 0; i < 7; ++i) {
    // 1 January 2023 was a Sunday, so its day n is weekday n.
    const int weekday = (first - 1 + i) % 7 + 1;
    if (const auto day = platform::Calendar::date(2023, 1, weekday, 12))
      symbols.push_back(platform::DateFormat::fromTemplate(*day, QStringLiteral("EEEEE")));
  }
  return symbols;
}

ui::View MonthHabitsView::body(ui::Context &ctx) const {
  namespace d = month_view_detail;
  const auto loaded = ctx.state(std::shared_ptr<const MonthLoadResult>());
  const auto isLoading = ctx.state(true);
  const auto visibleMonth = ctx.state(std::optional<double>());
  const auto didAnchor = ctx.state(false);
  // How many grid rows the content is scrolled by, whole rows only: the page
  // is built again when a row comes into sight, not on every scrolled point.
  const auto rowsScrolled = ctx.state(0);
  const auto pageSize = ctx.state(std::pair<double, double>(0, 0));
  // Lives as long as the screen: a queued scroll checks it before it runs.
  const std::shared_ptr<d::ScrollMemory> memory = ctx.stateObject<d::ScrollMemory>([] { return new d::ScrollMemory; });
  const bool dark = ctx.environment<ui::ColorSchemeKey>() == ui::ColorScheme::dark;
  const d::Palette colors = d::palette(dark);

  const std::shared_ptr<const MonthLoadResult> result = *loaded;
  const platform::Date current = currentMonth;
  const double openingId = d::monthId(openingMonth);
  // The month the title and the percent are about.
  const platform::Date target =
      *visibleMonth ? platform::Date::fromReferenceSeconds(**visibleMonth) : current;
  const QString title = platform::DateFormat::fromTemplate(target, QStringLiteral("MMMMy"));
  const std::vector<QString> symbols = weekdaySymbols;

  // The page is built here from the size the reader behind it reported, not
  // inside the reader (which builds afresh each time it is placed): a pass
  // while scrolling then keeps the months whose drawn rows did not change.
  const ui::View reader = ui::GeometryReader([pageSize](const ui::GeometryProxy &g) {
    const std::pair<double, double> size(g.size().width(), g.size().height());
    return ui::Color::clear().onChange(size, [pageSize](const auto &, const auto &now) { pageSize = now; }, true);
  });
  const auto build = [&] {
    const double width = pageSize->first;
    const std::pair<double, double> size = monthCellSize(width);
    const double cell = size.first;
    const double cellHeight = size.second;
    ui::Views sections;
    if (result) {
      const auto &built = memory->sectionsFor(result, cell, dark);
      // The part of the content in sight, a row more below for the part of a row
      // the count leaves out.
      const double from = *rowsScrolled * (cellHeight + 6);
      const std::vector<d::RowRange> drawn =
          d::rowsInSight(result->monthModels, cellHeight, from, from + pageSize->second + cellHeight + 6);
      for (size_t i = 0; i < built.size(); ++i)
        sections.push_back(d::MonthSectionView{{}, built[i], drawn[i]}.id(ui::AnyHashable(d::monthId(built[i]->model.id))));
    }
    const bool hasSections = !sections.empty();
    // A new width moves the sections under a still offset: what the scroll view
    // reports then is not the user's month, which the width change keeps on top.
    const ui::Binding<std::optional<double>> position(
        [visibleMonth] { return *visibleMonth; },
        [visibleMonth, memory, width](const std::optional<double> &id) {
          if (memory->width == 0) memory->width = width;
          if (memory->width == width) visibleMonth.set(id);
        });
    const ui::View scroll = ui::ScrollViewReader([=](const ui::ScrollViewProxy &proxy) {
      return ui::ScrollView(ui::verticalAxis, false,
                            ui::VStack(ui::HorizontalAlignment::center(), 26.0, sections)
                                .scrollTargetLayout()
                                .padding(ui::EdgeInsets(8, 4, 40, 4))
                                .background(ui::GeometryReader([rowsScrolled, cellHeight](const ui::GeometryProxy &content) {
                                  const double top = content.frame(ui::CoordinateSpace::named(d::kScrollSpace)).top();
                                  const int rows = int(std::floor(std::max(0.0, -top) / (cellHeight + 6)));
                                  return ui::Color::clear().onChange(
                                      rows, [rowsScrolled](int, int now) { rowsScrolled = now; }, true);
                                })))
          .coordinateSpace(d::kScrollSpace)
          .scrollIndicators(ui::ScrollIndicatorVisibility::hidden)
          .scrollPosition(position)
          // The opening month goes to the top once, as soon as there are sections to
          // scroll: on first show they are still loading.
          .onChange(
              hasSections,
              [didAnchor, proxy, openingId, memory](bool, bool now) {
                if (!now || *didAnchor) return;
                didAnchor = true;
                d::scrollToTop(proxy, openingId, memory);
              },
              true)
          .onChange(width, [visibleMonth, proxy, current, memory](double, double now) {
            memory->width = now;
            d::scrollToTop(proxy, visibleMonth->value_or(d::monthId(current)), memory);
          });
    });
    const bool hasSegments = result && !result->segments.empty();
    // The top bar stands above the scroll rather than over it: a section
    // scrolled to the top then lands under the bar, not behind it.
    const ui::View withBottomBar = scroll.safeAreaInset(ui::Edge::bottom,
                       ui::when(hasSegments,
                                [&] {
                                  return d::bottomBar(colors, result->segments,
                                                      monthPercentTexts(result->monthModels, target));
                                }),
                       0.0);
    return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                      {d::topBar(colors, title, symbols, cell), withBottomBar})
        .overlay(ui::when(*isLoading, [] { return ui::ProgressView().tint(colorFromHex(u"#879C73")); }),
                 ui::Alignment::center());
  };
  // The reader takes the space offered, whatever the page's content would
  // take; until it has reported there is no page.
  const ui::View page = reader.overlay(ui::when(pageSize->first > 0, build), ui::Alignment::topLeading());
  return page.background(ui::View(colors.background).ignoresSafeArea())
      .navigationBarBackButtonHidden()
      .task(&d::loadMonths, loaded, isLoading, months, currentMonth);
}

}  // namespace vantry
