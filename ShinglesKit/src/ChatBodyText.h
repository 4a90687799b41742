// The body text of one thread message: cut to a number of characters and
// lines with a control to copy the whole text, and, when asked, shown in
// pages one text column wide in a sideways pager that settles page by page.
#pragma once

#include "ShinglesKit/src/ChatTextLayout.h"

#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/Font.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace shingles {

struct ChatParagraphStack : ui::Component<ChatParagraphStack> {
  QStringList paragraphs;
  ui::Font font;
  ui::Color color;
  double paragraphSpacing = 12;

  bool sameInputs(const ChatParagraphStack &o) const {
    return paragraphs == o.paragraphs && font == o.font && color == o.color && paragraphSpacing == o.paragraphSpacing;
  }
  ui::View body(ui::Context &ctx) const;
};

// What the pager shows, and all that decides whether it is drawn again.
struct ChatPages {
  std::vector<QStringList> pages;
  ui::Font font;
  ui::Color color;
  double pageColumnWidth = 0;
  double paragraphSpacing = 0;
  bool operator==(const ChatPages &) const = default;
};

struct ChatPagerScroll : ui::Component<ChatPagerScroll> {
  ChatPages content;
  std::function<void()> onSwipeBegan;  // carried, not called
  ui::Binding<std::optional<int>> page;
  ui::Binding<std::optional<double>> containerWidth;

  bool sameInputs(const ChatPagerScroll &o) const { return content == o.content; }
  ui::View body(ui::Context &ctx) const;
};

struct ChatPagedBody : ui::Component<ChatPagedBody> {
  ChatPages content;
  std::function<void()> onSwipeBegan;
  ui::Binding<std::optional<double>> containerWidth;

  bool sameInputs(const ChatPagedBody &o) const { return content == o.content; }
  ui::View body(ui::Context &ctx) const;
  // The page shown by the indicator: absent or below 1 is 0, at most the last.
  static int currentPage(std::optional<int> page, int pageCount);
  static ui::View pageIndicator(int current, int pageCount);
};

struct ChatBodyText : ui::Component<ChatBodyText> {
  static constexpr double kDefaultColumn = 321;

  QString text;
  int maxChars = 60000;
  int maxLines = 4000;
  ui::Font font = ui::Font::system(ui::Font::TextStyle::body, ui::Font::Design::serif);
  ui::Font::TextStyle textStyle = ui::Font::TextStyle::body;
  ui::Color color;
  bool paginates = false;
  double edgeBleed = 0;
  double leadingBleed = 0;
  std::function<void()> onSwipeBegan;

  ui::View body(ui::Context &ctx) const;
  // 321 until the pager measured itself, then its width less 72, at least 120.
  static double columnWidth(std::optional<double> containerWidth);
  // "Copy the full N KB": UTF-8 bytes rounded to the nearest kilobyte, at least 1.
  static qint64 kilobytes(const QString &text);
};

}  // namespace shingles
