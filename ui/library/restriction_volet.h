#pragma once
// What a fixed entry of the sources panel does to the library: not a
// collection but a restriction of the photos the grid shows (recent imports,
// recent edits, a capture year or month, people, files to find again,
// rejected photos), one plain value sent to the window, which keeps a copy
// and lets through only the photos `retient` accepts. Plus the rule that
// hides the built-in rejected-photos smart collection from the albums.
// Any thread (values only).

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

#include "catalog/collection_records.h"
#include "catalog/photo_record.h"

namespace vantorel {

struct RestrictionVolet {
    // 0 none, 1 imported recently, 2 edited recently, 3 capture year or month,
    // 4 people, 5 files to find again, 6 a set of photos (the last import, an
    // Auto review), 7 rejected; any other value keeps all.
    int genre = 0;
    QString cle;       // the entry key it was made for
    QString libelle;   // for the status line and titles; not compared
    QByteArray borneImport;   // kind 1: lowest import time, "yyyy-MM-ddTHH:mm:ss" UTC
    QByteArray prefixeDate;   // kind 3: "yyyy" or "yyyy-MM"
    std::optional<QSet<qint64>> ids;   // kinds 2, 4 and 6
    QList<QByteArray> prefixesChemin;  // kind 5: folders ending with "/"

    // Whether the photo passes. Times are compared as bytes: the catalogue
    // stores them in one sortable text form.
    bool retient(const PhotoRecord& photo) const;

    friend bool operator==(const RestrictionVolet& a, const RestrictionVolet& b) {
        return a.genre == b.genre && a.cle == b.cle && a.borneImport == b.borneImport &&
               a.prefixeDate == b.prefixeDate && a.ids == b.ids && a.prefixesChemin == b.prefixesChemin;
    }
    friend bool operator!=(const RestrictionVolet& a, const RestrictionVolet& b) { return !(a == b); }
};

// The French stand-alone month name from Qt's own French locale data,
// whatever the system locale, capitalised ("Mai"); empty outside 1..12.
QString nomDuMois(int mois);

// The current UTC time minus `jours` days, "yyyy-MM-ddTHH:mm:ss".
QByteArray bornePourJours(int jours);

// The built-in rejected-photos smart collection: top level, smart, named
// "Rejected", its rules equal (as parsed JSON) to
// {"match":"all","rules":[{"field":"flag","op":"=","value":-1}]}.
bool estCollectionRejetees(const CollectionRecord& collection);

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::RestrictionVolet)
