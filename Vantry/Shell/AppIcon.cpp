#include "AppIcon.h"

#include "platform/core/DocumentStore.h"
#include "platform/ui/Image.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QWindow>

static void initAppIconResource() { Q_INIT_RESOURCE(AppIcon); }

namespace vantry::AppIcon {
namespace {
const QString kRoot = QStringLiteral(":/appicon/");
}

QStringList themeFiles() {
  initAppIconResource();
  QStringList files;
  QDirIterator it(kRoot, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(kRoot.size());
  files.sort();
  return files;
}

void applyTo(QWindow &window) {
  // The sizes as read pictures: QIcon::addFile would ask every image plugin
  // of Qt whether it reads each file, loading them all before the first frame.
  // The drawn sizes cover every size a window icon is asked for; the scalable
  // one is for the desktop's icon theme (installForUser).
  QIcon icon;
  for (const QString &file : themeFiles())
    if (file.endsWith(QLatin1String(".png"))) icon.addPixmap(QPixmap::fromImage(ui::imageFile(kRoot + file)));
  QGuiApplication::setWindowIcon(icon);
  window.setIcon(icon);
  window.setTitle(QStringLiteral("Vantry"));
}

bool installForUser(const QString &dataHome) {
  bool all = true;
  for (const QString &file : themeFiles()) {
    QFile source(kRoot + file);
    if (!source.open(QIODevice::ReadOnly)) {
      all = false;
      continue;
    }
    all = platform::DocumentStore::writeAtomically(dataHome + QStringLiteral("/icons/hicolor/") + file, source.readAll()) && all;
  }
  return all;
}

}  // namespace vantry::AppIcon
