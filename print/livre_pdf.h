#pragma once
// The print-ready PDF of a photo book: its pages (the cover flat or as back,
// spine and front, then every interior page) at the trimmed size plus the
// bleed when asked, photos rendered at the size their cells need, captions,
// texts and crop marks, the written file read back and checked, then
// published under its final name only complete, checked and with the
// catalogue resources still valid. The calling thread (a worker); the cancel
// token is only read.

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/free_print.h"
#include "print/livre_projet.h"
#include "print/ressources_impression.h"

namespace vantorel::print {

struct LivrePagePdf {
    QString nom;       // "couverture", "quatrième", "dos", "première" or "page n"
    QSizeF taille_mm;  // trimmed size
    LivrePage page;    // in this page's coordinates
};

struct LivreResultatPdf {
    bool ok = false;          // written, checked and published
    QString message;          // why it failed
    QString avertissements;   // warnings of a success, one per line
    int pages = 0;            // pages read back; 0 on failure
    QStringList tailles;      // "nom: w × h mm" per page, as read back
};

// What the read-back of a PDF finds: its "/Type /Page" objects and the
// width and height of each "/MediaBox", in points, in file order.
struct LivreRelecturePdf {
    int pages = 0;
    QList<QSizeF> boites;
};

// The file is scanned by chunks of `morceau` bytes, each overlapping the
// previous by kRecouvrementRelecture bytes, as Latin-1 text; false when it
// cannot be opened or read.
inline constexpr qint64 kMorceauRelecture = 1 << 20;
inline constexpr qint64 kRecouvrementRelecture = 4096;
bool livreRelirePdf(const QString& fichier, LivreRelecturePdf* lu, qint64 morceau = kMorceauRelecture);

// The PDF pages of the project as it is, in order.
QList<LivrePagePdf> livrePagesPdf(const LivreProjet& p);

// Writes the normalised project into `fichier` and checks it (the writing
// step of livreExporterPdf; `fichier` its temporary file). `photos` one
// record per project photo; an empty `source` is renderDevelopedFullRes.
LivreResultatPdf ecrireLivrePdf(const QString& fichier, const LivreProjet& p, const QList<PhotoRecord>& photos,
                                const ProgressionImpression& progression, const CancelToken* annuler,
                                const SourceImageImpression& source, const RessourcesImpression& ressources);

// The writing inside the protected publication, on resources prepared by
// the caller (on the same worker). On failure the file at `chemin` is as it was.
LivreResultatPdf livrePublierPdf(const QString& chemin, const LivreProjet& p, const QList<PhotoRecord>& photos,
                                 const ProgressionImpression& progression, const CancelToken* annuler,
                                 const SourceImageImpression& source, const RessourcesImpression& ressources);

// The whole export to `chemin`: resources prepared, then the writing inside
// the protected publication. On failure the file at `chemin` is as it was.
LivreResultatPdf livreExporterPdf(const QString& chemin, const LivreProjet& p, const QList<PhotoRecord>& photos,
                                  const ProgressionImpression& progression, const CancelToken* annuler,
                                  const SourceImageImpression& source);

}  // namespace vantorel::print
