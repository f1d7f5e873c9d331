#pragma once
// What the slideshow editor's two files share: the states its background
// work hands back. Included by the editor's own files only.

#include <QImage>
#include <QString>

#include "catalog/photo_record.h"
#include "diaporama/diaporama_export.h"
#include "engine/model/cancel_token.h"
#include "ui/diaporama/diaporama_dialog.h"

namespace vantorel {

// One framed preview, and whether it may be kept in the cache.
struct ApercuDiaporama {
    QImage image;
    bool stockable = false;
};

struct DiaporamaDialog::TravailExport {
    CancelToken annule;
};

struct DiaporamaDialog::ResultatApercu {
    std::uint64_t generation = 0;
    PhotoRecord courante, suivante;
    ApercuDiaporama imageCourante, imageSuivante;
};

// A progress step of the export, or its end with the result.
struct DiaporamaDialog::EtapeExport {
    bool fin = false;
    int fait = 0, total = 0;
    QString texte;
    diaporama::DiaporamaResultatVideo resultat;
};

}  // namespace vantorel
