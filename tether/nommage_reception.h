// The local name of a received file: the engine's base name, an extension
// of letters and digits only, and a numbered name when taken, created
// exclusively inside the download folder.
#pragma once

#include <QString>

namespace vantorel::tether {

// The lower-cased text after the last dot of a camera's file name when it is
// 1 to 8 ASCII letters or digits, else empty.
QString extensionSure(const QString& nomBoitier);

// Creates (O_EXCL) a new empty file in folder named base[.ext], or base-N[.ext]
// for the first free N in 1..99999, and returns its absolute path with the open
// descriptor in *fd (closed by the caller). A base holding a separator or a
// dot-only name, a final folder other than `folder`, or no free name: empty
// path and *error.
QString reserverNomRecu(const QString& folder, const QString& base, const QString& ext, int* fd, QString* error);

// Writes all of data to fd and syncs it; false on a short write.
bool ecrireTout(int fd, const char* data, qint64 size);

}  // namespace vantorel::tether
