// A phone's figure shown as this computer's, and the same figure told right.
QString line(const Result &r) {
  return r.phoneUseMinutes < 1 ? QStringLiteral("No use of this computer seen")
                               : QStringLiteral("Phone use ") + QString::number(r.phoneUseMinutes);
}
QString mine(const Result &r) { return QStringLiteral("this computer was online ") + QString::number(r.minutes); }
