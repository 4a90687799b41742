// Open and save panels, and the photo picker, shown by QFileDialog (which goes
// through the desktop portal when the app runs sandboxed). What shows the panel
// is a presenter that tests replace, answering with a file, a cancel or a
// failure. Main thread only; handlers run on the main thread, after the call
// has returned.
#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct FilePanelRequest {
  enum class Kind { open, save };
  Kind kind = Kind::open;
  QString title;
  QStringList nameFilters;      // "Text files (*.txt)"; empty: any file
  bool allowsMultiple = false;  // open panels only
  QString suggestedName;        // save panels only
};

// The files chosen (local paths; none when the user cancelled), or why the panel failed.
using FilePanelAnswer = Result<std::vector<QString>>;

class FilePanel {
 public:
  using Handler = std::function<void(FilePanelAnswer)>;
  using Presenter = std::function<void(const FilePanelRequest &, Handler)>;

  static const QStringList &imageFilters();
  static const QStringList &plainTextFilters();

  // An open panel for documents.
  static void openDocuments(const QStringList &nameFilters, bool allowsMultiple, Handler done);
  // The photo picker: an open panel for pictures.
  static void pickPhotos(bool allowsMultiple, Handler done);
  // A save panel that writes `contents` to the chosen file, replacing it as a
  // whole. Answers the file written, none when cancelled, or the failure to
  // choose or to write.
  static void exportDocument(const QByteArray &contents, const QString &suggestedName, const QStringList &nameFilters,
                             std::function<void(Result<std::optional<QString>>)> done);
  // A chosen document as UTF-8 text; a file that is not valid UTF-8 fails.
  static Result<QString> readText(const QString &path);

  // Tests: answers panels instead of showing them; an empty presenter restores QFileDialog.
  static Presenter setPresenterForTesting(Presenter presenter);
  // Errors of the panels and of reading and writing their files.
  static Error error(int code, const QString &description);
};

}  // namespace platform
