// How message texts of the item thread are cut, split into paragraphs and
// paged, and the one-line preview the list rows show.
#pragma once

#include <QString>

namespace shingles {

// The first n characters (user-perceived) of the text, cut at its first
// newline; the whole text when it is shorter; one space when the cut leaves
// nothing, so a row never collapses.
QString firstLinePreview(const QString &text, int n);

}  // namespace shingles
