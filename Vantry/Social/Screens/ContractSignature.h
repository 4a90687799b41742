// Signing a contract: the canvas a signature is drawn on (points kept as
// fractions of the surface, never clamped), its read-only replay at any size,
// and the swipe control that commits a signed contract.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"
#include "platform/ui/State.h"

#include <QSizeF>

#include <functional>

class QPainter;

namespace vantry {

// Each stroke as straight segments in the contract ink, round caps and joins.
void drawSignatureStrokes(QPainter &painter, QSizeF size, const SignatureStrokes &strokes, double lineWidth);

// The signer's name written out as strokes across a surface of the given
// size, in the stroke format a drawn signature has: the signature of someone
// who signs with the keyboard or a screen reader instead of the pointer.
SignatureStrokes typedSignature(const QString &name, QSizeF size);

struct SignatureCanvas : ui::Component<SignatureCanvas> {
  ui::Binding<SignatureStrokes> strokes;
  // Whose signature it is: an empty pad signs with it at Return, Space or a reader's Press.
  QString signer;
  ui::View body(ui::Context &ctx) const;
};

struct SignatureReplay : ui::Component<SignatureReplay> {
  SignatureStrokes strokes;
  ui::View body() const;
};

struct SwipeToSubmit : ui::Component<SwipeToSubmit> {
  QString title;
  bool enabled = false;
  bool working = false;
  std::function<void()> action;

  static constexpr double kHeight = 56;
  static constexpr double kThumb = 46;
  static constexpr double kCompletion = 0.85;
  // Control width − 46 − 10, never under 1 point.
  static double maxTravel(double width);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
