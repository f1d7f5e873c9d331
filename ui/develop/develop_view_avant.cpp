// Before/after comparison: the before state (default settings, frozen
// settings or a reference photo), the render that makes its image, the
// acceptance of before and reference results, and the side-by-side painting.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "presets/rgb_diagnostics.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

quint64 generationAvant(const std::shared_ptr<const resources::CatalogResources>& r) {
    return r ? r->generation() : 0;
}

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

bool DevelopView::gardeAnnexeCourante(const ResultatImageLook& r) const {
    return photo_.has_value() && r.photoGen == photoGen_ && r.epoqueRefus == rendus_->epoqueRefus();
}

void DevelopView::renderBeforeReference() {
    if (!base_ || !photo_) return;
    const std::shared_ptr<const resources::CatalogResources> ressources = ressourcesLiees();
    ResultatImageLook demande;
    demande.photoGen = photoGen_;
    demande.epoqueRefus = rendus_->epoqueRefus();
    demande.ressources = ressources;
    demande.generationRessources = generationAvant(ressources);
    const quint64 serie = ++serieAvant_;
    avantDemande_ = true;
    rendusAvant_.lancer(
                      [base = base_, avant = paramsAvant_, photo = *photo_, demande,
                       moteur = rendu::MoteurRendu::courant()](const CancelToken&) {
                          return rendu::sansEpuisement(
                              [&] {
                                  ResultatImageLook r = demande;
                                  // Without a frozen state, before is the photo unedited.
                                  engine::DevelopParams s =
                                      avant ? *avant : reglagesEffectifsVierges(photo, nullptr).params;
                                  engine::lierRessourcesCatalogue(&s, demande.ressources, photo.id,
                                                                  photo.file_path.str());
                                  const engine::RenderOutput o = moteur->rendre(*base, s, nullptr, photo.iso);
                                  r.erreur = o.error;
                                  if (o.error.empty()) r.image = rendu::imageDepuisRendu(o);
                                  return r;
                              },
                              ResultatImageLook{QImage(), "Mémoire insuffisante", demande.photoGen,
                                                demande.epoqueRefus, demande.ressources,
                                                demande.generationRessources});
                      },
                      [this, serie](const ResultatImageLook& r) {
                          recevoirReference(r, serie, r.ressources, r.generationRessources, QString(), false);
                      });
}

void DevelopView::recevoirReference(const ResultatImageLook& r, quint64 serie,
                                    const std::shared_ptr<const resources::CatalogResources>& ressources,
                                    quint64 generation, const QString& libelle, bool reference) {
    ++avantRecus_;
    if (serie != serieAvant_ || !gardeAnnexeCourante(r)) return;
    // Only the open photo's own resources refuse its renders; a reference
    // photo's resources, like any fault of the before render, are reported
    // and leave the open photo's images alone.
    const bool vuePerimee = ressources && generationAvant(ressources) != generation;
    const bool resultatPerime = r.ressources && generationAvant(r.ressources) != r.generationRessources;
    if (vuePerimee || (resultatPerime && !reference)) {
        afficherRefusRendu("Ressource restaurée modifiée, nouvelle préparation requise");
        return;
    }
    std::string erreur = r.erreur;
    if (resultatPerime) erreur = "Ressource restaurée modifiée, nouvelle préparation requise";
    if (!erreur.empty()) {
        messageRendu_ =
            tr("Avant indisponible\u00a0: %1").arg(QString::fromStdString(presets::localiserDiagnosticRgb(erreur)));
        update();
        return;
    }
    if (r.image.isNull()) return;
    imageAvant_ = r.image;
    if (reference) {
        libelleAvant_ = libelle;
        paramsAvant_.reset();
        avantApresActif_ = true;
    }
    majEtatDebruitageIa();
    majEtatDeflou();
    update();
}

void DevelopView::copyCurrentToBefore() {
    if (!photo_) return;
    paramsAvant_ = params_;
    libelleAvant_.clear();
    imageAvant_ = QImage();
    renderBeforeReference();
    update();
}

void DevelopView::swapBeforeAfter() {
    if (!photo_ || !libelleAvant_.isEmpty()) return;
    const engine::DevelopParams t = paramsAvant_ ? *paramsAvant_ : reglagesEffectifsVierges(*photo_, nullptr).params;
    paramsAvant_ = params_;
    params_ = t;
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("Permuter avant/après"));
    imageAvant_ = QImage();
    renderBeforeReference();
    update();
}

void DevelopView::basculerAvantApres() {
    if (!photo_) return;
    modeAvantApres_ = 0;
    avantApresActif_ = !avantApresActif_;
    majEtatDebruitageIa();
    majEtatDeflou();
    if (avantApresActif_ && imageAvant_.isNull() && !avantDemande_ && base_) renderBeforeReference();
    messageRendu_.clear();
    toile_.poserDernierStatutRelaye(QString());
    majZoneChargement();
    update();
}

void DevelopView::setBeforeSplit(Split s) {
    modeAvantApres_ = s;
    if (s == 0) {
        messageRendu_.clear();
    } else {
        avantApresActif_ = false;
        if (zoomActive()) {
            modeAvantApres_ = 0;
            messageRendu_ =
                tr("Avant/après côte à côte\u00a0: disponible en vue ajustée (Ctrl+0 pour y revenir)");
        } else if (imageAvant_.isNull()) {
            if (!avantDemande_ && base_) renderBeforeReference();
            messageRendu_.clear();
        } else {
            messageRendu_ = s == 1 ? tr("Avant / Après, gauche et droite (Y)") : tr("Avant / Après, haut et bas (Maj+Y)");
        }
    }
    majZoneChargement();
    update();
}

bool DevelopView::beforeSplitActive() const {
    return modeAvantApres_ != 0 && !modeRecadrage_ && toile_.niveauZoom() == 0 && toile_.zoomContinu() <= 0.0 && !image_.isNull() &&
           !imageAvant_.isNull();
}

void DevelopView::paintBeforeAfterSplit(QPainter& p, const QRect& r) const {
    const int mode = modeAvantApres_ == 2 ? 2 : 1;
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
        const QImage& image = avant ? imageAvant_ : image_;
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
