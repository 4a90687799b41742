// One developer screen the host app hands to the QA banner's index.
#pragma once

#include "platform/ui/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace shingles {

struct DevScreen {
  enum class Presentation { push, sheet };
  QString id;
  QString name;
  QString subtitle;
  QString category;
  QString icon;
  QStringList searchTerms;
  Presentation presentation = Presentation::push;
  std::function<ui::View()> make;

  // The host app's list; the app defines it.
  static std::vector<DevScreen> all();
};

}  // namespace shingles
