// What the filter page lends a list page, for a list page shown on its own: the
// set, and the alert, open row, search and add texts as its own state.
#pragma once

#include "Filter/Screens/FilterCatalogPage.h"
#include "Filter/Screens/FilterSiteListPage.h"

#include "platform/ui/Context.h"
#include "platform/ui/Navigation.h"

#include <memory>

namespace vantry_test {

struct FilterListStandIn : ui::Component<FilterListStandIn> {
  std::shared_ptr<vantry::FilterBlockSet> set;
  bool catalogue = false;
  ui::View body(ui::Context &ctx) const {
    auto alert = ctx.state<std::optional<QString>>(std::nullopt);
    auto openRow = ctx.state<std::optional<QString>>(std::nullopt);
    auto search = ctx.state(QString());
    auto addText = ctx.state(QString());
    auto s = set;
    ui::Binding<vantry::FilterBlockSet> blockSet([s] { return *s; }, [s](const vantry::FilterBlockSet &v) { *s = v; });
    vantry::FilterListPageHost host{blockSet, [] {}, alert.binding(), openRow.binding()};
    host.lendSet = [s]() -> const vantry::FilterBlockSet & { return *s; };
    if (catalogue) return ui::NavigationStack(vantry::FilterCatalogPage{{}, host, search.binding()});
    return ui::NavigationStack(vantry::FilterSiteListPage{{}, host, false, search.binding(), addText.binding()});
  }
};

}  // namespace vantry_test
