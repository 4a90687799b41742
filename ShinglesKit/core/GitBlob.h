// Git's object id of a blob, so content held here can be compared with the
// repository's without downloading it, and the checks a media file passes
// before it is stored for upload.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace shingles {

namespace GitBlob {
// SHA-1 of "blob <length>\0<content>", 40 lower-case hex digits.
QString sha(const QByteArray &data);
// The same of a file's bytes, read a piece at a time; none when it cannot be read.
std::optional<QString> fileSha(const QString &path);
}  // namespace GitBlob

namespace MediaIntegrity {
// A GitHub API error body saved where media should be.
bool looksLikeServerError(const QByteArray &data);
// What is wrong with the file, as a fragment placed after its name; none when it passes.
std::optional<QString> problem(const QByteArray &data, const QString &filename);
}  // namespace MediaIntegrity

}  // namespace shingles
