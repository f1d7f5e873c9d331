#pragma once
// The library cell painter shared by the grid and the item delegate: the
// thumbnail covering the cell (brightened when that display is on, dimmed
// for a rejected photo) or the file's failure text, the colour-label strip,
// the badges stacked at the top right (JPEG twin, blur, generative), the
// copy-name badge, the rating and flag overlay and the selection frame.
// Interface thread only.

#include <QCache>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace vantorel::detail {

struct DonneesCellule {
    QPixmap pixmap;          // thumbnail, null while none is shown
    QString nomCopie;        // copy name of a virtual copy
    QString etiquette;       // colour label key
    int note = 0;            // 0..5
    int drapeau = 0;         // -1 rejected, 0 none, 1 picked
    bool jumeauJpeg = false; // "+J" badge
    bool flou = false;       // blur badge
    int echec = 0;           // thumbnail failure code (1..3 show a text)
    bool sansFond = false;   // leave the background to the floating glass
    bool generatif = false;  // generative mark
    bool selectionnee = false;
    bool survolee = false;   // hovered or selected
    bool superpositions = true;  // rating and flag overlay
};

// Paints the record into the cell R; the painter's state is kept.
void peindreCellule(QPainter& painter, const QRect& R, const DonneesCellule& d);

// The thumbnail area of a cell: R inset by one pixel.
QRect zoneVignette(const QRect& R);
// Where the generative mark of a record painted into R lies: 15 x 15 at the
// thumbnail area's top right, below the JPEG-twin and blur badges that
// show. Null when the record has no generative mark.
QRect zoneMarqueGenerative(const QRect& R, const DonneesCellule& d);

// The source scaled to `taille` pixels (aspect mode 1 keep inside, 2 cover
// by expanding), smooth, with the device pixel ratio set; cached by source,
// size and mode in vignettesALEchelle (96 MiB).
QPixmap vignetteALEchelle(const QPixmap& source, const QSize& taille, Qt::AspectRatioMode mode, double ratio);
// Keeps `reduite` as that scaled copy of the source, made elsewhere.
void garderVignetteALEchelle(const QPixmap& source, const QSize& taille, Qt::AspectRatioMode mode,
                             const QPixmap& reduite);
// The size a thumbnail of `source` pixels is scaled to when it covers the
// thumbnail area T at device pixel ratio `ratio`.
QSize tailleCouverture(const QSize& source, const QRect& T, double ratio);
QCache<QString, QPixmap>& vignettesALEchelle();

}  // namespace vantorel::detail
