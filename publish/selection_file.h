#pragma once
// The client selection file that a gallery page saves ("selection-<slug>.json"),
// read back on the application side.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace vantorel::gallery {

struct ImportedPhoto {
    std::int64_t id = 0;  // catalogue photo id, always 1 or more
    int proofNumber = 0;  // 0: none
    QString file;         // the large image's file name
    QString comment;
};

struct ImportedList {
    QString name;
    int quota = 0;
    QList<ImportedPhoto> photos;
};

struct ImportedSelection {
    QString slug;
    QString title;
    QString client;
    QString date;
    QList<ImportedList> lists;
    int withoutId = 0;  // photo entries dropped for a missing or non-positive id
    QString error;      // empty when accepted; otherwise the other fields mean nothing
};

// Reads a selection file; never throws, touches nothing. Wrongly typed
// values read as their defaults.
ImportedSelection parseSelection(const QByteArray& bytes);

}  // namespace vantorel::gallery
