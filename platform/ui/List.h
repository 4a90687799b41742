// Lists and forms: rows separated by lines in a scroll view (List), and
// grouped sections on cards (Form). Rows from ForEach keep their keys.
#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace ui {

class Section final : public Component<Section> {
 public:
  explicit Section(Views rows) : rows_(std::move(rows)) {}
  Section(const QString &header, Views rows, std::optional<QString> footer = std::nullopt);
  Section(View header, Views rows) : header_(std::move(header)), rows_(std::move(rows)) {}
  View body(Context &ctx) const;

 private:
  std::optional<View> header_;
  Views rows_;
  std::optional<QString> footer_;
};

class List final : public Component<List> {
 public:
  explicit List(Views rows) : rows_(std::move(rows)) {}
  List(std::initializer_list<View> rows) : rows_(rows) {}
  View body(Context &ctx) const;

 private:
  Views rows_;
};

class Form final : public Component<Form> {
 public:
  explicit Form(Views content) : content_(std::move(content)) {}
  Form(std::initializer_list<View> content) : content_(content) {}
  View body(Context &ctx) const;

 private:
  Views content_;
};

// A list row over a background that fills the whole row, insets included
// (the original's listRowBackground). Give it as the row itself, outermost.
struct ListRowBackground final : Component<ListRowBackground> {
  View row;
  View background;
  View body() const { return row.background(background); }
};
inline View listRowBackground(View row, View background) {
  return ListRowBackground{{}, std::move(row), std::move(background)};
}

// Rows with separators between them, each keeping its identity.
View separatedRows(const Views &rows, bool grouped);

}  // namespace ui
