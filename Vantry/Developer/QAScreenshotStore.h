// Screenshots captured during test runs, process-wide. Nothing captures them
// on this platform, so the list stays empty; the harness and gallery read it.
#pragma once

#include "platform/core/Observable.h"

#include <QImage>
#include <QString>

#include <vector>

namespace vantry {

struct QAScreenshot {
  QString name;
  QImage image;
};

class QAScreenshotStore : public platform::ObservableObject {
 public:
  static QAScreenshotStore &shared();
  const std::vector<QAScreenshot> &screenshots() const { return (observed(), screenshots_); }
  void setScreenshots(std::vector<QAScreenshot> shots) {
    screenshots_ = std::move(shots);
    publishChange();
  }

 private:
  std::vector<QAScreenshot> screenshots_;
};

}  // namespace vantry
