/*
 * Reads the grading settings compiled into the binary and applies them to requests. The JSON is
 * parsed once on first use, and limits and texts are drawn from that one object. Frames are judged
 * in two stages: wholeJpegSize walks the markers without decoding, then openFrames decodes the
 * pixels, holds the decoder to the same size and hashes the picture. Refusals come back as
 * sentences, so the HTTP status is the caller's choice.
 */
#include "GradingSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>

namespace localbackend {
namespace {

// The included file supplies the string literal for the QByteArray. Should it not parse, the
// object is empty: limits read as 0 and texts as empty strings.
const QJsonObject &settings() {
  static const QJsonObject parsed = QJsonDocument::fromJson(QByteArray(
#include "GradingSettings.inc"
                                                                )).object();
  return parsed;
}

QString text(const char *key) { return settings().value(QLatin1String(key)).toString(); }

}  // namespace

const GradingLimits &gradingLimits() {
  static const GradingLimits limits = [] {
    const QJsonObject o = settings().value(QLatin1String("limits")).toObject();
    const auto n = [&](const char *key) { return qsizetype(o.value(QLatin1String(key)).toDouble()); };
    // Filled by position, so this order must follow the fields of GradingLimits; swapping two of
    // the same type would still compile.
    return GradingLimits{n("framesVideoSession"), n("framesReanalyze"), n("frameBytes"),   n("replyBytes"),
                         int(n("timeoutMs")),         n("candidates"),      n("candidateText"), int(n("frameMinSide")),
                         int(n("frameMaxSide")),      n("framePixels"),     n("verdictBytes"),  n("promptBytes")};
  }();
  return limits;
}

QString gradingInstructions(const QJsonArray &candidates) {
  QJsonArray list;
  for (const QJsonValue &c : candidates) {
    const QJsonObject o = c.toObject();
    list.append(QJsonObject{{QStringLiteral("name"), o.value(QLatin1String("name")).toString()},
                            {QStringLiteral("description"), o.value(QLatin1String("description")).toString()}});
  }
  QString out = text("instructions");
  // Only the template's first placeholder is replaced, by position, and the result is not scanned
  // again, so a description containing "{habits}" stays as written. The 8 is the placeholder's
  // length.
  const qsizetype at = out.indexOf(QLatin1String("{habits}"));
  if (at >= 0) out.replace(at, 8, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
  return out;
}

QString gradingPromptRefusal(const QJsonArray &candidates) {
  return gradingInstructions(candidates).toUtf8().size() > gradingLimits().promptBytes
             ? QStringLiteral("The habits' names and descriptions are too long to grade against.")
             : QString();
}

QString frameSizeRefusal(QSize s) {
  const GradingLimits &l = gradingLimits();
  if (std::min(s.width(), s.height()) < l.frameMinSide)
    return QStringLiteral("A frame is too small to show anything (at least %1 pixels a side).").arg(l.frameMinSide);
  // Widened before multiplying: 65535 by 65535, the largest a JPEG header can state, is 4294836225
  // and would overflow an int.
  if (std::max(s.width(), s.height()) > l.frameMaxSide || qsizetype(s.width()) * s.height() > l.framePixels)
    return QStringLiteral("A frame's picture is too large (at most %1 pixels a side).").arg(l.frameMaxSide);
  return {};
}

bool storableText(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() == 0) return false;
    if (c.isHighSurrogate()) {
      if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
      ++i;
    } else if (c.isLowSurrogate()) {
      return false;
    }
  }
  return true;
}

std::variant<QStringList, QString> openFrames(const QJsonArray &frames) {
  QStringList digests;
  for (const QJsonValue &f : frames) {
    const QByteArray bytes = QByteArray::fromBase64(f.toString().toLatin1());
    const QSize size = wholeJpegSize(bytes);
    if (size.isEmpty()) return QStringLiteral("A frame is not a JPEG.");
    if (QString refused = frameSizeRefusal(size); !refused.isEmpty()) return refused;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    // With the transform on, an orientation tag could swap the sides, and the picture would no
    // longer match the size in the frame header.
    reader.setAutoTransform(false);
    QImage picture;
    if (reader.size() != size || !reader.read(&picture) || picture.size() != size)
      return QStringLiteral("A frame is not a JPEG.");
    picture = picture.convertToFormat(QImage::Format_RGB888);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size is hashed first, so the same run of pixel bytes laid out as 2 by 3 and as 3 by 2
    // gives different digests; big-endian keeps them equal on any host.
    const quint32 header[2] = {qToBigEndian(quint32(size.width())), qToBigEndian(quint32(size.height()))};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(header), sizeof header));
    // QImage pads each line to a multiple of 4 bytes, so only the pixels are hashed: at width 5
    // that is 15 of 16 bytes.
    for (int y = 0; y < picture.height(); ++y)
      hash.addData(QByteArrayView(reinterpret_cast<const char *>(picture.constScanLine(y)), qsizetype(picture.width()) * 3));
    const QString digest = QString::fromLatin1(hash.result().toHex());
    if (digests.contains(digest)) return QStringLiteral("Two frames show the same picture.");
    digests << digest;
  }
  return digests;
}

QString gradingNotSyncedText() { return text("notSynced"); }

// The same walk as the hosted function's (grading.ts): markers and their
// lengths, the entropy-coded data after each scan, up to the end marker.
QSize wholeJpegSize(const QByteArray &bytes) {
  const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
  const qsizetype n = bytes.size();
  if (n < 4 || at(0) != 0xFF || at(1) != 0xD8) return {};
  qsizetype i = 2;
  QSize frame;
  while (i + 4 <= n) {
    if (at(i) != 0xFF) return {};
    const uchar m = at(i + 1);
    if (m == 0xFF) {
      ++i;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      i += 2;
      continue;
    }
    if (m == 0xD8 || m == 0xD9) return {};
    const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
    if (length < 2 || i + 2 + length > n) return {};
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (length < 8) return {};
      const int height = (at(i + 5) << 8) | at(i + 6), width = (at(i + 7) << 8) | at(i + 8), components = at(i + 9);
      // The length is three bytes per component after 8 fixed ones: 17 for three components, 11
      // for greyscale.
      if (height == 0 || width == 0 || components == 0 || components > 4 || length != 8 + 3 * components) return {};
      frame = QSize(width, height);
    }
    i += 2 + length;
    if (m != 0xDA) continue;
    if (frame.isEmpty()) return {};
    while (i + 1 < n && !(at(i) == 0xFF && at(i + 1) != 0x00 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7))) ++i;
    // The scan above stops at a marker, passing FF 00, which is an escaped data byte, and restart
    // markers, which belong to the data. A marker other than the end goes back to the outer loop,
    // as a progressive JPEG has several scans.
    if (i + 1 >= n) return {};
    if (at(i + 1) == 0xD9) return frame;
  }
  return {};
}

bool isWholeJpeg(const QByteArray &bytes) { return !wholeJpegSize(bytes).isEmpty(); }

}  // namespace localbackend
