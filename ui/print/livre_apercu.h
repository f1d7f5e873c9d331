#pragma once
// The book editor's page preview: the free-layout editing of the print
// preview on one page of a book (or its flat cover), with the bleed outline,
// the spine, a useful-resolution badge and a missing-photo banner per cell,
// and the page's text blocks drawn over it. A dragged cell may go into the
// bleed and snaps to the trim and bleed edges. Interface thread only.

#include <QList>
#include <QString>

#include "print/livre_projet.h"
#include "ui/print/print_layout_preview.h"

namespace vantorel {

class LivreApercu : public PrintLayoutPreview {
public:
    explicit LivreApercu(QWidget* parent = nullptr);
    ~LivreApercu() override;

    // Copies of the book, of whether the page is the flat cover, and of the
    // page; the caller gives the base the matching settings and layout.
    void setPageLivre(const print::LivreProjet& projet, bool couverture, const print::LivrePage& page);
    // One entry per cell: useful ppi (0: no badge), photo found, photo name.
    void setMesures(const QList<int>& resolutionsPpp, const QList<bool>& photosTrouvees,
                    const QList<QString>& nomsPhotos);

    print::LivreProjet projet;
    print::LivrePage page;
    bool couverture = false;
    QList<int> resolutionsPpp;
    QList<bool> photosTrouvees;
    QList<QString> nomsPhotos;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The trimmed page grown by the bleed.
    QRectF rectangleDeContrainte() const override;
    // The trim and bleed edges.
    print::LignesSupplementaires lignesAimant() const override;
};

}  // namespace vantorel
