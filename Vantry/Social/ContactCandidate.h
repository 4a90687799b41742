// A contact from the address book, offered by the contacts import.
#pragma once

#include <QString>

namespace vantry {

struct ContactCandidate {
  QString id;
  QString name;
  QString email;
  bool operator==(const ContactCandidate &) const = default;
};

}  // namespace vantry
