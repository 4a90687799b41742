// "Dev Features": the app's testing switches and screens, searchable.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

namespace vantry {

// A persistent switch in the standard user defaults.
struct DevToggle {
  QString key;
  bool defaultValue = false;
  // The stored value when it is a boolean, else the default.
  bool read() const;
};

struct DevFeature {
  // Destinations are built only when asked for, so listing the features
  // starts no work of the screens they lead to.
  using Navigation = std::function<ui::View()>;
  using Action = std::function<void()>;
  using Kind = std::variant<DevToggle, Action, Navigation>;

  QString id;
  QString name;
  QString description;
  QString category;
  QString icon;
  QStringList searchTerms;
  Kind kind;

  static std::vector<DevFeature> allFeatures();
  static std::vector<DevFeature> matching(const QString &query);
  bool matches(const QString &query) const;
};

// A switch bound to its stored value; every change after the first is written back.
struct DevToggleSwitch : ui::Component<DevToggleSwitch> {
  DevToggle toggle;
  static void persist(const DevToggle &toggle, bool on);
  ui::View body(ui::Context &ctx) const;
};

struct DevSearchScreen : ui::Component<DevSearchScreen> {
  static QStringList visibleCategories(const QString &searchText);
  // The sheet each id opens ("" for none).
  enum class Sheet { none, testingPanel, patSheet, todoList, doneList, qaMenu };
  static Sheet destinationFor(const QString &id);
  static Sheet actionFor(const QString &id);
  // What a sheet shows, built when it opens.
  static ui::View sheetContent(Sheet sheet);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
