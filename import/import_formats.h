#pragma once
// Which files an import takes: the rendered-image status of a suffix, shared
// by the worker's file gathering, the folder scan and the watched folders.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>

namespace vantorel {

namespace formats {
// 0 when the lower-cased suffix is a rendered-image suffix that one of the
// reader formats handles, 2 when it is one but no reader handles it ("format
// non disponible dans cette installation"), 1 when it is none. Any thread.
int statutImageRendue(const QString& suffixe, const QList<QByteArray>& formatsLecteur);
// The reader formats of this installation: Qt's image readers, and HEIC and
// HEIF, which the engine reads through libheif.
QList<QByteArray> formatsLecteurImport();

// True when the first bytes of a file (n of them, at most the first 16
// matter) begin a picture the import takes: JPEG, PNG, TIFF and the camera
// RAW built on it, the ISO media files (HEIF, AVIF, CR3), WebP, and the RAW
// formats of their own (ORF, RW2, RAF, X3F, MRW, CRW). Any thread.
bool debutDePhoto(const unsigned char* octets, std::size_t n);

enum class SourcePhoto {
    photo,
    illisible,     // missing, unreadable
    pasUnFichier,  // a FIFO, a device, a folder or a socket, also behind a link
    pasUnePhoto,   // a regular file whose content is no picture
};

// What the import makes of the file at chemin before it reads it: a regular
// file (a symbolic link is followed to one), opened without blocking so that
// a FIFO or a device is refused at once, whose first bytes begin a picture
// (debutDePhoto) or which LibRaw identifies as a camera RAW. Any thread.
SourcePhoto examinerSourcePhoto(const QString& chemin);
}  // namespace formats

}  // namespace vantorel
