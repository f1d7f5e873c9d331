#pragma once
// The library's source and order: the album (or none, -1) and the folder
// prefix (or none, "") the grid lists, and the sort key with its direction,
// kept in the settings "bibliotheque/triCle" (0 capture date, 1 file name,
// 2 rating, 3 import date) and "bibliotheque/triInverse". The window owns it
// and lists the photos; this keeps the choices and puts them into a filter.

#include "catalog/photo_filter.h"

#include <QString>
#include <QtGlobal>

namespace vantorel {

class ControleurBibliotheque {
public:
    // ---- source
    qint64 collection() const { return collection_; }
    const QString& dossier() const { return dossier_; }
    void setCollection(qint64 id) { collection_ = id; }
    void setDossier(const QString& prefixe) { dossier_ = prefixe; }
    // Neither an album nor a folder: the whole library is the source.
    bool sourceEntiere() const { return collection_ == -1 && dossier_.isEmpty(); }

    // ---- order
    // Reads the stored order; an unknown key is the capture date.
    void chargerTri();
    // Chooses and stores the key or the direction.
    void choisirCle(int cle);
    void choisirInverse(bool inverse);
    int cleTri() const { return cle_; }
    bool inverse() const { return inverse_; }

    // The source and the order put into `f`.
    void appliquer(PhotoFilter& f) const;

private:
    qint64 collection_ = -1;
    QString dossier_;
    int cle_ = 0;
    bool inverse_ = false;
};

} // namespace vantorel
