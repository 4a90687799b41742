/*
 * Stores tree entries as fixed-size rows over one shared text, with a side list for entries whose
 * type or id does not fit a row. append() encodes an entry, and the Entry getters decode it from
 * its row number on each call. Changes to a table go through mutableTable(), which first detaches
 * it from other trees; clear() only lets go of this tree's reference. A null table is an empty
 * tree.
 */
#include "GitTree.h"

#include <QByteArray>

#include <array>
#include <cstring>

namespace shingles {

namespace {

const QString kBlobType = QStringLiteral("blob"), kTreeType = QStringLiteral("tree"), kCommitType = QStringLiteral("commit");

int shaDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  return -1;
}

// A Git object id as the service writes it: 40 lower-case hex digits.
bool packSha(QStringView sha, std::array<quint8, 20> &out) {
  // On failure `out` may be partly written, so it counts only when this returns true. Upper-case
  // digits fail too: toHex() gives lower case, so packing them would change the id read back.
  if (sha.size() != 40) return false;
  for (qsizetype i = 0; i < 20; ++i) {
    const int high = shaDigit(sha[2 * i]), low = shaDigit(sha[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // "a3" becomes 10 << 4 | 3 = 163.
    out[size_t(i)] = quint8(high << 4 | low);
  }
  return true;
}

}  // namespace

struct GitTree::Entry::Table {
  enum class Kind : quint8 { blob, tree, commit, other };
  struct Row {
    quint32 pathAt = 0;
    quint32 pathLength = 0;
    quint32 odd = 0;  // index into `odd` when the type or the id did not fit the row
    Kind kind = Kind::blob;
    bool packed = false;
    std::array<quint8, 20> sha{};
  };
  QString text;  // every path, one after another
  std::vector<Row> rows;
  std::vector<Node> odd;  // only the type and id are read from these
};

GitTree::GitTree() = default;

GitTree::GitTree(std::initializer_list<Node> nodes) {
  for (const Node &n : nodes) append(n.path, n.type, n.sha);
}

GitTree::GitTree(const std::vector<Node> &nodes) {
  for (const Node &n : nodes) append(n.path, n.type, n.sha);
}

GitTree::Table &GitTree::mutableTable() {
  if (!table_) table_ = std::make_shared<Table>();
  else if (table_.use_count() > 1) table_ = std::make_shared<Table>(*table_);
  return *table_;
}

void GitTree::append(QStringView path, QStringView type, QStringView sha) {
  Table &t = mutableTable();
  Table::Row row;
  // Taken before the path is appended: with "README.md" already in the text, "src" gets start 9
  // and length 3.
  row.pathAt = quint32(t.text.size());
  row.pathLength = quint32(path.size());
  t.text.append(path);
  using Kind = Table::Kind;
  row.kind = type == kBlobType ? Kind::blob : type == kTreeType ? Kind::tree : type == kCommitType ? Kind::commit : Kind::other;
  row.packed = packSha(sha, row.sha);
  // One misfit is enough: a blob with a short id keeps its kind in the row, and only sha() reads
  // the side list.
  if (row.kind == Kind::other || !row.packed) {
    row.odd = quint32(t.odd.size());
    t.odd.push_back({{}, type.toString(), sha.toString()});
  }
  t.rows.push_back(row);
}

void GitTree::clear() { table_.reset(); }

// A shared table is copied first, so this tree stops sharing it.
void GitTree::squeeze() {
  if (!table_) return;
  Table &t = mutableTable();
  t.text.squeeze();
  t.rows.shrink_to_fit();
  t.odd.shrink_to_fit();
}

size_t GitTree::size() const { return table_ ? table_->rows.size() : 0; }

GitTree::Entry GitTree::at(size_t i) const { return {table_.get(), i}; }

// Counts capacity, not use; characters held by the odd entries' own strings are left out.
size_t GitTree::bytes() const {
  if (!table_) return 0;
  return size_t(table_->text.capacity()) * sizeof(QChar) + table_->rows.capacity() * sizeof(Table::Row) +
         table_->odd.capacity() * sizeof(Node);
}

bool GitTree::operator==(const GitTree &other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i) {
    const Entry a = at(i), b = other.at(i);
    if (a.path() != b.path() || a.type() != b.type() || a.sha() != b.sha()) return false;
  }
  return true;
}

// The view points into the table's text, so a later append() that reallocates it leaves the view
// dangling.
QStringView GitTree::Entry::path() const {
  const Table::Row &r = table_->rows[row_];
  return QStringView(table_->text).mid(r.pathAt, r.pathLength);
}

QStringView GitTree::Entry::type() const {
  const Table::Row &r = table_->rows[row_];
  using Kind = Table::Kind;
  switch (r.kind) {
    case Kind::blob: return kBlobType;
    case Kind::tree: return kTreeType;
    case Kind::commit: return kCommitType;
    case Kind::other: break;
  }
  // Only `other` gets here, and append() gave each such row an odd entry.
  return table_->odd[r.odd].type;
}

bool GitTree::Entry::isBlob() const { return table_->rows[row_].kind == Table::Kind::blob; }

QString GitTree::Entry::sha() const {
  const Table::Row &r = table_->rows[row_];
  if (!r.packed) return table_->odd[r.odd].sha;
  return QString::fromLatin1(
      QByteArray::fromRawData(reinterpret_cast<const char *>(r.sha.data()), qsizetype(r.sha.size())).toHex());
}

}  // namespace shingles
