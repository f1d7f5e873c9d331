#pragma once
// Photo book page templates (LivreGabarit: the built-in free-layout templates
// fitted into the book's safe area, then four book templates), their
// application to the cover or a page, and the check of a book (LivreControle:
// photos gone from the catalogue, low resolution, overlapping cells) with its
// French report. Free functions and values without state: any thread.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "catalog/photo_record.h"
#include "print/livre_projet.h"

namespace vantorel::print {

// Every cell empty without caption, every text empty.
struct LivreGabarit {
    QString nom;
    LivrePage page;
};

struct LivreResolutionFaible {
    QString page;     // "couverture" or "page n"
    int cellule = 0;  // from 1
    QString fichier;
    int ppp = 0;      // 1 to 149
};

struct LivreChevauchement {
    QString page;
    int celluleA = 0;  // from 1, celluleA < celluleB
    int celluleB = 0;
};

struct LivreControle {
    QStringList manquantes;  // one line per cell whose photo left the catalogue
    QList<LivreResolutionFaible> resolutions;
    QList<LivreChevauchement> chevauchements;

    // Missing lines, then resolutions, then overlaps, joined with "\n";
    // empty without finding.
    QString message() const;
};

// The templates for the project's format, margin and bleed, for an interior page.
QList<LivreGabarit> livreGabarits(const LivreProjet& p);
// Index 0 the cover, 1..pages the interior page: its cells and texts become
// the template's; any other index does nothing.
void livreAppliquerGabarit(LivreProjet& p, int index, const LivreGabarit& g);
// `photos` one record per project photo (livreResoudrePhotos); an empty
// `taillePixels` is usefulPixelSize, called once per cell whose photo is in
// the catalogue, in page then cell order, on the calling thread.
LivreControle livreControler(const LivreProjet& p, const QList<PhotoRecord>& photos,
                             const std::function<QSize(const PhotoRecord&)>& taillePixels);

}  // namespace vantorel::print
