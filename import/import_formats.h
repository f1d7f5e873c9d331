#pragma once
// Which files an import takes: the rendered-image status of a suffix, shared
// by the worker's file gathering, the folder scan and the watched folders.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantorel {

namespace formats {
// 0 when the lower-cased suffix is a rendered-image suffix that one of the
// reader formats handles, 2 when it is one but no reader handles it ("format
// non disponible dans cette installation"), 1 when it is none. Any thread.
int statutImageRendue(const QString& suffixe, const QList<QByteArray>& formatsLecteur);
// The reader formats of this installation: Qt's image readers, and HEIC and
// HEIF, which the engine reads through libheif.
QList<QByteArray> formatsLecteurImport();
}  // namespace formats

}  // namespace vantorel
