/*
 * Gathers contacts from the vCard files in a folder, one file the user picks, and the Evolution
 * address books, and merges them into one address book with a list of readable problems. Access is
 * worked out from which of these sources exist; asking for it opens the file panel and remembers
 * the answer in a mutex-guarded record that the later read consults. Each file's bytes are
 * unfolded into logical lines and fed in order to a parser that builds one card at a time. A
 * damaged card is dropped and counted, while a file that turns out not to be UTF-8 is dropped
 * whole.
 */
#include "ContactStore.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/StoreLimits.h"
#include "platform/system/EvolutionAddressBooks.h"
#include "platform/system/FilePanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cctype>
#include <coroutine>
#include <mutex>
#include <optional>

namespace platform {
namespace contact_store_detail {

// The session's answer to the file panel; readAll runs on another thread.
struct Picked {
  // Guards both fields below; hold it for every read or write of them.
  std::mutex mutex;
  QString file;
  // Set when the panel fails or returns no file, cleared by a pick. It lets access() tell denied
  // from notDetermined.
  bool refused = false;
};
Picked &picked() {
  static Picked p;
  return p;
}

// Waits for the file panel's answer: a chosen file, a cancel or a failure.
struct PanelAwaiter {
  std::optional<FilePanelAnswer> answer;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    FilePanel::openDocuments({QStringLiteral("vCard files (*.vcf *.vcard)"), QStringLiteral("All files (*)")}, false,
                             [this, h](FilePanelAnswer a) {
                               // The answer must be stored before the resume, since await_resume()
                               // dereferences it at once. `this` is captured, so the awaiter has
                               // to outlive the panel.
                               answer = std::move(a);
                               h.resume();
                             });
  }
  FilePanelAnswer await_resume() { return std::move(*answer); }
};

}  // namespace contact_store_detail

namespace {
using contact_store_detail::picked;

// Sorted by name, so contacts come out in the same order on each read. A missing folder simply
// gives an empty list.
QStringList folderFiles() {
  const QDir dir(ContactStore::contactsDir());
  QStringList files;
  for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.vcf")}, QDir::Files | QDir::Readable, QDir::Name))
    files << info.absoluteFilePath();
  return files;
}

struct Property {
  QByteArray name;  // upper case, group removed
  QByteArray encoding;
  QByteArray charset;
  QByteArray value;
};

// Looks only before the first colon, so the words inside a value don't count. This keeps base64
// padding, which also ends in "=", from being taken for a soft break.
bool isQuotedPrintableLine(const QByteArray &line) {
  const int colon = line.indexOf(':');
  return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// Lines of either ending, folded lines joined (a leading space or tab), and
// quoted-printable soft breaks (a value ending in "=") joined as well.
std::vector<QByteArray> logicalLines(const QByteArray &bytes) {
  std::vector<QByteArray> out;
  bool softBreak = false;
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    // Tested before folding, because after a soft break a leading space belongs to the text and
    // must stay. "NOTE;ENCODING=QUOTED-PRINTABLE:a=" followed by " b" gives a value of "a b".
    if (softBreak) {
      out.back().chop(1);
      out.back() += line;
    } else if (!out.empty() && (line.startsWith(' ') || line.startsWith('\t'))) {
      out.back() += line.mid(1);
    } else {
      out.push_back(line);
    }
    // Tests the joined line rather than the raw one, as only its start carries the encoding
    // parameter; a value may therefore run over many soft breaks. out is never empty here, since
    // the first pass always pushes.
    softBreak = out.back().endsWith('=') && isQuotedPrintableLine(out.back());
  }
  return out;
}

std::optional<Property> parseProperty(const QByteArray &line) {
  // Parameter values may be quoted and hold ":" or ";".
  QList<QByteArray> head{QByteArray()};
  bool quoted = false;
  int i = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == ':') break;
    else if (!quoted && c == ';') head.push_back({});
    else head.back() += c;
  }
  if (i == line.size() || head.front().trimmed().isEmpty()) return std::nullopt;
  Property p;
  p.name = head.front().trimmed().toUpper();
  // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name.
  p.name = p.name.mid(p.name.lastIndexOf('.') + 1);
  p.value = line.mid(i + 1);
  for (qsizetype k = 1; k < head.size(); ++k) {
    const QByteArray param = head[k].trimmed();
    const int eq = param.indexOf('=');
    const QByteArray key = eq < 0 ? QByteArray() : param.left(eq).trimmed().toUpper();
    const QByteArray value = (eq < 0 ? param : param.mid(eq + 1)).trimmed().toUpper();
    // vCard 2.1 also writes an encoding as a bare parameter.
    if (key == "ENCODING" || (key.isEmpty() && (value == "QUOTED-PRINTABLE" || value == "BASE64" || value == "8BIT")))
      p.encoding = value;
    else if (key == "CHARSET")
      p.charset = value;
  }
  return p;
}

// Turns "=C3=A9" into the two bytes C3 A9, leaving the character set to the caller. An "=" without
// two hex digits after it, even at the very end, fails the whole value.
std::optional<QByteArray> decodeQuotedPrintable(const QByteArray &in) {
  QByteArray out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '=') {
      out += in[i];
      continue;
    }
    const QByteArray hex = in.mid(i + 1, 2);
    if (hex.size() != 2 || !std::isxdigit(uchar(hex[0])) || !std::isxdigit(uchar(hex[1]))) return std::nullopt;
    out += char(hex.toInt(nullptr, 16));
    i += 2;
  }
  return out;
}

// Splits at unescaped ";" and undoes the text escapes of each component.
QStringList components(const QString &value) {
  QStringList parts{QString()};
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A lone backslash at the end of the value has nothing to escape and is kept, as are unknown
    // escapes such as "\x". "a\;b;c" gives "a;b" and "c".
    if (c == u'\\' && i + 1 < value.size()) {
      const QChar next = value[++i];
      if (next == u'n' || next == u'N') parts.back() += u'\n';
      else if (next == u',' || next == u';' || next == u'\\') parts.back() += next;
      else parts.back() += QString{c} + next;
    } else if (c == u';') {
      parts.push_back({});
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

QString joinedName(const QStringList &n) {
  // N is family;given;additional;prefix;suffix; shown prefix given additional family suffix.
  QStringList words;
  // "Doe;Jane;;Dr.;" becomes "Dr. Jane Doe"; blank or absent components leave no extra space.
  for (int k : {3, 1, 2, 0, 4})
    if (k < n.size() && !n[k].trimmed().isEmpty()) words << n[k].trimmed();
  return words.join(u' ');
}

// State for one file: `file` and `position` run through all of it, while the fields from inCard
// down belong to the current card and are reset by begin().
struct CardParser {
  QString sourceName;
  VCardFile file;
  int position = 0;
  bool inCard = false;
  // Once set, the whole card is skipped at its END; the lines up to there are still consumed.
  bool bad = false;
  QByteArray version;
  AddressBookContact contact;
  // Kept undecoded until end(), because FN may follow N and takes precedence over it.
  QString n;

  void begin() {
    if (inCard) ++file.skippedCards;  // the one before never ended
    inCard = true;
    bad = false;
    version.clear();
    contact = {};
    n.clear();
    // Counts skipped cards too, so a generated identifier reflects the card's place in the file.
    ++position;
  }

  void end() {
    inCard = false;
    // Checked only at the end, so VERSION may stand anywhere in the card. A 4.0 card is skipped
    // and its version logged once; a card with no version is skipped without a log line.
    if (bad || (version != "2.1" && version != "3.0")) {
      if (!bad && !version.isEmpty())
        logOnce(QStringLiteral("vcard-version-") + QString::fromLatin1(version),
                QStringLiteral("Contacts: vCard %1 cards are not read").arg(QString::fromLatin1(version)));
      ++file.skippedCards;
      return;
    }
    contact.fullName = contact.fullName.trimmed();
    if (contact.fullName.isEmpty()) contact.fullName = joinedName(components(n));
    // A card without a UID gets one from its file and place: the third card of a.vcf becomes
    // "a.vcf#3". Reordering the cards changes it.
    if (contact.identifier.isEmpty()) contact.identifier = sourceName + u'#' + QString::number(position);
    file.contacts.push_back(std::move(contact));
  }

  // The value as text: quoted-printable undone, then the CHARSET a 2.1 card
  // names, else UTF-8. Nothing when the bytes do not decode.
  std::optional<QString> text(const Property &p) {
    QByteArray bytes = p.value;
    if (p.encoding == "QUOTED-PRINTABLE") {
      const std::optional<QByteArray> decoded = decodeQuotedPrintable(bytes);
      if (!decoded) return std::nullopt;
      bytes = *decoded;
    }
    if (!p.charset.isEmpty()) {
      // Stateless makes a character cut off at the end of the value count as an error instead of
      // being held for a next call.
      QStringDecoder decoder(p.charset.constData(), QStringDecoder::Flag::Stateless);
      if (!decoder.isValid()) return std::nullopt;
      QString s = decoder.decode(bytes);
      if (decoder.hasError()) return std::nullopt;
      return s;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) {
      // Only values without a CHARSET reach this point. The flag makes parseVCards() discard the
      // file's contacts, whereas a failure under a named charset costs just the one card.
      file.notUtf8 = true;
      return std::nullopt;
    }
    return s;
  }

  // BEGIN is tested before inCard so that it can open a card, or close off one that never ended.
  // Inside a card, a line that doesn't parse or decode spoils the card, even for a property that
  // is not used.
  void line(const QByteArray &raw) {
    if (raw.trimmed().isEmpty()) return;
    const std::optional<Property> p = parseProperty(raw);
    if (!p) {
      if (inCard) bad = true;
      return;
    }
    if (p->name == "BEGIN" && p->value.trimmed().toUpper() == "VCARD") return begin();
    if (!inCard) return;  // text between cards
    if (p->name == "END" && p->value.trimmed().toUpper() == "VCARD") return end();
    if (p->encoding == "BASE64" || p->encoding == "B") return;  // photos, sounds, keys
    const std::optional<QString> value = text(*p);
    if (!value) {
      bad = true;
      return;
    }
    if (p->name == "VERSION") version = value->trimmed().toLatin1();
    else if (p->name == "UID") contact.identifier = components(*value).join(u';').trimmed();
    else if (p->name == "FN") contact.fullName = components(*value).join(u';');
    else if (p->name == "N") n = *value;
    else if (p->name == "ORG") contact.organization = components(*value).value(0).trimmed();
    else if (p->name == "EMAIL") {
      const QString email = components(*value).join(u';').trimmed();
      // EMAIL may repeat and collects; for the other properties the last one wins.
      if (!email.isEmpty()) contact.emails.push_back(email);
    }
  }
};

QString quotedName(const QString &path) { return QStringLiteral("“%1”").arg(QFileInfo(path).fileName()); }

}  // namespace

QString ContactStore::contactsDir() { return Paths::appSupportDir() + QStringLiteral("/contacts"); }

ContactStore::Access ContactStore::access() {
  // A usable folder file or a running registry counts as access by itself, so an earlier refusal
  // matters only when neither is there.
  if (!folderFiles().isEmpty() || EvolutionAddressBooks::registryAnswers()) return Access::authorized;
  contact_store_detail::Picked &p = picked();
  const std::lock_guard lock(p.mutex);
  if (!p.file.isEmpty() && QFileInfo(p.file).isReadable()) return Access::authorized;
  return p.refused ? Access::denied : Access::notDetermined;
}

QCoro::Task<ContactStore::Access> ContactStore::requestAccess() {
  // A named awaiter: GCC 12 destroys a temporary one twice.
  contact_store_detail::PanelAwaiter panel;
  // The lock is taken after this await, so it is never held while the panel is open.
  const FilePanelAnswer answer = co_await panel;
  contact_store_detail::Picked &p = picked();
  const std::lock_guard lock(p.mutex);
  if (!answer.ok() || answer->empty()) {
    if (!answer.ok()) logWarning(QStringLiteral("Contacts: the file panel failed: %1").arg(answer.error().description));
    p.refused = true;
    co_return Access::denied;
  }
  p.file = answer->front();
  p.refused = false;
  co_return Access::authorized;
}

VCardFile ContactStore::parseVCards(const QByteArray &bytes, const QString &sourceName) {
  CardParser parser;
  parser.sourceName = sourceName;
  // Left in place, the byte order mark would stick to the first BEGIN, and that card would be
  // passed over as text between cards.
  const QByteArray bom("\xEF\xBB\xBF");
  for (const QByteArray &line : logicalLines(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes)) parser.line(line);
  if (parser.inCard) ++parser.file.skippedCards;  // cut off before its END
  if (parser.file.notUtf8) parser.file.contacts.clear();
  return std::move(parser.file);
}

Result<AddressBook> ContactStore::readAll() {
  QStringList sources = folderFiles();
  {
    contact_store_detail::Picked &p = picked();
    const std::lock_guard lock(p.mutex);
    // Canonical paths see through symbolic links, so a picked file that is also in the folder is
    // read once. The path is empty when nothing was picked or the file has gone, and then nothing
    // is added.
    const QString pickedPath = QFileInfo(p.file).canonicalFilePath();
    bool listed = pickedPath.isEmpty();
    for (const QString &s : sources) listed = listed || QFileInfo(s).canonicalFilePath() == pickedPath;
    if (!listed) sources << p.file;
  }
  AddressBook book;
  int unreadableFiles = 0;
  // Counts files and Evolution sources together, for comparison with unreadableFiles at the end.
  int sourceCount = int(sources.size());
  if (EvolutionAddressBooks::registryAnswers()) {
    EvolutionAddressBooks::Read eds = EvolutionAddressBooks::readAll();
    sourceCount += eds.sources;
    unreadableFiles += eds.unreadable;
    // Assigns rather than appends, so it must run before the file loop adds its contacts.
    book.contacts = std::move(eds.contacts);
    book.problems = eds.problems;
  }
  for (const QString &path : sources) {
    QFile f(path);
    // Not read whole past its limit: the file is the person's, so it is reported, not moved.
    if (f.size() > store_limits::contacts.maxBytes) {
      logWarning(QStringLiteral("Contacts: %1 is larger than %2 bytes; not read").arg(path).arg(store_limits::contacts.maxBytes));
      book.problems << QStringLiteral("%1 is too large to read.").arg(quotedName(path));
      ++unreadableFiles;
      continue;
    }
    if (!f.open(QIODevice::ReadOnly)) {
      logWarning(QStringLiteral("Contacts: %1 could not be opened: %2").arg(path, f.errorString()));
      book.problems << QStringLiteral("%1 couldn’t be opened.").arg(quotedName(path));
      ++unreadableFiles;
      continue;
    }
    VCardFile file = parseVCards(f.readAll(), QFileInfo(path).fileName());
    if (file.notUtf8) {
      logWarning(QStringLiteral("Contacts: %1 is not UTF-8 text; not read").arg(path));
      book.problems << QStringLiteral("%1 isn’t UTF-8 text, so its contacts weren’t read.").arg(quotedName(path));
      ++unreadableFiles;
      continue;
    }
    // Skipped cards are reported, but the file still counts as read, even if no card in it
    // survived.
    if (file.skippedCards > 0) {
      logWarning(QStringLiteral("Contacts: %1 malformed cards skipped in %2").arg(file.skippedCards).arg(path));
      book.problems << (file.skippedCards == 1
                            ? QStringLiteral("1 contact in %1 couldn’t be read and was skipped.").arg(quotedName(path))
                            : QStringLiteral("%1 contacts in %2 couldn’t be read and were skipped.")
                                  .arg(file.skippedCards)
                                  .arg(quotedName(path)));
    }
    for (AddressBookContact &c : file.contacts) book.contacts.push_back(std::move(c));
  }
  // Fails only if every source failed: one bad file out of two still returns a book with its
  // problem listed. With no sources at all the result is an empty book, not an error.
  if (unreadableFiles > 0 && unreadableFiles == sourceCount)
    return Error(QStringLiteral("ContactStore"), 1, book.problems.join(u' '));
  return book;
}

// Forgets the pick and the refusal; files in the contacts folder are untouched and still count for
// access().
void ContactStore::resetForTesting() {
  contact_store_detail::Picked &p = picked();
  const std::lock_guard lock(p.mutex);
  p.file.clear();
  p.refused = false;
}

}  // namespace platform
