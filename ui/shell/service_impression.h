#pragma once
// What the window asks of the printing and slideshow features: the
// contact-sheet PDF writer, the slideshow editor and the print dialog. None
// in this build: their Photo entries stay disabled unless the window's
// Services record holds one.

#include <QList>
#include <QString>

#include "catalog/photo_record.h"

class QWidget;

namespace vantorel {

struct ReglagesPlancheContact {
    int colonnes = 5;
    int lignes = 6;
    QString titre;
    bool legendes = true;  // file names under the thumbnails
    int margeMm = 12;
    QString dossier;
    QString nomFichier;
};

struct ResultatPlancheContact {
    bool reussi = false;
    QString cheminPdf;
    QString erreur;
    int pages = 0;
};

class ServiceImpression {
public:
    virtual ~ServiceImpression() = default;
    // Writes the PDF into the folder (made when needed). Any thread.
    virtual ResultatPlancheContact genererPlancheContact(const QList<PhotoRecord>& photos,
                                                         const ReglagesPlancheContact& reglages) = 0;
    // A new untitled slideshow of the photos, modal.
    virtual void ouvrirDiaporama(QWidget* parent, const QString& cheminCatalogue, const QList<PhotoRecord>& photos) = 0;
    // The print dialog on the photos, modal; `libre`: its free layout mode.
    virtual void ouvrirImpression(QWidget* parent, const QList<PhotoRecord>& photos, bool libre) = 0;
};

} // namespace vantorel
