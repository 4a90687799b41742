/*
 * Turns styled runs into positioned glyphs and draws them. layoutText looks in a shared cache by
 * the spec's hash and the offered size; on a miss it shapes all runs through one QTextLayout,
 * wraps, truncates and, where allowed, searches for a smaller scale that fits. The result holds
 * glyph runs tagged with the index of their source run, so drawText can resolve colours later
 * without shaping again. characterBoxes repeats the line breaking at the scale that was drawn to
 * place single characters. A spec's hash must be current before layoutText sees it, because the
 * cache compares nothing else of the spec.
 */
#include "platform/ui/TextEngine.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Paint.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace ui {

// Created on first use and never deleted, so the pointer stays valid for the whole process. 2835
// dots per metre times 0.0254 is 72.009 dots per inch, which makes one point one unit.
QPaintDevice *textDevice() {
  static QImage *device = [] {
    auto *img = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 72 dots per inch: a point is one unit of our coordinates.
    img->setDotsPerMeterX(2835);
    img->setDotsPerMeterY(2835);
    return img;
  }();
  return device;
}

namespace text_detail {

// The order is the fallback order: an explicit family first, then the design's own family, and the
// emoji font last, so it serves characters the earlier families lack.
QStringList familiesFor(const Font &font) {
  QStringList out;
  if (!font.family().isEmpty()) out << font.family();
  switch (font.designValue()) {
    case Font::Design::standard: out << QStringLiteral("Inter"); break;
    case Font::Design::rounded: out << QStringLiteral("Quicksand"); break;
    case Font::Design::serif: out << QStringLiteral("Noto Serif"); break;
    case Font::Design::monospaced: out << QStringLiteral("JetBrains Mono"); break;
  }
  out << QStringLiteral("Noto Color Emoji");
  return out;
}

QFont::Weight qtWeight(Font::Weight w) {
  switch (w) {
    case Font::Weight::ultraLight: return QFont::ExtraLight;
    case Font::Weight::thin: return QFont::Thin;
    case Font::Weight::light: return QFont::Light;
    case Font::Weight::regular: return QFont::Normal;
    case Font::Weight::medium: return QFont::Medium;
    case Font::Weight::semibold: return QFont::DemiBold;
    case Font::Weight::bold: return QFont::Bold;
    case Font::Weight::heavy: return QFont::ExtraBold;
    case Font::Weight::black: return QFont::Black;
  }
  // Reached only by a value outside the enumerators.
  return QFont::Normal;
}

// Covers the font properties that can differ between runs and change glyph advances or shapes. A
// font property that starts to vary must be mixed in here, or texts differing only in it will
// share one cached layout.
std::uint64_t hashFont(const QFont &f) {
  std::uint64_t h = hashValue(f.families().join(QLatin1Char(',')));
  h = mixHash(h, std::hash<double>()(f.pointSizeF()));
  // Weight times 3 leaves room for the italic bit: 400 gives 1200 upright and 1201 italic, while
  // 401 starts at 1203.
  h = mixHash(h, std::uint64_t(f.weight()) * 3 + (f.italic() ? 1 : 0));
  h = mixHash(h, std::hash<double>()(f.letterSpacing()));
  return h;
}

constexpr QChar kEllipsis(0x2026);

// One QTextLayout over the whole text, each run with its own format.
struct Shaping {
  QString text;
  QVector<QTextLayout::FormatRange> formats;
  std::vector<std::pair<int, int>> runRanges;  // start, length per run
};

// Joins the runs into one string so that shaping and line breaks work across run borders. Ranges
// are offsets into that string: runs "Hi " and "you" give {0, 3} and {3, 3}. runRanges has one
// entry per spec run, empty runs included, so an index into it is also an index into spec.runs.
Shaping shapingOf(const TextSpec &spec, double scale) {
  Shaping s;
  for (const auto &run : spec.runs) {
    QString t = run.text;
    // QTextLayout breaks lines at the line separator, not at a newline. The swap is one character
    // for one, so positions still match TextSpec::plain().
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout::FormatRange r;
    r.start = int(s.text.size());
    r.length = int(t.size());
    QFont f = run.font;
    if (scale != 1) f.setPointSizeF(f.pointSizeF() * scale);
    r.format.setFont(f);
    r.format.setFontUnderline(run.underline);
    r.format.setFontStrikeOut(run.strikethrough);
    s.formats.push_back(r);
    s.runRanges.push_back({r.start, r.length});
    s.text += t;
  }
  return s;
}

// Empty runs never match. A position outside the text, such as the -1 an empty text produces,
// falls to the last run.
int runAt(const Shaping &s, int pos) {
  for (size_t i = 0; i < s.runRanges.size(); ++i) {
    if (pos >= s.runRanges[i].first && pos < s.runRanges[i].first + s.runRanges[i].second) return int(i);
  }
  return s.runRanges.empty() ? 0 : int(s.runRanges.size()) - 1;
}

QFont fontAt(const TextSpec &spec, const Shaping &s, int pos, double scale) {
  if (spec.runs.empty()) return QFont();
  QFont f = spec.runs[size_t(runAt(s, pos))].font;
  if (scale != 1) f.setPointSizeF(f.pointSizeF() * scale);
  return f;
}

// One line as QTextLayout broke it, before any truncation; start and length index the shaping's
// text, and y is the line's top.
struct RawLine {
  double width = 0, height = 0, ascent = 0, y = 0;
  int start = 0, length = 0;
};

// Lays a shaping out into lines; `limitWidth` wraps.
std::unique_ptr<QTextLayout> runLayout(const Shaping &s, const QFont &base, std::optional<double> width, double spacing,
                                      std::vector<RawLine> &lines) {
  // The caller must keep the returned layout alive while it uses its lines, since a QTextLine only
  // refers to its layout.
  auto tl = std::make_unique<QTextLayout>(s.text, base, textDevice());
  tl->setFormats(s.formats);
  QTextOption opt;
  opt.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setUseDesignMetrics(true);
  tl->setTextOption(opt);
  tl->beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = tl->createLine();
    if (!line.isValid()) break;
    // Without a width the line is made so wide that only line separators end it. The floor of 1
    // keeps a zero or negative width from reaching Qt.
    line.setLineWidth(width ? std::max(1.0, *width) : 1e7);
    line.setPosition(QPointF(0, y));
    RawLine rl;
    rl.width = line.naturalTextWidth();
    rl.height = line.height();
    rl.ascent = line.ascent();
    rl.y = y;
    rl.start = line.textStart();
    rl.length = line.textLength();
    lines.push_back(rl);
    y += line.height() + spacing;
  }
  tl->endLayout();
  return tl;
}

// Cuts the stretch from..to at run borders, so that each glyph run belongs to exactly one spec run
// and can take that run's brush. `dy` moves the glyphs down.
void addPieces(const Shaping &s, QTextLine line, int from, int to, double dy, TextLines::Line &out) {
  for (size_t r = 0; r < s.runRanges.size(); ++r) {
    const int a = std::max(from, s.runRanges[r].first);
    const int b = std::min(to, s.runRanges[r].first + s.runRanges[r].second);
    if (a >= b) continue;
    for (const QGlyphRun &g : line.glyphRuns(a, b - a)) {
      QGlyphRun copy = g;
      if (dy != 0) {
        QVector<QPointF> pos = copy.positions();
        for (auto &p : pos) p.ry() += dy;
        copy.setPositions(pos);
      }
      out.pieces.push_back({copy, int(r)});
    }
  }
}

// Digits take the widest digit's advance, so figures line up in columns.
void tabulateDigits(const TextSpec &spec, TextLines::Line &line) {
  // The shift below accumulates from left to right, so the pieces must be in visual order first;
  // they were collected in run order.
  std::sort(line.pieces.begin(), line.pieces.end(), [](const auto &a, const auto &b) {
    const auto pa = a.run.positions(), pb = b.run.positions();
    return (pa.isEmpty() ? 0 : pa.first().x()) < (pb.isEmpty() ? 0 : pb.first().x());
  });
  double shift = 0;
  for (auto &piece : line.pieces) {
    QVector<QPointF> pos = piece.run.positions();
    const bool mono = piece.runIndex < int(spec.runs.size()) && spec.runs[size_t(piece.runIndex)].monospacedDigit;
    if (!mono) {
      // Runs without the setting keep their own spacing but still move over by what the digits
      // before them gained.
      if (shift != 0) {
        for (auto &p : pos) p.rx() += shift;
        piece.run.setPositions(pos);
      }
      continue;
    }
    const QRawFont raw = piece.run.rawFont();
    const QVector<quint32> digits = raw.glyphIndexesForString(QStringLiteral("0123456789"));
    const QVector<QPointF> adv = raw.advancesForGlyphIndexes(digits);
    double widest = 0;
    for (auto &a : adv) widest = std::max(widest, a.x());
    const QVector<quint32> glyphs = piece.run.glyphIndexes();
    for (int i = 0; i < glyphs.size(); ++i) {
      const int d = int(digits.indexOf(glyphs[i]));
      if (d >= 0) {
        // If the widest digit advances 8 and this one 5, extra is 3: the digit moves 1.5 to sit
        // centred in its cell, and everything after it moves 3.
        const double extra = widest - adv[d].x();
        pos[i].rx() += shift + extra / 2;
        shift += extra;
      } else {
        pos[i].rx() += shift;
      }
    }
    piece.run.setPositions(pos);
  }
  line.width += shift;
}

// Lays the text out at one fixed scale. The early returns for text without runs or lines leave
// *fitsOut unwritten, so the caller's initial value stands.
std::shared_ptr<TextLines> layoutAtScale(const TextSpec &spec, std::optional<double> width, std::optional<double> height,
                                         double scale, bool *fitsOut) {
  auto out = std::make_shared<TextLines>();
  out->scale = scale;
  if (spec.runs.empty()) return out;
  const Shaping s = shapingOf(spec, scale);
  const QFont base = fontAt(spec, s, 0, scale);
  // Spacing isn't scaled with the font; characterBoxes passes the same value, so both break and
  // stack lines alike.
  const double spacing = spec.lineSpacing;
  std::vector<RawLine> raw;
  auto tl = runLayout(s, base, width, spacing, raw);
  if (raw.empty()) return out;

  // How many lines may show: the line limit and the offered height.
  int maxLines = int(raw.size());
  // A limit of zero or less counts as no limit, which keeps maxLines at 1 or more.
  if (spec.lineLimit && *spec.lineLimit > 0) maxLines = std::min(maxLines, *spec.lineLimit);
  if (height && std::isfinite(*height)) {
    int fit = 0;
    double used = 0;
    for (const auto &l : raw) {
      const double need = used + l.height + (fit > 0 ? spacing : 0);
      if (need > *height + 0.5 && fit > 0) break;
      used = need;
      ++fit;
    }
    maxLines = std::min(maxLines, std::max(1, fit));
  }
  double widest = 0;
  for (const auto &l : raw) widest = std::max(widest, l.width);
  // Wrapping still puts at least one character on a line, so a very narrow width can leave a line
  // that is too wide.
  const bool tooWide = width && std::isfinite(*width) && widest > *width + 0.5;
  const bool truncate = int(raw.size()) > maxLines || tooWide;
  if (fitsOut) *fitsOut = !truncate;

  for (int i = 0; i < maxLines; ++i) {
    const bool last = i == maxLines - 1;
    TextLines::Line line;
    line.y = raw[size_t(i)].y;
    line.height = raw[size_t(i)].height;
    line.baseline = raw[size_t(i)].y + raw[size_t(i)].ascent;
    if (last && truncate) {
      out->truncated = true;
      // The rest of the text on one line, cut to fit with an ellipsis.
      const int start = raw[size_t(i)].start;
      QString rest = s.text.mid(start);
      const QFont endFont = fontAt(spec, s, int(s.text.size()) - 1, scale);
      // With no width offered, the line's own width is the limit, so the ellipsis takes the place
      // of its last characters.
      const double limit = width && std::isfinite(*width) ? *width : raw[size_t(i)].width;
      Shaping cut;
      // Head and middle truncation work on the whole text as one string, so they apply only when a
      // single line shows, and that line takes the first run's format throughout. With more lines
      // the cut is made at the tail.
      if (spec.truncation != TruncationMode::tail && maxLines == 1) {
        const QFontMetricsF fm(base, textDevice());
        cut.text = fm.elidedText(s.text, spec.truncation == TruncationMode::head ? Qt::ElideLeft : Qt::ElideMiddle, limit);
        QTextLayout::FormatRange r;
        r.start = 0;
        r.length = int(cut.text.size());
        r.format = s.formats.front().format;
        cut.formats.push_back(r);
        cut.runRanges.push_back({0, r.length});
      } else {
        Shaping restShaping;
        restShaping.text = rest;
        for (auto f : s.formats) {
          // Moves each format from whole-text to rest-of-text offsets. With start 10, a run over 6
          // to 14 becomes start 0, length 4; runs that end before the line drop out.
          const int a = std::max(f.start, start), b = std::min(f.start + f.length, int(s.text.size()));
          if (a >= b) continue;
          f.start = a - start;
          f.length = b - a;
          restShaping.formats.push_back(f);
        }
        std::vector<RawLine> one;
        auto restLayout = runLayout(restShaping, endFont, std::nullopt, 0, one);
        const double ellipsisWidth = QFontMetricsF(endFont, textDevice()).horizontalAdvance(kEllipsis);
        int cursor = 0;
        if (restLayout->lineCount() > 0) {
          cursor = restLayout->lineAt(0).xToCursor(std::max(0.0, limit - ellipsisWidth), QTextLine::CursorBetweenCharacters);
          // xToCursor rounds to the nearest edge; step back while it overflows.
          while (cursor > 0 && restLayout->lineAt(0).cursorToX(cursor) > limit - ellipsisWidth + 0.01) --cursor;
        }
        QString kept = rest.left(cursor);
        while (!kept.isEmpty() && (kept.back().isSpace() || kept.back() == QChar::LineSeparator)) kept.chop(1);
        cut.text = kept + kEllipsis;
        for (auto f : restShaping.formats) {
          if (f.start >= kept.size()) continue;
          f.length = std::min(f.length, int(kept.size()) - f.start);
          cut.formats.push_back(f);
        }
        QTextLayout::FormatRange tail;
        tail.start = int(kept.size());
        tail.length = 1;
        // The ellipsis is shaped with the format of the last run in the text, the same font its
        // width was measured with above.
        tail.format = restShaping.formats.empty() ? QTextCharFormat() : restShaping.formats.back().format;
        cut.formats.push_back(tail);
        for (auto &f : cut.formats) cut.runRanges.push_back({f.start, f.length});
      }
      std::vector<RawLine> cutLines;
      auto cutLayout = runLayout(cut, endFont, std::nullopt, 0, cutLines);
      if (cutLayout->lineCount() > 0) {
        QTextLine l = cutLayout->lineAt(0);
        line.width = l.naturalTextWidth();
        line.baseline = raw[size_t(i)].y + l.ascent();
        // Pieces take the style of the run each cut range came from.
        for (size_t r = 0; r < cut.formats.size(); ++r) {
          const auto &f = cut.formats[r];
          // Cut offsets are relative to `start`. The ellipsis begins at the first dropped
          // character and so takes the brush of that character's run; the clamp covers a cut at
          // the very end of the text.
          const int origin = runAt(s, std::min(int(s.text.size()) - 1, start + f.start));
          for (const QGlyphRun &g : l.glyphRuns(f.start, f.length)) {
            QGlyphRun copy = g;
            QVector<QPointF> pos = copy.positions();
            // The cut line was laid out alone at y 0, so its glyphs move down to the line they
            // replace.
            for (auto &p : pos) p.ry() += raw[size_t(i)].y;
            copy.setPositions(pos);
            line.pieces.push_back({copy, origin});
          }
        }
      }
    } else {
      line.width = raw[size_t(i)].width;
      addPieces(s, tl->lineAt(i), raw[size_t(i)].start, raw[size_t(i)].start + raw[size_t(i)].length, 0, line);
    }
    bool anyMono = false;
    for (const auto &r : spec.runs) anyMono = anyMono || r.monospacedDigit;
    if (anyMono) tabulateDigits(spec, line);
    for (auto &piece : line.pieces) {
      const double off = piece.runIndex < int(spec.runs.size()) ? spec.runs[size_t(piece.runIndex)].baselineOffset : 0;
      if (off != 0) {
        QVector<QPointF> pos = piece.run.positions();
        // y grows downwards, so a positive offset raises the glyphs. Line height and baseline stay
        // as they were.
        for (auto &p : pos) p.ry() -= off;
        piece.run.setPositions(pos);
      }
    }
    out->lines.push_back(std::move(line));
  }
  double w = 0;
  for (const auto &l : out->lines) w = std::max(w, l.width);
  // maxLines is at least 1 here, so there is a first and a last line.
  const auto &lastLine = out->lines.back();
  // The width is rounded up to a quarter unit (10.1 becomes 10.25), so the reported size is never
  // narrower than the widest line.
  out->size = QSizeF(std::ceil(w * 4) / 4, lastLine.y + lastLine.height);
  out->firstBaseline = out->lines.front().baseline;
  out->lastBaseline = lastLine.baseline;
  return out;
}

// Stands for the full input of a layout: the spec by its hash alone, the sizes as quantize() gives
// them.
struct LayoutKey {
  std::uint64_t spec;
  long width, height;
  bool operator==(const LayoutKey &) const = default;
};
struct LayoutKeyHash {
  size_t operator()(const LayoutKey &k) const {
    return size_t(mixHash(mixHash(k.spec, std::uint64_t(k.width)), std::uint64_t(k.height)));
  }
};

// Least recently used cache: order_ runs from newest to oldest, and each map entry holds its key's
// place in that list. The two must change together. It has no lock, so calls must not overlap
// between threads.
class TextCache {
 public:
  std::shared_ptr<const TextLines> find(const LayoutKey &k) {
    auto it = map_.find(k);
    if (it == map_.end()) return nullptr;
    // splice moves the node without invalidating its iterator, so the one stored in the map stays
    // good.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }
  // Call it only for a key that find() has just missed, as layoutText does; a second put would
  // leave two list nodes for one map entry. Results dropped at the cap live on while a caller
  // still holds them.
  void put(const LayoutKey &k, std::shared_ptr<const TextLines> v) {
    if (map_.size() >= 6000) {
      map_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(k);
    map_[k] = {std::move(v), order_.begin()};
  }

 private:
  std::list<LayoutKey> order_;
  std::unordered_map<LayoutKey, std::pair<std::shared_ptr<const TextLines>, std::list<LayoutKey>::iterator>, LayoutKeyHash> map_;
};

TextCache &textCache() {
  static TextCache cache;
  return cache;
}

// Sizes are told apart in steps of 1/64: 10.3 gives 659, and so does any size from 659/64 up to
// 660/64. Negative codes mark no value and a non-finite one.
long quantize(std::optional<double> v) {
  if (!v) return -1;
  if (!std::isfinite(*v)) return -2;
  return long(std::floor(*v * 64));
}

}  // namespace text_detail

QString TextSpec::plain() const {
  QString s;
  for (const auto &r : runs) s += r.text;
  return s;
}

// Must run after the last change to the spec. Run styles are left out because they don't affect
// layout: texts that differ only in colour share glyphs, and drawText reads the style from the
// spec it is given.
void TextSpec::computeHash() {
  std::uint64_t h = 0x7e47ULL;
  for (const auto &r : runs) {
    h = mixHash(h, hashValue(r.text));
    h = mixHash(h, text_detail::hashFont(r.font));
    h = mixHash(h, (r.monospacedDigit ? 1u : 0u) | (r.underline ? 2u : 0u) | (r.strikethrough ? 4u : 0u));
    h = mixHash(h, std::hash<double>()(r.baselineOffset));
  }
  // No limit hashes as 6 and a limit of 2 as 9.
  h = mixHash(h, std::uint64_t(lineLimit.value_or(-1) + 7));
  h = mixHash(h, std::uint64_t(alignment) * 5 + std::uint64_t(truncation));
  h = mixHash(h, std::hash<double>()(minimumScale) ^ (std::hash<double>()(lineSpacing) << 1));
  hash = h;
}

std::shared_ptr<const TextLines> layoutText(const TextSpec &spec, std::optional<double> width,
                                           std::optional<double> height) {
  using namespace text_detail;  // NOLINT: function scope
  // An infinite width means no wrapping, the same as none, so both share one cache entry.
  if (width && !std::isfinite(*width)) width.reset();
  const LayoutKey key{spec.hash, quantize(width), quantize(height)};
  if (auto hit = textCache().find(key)) return hit;
  bool fits = true;
  std::shared_ptr<TextLines> result;
  if (width && *width < 1) {
    // No room at all: nothing shows, one line tall.
    result = layoutAtScale(spec, std::nullopt, std::nullopt, 1, nullptr);
    auto empty = std::make_shared<TextLines>();
    empty->size = QSizeF(0, result->lines.empty() ? 0 : result->lines.front().height);
    empty->truncated = true;
    result = empty;
  } else {
    result = layoutAtScale(spec, width, height, 1, &fits);
    if (!fits && spec.minimumScale < 1) {
      // The largest scale at which the text fits, down to the minimum.
      double lo = std::max(0.01, spec.minimumScale), hi = 1;
      std::shared_ptr<TextLines> best;
      bool loFits = false;
      auto atLo = layoutAtScale(spec, width, height, lo, &loFits);
      if (!loFits) {
        best = atLo;
      } else {
        best = atLo;
        // Seven halvings narrow the range to 1/128 of its size: from a minimum of 0.5 the scale
        // ends within 0.004 of the largest that fits.
        for (int i = 0; i < 7; ++i) {
          const double mid = (lo + hi) / 2;
          bool ok = false;
          auto r = layoutAtScale(spec, width, height, mid, &ok);
          if (ok) {
            lo = mid;
            best = r;
          } else {
            hi = mid;
          }
        }
      }
      result = best;
    }
  }
  textCache().put(key, result);
  return result;
}

namespace text_detail {
// How much of the room a line leaves goes before it.
double alignmentShare(const TextSpec &spec) {
  return spec.alignment == TextAlignment::center ? 0.5 : spec.alignment == TextAlignment::trailing ? 1.0 : 0.0;
}
}  // namespace text_detail

// `lines` must come from a spec with the same runs, since each piece finds its brush by run index.
void drawText(const TextSpec &spec, const TextLines &lines, const QRectF &bounds, const EnvironmentValues &env,
              DisplayList &list) {
  const double frac = text_detail::alignmentShare(spec);
  std::vector<QBrush> brushes(spec.runs.size());
  for (size_t i = 0; i < spec.runs.size(); ++i) {
    // Each brush is resolved against the whole bounds rather than a piece's own, so all pieces of
    // a run share one brush.
    brushes[i] = resolveBrush(spec.runs[i].style ? *spec.runs[i].style : ShapeStyle::foreground(), env, bounds);
  }
  for (const auto &line : lines.lines) {
    // In bounds 100 wide, a centred line of 60 starts at 20 and a trailing one at 40. A line wider
    // than the bounds starts at the left edge.
    const double dx = std::max(0.0, bounds.width() - line.width) * frac;
    for (const auto &piece : line.pieces) {
      const QBrush &b = piece.runIndex < int(brushes.size()) ? brushes[size_t(piece.runIndex)] : brushes.front();
      list.drawGlyphs(bounds.topLeft() + QPointF(dx, 0), piece.run, b);
    }
  }
}

// Returns one box per UTF-16 unit of the plain text, newlines included. Pass the width and height
// used for drawing, or the lines won't match those on screen.
std::vector<QRectF> characterBoxes(const TextSpec &spec, std::optional<double> width, std::optional<double> height,
                                   const QRectF &bounds) {
  using namespace text_detail;  // NOLINT: function scope
  const auto drawn = layoutText(spec, width, height);
  if (width && !std::isfinite(*width)) width.reset();
  // The drawn scale is reused, since text shrunk to fit breaks its lines at the smaller size.
  const Shaping s = shapingOf(spec, drawn->scale);
  std::vector<QRectF> boxes(size_t(s.text.size()));
  if (spec.runs.empty() || (width && *width < 1)) return boxes;
  // The same lines drawText draws; the last one may end early at an ellipsis.
  std::vector<RawLine> raw;
  auto tl = runLayout(s, fontAt(spec, s, 0, drawn->scale), width, spec.lineSpacing, raw);
  const double frac = alignmentShare(spec);
  for (size_t i = 0; i < drawn->lines.size() && int(i) < tl->lineCount(); ++i) {
    const TextLines::Line &shown = drawn->lines[i];
    const QTextLine line = tl->lineAt(int(i));
    const double dx = bounds.left() + std::max(0.0, bounds.width() - shown.width) * frac;
    const int end = line.textStart() + line.textLength();
    for (int c = line.textStart(); c < end; ++c) {
      const double x1 = line.cursorToX(c), x2 = line.cursorToX(c + 1);
      // In right-to-left text x falls as the position grows, hence the minimum and the absolute
      // difference.
      const QRectF box(dx + std::min(x1, x2), bounds.top() + shown.y, std::abs(x2 - x1), shown.height);
      // This layout holds the uncut line, so characters beyond the shown width are skipped and
      // keep their null boxes.
      if (drawn->truncated && i + 1 == drawn->lines.size() && box.right() > dx + shown.width + 0.5) break;
      boxes[size_t(c)] = box;
    }
  }
  return boxes;
}

// A weight or italic passed in wins over the font's own.
QFont resolveFont(const Font &font, std::optional<Font::Weight> weight, std::optional<bool> italic) {
  QFont f;
  f.setFamilies(text_detail::familiesFor(font));
  // Qt accepts only point sizes above zero.
  f.setPointSizeF(std::max(0.5, font.pointSize()));
  f.setWeight(text_detail::qtWeight(weight.value_or(font.weightValue())));
  f.setItalic(italic.value_or(font.isItalic()));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

Font environmentFont(const EnvironmentValues &env) { return env.get<FontKey>().value_or(Font::body()); }

}  // namespace ui
