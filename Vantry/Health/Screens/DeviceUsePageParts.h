// Pieces shared by the device-use track and stretch pages: the paper page,
// a section of rows on a card, a time row.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry::device_use_pages {

// The paper behind the pages, the cards on it and the primary ink.
ui::Color paper();
ui::Color card();
ui::Color ink();

// Rows on a card (or straight on the paper), with an optional header and footer.
ui::View section(const std::optional<QString> &header, ui::Views rows, const std::optional<QString> &footer,
                 bool onCard = true);
// The sections scrolling on the paper background.
ui::View paperList(ui::Views sections);
// The 14-point rounded swatch of a track colour.
ui::View swatch(const ui::Color &color);
// A moment's time, a flexible space, then the detail in the secondary style.
ui::View timeRow(platform::Date at, const QString &detail);
// A stretch as the time of its start and end.
QString stretchTimeText(platform::Date start, platform::Date end);

}  // namespace vantry::device_use_pages
