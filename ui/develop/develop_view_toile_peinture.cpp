// Painting of the develop view's canvas: background, the photo fitted or
// zoomed (or the cached quick preview while nothing is rendered), the
// clipping and focus overlays with their fades, the tools' overlays through
// the registry, the "Avant" caption and the status bar; and the texts that
// describe the canvas.

#include "ui/develop/develop_view.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/toile_textes.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vantorel {

namespace {

// The part of `image` shown in `visible` when the whole image covers `entier`.
QRectF sourceProportionnelle(const QImage& image, const QRectF& entier, const QRectF& visible) {
    return QRectF((visible.left() - entier.left()) / entier.width() * image.width(),
                  (visible.top() - entier.top()) / entier.height() * image.height(),
                  visible.width() / entier.width() * image.width(),
                  visible.height() / entier.height() * image.height());
}

// The panels over the canvas show a new glass scene.
void repeindrePanneauxVerre(const DispositionDeveloppement& dispo) {
    for (QWidget* w : {dispo.barreOutils, dispo.panneauDev, dispo.colonnePresets, dispo.panneauFilmstrip})
        if (w != nullptr) w->update();
}

// The background under `vue` in `zone`, for an opaque paint.
void peindreFondSousVue(QPainter& p, const QWidget* vue, const QRegion& zone) {
    if (zone.isEmpty()) return;
    // As Qt fills under a widget that is not opaque: the window's colour,
    // each ancestor's own fill over it down to the view (from the nearest
    // opaque one), then the view's styled background.
    std::vector<QBrush> remplissages;
    bool opaque = false;
    const QWidget* w = vue;
    for (;; w = w->parentWidget()) {
        if (w->autoFillBackground()) {
            remplissages.push_back(w->palette().brush(w->backgroundRole()));
            if (remplissages.back().isOpaque()) {
                opaque = true;
                break;
            }
        }
        if (w->isWindow() || w->parentWidget() == nullptr) break;
    }
    const auto remplir = [&](const QBrush& b) {
        for (const QRect& r : zone) p.fillRect(r, b);
    };
    p.save();
    if (!opaque) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        remplir(w->palette().brush(QPalette::Window));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    for (auto it = remplissages.rbegin(); it != remplissages.rend(); ++it) remplir(*it);
    if (vue->testAttribute(Qt::WA_StyledBackground)) {
        p.setClipRegion(zone, Qt::IntersectClip);
        QStyleOption opt;
        opt.initFrom(vue);
        vue->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, vue);
    }
    p.restore();
}

// The room the proofing button takes at the status bar's right end (0
// without it or while proofing is off).
int largeurEpreuvage(const QToolButton* bouton, bool actif) {
    if (bouton == nullptr || !actif) return 0;
    return std::max(bouton->sizeHint().width(), bouton->minimumWidth()) + 4;
}


// The crop frame on screen: the displayed image fitted into the free zone.
QRect cadreRecadrage(const DevelopView& vue) { return vue.imageTargetRect(vue.outil<OutilRecadrage>().tailleRepereRecadrage()); }

// The canvas hints' state.
toile::EtatAide etatAide(const DevelopView& vue) {
    toile::EtatAide e;
    e.photo = vue.session().photo().has_value();
    e.chargement = vue.canvas().etapeStatutEnCours(vue.zoom().zoomeAuDelaAjuste());
    e.texteChargement = !vue.canvas().texteChargement().isEmpty();
    e.recadrage = vue.outil<OutilRecadrage>().actif();
    e.pipette = vue.outil<OutilPipettes>().blancs() ? 1 : vue.outil<OutilPipettes>().ciblee() ? 2 : vue.outil<OutilPipettes>().harmonisation() ? 3 : vue.outil<OutilPipettes>().negatif() ? 4 : 0;
    e.masque = vue.outil<OutilMasques>().masqueValideSelectionne();
    e.correcteur = vue.outil<OutilCorrecteur>().actif();
    e.generatif = vue.outil<OutilRemplissageGeneratif>().actif();
    e.zoome = vue.zoom().zoomActive();
    return e;
}

// The fitted picture (crop mode always paints fitted) with the overlays laid
// over it: clipping, the gesture's mask threshold, the focus map; in crop
// mode the crop tool is told where, for its frame.
void peindreImageAjustee(DevelopView& vue, const DispositionDeveloppement& dispo, QPainter& p, const QImage& ecran, bool ecretage, bool masqueGeste, bool focus) {
    const int th = theme::detail::gTheme;
    const theme::Jetons& j = theme::detail::gJetons;
    // An inside crop drag moves the image under the fixed frame.
    const QPoint decalage = vue.outil<OutilRecadrage>().actif() ? vue.outil<OutilRecadrage>().decalageImageGlisser(cadreRecadrage(vue)) : QPoint();
    const QRect r = toile::rectAjuste(ecran.size(), vue.zoom().zoneLibre()).translated(decalage);
    const QRect d = r;
    bool voile = false;
    // The background was left out under the render's own size.
    if (vue.outil<OutilRecadrage>().actif() && th != 2 && ecran.size() != vue.scheduler().image().size()) p.fillRect(d, j.fondalt);
    if (vue.scheduler().affichageProvisoire()) {
        p.drawImage(d, ecran);  // a gesture preview: drawn as it is, at once
    } else {
        // The size the render's job reduced its picture to.
        const QSize cible = DevelopCanvas::tailleMiniature(ecran.size(), vue.zoom().zoneLibre(), vue.devicePixelRatioF());
        const QImage& reduite = vue.canvas().minifiee(ecran, cible);
        if (vue.outil<OutilRecadrage>().actif() && reduite.size() == d.size()) {
            // Crop mode at one pixel per pixel: the frame's part as it is,
            // the veiled copy around it; copies only, no blending.
            const QImage& voilee = vue.outil<OutilRecadrage>().imageVoilee(reduite);
            const QRect trou = vue.outil<OutilRecadrage>().cropRectOnScreen().translated(decalage).toAlignedRect().intersected(d);
            // In bands of a few rows, which Qt copies on the painting thread.
            const auto copier = [&](const QImage& source, const QRect& ou) {
                if (ou.width() > 0 && ou.height() > 0)
                    bandes::melanger(p, QPointF(d.topLeft()), source, {ou.translated(-d.topLeft())});
            };
            if (trou.isEmpty()) {
                copier(voilee, d);
            } else {
                copier(reduite, trou);
                copier(voilee, QRect(d.left(), d.top(), d.width(), trou.top() - d.top()));
                copier(voilee, QRect(d.left(), trou.bottom() + 1, d.width(), d.bottom() - trou.bottom()));
                copier(voilee, QRect(d.left(), trou.top(), trou.left() - d.left(), trou.height()));
                copier(voilee, QRect(trou.right() + 1, trou.top(), d.right() - trou.right(), trou.height()));
            }
            voile = true;
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(d, reduite);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
        // The glass behind the panels keeps the image at rest during a
        // crop drag instead of being rebuilt on every step.
        if (vue.canvas().majSceneVerre(&vue, ecran, QRectF(d.translated(-decalage)), QRectF(ecran.rect())))
            repeindrePanneauxVerre(dispo);
    }
    vue.peindreZonesIA(p, d);
    if (ecretage) {
        p.setOpacity(p.opacity() * vue.calques().fonduClip().valeur());
        p.drawImage(r, vue.canvas().masqueEcretage());
        p.setOpacity(1.0);
    }
    if (masqueGeste) {
        if (const QImage& geste = vue.outil<OutilAidesAffichage>().masqueGeste(); !geste.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(r, geste);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
    }
    if (focus) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setOpacity(vue.calques().fonduFocus().valeur());
        p.drawImage(r, vue.canvas().masqueFocus());
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    // The frame is the crop tool's overlay, over this picture.
    if (vue.outil<OutilRecadrage>().actif()) vue.outil<OutilRecadrage>().poserImagePeinte(r, voile);
    if (!vue.outil<OutilRecadrage>().actif()) vue.outil<OutilRecadrage>().oublierImageVoilee();
}

// The status bar over the canvas (loading steps, the gradient hint), the
// before view's caption, and the canvas hints as the accessible description.
void peindreStatut(DevelopView& vue, const DispositionDeveloppement& dispo, QPainter& p, const QRect& z) {
    const bool avant = vue.outil<OutilAvantApres>().montre();
    const int th = theme::detail::gTheme;
    const theme::Jetons& j = theme::detail::gJetons;
    const QString statut =
        vue.session().photo() && !vue.canvas().etapeStatutEnCours(vue.zoom().zoomeAuDelaAjuste()) ? vue.canvas().texteChargement() : QString();
    vue.relayerStatut();
    if (avant && vue.outil<OutilAvantApres>().mode() == 0 && vue.session().photo())
        vue.outil<OutilAvantApres>().peindreLegendeAvant(p, QRectF(toile::rectAjuste(vue.outil<OutilAvantApres>().image().size(), vue.zoom().zoneLibre())));
    // Only the gradient hint is painted; every other hint reaches the user as
    // the view's accessible description.
    int rang = -1;
    const QString aide = toile::aideCanevas(etatAide(vue), &rang);
    const QString indice = statut.isEmpty() && vue.session().photo() && rang == 0 ? aide : QString();
    if (!statut.isEmpty() || !indice.isEmpty()) {
        const QRect barre = toile::barreStatut(z);
        QColor fond;
        if (th == 0) {
            fond = QColor(0, 0, 0, 140);
        } else {
            fond = j.deep;
            fond.setAlpha(th == 2 ? 235 : 140);
        }
        p.fillRect(barre, fond);
        p.setPen(th == 0 ? QColor(210, 210, 216) : j.txt);
        const toile::BarreStatut b =
            toile::disposerBarreStatut(p.fontMetrics(), z.width(), barre.height(), -largeurEpreuvage(dispo.boutonEpreuvage, vue.outil<vantorel::OutilEpreuvage>().actif()), statut, indice);
        if (!b.aide.isEmpty())
            p.drawText(b.rectAide.translated(barre.topLeft()), Qt::AlignRight | Qt::AlignVCenter, b.aide);
        if (!b.statut.isEmpty())
            p.drawText(b.rectStatut.translated(barre.topLeft()), Qt::AlignLeft | Qt::AlignVCenter, b.statut);
    }
    if (vue.accessibleDescription() != aide) vue.setAccessibleDescription(aide);
}

void peindreZoome(DevelopView& vue, const DispositionDeveloppement& dispo, QPainter& p, const QRect& z, bool vueDefauts, bool avant, bool clipDessine) {
    const bool pleine = vue.canvas().pleineResValide() && vue.canvas().pleineResAuCadre(vue.scheduler().image().size()) && !avant;
    const QImage source = vueDefauts ? vue.canvas().masqueDefauts()
                                     : vue.versEcran(pleine ? vue.canvas().pleineRes() : avant ? vue.outil<OutilAvantApres>().image() : vue.scheduler().image(), true);
    const QRectF a(z);  // zoneZoom(): under glass too, it ends where the filmstrip starts
    if (verreflottant::actif() && theme::detail::gTheme != 2) p.fillRect(a, theme::detail::gJetons.fondalt);
    if (source.isNull()) return;
    const QRectF e = vue.zoom().zoomDisplayRect();
    const QRectF v = e.intersected(a);
    if (!(v.width() > 0 && v.height() > 0 && e.width() > 0 && e.height() > 0)) return;
    p.save();
    p.setClipRect(a);
    p.setRenderHint(QPainter::SmoothPixmapTransform, vueDefauts || !pleine);
    p.drawImage(v, source, sourceProportionnelle(source, e, v));
    if (pleine && vue.canvas().majSceneVerre(&vue, source, v, sourceProportionnelle(source, e, v)))
        repeindrePanneauxVerre(dispo);
    if (clipDessine) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setOpacity(vue.calques().fonduClip().valeur());
        p.drawImage(v, vue.canvas().masqueEcretage(), sourceProportionnelle(vue.canvas().masqueEcretage(), e, v));
        p.setOpacity(1.0);
    }
    if (!pleine && !vueDefauts && !vue.canvas().tuile().isNull() && !avant) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF t(e.left() + e.width() * vue.canvas().rectTuile()[0], e.top() + e.height() * vue.canvas().rectTuile()[1],
                       e.width() * vue.canvas().rectTuile()[2], e.height() * vue.canvas().rectTuile()[3]);
        p.drawImage(t, vue.versEcran(vue.canvas().tuile(), false));
    }
    p.restore();
}

} // namespace

QString DevelopView::aideCanevas() const {
    return toile::aideCanevas(etatAide(*this));
}

QString DevelopView::badgeText() const {
    toile::EtatBadge e;
    if (!session_.photo()) return QString();
    e.nomFichier = QString::fromStdString(session_.photo()->file_name.str());
    if (e.nomFichier.isEmpty()) e.nomFichier = QFileInfo(QString::fromStdString(session_.photo()->file_path.str())).fileName();
    e.texteChargement = toile_.texteChargement();
    e.apercuCacheSeul = rendus_->image().isNull() && !rendus_->apercuRapide().isNull() && !zoom_.zoomActive();
    e.recadrage = recadrage_->actif();
    e.angle = recadrage_->brouillon().angleDeg;
    e.cadrePortrait = recadrage_->cadrePortrait();
    e.quartsDeTour = recadrage_->brouillon().quarterTurns;
    e.pipettes[0] = pipettes_->blancs();
    e.pipettes[1] = pipettes_->ciblee();
    e.pipettes[2] = pipettes_->harmonisation();
    e.pipettes[3] = pipettes_->negatif();
    e.isolationPlage = session_.params().targetedIsolation >= 0;
    e.outilCible = pipettes_->outilCible();
    e.masque = masques_->masqueValideSelectionne();
    e.indexMasque = masques_->selectionne();
    e.vueMasque = masques_->superposition();
    e.correcteur = correcteur_->actif();
    e.indexRetouche = correcteur_->selection() < int(session_.params().heals.size()) ? correcteur_->selection() : -1;
    e.defautsAffiches = calques_->defautsActifs() && !toile_.masqueDefauts().isNull();
    e.avant = avantApres_->actif();
    e.libelleAvant = avantApres_->libelle();
    e.avantCopie = avantApres_->reglagesAvant().has_value();
    e.apercuPreset = session_.paramsApercu().has_value();
    e.zoome = zoom_.zoomActive();
    e.libelleZoom = toile_.libelleZoom();
    e.pleineResolution = zoom_.zoomFactor() > zoom_.fitFactor() && toile_.pleineResValide() && !toile_.pleineRes().isNull();
    e.ecretage = calques_->ecretageActif();
    e.messageRendu = rendus_->messageRendu();
    return toile::badgeText(e);
}

void DevelopView::paintEvent(QPaintEvent* e) {
    if (diag_->actif()) diag_->noterPeinture();
    QTimer::singleShot(0, this, &DevelopView::alignerPanneauImage);
    QPainter p(this);
    const QRect z = zoom_.imageZone();
    const int th = theme::detail::gTheme;
    const theme::Jetons& j = theme::detail::gJetons;
    // Opaque, the view fills what Qt left to the background: in the light
    // theme under the whole window picture, else outside the canvas, which
    // is painted over every pixel.
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        if (th == 2 || j.fondalt.alpha() != 255)
            peindreFondSousVue(p, this, e->region());
        else
            peindreFondSousVue(p, this, e->region() - z);
    }
    // An inside crop drag moves the image out of the canvas: it stays in it,
    // off the bars and margins that the drag does not repaint.
    if (recadrage_->actif() && recadrage_->partieGlissee() == 1) p.setClipRect(z, Qt::IntersectClip);
    recadrage_->oublierImagePeinte();

    // Source image and overlay flags.
    const bool avant = avantApres_->montre();
    const bool zoome = zoom_.zoomActive();
    const bool vueDefauts = correcteur_->actif() && calques_->defautsActifs() && !toile_.masqueDefauts().isNull() &&
                            !avant && !recadrage_->actif();
    const QImage ecran = vueDefauts ? toile_.masqueDefauts() : versEcran(avant ? avantApres_->image() : rendus_->image(), !zoome);
    const bool coteACote =
        !zoome && avantApres_->mode() != 0 && !recadrage_->actif() && !rendus_->image().isNull() && !avantApres_->image().isNull();
    // A gesture preview is drawn unsmoothed over the whole of its rectangle:
    // opaque, it leaves nothing of the background under it.
    const bool apercuOpaque = !zoome && !coteACote && !recadrage_->actif() && !vueDefauts && !ecran.isNull() &&
                              !ecran.hasAlphaChannel() && rendus_->affichageProvisoire();

    if (th == 2) {
        if (!peindreFondFenetre(p, this)) p.fillRect(rect(), j.fond);
    } else if (recadrage_->actif() && !rendus_->image().isNull()) {
        // Crop mode paints the opaque render fitted: the background only
        // around it (a full fill under it would cost a frame's worth of
        // writes on every drag step).
        const QRect sous = toile::rectAjuste(rendus_->image().size(), zoom_.zoneLibre())
                               .translated(recadrage_->decalageImageGlisser(cadreRecadrage(*this)))
                               .intersected(z);
        if (sous.isEmpty()) {
            p.fillRect(z, j.fondalt);
        } else {
            p.fillRect(QRect(z.left(), z.top(), z.width(), sous.top() - z.top()), j.fondalt);
            p.fillRect(QRect(z.left(), sous.bottom() + 1, z.width(), z.bottom() - sous.bottom()), j.fondalt);
            p.fillRect(QRect(z.left(), sous.top(), sous.left() - z.left(), sous.height()), j.fondalt);
            p.fillRect(QRect(sous.right() + 1, sous.top(), z.right() - sous.right(), sous.height()), j.fondalt);
        }
    } else if (apercuOpaque) {
        // The background only around the preview: a fill under it would
        // write a frame's worth of pixels that the preview overwrites.
        const QRegion autour = QRegion(z).subtracted(QRegion(toile::rectAjuste(ecran.size(), zoom_.zoneLibre())));
        for (const QRect& r : autour) p.fillRect(r, j.fondalt);
    } else {
        p.fillRect(z, j.fondalt);
    }

    const CalquesDeveloppement::Dessin calques = calques_->preparerPeinture(avant, recadrage_->actif(), vueDefauts);
    const bool clipDessine = calques.ecretage;
    const bool masqueGesteDessine = calques.geste;

    if (coteACote) {
        // Under floating glass the halves keep off the panels, as the fitted photo does.
        avantApres_->peindreCoteACote(p, verreflottant::actif() ? zoom_.zoneLibre() : z, devicePixelRatioF());
    } else if (!zoome && !ecran.isNull()) {
        peindreImageAjustee(*this, *disposition_, p, ecran, calques.ecretage, calques.geste, calques.focus);
    } else if (!zoome) {
        if (!rendus_->apercuRapide().isNull()) {
            const QRect d = toile::rectAjuste(rendus_->apercuRapide().size(), zoom_.zoneLibre());
            const QSize cible =
                DevelopCanvas::tailleMiniature(rendus_->apercuRapide().size(), zoom_.zoneLibre(), devicePixelRatioF());
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(d, toile_.minifiee(versEcran(rendus_->apercuRapide(), true), cible));
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        }
    } else {
        peindreZoome(*this, *disposition_, p, z, vueDefauts, avant, clipDessine);
        if (masqueGesteDessine) {
            // The threshold view over the visible part, unsmoothed.
            const QImage& geste = aides_->masqueGeste();
            const QRectF e = zoom_.zoomDisplayRect();
            const QRectF v = e.intersected(QRectF(z));
            if (!geste.isNull() && v.width() > 0 && v.height() > 0 && e.width() > 0 && e.height() > 0)
                p.drawImage(v, geste, sourceProportionnelle(geste, e, v));
        }
    }

    // The selected mask over the photo, drawn in the mask frame.
    if (masques_->modeActif() && !recadrage_->actif() && !avant && session_.photo()) {
        const QRect d = masques_->afficheMasques();
        p.save();
        p.setClipRect(zoome ? zoom_.zoomDisplayRect().intersected(QRectF(z)) : QRectF(d), Qt::IntersectClip);
        QRect r;
        const QTransform t = masques_->repereMasquesVersEcran(d, &r);
        p.setTransform(t, true);
        masques_->paintMaskOverlay(p, r);
        p.restore();
    }

    // Annotation strokes over the photo, never in crop mode or the before view.
    if (annotations_ != nullptr && session_.photo() && !recadrage_->actif() && !avant) {
        p.save();
        if (zoome) p.setClipRect(z, Qt::IntersectClip);
        annotations_->peindreCalque(p, QRectF(zoom_.annotTargetRect()));
        p.restore();
    }
    // The tools' overlays by layer (the pickers', the heal spots, the fill's
    // mask), then the aim of the heal tool or the mask brush.
    outils_.peindreSurcouches(p);
    correcteur_->peindreVisee(p, z, *masques_);

    peindreStatut(*this, *disposition_, p, z);
}

void DevelopView::peindreZonesIA(QPainter& p, const QRect& cible) {
    if (avantApres_->montre() || recadrage_->actif()) return;
    if (profondeur_ != nullptr) profondeur_->peindreVueProfondeur(p, cible);
    selectionsIA_->peindreZone(p, cible);
}

} // namespace vantorel
