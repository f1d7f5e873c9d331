// Before/after comparison: the view's side of the tool (ui/develop/tools)
// that holds the before state and renders its image, and the side-by-side
// painting.

#include "ui/develop/develop_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/outil_avant_apres.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The part of a side-by-side rectangle given to one half; inclusive edges
// as the divider rule counts them.
QRect moitieAvantApres(const QRect& r, int mode, bool avant) {
    if (mode == 1) {
        const int m = r.left() + (r.right() - r.left() - 1) / 2;
        return avant ? QRect(QPoint(r.left(), r.top()), QPoint(m - 1, r.bottom()))
                     : QRect(QPoint(m + 2, r.top()), QPoint(r.right(), r.bottom()));
    }
    const int m = r.top() + (r.bottom() - r.top() - 1) / 2;
    return avant ? QRect(QPoint(r.left(), r.top()), QPoint(r.right(), m - 1))
                 : QRect(QPoint(r.left(), m + 2), QPoint(r.right(), r.bottom()));
}

}  // namespace

bool DevelopView::gardeAnnexeCourante(const ResultatImageLook& r) const { return avantApres_->garde(r); }

void DevelopView::renderBeforeReference() { avantApres_->rendre(); }

void DevelopView::recevoirReference(const ResultatImageLook& r, quint64 serie,
                                    const std::shared_ptr<const resources::CatalogResources>& ressources,
                                    quint64 generation, const QString& libelle, bool reference) {
    avantApres_->recevoir(r, serie, ressources, generation, libelle, reference);
}

void DevelopView::copyCurrentToBefore() { avantApres_->copierCourant(); }

void DevelopView::swapBeforeAfter() { avantApres_->permuter(); }

void DevelopView::setReferencePhoto(const PhotoRecord& record) { avantApres_->poserReference(record); }

DevelopView::Split DevelopView::modeAvantApres() const { return avantApres_->mode(); }

bool DevelopView::avantApresActif() const { return avantApres_->actif(); }

void DevelopView::basculerAvantApres() {
    if (!avantApres_->basculer()) return;
    rendus_->messageRendu().clear();
    toile_.poserDernierStatutRelaye(QString());
    majZoneChargement();
    update();
}

void DevelopView::setBeforeSplit(Split s) {
    rendus_->messageRendu() = avantApres_->choisirCoteACote(s, zoomActive());
    majZoneChargement();
    update();
}

bool DevelopView::beforeSplitActive() const {
    return avantApres_->mode() != 0 && !recadrage_->actif() && toile_.niveauZoom() == 0 && toile_.zoomContinu() <= 0.0 &&
           !rendus_->image().isNull() && !avantApres_->image().isNull();
}

void DevelopView::paintBeforeAfterSplit(QPainter& p, const QRect& r) const {
    const int mode = avantApres_->mode() == 2 ? 2 : 1;
    const double dpr = devicePixelRatioF();
    const theme::Jetons& j = theme::detail::gJetons;
    const bool classique = theme::detail::gTheme == 0;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QFont police = p.font();
    police.setPointSizeF(std::max(police.pointSizeF() - 1.0, 9.0));
    p.setFont(police);
    const QFontMetrics fm(police);
    for (const bool avant : {true, false}) {
        const QRect h = moitieAvantApres(r, mode, avant);
        const QImage& image = avant ? avantApres_->image() : rendus_->image();
        if (image.isNull() || h.width() <= 16 || h.height() <= 32) continue;
        const QSize taille = image.size().scaled(QSize(h.width() - 16, h.height() - 32), Qt::KeepAspectRatio);
        if (taille.isEmpty()) continue;
        const QImage ecran = versEcran(image, false);
        const QSize cible(std::max(1, int(std::lround(taille.width() * dpr))),
                          std::max(1, int(std::lround(taille.height() * dpr))));
        const QRect d(h.left() + (h.width() - taille.width()) / 2, h.top() + (h.height() - taille.height()) / 2,
                      taille.width(), taille.height());
        p.drawImage(d, minifieeEnAire(ecran, cible));

        const QString legende = avant ? tr("Avant") : tr("Après");
        const int tw = fm.horizontalAdvance(legende), th = fm.height();
        const QRectF pilule(d.center().x() - (tw + 16) / 2.0, d.bottom() + 1 - 7 - (th + 6), tw + 16, th + 6);
        QColor fond = classique ? QColor(24, 24, 27) : j.fondalt;
        fond.setAlpha(200);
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
    QColor trait = j.txtdim;
    trait.setAlpha(90);
    p.setPen(QPen(trait, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (mode == 1) {
        const int m = r.left() + (r.right() - r.left() - 1) / 2;
        p.drawLine(m, r.top(), m, r.bottom());
    } else {
        const int m = r.top() + (r.bottom() - r.top() - 1) / 2;
        p.drawLine(r.left(), m, r.right(), m);
    }
    p.restore();
}

}  // namespace vantorel
