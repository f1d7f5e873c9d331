#pragma once
// The render-feedback upload: the description of one upload of an original
// with its settings to the maker's service, and the texts of sizes and
// durations its messages use.

#include <QString>
#include <QtGlobal>

namespace vantorel {

struct EnvoiArdelune {
    QString cheminFichier;
    QString reglages;  // the develop settings' JSON text
    QString boitierMarque;
    QString boitierModele;
    int versionRendu = 1;
    QString versionApplication;
    QString commentaire;
    QString email;
    bool consentement = false;
};

// "89 s", "2 min" from 90 s on (minutes rounded up), at least "1 s"; a
// no-break space before the unit.
QString formaterDuree(qint64 secondes);
// "10 Ko" (whole Ko) up to 1,048,575 bytes, then "1,0 Mo" (one decimal),
// in the French locale with a no-break space before the unit.
QString formaterTaille(qint64 octets);

}  // namespace vantorel
