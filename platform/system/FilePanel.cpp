/*
 * Runs open and save panels and reads or writes the files chosen in them. Each request passes
 * through present(), which hands it to the test presenter if one is set and to QFileDialog
 * otherwise, and posts the answer to the main thread. An answer has three forms that callers must
 * keep apart: an error, an empty list for a cancel, and a list of paths. exportDocument() does its
 * writing inside that answer, so its handler hears of the panel and the file together.
 */
#include "FilePanel.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {
namespace file_panel_detail {

FilePanel::Presenter &testPresenter() {
  static FilePanel::Presenter presenter;
  return presenter;
}

void showDialog(const FilePanelRequest &request, FilePanel::Handler done) {
  // QFileDialog is a widget: a process without QApplication (the console helpers) cannot show one.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    done(FilePanel::error(1, QStringLiteral("File panels are not available in this process.")));
    return;
  }
  auto *dialog = new QFileDialog(nullptr, request.title);
  // The dialog has no parent to delete it, so it must delete itself once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const bool save = request.kind == FilePanelRequest::Kind::save;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile
                           : request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  if (save && !request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
  // finished comes for accepting and rejecting alike, so a cancel is answered too. The files stay
  // empty then, which is how callers recognise it.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
    std::vector<QString> files;
    if (result == QDialog::Accepted)
      for (const QString &f : dialog->selectedFiles()) files.push_back(f);
    done(std::move(files));
  });
  // open() returns at once instead of running a nested event loop; the answer comes through the
  // connection above, which therefore has to be made first.
  dialog->open();
}

void present(const FilePanelRequest &request, FilePanel::Handler done) {
  // Answers always come after the call returns, whoever presents.
  FilePanel::Handler later = [done = std::move(done)](FilePanelAnswer answer) {
    onMain([done, answer = std::move(answer)] { done(answer); });
  };
  // An empty std::function tests false, which is what sends the request to the real dialog.
  if (const FilePanel::Presenter &p = testPresenter()) p(request, std::move(later));
  else showDialog(request, std::move(later));
}

}  // namespace file_panel_detail

const QStringList &FilePanel::imageFilters() {
  static const QStringList filters{
      QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.webp *.gif *.bmp *.tif *.tiff)")};
  return filters;
}

const QStringList &FilePanel::plainTextFilters() {
  static const QStringList filters{QStringLiteral("Plain text (*.txt *.text)"), QStringLiteral("All files (*)")};
  return filters;
}

Error FilePanel::error(int code, const QString &description) {
  return Error(QStringLiteral("FilePanel"), code, description);
}

void FilePanel::openDocuments(const QStringList &nameFilters, bool allowsMultiple, Handler done) {
  FilePanelRequest request;
  request.nameFilters = nameFilters;
  request.allowsMultiple = allowsMultiple;
  file_panel_detail::present(request, std::move(done));
}

void FilePanel::pickPhotos(bool allowsMultiple, Handler done) {
  openDocuments(imageFilters(), allowsMultiple, std::move(done));
}

void FilePanel::exportDocument(const QByteArray &contents, const QString &suggestedName,
                               const QStringList &nameFilters,
                               std::function<void(Result<std::optional<QString>>)> done) {
  FilePanelRequest request;
  request.kind = FilePanelRequest::Kind::save;
  request.suggestedName = suggestedName;
  request.nameFilters = nameFilters;
  // The contents are captured by value because the answer comes after exportDocument() has
  // returned, when the caller's bytes may be gone.
  file_panel_detail::present(request, [contents, done = std::move(done)](FilePanelAnswer answer) {
    if (!answer) return done(answer.error());
    // An empty optional inside a successful result means cancelled; front() below needs this check
    // first.
    if (answer->empty()) return done(std::optional<QString>());
    const QString path = answer->front();
    // Written beside the target and renamed over it, so a failed write leaves the old file whole.
    QSaveFile file(path);
    // The order matters: nothing is committed unless every byte was accepted, and the target is
    // replaced only by commit(). If an earlier step fails, the QSaveFile discards its temporary
    // file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
      logWarning(QStringLiteral("Export to a chosen file failed: %1").arg(file.errorString()));
      return done(error(2, QStringLiteral("The file couldn’t be saved: %1").arg(file.errorString())));
    }
    done(std::optional<QString>(path));
  });
}

Result<QString> FilePanel::readText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return error(3, QStringLiteral("The file couldn’t be opened: %1").arg(file.errorString()));
  const QByteArray bytes = file.readAll();
  // readAll() returns whatever it got, even after a failure, so only error() tells a broken read
  // from a short or empty file.
  if (file.error() != QFileDevice::NoError)
    return error(3, QStringLiteral("The file couldn’t be read: %1").arg(file.errorString()));
  // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
  // would hold it back, waiting for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The type is spelled out because decode() returns a proxy that does its work on conversion to a
  // string; hasError() means something only after that.
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    return error(4, QStringLiteral("The file couldn’t be opened because it isn’t in UTF-8 text format."));
  return text;
}

// Returns the presenter it replaces, so a test can put the earlier one back when it ends.
FilePanel::Presenter FilePanel::setPresenterForTesting(Presenter presenter) {
  Presenter old = std::move(file_panel_detail::testPresenter());
  file_panel_detail::testPresenter() = std::move(presenter);
  return old;
}

}  // namespace platform
