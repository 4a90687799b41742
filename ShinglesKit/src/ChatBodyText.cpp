/*
 * Shows a message body either as one stack of paragraphs or as a sideways pager, and offers a copy
 * button when the text was cut. ChatBodyText asks the layout cache for paragraphs and pages at the
 * current column width, then picks the view. The pager measures itself and writes its width back
 * through the `containerWidth` binding, which changes the column and so the pages; the first
 * layout therefore uses the default column. Once paging has begun it is kept, even if a later
 * layout yields one page.
 */
#include "ShinglesKit/src/ChatBodyText.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/src/ShinglesClipboard.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace shingles {

ui::View ChatParagraphStack::body(ui::Context &) const {
  ScrollPerfProbe::shared().noteChatPageBuild();
  ui::Views texts;
  for (int i = 0; i < paragraphs.size(); ++i)
    texts.push_back(ui::Text(paragraphs[i]).font(font).foregroundStyle(color).lineSpacing(4).id(i));
  return ui::VStack(ui::HorizontalAlignment::leading(), paragraphSpacing, std::move(texts));
}

ui::View ChatPagerScroll::body(ui::Context &) const {
  const ChatPages &c = content;
  ui::Views columns;
  for (int i = 0; i < int(c.pages.size()); ++i) {
    // The id is the page index, the value that `page` carries through scrollPosition and that
    // currentPage reads for the indicator.
    columns.push_back(ui::View(ChatParagraphStack{{}, c.pages[size_t(i)], c.font, c.color, c.paragraphSpacing})
                          .frame(c.pageColumnWidth, std::nullopt, ui::Alignment::topLeading())
                          .id(i));
  }
  const auto width = containerWidth;
  // Used as the pager's background, this clear view takes on the pager's size and reports its
  // width without adding to the layout.
  const ui::View measure = ui::GeometryReader([width](const ui::GeometryProxy &proxy) {
    const double w = proxy.size().width();
    return ui::View(ui::Color::clear())
        .onAppear([width, w] {
          // Writing only a changed width ends the loop: a new width leads to new pages and a new
          // build, which then measures the same width and writes nothing.
          if (width.get() != w) width.set(w);
        })
        .onChange(w, [width, w] {
          if (width.get() != w) width.set(w);
        });
  });
  // The spacing of 72 and the margins of 36 go with the 72 taken off in columnWidth. In a pager
  // 393 wide, a page of 321 spans 36 to 357 and the next starts at 429, outside the view. Change
  // them together.
  return ui::ScrollView(ui::horizontalAxis, false,
                        ui::HStack(ui::VerticalAlignment::top(), 72.0, std::move(columns)).scrollTargetLayout())
      .scrollTargetBehavior(ui::ScrollTargetBehavior::viewAligned)
      .scrollPosition(page)
      .contentMargins(ui::Edges::horizontal(), 36)
      .fixedSize(false, true)  // as tall as the tallest page, not the space offered
      .background(measure)
      .contentShape(ui::AnyShape(ui::Rectangle()));
}

int ChatPagedBody::currentPage(std::optional<int> page, int pageCount) {
  const int p = page && *page >= 1 ? *page : 0;
  // Page 7 of 3 gives min(7, 2) = 2; with no pages min gives -1, which max lifts to 0.
  return std::max(0, std::min(p, pageCount - 1));
}

ui::View ChatPagedBody::pageIndicator(int current, int pageCount) {
  const ShinglesTheme &t = ShinglesTheme::current();
  ui::Views marks;
  // Up to ten pages get a dot each; beyond that a text such as "3 of 12" keeps the width small.
  // `current` counts from 0, hence the + 1.
  if (pageCount <= 10) {
    for (int i = 0; i < pageCount; ++i) {
      marks.push_back(ui::View(ui::Circle().fill(i == current ? t.textPrimary : t.textTertiary.opacity(0.35)))
                          .frame(6, 6));
    }
  } else {
    marks.push_back(ui::Text(QStringLiteral("%1 of %2").arg(current + 1).arg(pageCount))
                        .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(t.textTertiary));
  }
  return ui::View(ui::HStack(ui::VerticalAlignment::center(), 6.0, std::move(marks)))
      .frameMaxWidth()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(QStringLiteral("Page %1 of %2").arg(current + 1).arg(pageCount));
}

ui::View ChatPagedBody::body(ui::Context &ctx) const {
  ScrollPerfProbe::shared().noteChatPagerSettle();
  const ui::State<std::optional<int>> page = ctx.state(std::optional<int>());
  const int count = int(content.pages.size());
  ui::Views parts{ui::View(ChatPagerScroll{{}, content, onSwipeBegan, page.binding(), containerWidth})};
  if (count >= 2) parts.push_back(pageIndicator(currentPage(*page, count), count));
  return ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(parts));
}

double ChatBodyText::columnWidth(std::optional<double> containerWidth) {
  if (!containerWidth) return kDefaultColumn;
  // A width of 393 gives 321, the same as the default; 150 would give 78 and is raised to 120.
  return std::max(*containerWidth - 72, 120.0);
}

qint64 ChatBodyText::kilobytes(const QString &text) {
  // Adding half a kilobyte before the integer division rounds: 1535 bytes give 1, 1536 give 2. A
  // text under 512 bytes would come out as 0 and is shown as 1.
  const qint64 sum = text.toUtf8().size() + 512;
  return sum < 1024 ? 1 : sum / 1024;
}

ui::View ChatBodyText::body(ui::Context &ctx) const {
  const ui::State<bool> copied = ctx.state(false);
  const ui::State<std::optional<double>> containerWidth = ctx.state(std::optional<double>());
  const ui::State<bool> paged = ctx.state(false);

  const double column = columnWidth(*containerWidth);
  const ChatPageMetrics metrics = ChatTextLayoutCache::metrics(textStyle, column);
  const auto layout = ChatTextLayoutCache::layout(text, maxChars, maxLines, paginates, metrics);
  const int pageCount = int(layout->pages.size());

  ui::Views parts;
  // `paged` holds the pager in place when a wider column leaves one page. The pager is the only
  // writer of the width, so without it later resizes would go unmeasured.
  if (paginates && (pageCount >= 2 || *paged)) {
    const ChatPages pages{layout->pages, font, color, column, metrics.lineHeight + metrics.lineSpacing};
    parts.push_back(ui::View(ChatPagedBody{{}, pages, onSwipeBegan, containerWidth.binding()})
                        .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                        .padding(ui::Edges::of(ui::Edge::leading), -leadingBleed)
                        .padding(ui::Edges::of(ui::Edge::trailing), -edgeBleed));
  } else {
    parts.push_back(ui::View(ChatParagraphStack{{}, layout->paragraphs, font, color, 12}));
  }
  if (layout->truncated) {
    const QString label = *copied ? QStringLiteral("Copied")
                                  : QStringLiteral("Copy the full %1 KB").arg(kilobytes(text));
    const QString full = text;
    parts.push_back(ui::View(ui::Button(label,
                                        [full, copied] {
                                          // Only a copy the clipboard took is confirmed.
                                          if (ShinglesClipboard::copy(full).copied) copied.set(true);
                                        }))
                        .buttonStyle(ui::PlainButtonStyle())
                        .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(ShinglesTheme::current().accent));
  }
  const bool severalPages = paginates && pageCount >= 2;
  // Runs on appearance and on a changed page count, outside the build itself, and only ever turns
  // `paged` on.
  const auto keepPaged = [paged, severalPages] {
    if (severalPages && !*paged) paged.set(true);
  };
  return ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(parts)))
      .onAppear(keepPaged)
      .onChange(pageCount, keepPaged);
}

}  // namespace shingles
