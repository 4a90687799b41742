// The entries of a repository's recursive tree, kept compactly: a large
// repository lists hundreds of thousands, and a QString per path, type and
// id would weigh several times the answer they came in. Paths share one
// text, ids are kept as their 20 bytes, types as a kind. Copies share the
// table; an entry is a view that lives as long as a tree holding the table.
#pragma once

#include "ShinglesKit/core/IndexIterator.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <memory>
#include <vector>

namespace shingles {

class GitTree {
 public:
  // One entry as plain values, for building a tree and for comparing.
  struct Node {
    QString path;
    QString type;
    QString sha;
    bool operator==(const Node &) const = default;
  };

  class Entry {
   public:
    QStringView path() const;
    QStringView type() const;
    QString sha() const;
    bool isBlob() const;
    Node node() const { return {path().toString(), type().toString(), sha()}; }

   private:
    friend class GitTree;
    struct Table;
    Entry(const Table *table, size_t row) : table_(table), row_(row) {}
    const Table *table_;
    size_t row_;
  };

  using const_iterator = IndexIterator<GitTree, Entry, size_t>;

  GitTree();
  GitTree(std::initializer_list<Node> nodes);
  explicit GitTree(const std::vector<Node> &nodes);

  void append(QStringView path, QStringView type, QStringView sha);
  void clear();
  // Gives back what growing left unused.
  void squeeze();

  size_t size() const;
  bool empty() const { return size() == 0; }
  Entry at(size_t i) const;
  Entry operator[](size_t i) const { return at(i); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // What the table holds, in bytes (its text, rows and odd entries).
  size_t bytes() const;

  bool operator==(const GitTree &other) const;

 private:
  using Table = Entry::Table;
  Table &mutableTable();
  std::shared_ptr<Table> table_;
};

}  // namespace shingles
