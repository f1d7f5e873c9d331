// The analysis overlays laid over the photo: the clipping overlay, the focus
// heat map and the dust tool's defects, each computed in the background from
// the displayed render with the newest request winning; the threshold view
// of a tone-slider drag; and the EDR display switch, which always reports the
// HDR preview as unavailable.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_calques.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>
#include <QDebug>
#include <QSettings>


#include <dlfcn.h>

#include "ui/develop/ecretage.h"
#include "ui/develop/tools/outil_recadrage.h"

namespace vantorel {

namespace {

// Computes the overlays drawn over the displayed render and handles the EDR switch. Clipping,
// focus and defect results each carry the revision number of their request; the matching callback
// drops a result whose number is no longer current or whose overlay has been turned off. The mask
// of a slider drag is instead computed on demand and cached by image and side. The EDR controls
// are forced back to disabled and unchecked at each refresh, after an optional attempt to prepare
// the native macOS layer.
constexpr unsigned int kRougeHautes = 0xFFFF0000u;
constexpr unsigned int kBleuOmbres = 0xFF0000FFu;
// Both thresholds serve the permanent overlay and the drag view, so the two agree on which pixels
// count as clipped.
constexpr int kSeuilHaut = 250;
constexpr int kSeuilBas = 4;

}  // namespace

// ---- clipping and focus overlays

void DevelopView::toggleClipping() {
    ecretageActif_ = !ecretageActif_;
    // The choice is written to the settings at each toggle, in both directions.
    QSettings().setValue(QStringLiteral("affichage/ecretage"), ecretageActif_);
    if (ecretageActif_) launchClipMask();
    update();
}

void DevelopView::setFocusMaskEnabled(bool actif) {
    if (actif == focusActif_) return;
    focusActif_ = actif;
    if (focusActif_) launchFocusMask();
    update();
}

void DevelopView::launchClipMask() {
    // With the overlay off or no render yet, an empty image replaces any mask already laid over
    // the photo.
    if (!ecretageActif_ || rendus_->image().isNull()) {
        toile_.poserMasqueEcretage(QImage());
        return;
    }
    // The number travels with the task. If request 5 starts while 4 is still computing, the result
    // of 4 no longer matches and is ignored on arrival.
    const quint64 serie = ++ecretageRevision_;
    rendus_->ecretage().lancer(
        [image = rendus_->image(), serie](const CancelToken&) {
            return ResultatCalque{serie,
                                  ecretage::masquePermanent(image, kRougeHautes, kBleuOmbres, kSeuilHaut, kSeuilBas)};
        },
        [this](const ResultatCalque& r) { onClipReady(r); });
}

void DevelopView::launchFocusMask() {
    if (!focusActif_ || rendus_->image().isNull()) {
        toile_.poserMasqueFocus(QImage());
        return;
    }
    const quint64 serie = ++focusRevision_;
    // Copied to a local so that the worker does not read the view's member.
    const calques::CarteNettete carte = carteNettete_;
    if (carte == nullptr) {
        toile_.poserMasqueFocus(QImage());  // no sharpness map in this build: nothing to lay over
        update();
        return;
    }
    rendus_->focus().lancer(
        [image = rendus_->image(), serie, carte](const CancelToken&) { return ResultatCalque{serie, carte(image)}; },
        [this](const ResultatCalque& r) { onFocusReady(r); });
}

void DevelopView::onClipReady(const ResultatCalque& r) {
    // The flag is tested as well as the number, because turning the overlay off does not advance
    // the revision.
    if (r.first != ecretageRevision_ || !ecretageActif_) return;
    toile_.poserMasqueEcretage(r.second);
    update();
}

void DevelopView::onFocusReady(const ResultatCalque& r) {
    if (r.first != focusRevision_ || !focusActif_) return;
    toile_.poserMasqueFocus(r.second);
    update();
}

void DevelopView::onDefectsReady(const ResultatCalque& r) {
    if (r.first != defautsRevision_ || !defautsActifs_) return;
    if (!r.second.isNull()) toile_.poserMasqueDefauts(r.second);  // a failed analysis keeps the last defects
    // The requested key becomes the displayed one even when the image is null, so the key records
    // which request was answered and not that a new mask was laid.
    cleDefautsAffiches_ = cleDefautsDemandes_;
    update();
}

// Sends a ready-made image through the same task and callback as a real result, so the revision
// and activity checks of onDefectsReady still apply.
void DevelopView::lancerDefautsPourTest(const QImage& image) {
    const quint64 serie = ++defautsRevision_;
    rendus_->defauts().lancer([image, serie](const CancelToken&) { return ResultatCalque{serie, image}; },
                              [this](const ResultatCalque& r) { onDefectsReady(r); });
}

// ---- threshold view of a tone-slider drag

void DevelopView::majApercuEcretageGeste(ecretage::Cote cote) {
    if (cote == coteEcretageGeste_) return;
    coteEcretageGeste_ = cote;
    // The end of the drag releases the mask and resets its keys, so the next drag computes a new
    // one.
    if (cote == ecretage::Aucun) {
        masqueEcretageGeste_ = QImage();
        cleMasqueGeste_ = 0;
        coteMasqueGeste_ = 0;
    }
    update();
}

const QImage& DevelopView::masqueGesteCourant() {
    // A function returning a reference needs an object that outlives the call, hence the static
    // empty image.
    static const QImage vide;
    if (coteEcretageGeste_ == ecretage::Aucun || rendus_->image().isNull()) return vide;
    // The cache key of a QImage changes when its pixels do, so repeated calls during a drag reuse
    // the mask until a new render arrives or the drag switches side.
    if (cleMasqueGeste_ != rendus_->image().cacheKey() || coteMasqueGeste_ != coteEcretageGeste_) {
        masqueEcretageGeste_ =
            ecretage::masqueGeste(rendus_->image(), ecretage::Cote(coteEcretageGeste_), kSeuilHaut, kSeuilBas);
        cleMasqueGeste_ = rendus_->image().cacheKey();
        coteMasqueGeste_ = coteEcretageGeste_;
    }
    return masqueEcretageGeste_;
}

// ---- EDR display

bool DevelopView::edrActif() const { return edrActif_ && session_.params().renderVersion > 1; }

// The tooltip must be set before updateEdrControls() is called, since the first refresh stores it
// as the base text.
void DevelopView::poserControlesEdr(QCheckBox* caseEdr, QLabel* note) {
    caseEdr_ = caseEdr;
    noteEdr_ = note;
    if (caseEdr_ != nullptr) {
        caseEdr_->setToolTip(
            tr("L'aperçu HDR est indisponible%1: le rendu d'un RAW ne dépasse pas le blanc du capteur.")
                .arg(QChar(0x00A0)));
        connect(caseEdr_, &QCheckBox::toggled, this, &DevelopView::basculerEdr);
    }
    updateEdrControls();
}

void DevelopView::updateEdrControls() {
    if (caseEdr_ == nullptr) return;
    // The original tooltip is saved once. Without it, each refresh would append the note to a text
    // that already contains it.
    if (!caseEdr_->property("infobulleBase").isValid())
        caseEdr_->setProperty("infobulleBase", caseEdr_->toolTip());
    caseEdr_->setEnabled(false);
    if (caseEdr_->isChecked()) {
        // Signals are blocked so that unchecking the box does not call basculerEdr() again from
        // within a refresh.
        const bool bloque = caseEdr_->blockSignals(true);
        caseEdr_->setChecked(false);
        caseEdr_->blockSignals(bloque);
        edrActif_ = false;
    }
    // The headroom row (reserveEdr_) belongs to the edit panel's slider rows;
    // the panel disables it with the box.
    const QString note =
        tr("Aperçu HDR indisponible%1: sur un fichier RAW, le rendu ne produit aucune valeur au-delà du blanc du "
           "capteur. Ce n'est pas une limite de votre écran.")
            .arg(QChar(0x00A0));
    if (noteEdr_ != nullptr) noteEdr_->setText(note);
    const QString base = caseEdr_->property("infobulleBase").toString();
    const QString n = note.trimmed();
    caseEdr_->setToolTip(n.isEmpty() ? base : base + QStringLiteral("\n\n") + n);
}

void DevelopView::basculerEdr(bool actif) {
    // A change made while the controls are being synchronised is not a user's choice and is
    // ignored.
    if (synchronisationControles_) return;
    edrActif_ = actif;
    // The images held for the earlier display state are dropped before the new render is
    // scheduled, and the displayed margin is set to a negative value.
    rendus_->edr().image = QImage();
    rendus_->edr().imageSecondaire = QImage();
    rendus_->edr().imagePleineRes = QImage();
    rendus_->edr().margeAffichee = -1.0f;
    // Done from the argument and before the refresh below, which unchecks the box and clears
    // edrActif_.
    if (actif) activerAffichageEdrNatif();
    updateEdrControls();
    scheduleRender();
    // A zoomed view also needs its full-resolution render again, except while the crop tool is
    // active.
    if (zoomActive() && !recadrage_->actif()) demanderPleineResolution();
}

void DevelopView::activerAffichageEdrNatif() {
    // The macOS runtime's messaging entry points, looked up once among the
    // loaded images; elsewhere they are absent and nothing happens.
    using Envoi = void* (*)(void*, void*);
    using EnvoiBool = bool (*)(void*, void*, void*);
    using EnvoiOui = void (*)(void*, void*, signed char);
    using Selecteur = void* (*)(const char*);
    // A function-local static initialises these lookups once, on the first call; a symbol that is
    // absent leaves a null pointer, tested below.
    struct Runtime {
        void* envoi = dlsym(RTLD_DEFAULT, "objc_msgSend");
        void* selecteur = dlsym(RTLD_DEFAULT, "sel_registerName");
        void* classe = dlsym(RTLD_DEFAULT, "objc_getClass");
    };
    static const Runtime rt;
    // Under the cocoa platform winId() is a pointer to the native view. On another platform it is
    // a different kind of handle and must not receive an Objective-C message.
    if (QGuiApplication::platformName() != QLatin1String("cocoa")) return;
    if (rt.envoi == nullptr || rt.selecteur == nullptr || rt.classe == nullptr) return;
    QWidget* fenetre = window();
    if (fenetre == nullptr || fenetre->windowHandle() == nullptr) return;
    void* vueNative = reinterpret_cast<void*>(fenetre->windowHandle()->winId());
    if (vueNative == nullptr) return;
    const auto sel = reinterpret_cast<Selecteur>(rt.selecteur);
    // objc_msgSend has to be called through a pointer with the exact signature of the target
    // method, hence one cast for each shape of call.
    void* calque = reinterpret_cast<Envoi>(rt.envoi)(vueNative, sel("layer"));
    void* poser = sel("setWantsExtendedDynamicRangeContent:");
    // Sending a selector that the layer does not implement would raise an Objective-C exception,
    // so support is asked for first.
    if (calque != nullptr &&
        reinterpret_cast<EnvoiBool>(rt.envoi)(calque, sel("respondsToSelector:"), poser)) {
        reinterpret_cast<EnvoiOui>(rt.envoi)(calque, poser, 1);
        qInfo().noquote() << tr("Aperçu EDR\u202f: wantsExtendedDynamicRangeContent posé sur le calque (effet réel à "
                                "valider sur écran XDR).");
    } else {
        qInfo().noquote() << tr("Aperçu EDR\u202f: calque sans prise en charge EDR (macOS 14 requis), hautes "
                                "lumières écrêtées au blanc SDR.");
    }
    // Counts the attempts that got as far as logging an outcome, supported or not; the early
    // returns above do not count.
    ++infosEdr_;
}

}  // namespace vantorel
