// The sheet where the offline chat's models are downloaded, stopped, deleted
// and chosen. Works on the shared chat model store and refreshes it each time
// it is shown.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace vantry {

class DownloadableModel;

struct ModelRow : ui::Component<ModelRow> {
  std::shared_ptr<DownloadableModel> model;
  bool isSelected = false;
  std::function<QString(qint64)> byteFormatter;
  std::function<void()> onSelect;

  ui::View body(ui::Context &ctx) const;
  // Picks the model only when its files are there and nothing runs.
  void handleTap() const;
};

struct ChatModelSheet : ui::Component<ChatModelSheet> {
  ui::View body(ui::Context &ctx) const;
  static void select(const std::shared_ptr<DownloadableModel> &model);
  // The process's one byte formatter: megabytes and gigabytes only.
  static const std::function<QString(qint64)> &byteFormatter();
};

}  // namespace vantry
