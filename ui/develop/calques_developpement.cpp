/*
 * Keeps the state of the analysis overlays between the background tasks that compute them and the
 * canvas that shows them. A request takes a new serial and hands its task copies of what it needs;
 * the result comes back with that serial and is laid into the canvas only if no newer request was
 * made and the overlay is still on. Each paint then aims the fades, drops overlays that have faded
 * out and learns what to draw. Fade steps ask for a repaint, so painting and fading drive each
 * other until the targets are reached.
 */
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"

#include <QSettings>

#include "ui/develop/develop_canvas.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

namespace {

constexpr unsigned int kRougeHautesCalques = 0xFFFF0000u;
constexpr unsigned int kBleuOmbresCalques = 0xFF0000FFu;
constexpr int kSeuilHautCalques = 250;
constexpr int kSeuilBasCalques = 4;
// Below this a fading overlay counts as gone.
constexpr double kFonduEteint = 0.004;

// Starts a fade only when its target changes: the fade repaints the view,
// which paints again.
void viserFonduCalque(FonduSuperposition& fondu, int ms, double cible) {
    // An unchanged target is left alone while its fade runs or once it has arrived. Restarting it
    // on each paint would set off another repaint every time.
    if (fondu.cible() == cible && (fondu.anime() || fondu.valeur() == cible)) return;
    fondu.animerVers(ms, cible);
}

}  // namespace

// Only the clipping switch is restored from the settings. Its mask is not computed here: it needs
// an image, which comes with a later call.
CalquesDeveloppement::CalquesDeveloppement(DevelopCanvas& toile, RenderScheduler& rendus,
                                           std::function<void()> repeindre)
    : toile_(toile),
      rendus_(rendus),
      repeindre_(std::move(repeindre)),
      ecretageActif_(QSettings().value(QStringLiteral("affichage/ecretage"), false).toBool()),
      fonduMaskField_([this] { repeindre_(); }),
      fonduClip_([this] { repeindre_(); }),
      fonduFocus_([this] { repeindre_(); }),
      fonduZone_([this] { repeindre_(); }) {}

// ---- clipping

void CalquesDeveloppement::basculerEcretage(const QImage& image) {
    ecretageActif_ = !ecretageActif_;
    QSettings().setValue(QStringLiteral("affichage/ecretage"), ecretageActif_);
    // Switching off leaves the mask in the canvas, since the fade-out still has to draw it; the
    // paint preparation removes it afterwards.
    if (ecretageActif_) lancerEcretage(image);
    repeindre_();
}

void CalquesDeveloppement::lancerEcretage(const QImage& image) {
    if (!ecretageActif_ || image.isNull()) {
        toile_.poserMasqueEcretage(QImage());
        return;
    }
    // If request 5 is still running when request 6 starts, the result marked 5 no longer matches
    // and is discarded on arrival.
    const quint64 serie = ++ecretageRevision_;
    rendus_.ecretage().lancer(
        [image, serie](const CancelToken&) {
            return ResultatCalque{serie, ecretage::masquePermanent(image, kRougeHautesCalques, kBleuOmbresCalques,
                                                                   kSeuilHautCalques, kSeuilBasCalques)};
        },
        [this](const ResultatCalque& r) { recevoirEcretage(r); });
}

void CalquesDeveloppement::poserEcretage(bool actif, const QImage& masque) {
    ecretageActif_ = actif;
    toile_.poserMasqueEcretage(masque);
    repeindre_();
}

void CalquesDeveloppement::recevoirEcretage(const ResultatCalque& r) {
    if (r.first != ecretageRevision_ || !ecretageActif_) return;
    toile_.poserMasqueEcretage(r.second);
    repeindre_();
}

// ---- focus

void CalquesDeveloppement::poserFocus(bool actif, const QImage& image) {
    if (actif == focusActif_) return;
    focusActif_ = actif;
    if (focusActif_) lancerFocus(image);
    repeindre_();
}

void CalquesDeveloppement::lancerFocus(const QImage& image) {
    if (!focusActif_ || image.isNull()) {
        toile_.poserMasqueFocus(QImage());
        return;
    }
    const quint64 serie = ++focusRevision_;
    // Copied to a local so that the task uses the map function of this request, whatever is
    // installed later.
    const calques::CarteNettete carte = carteNettete_;
    if (carte == nullptr) {
        toile_.poserMasqueFocus(QImage());  // no sharpness map in this build: nothing to lay over
        repeindre_();
        return;
    }
    rendus_.focus().lancer([image, serie, carte](const CancelToken&) { return ResultatCalque{serie, carte(image)}; },
                           [this](const ResultatCalque& r) { recevoirFocus(r); });
}

void CalquesDeveloppement::recevoirFocus(const ResultatCalque& r) {
    if (r.first != focusRevision_ || !focusActif_) return;
    toile_.poserMasqueFocus(r.second);
    repeindre_();
}

// ---- defects

void CalquesDeveloppement::demanderDefauts(qint64 cle) {
    // With the view off, both keys go back to 0, so no render counts as asked for or displayed.
    if (!defautsActifs_) {
        toile_.poserMasqueDefauts(QImage());
        cleDefautsAffiches_ = 0;
        cleDefautsDemandes_ = 0;
        return;
    }
    cleDefautsDemandes_ = cle;
    // The new serial already invalidates a running task's result, before any task for this key is
    // started.
    ++defautsRevision_;
}

void CalquesDeveloppement::lancerDefauts(const QImage& resultat) {
    const quint64 serie = ++defautsRevision_;
    rendus_.defauts().lancer([resultat, serie](const CancelToken&) { return ResultatCalque{serie, resultat}; },
                             [this](const ResultatCalque& r) { recevoirDefauts(r); });
}

void CalquesDeveloppement::lancerCarteDefauts(const QImage& source) {
    const quint64 serie = ++defautsRevision_;
    // The threshold is read here, on the interface thread; moving the slider later does not alter
    // a running task.
    const double seuil = seuilDefauts_;
    rendus_.defauts().lancer(
        [source, seuil, serie](const CancelToken&) { return ResultatCalque{serie, carteDefauts(source, seuil)}; },
        [this](const ResultatCalque& r) { recevoirDefauts(r); });
}

void CalquesDeveloppement::recevoirDefauts(const ResultatCalque& r) {
    if (r.first != defautsRevision_ || !defautsActifs_) return;
    if (!r.second.isNull()) toile_.poserMasqueDefauts(r.second);  // a failed analysis keeps the last defects
    // The keys are matched even when the result is null and the former mask stays, so the request
    // counts as answered.
    cleDefautsAffiches_ = cleDefautsDemandes_;
    repeindre_();
}

void CalquesDeveloppement::oublierResultats() {
    toile_.poserMasqueEcretage(QImage());
    // Clearing the mask alone would not do: a task started for the previous photo could still
    // deliver. The raised serial makes its result stale.
    ++ecretageRevision_;
    toile_.poserMasqueDefauts(QImage());
    ++defautsRevision_;
    statsDefauts_ = 0;
}

// ---- threshold view of a tone-slider drag

void CalquesDeveloppement::poserCoteGeste(ecretage::Cote cote) {
    if (cote == coteEcretageGeste_) return;
    coteEcretageGeste_ = cote;
    // Returning to no side frees the cached view and resets its keys.
    if (cote == ecretage::Aucun) {
        masqueEcretageGeste_ = QImage();
        cleMasqueGeste_ = 0;
        coteMasqueGeste_ = 0;
    }
    repeindre_();
}

// The returned reference points to the cached member or to a static empty image, so it stays valid
// after the call, but a later call may change what it shows.
const QImage& CalquesDeveloppement::masqueGeste(const QImage& image) {
    static const QImage vide;
    if (coteEcretageGeste_ == ecretage::Aucun || image.isNull()) return vide;
    // Repeated paints of the same image and side reuse the view. A changed image has another cache
    // key, and changing side also forces a new one.
    if (cleMasqueGeste_ != image.cacheKey() || coteMasqueGeste_ != coteEcretageGeste_) {
        masqueEcretageGeste_ = ecretage::masqueGeste(image, ecretage::Cote(coteEcretageGeste_), kSeuilHautCalques,
                                                     kSeuilBasCalques);
        cleMasqueGeste_ = image.cacheKey();
        coteMasqueGeste_ = coteEcretageGeste_;
    }
    return masqueEcretageGeste_;
}

// ---- paint

CalquesDeveloppement::Dessin CalquesDeveloppement::preparerPeinture(bool avant, bool recadrage, bool vueDefauts) {
    const bool clipVoulu = ecretageActif_ && !toile_.masqueEcretage().isNull() && !avant;
    // Appearing takes 120 ms and leaving 350 ms. Crop mode fades the overlay out but keeps its
    // mask while the switch is on, so leaving the crop needs no new computation.
    if (clipVoulu && !recadrage)
        viserFonduCalque(fonduClip_, 120, 1.0);
    else
        viserFonduCalque(fonduClip_, 350, 0.0);
    // The mask goes only once the overlay is off and its fade is down to the threshold: at 0.5 it
    // is still being drawn, at 0.004 it is released.
    if (!ecretageActif_ && fonduClip_.valeur() <= kFonduEteint && !toile_.masqueEcretage().isNull())
        toile_.poserMasqueEcretage(QImage());
    const bool focusVoulu = focusActif_ && !toile_.masqueFocus().isNull() && !avant && !recadrage;
    viserFonduCalque(fonduFocus_, focusVoulu ? 120 : 350, focusVoulu ? 1.0 : 0.0);
    if (!focusActif_ && fonduFocus_.valeur() <= kFonduEteint && !toile_.masqueFocus().isNull())
        toile_.poserMasqueFocus(QImage());

    // Decided after the releases above, so a mask just dropped is not announced to the painter.
    Dessin d;
    d.ecretage = !toile_.masqueEcretage().isNull() && !avant && !recadrage &&
                 (ecretageActif_ || fonduClip_.valeur() > kFonduEteint);
    d.focus = !toile_.masqueFocus().isNull() && !avant && !recadrage &&
              (fonduFocus_.cible() == 1.0 || fonduFocus_.valeur() > kFonduEteint);
    // The threshold view has no fade: it follows the dragged side directly and gives way to the
    // before image, the crop and the defects view.
    d.geste = coteEcretageGeste_ != 0 && !avant && !recadrage && !vueDefauts;
    return d;
}

}  // namespace vantorel
