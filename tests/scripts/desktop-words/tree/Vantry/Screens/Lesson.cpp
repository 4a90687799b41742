// A fixture for check-desktop-words: every kind of text it must find or pass.
// "Tap here" in a comment is not a text.
#include "Lesson.h"

const char *kIdentifier = "swipe-to-submit";  /* "Tap" in a block comment */
const char *kSymbol = "phone.bubble.fill";
const QString kFine = QStringLiteral("Click anywhere to go on.");
const QString kGesture = QStringLiteral("Tap anywhere");
const QString kJoined = QStringLiteral("Prop the "
                                       "phone up facing you.");
const QString kRaw = QStringLiteral(R"(Swipe "between" scenes)");
const QString kStored = QStringLiteral("Phone hours");
const QString kDoubled = QStringLiteral("anything gets to to see which sites");
const QString kLabel = u"Swiped"_s;
const char kQuote = '"';
const int kMillion = 1'000'000;
const QString kAfter = QStringLiteral("Leave the phone by the bed");
const QString kHold = QStringLiteral("To give one up, press and hold it and choose Delete.");
const char *kSplit = "The page reads out the distance while you're "
                     "standing there.";
const QString kTunnel = QStringLiteral("Every packet the tunnel sees");
const QString kSleep = QStringLiteral("It works out from your movement.");
const QString kLater = QStringLiteral("They'll see it the next time they open the app.");
const QString kRequest = QStringLiteral("They'll see your request next time they open the app.");
