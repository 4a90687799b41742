// The details of one thread message: who sent it, short facts, longer
// sections and the body, shown in a sheet that copies all of it as text.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace shingles {

struct SGMessageDetails {
  // A label and a value; every one made gets a fresh id, so equal texts stay distinct rows.
  struct Fact {
    QUuid id = QUuid::createUuid();
    QString label;
    QString value;
    Fact(QString l, QString v) : label(std::move(l)), value(std::move(v)) {}
    bool operator==(const Fact &) const = default;
  };
  using Section = Fact;

  QString id;
  QString speaker;
  std::optional<QString> subtitle;
  std::vector<Fact> facts;
  std::vector<Section> sections;
  QString body;  // copied, never shown in the sheet

  bool operator==(const SGMessageDetails &) const = default;

  // Header ("speaker · subtitle"), one "label: value" line per fact, then a
  // blank line and the body, then a blank line, "label:" and the value per section.
  QString copyText() const;
};

struct MessageDetailsSheet : ui::Component<MessageDetailsSheet> {
  SGMessageDetails details;

  ui::View body(ui::Context &ctx) const;
  static ui::View copyLabel(bool copied);
};

}  // namespace shingles
