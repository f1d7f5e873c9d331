// The before/after side by side on the canvas: whether it shows, and the two
// halves painted with their captions and the divider; and the caption of the
// before image shown alone.

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_canvas.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// The part of a side-by-side rectangle given to one half; inclusive edges
// as the divider rule counts them.
QRect moitieAvantApres(const QRect& r, int mode, bool avant) {
    // Two pixels are left between the halves. For columns 0 to 99, m is (99 - 0 - 1) / 2 = 49: the
    // before half takes 0 to 48, the after half 51 to 99, each 49 wide, and 49 and 50 stay free
    // for the divider. The other mode does the same with rows.
    if (mode == 1) {
        const int m = r.left() + (r.right() - r.left() - 1) / 2;
        return avant ? QRect(QPoint(r.left(), r.top()), QPoint(m - 1, r.bottom()))
                     : QRect(QPoint(m + 2, r.top()), QPoint(r.right(), r.bottom()));
    }
    const int m = r.top() + (r.bottom() - r.top() - 1) / 2;
    return avant ? QRect(QPoint(r.left(), r.top()), QPoint(r.right(), m - 1))
                 : QRect(QPoint(r.left(), m + 2), QPoint(r.right(), r.bottom()));
}

// The text is drawn with the painter's current font, so fm must measure that same font or the pill
// will not fit its caption.
void peindreLegende(QPainter& p, const QRect& d, const QString& legende, const QFontMetrics& fm) {
    const theme::Jetons& j = theme::detail::gJetons;
    const bool classique = theme::detail::gTheme == 0;
    const int tw = fm.horizontalAdvance(legende), th = fm.height();
    // QRect::bottom() is the last row inside, hence the + 1 to reach the real edge. For an image
    // on rows 0 to 199 and a text 14 high, the pill is 20 high and runs from 173 to 193, 7 above
    // the edge.
    const QRectF pilule(d.center().x() - (tw + 16) / 2.0, d.bottom() + 1 - 7 - (th + 6), tw + 16, th + 6);
    QColor fond = classique ? QColor(24, 24, 27) : j.fondalt;
    fond.setAlpha(200);
    // Antialiasing, pen and brush are restored at the end, because the caller goes on to paint the
    // other half and the divider with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    const double rayon = classique ? 6.0 : 8.0;
    p.drawRoundedRect(pilule, rayon, rayon);
    p.setPen(j.txt);
    p.drawText(pilule, Qt::AlignCenter, legende);
    p.restore();
}

}  // namespace

// Side by side needs the fitted view, no crop in progress and both images present. An unset
// recadrage_ link counts as no crop. While the before image is still being rendered this stays
// false even though a mode is chosen, so the chosen mode alone does not tell what is on screen.
bool OutilAvantApres::coteACoteActif() const {
    return mode() != 0 && !(recadrage_ && recadrage_()) && toile() != nullptr && toile()->niveauZoom() == 0 &&
           toile()->zoomContinu() <= 0.0 && rendus() != nullptr && !rendus()->image().isNull() && !image().isNull();
}

void OutilAvantApres::peindreCoteACote(QPainter& p, const QRect& r, double dpr) const {
    // Any mode other than 2 is painted as left and right, so the halves and the divider below
    // agree on one of two layouts.
    const int mode = this->mode() == 2 ? 2 : 1;
    const theme::Jetons& j = theme::detail::gJetons;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QFont police = p.font();
    // A font sized in pixels reports a point size of -1; the floor of 9 covers that case as well
    // as small fonts.
    police.setPointSizeF(std::max(police.pointSizeF() - 1.0, 9.0));
    p.setFont(police);
    const QFontMetrics fm(police);
    for (const bool avant : {true, false}) {
        const QRect h = moitieAvantApres(r, mode, avant);
        const QImage& image = avant ? image_ : (rendus() != nullptr ? rendus()->image() : image_);
        // A half without an image or without room for its margins is left blank, and the loop goes
        // on so the other half and the divider are still painted.
        if (image.isNull() || h.width() <= 16 || h.height() <= 32) continue;
        // The image keeps 8 pixels free on the left and right and 16 above and below. A 3000 by
        // 2000 image in a 316 by 332 half has 300 by 300 to fill and becomes 300 by 200.
        const QSize taille = image.size().scaled(QSize(h.width() - 16, h.height() - 32), Qt::KeepAspectRatio);
        // A very elongated image can have its short side truncated to 0 by the scaling.
        if (taille.isEmpty()) continue;
        // The size in device pixels, for ecran_: 300 by 200 at a ratio of 1.5 asks for 450 by 300.
        // The rectangle d stays in logical pixels.
        const QSize cible(std::max(1, int(std::lround(taille.width() * dpr))),
                          std::max(1, int(std::lround(taille.height() * dpr))));
        const QRect d(h.left() + (h.width() - taille.width()) / 2, h.top() + (h.height() - taille.height()) / 2,
                      taille.width(), taille.height());
        // Without the ecran_ link the painter scales the full image itself, using the smooth
        // transform set above.
        p.drawImage(d, ecran_ ? ecran_(image, cible) : image);
        peindreLegende(p, d,
                       avant ? QCoreApplication::translate("vantorel::DevelopView", "Avant")
                             : QCoreApplication::translate("vantorel::DevelopView", "Après"),
                       fm);
    }
    QColor trait = j.txtdim;
    trait.setAlpha(90);
    p.setPen(QPen(trait, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (mode == 1) {
        // Must stay the same formula as in moitieAvantApres, otherwise the line leaves the gap and
        // crosses an image.
        const int m = r.left() + (r.right() - r.left() - 1) / 2;
        p.drawLine(m, r.top(), m, r.bottom());
    } else {
        const int m = r.top() + (r.bottom() - r.top() - 1) / 2;
        p.drawLine(r.left(), m, r.right(), m);
    }
    p.restore();
}

// ---- The caption of the before view

void OutilAvantApres::peindreLegendeAvant(QPainter& p, const QRectF& rectImage) const {
    // Works like peindreLegende but with its own padding and colours, and takes a QRectF, whose
    // bottom() is already the real edge, so no + 1 is needed.
    p.save();
    QFont police = p.font();
    police.setPointSizeF(std::max(police.pointSizeF() - 1.0, 9.0));
    p.setFont(police);
    const QFontMetrics fm(police);
    const QString texte = QCoreApplication::translate("vantorel::DevelopView", "Avant");
    const double w = fm.horizontalAdvance(texte) + 24, h = fm.height() + 6;
    const QRectF boite(rectImage.center().x() - w / 2.0, rectImage.bottom() - 7.0 - h, w, h);
    const int th = theme::detail::gTheme;
    const bool verre = verreflottant::actif();
    QColor fond, encre;
    if (th == 0) {
        fond = QColor(24, 24, 27, 200);
        encre = theme::detail::gJetons.txt;
    } else if (th == 2) {
        fond = QColor(244, 244, 244);
        encre = QColor(28, 28, 28);
    } else {
        // The night shade counts only while verreflottant is inactive; when it is active the fill
        // is slightly translucent instead.
        fond = verre ? QColor(28, 28, 28, 230) : theme::detail::gNuit == 1 ? QColor(44, 44, 44) : QColor(28, 28, 28);
        encre = Qt::white;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(boite, 8, 8);
    p.setPen(encre);
    p.drawText(boite, Qt::AlignCenter, texte);
    p.restore();
}

}  // namespace vantorel
