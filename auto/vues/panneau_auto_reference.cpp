// The Auto panel's reference photo: the card that shows it, its choice and
// calibration on the program's one-thread calibration pool, and the preview
// dialog of the editing and retouching modes.
#include "auto/vues/panneau_auto.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "auto/auto_edit_worker.h"
#include "auto/vues/apercu_auto_dialog.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/proxy/develop_loading.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace panneaureference {
namespace {

// Compares the two references field by field. afficherReference relies on it to decide whether the
// kept readings are out of date, so a field later added to ReferenceAuto has to be compared here
// too, or a change in it alone would go unnoticed.
bool memeReference(const ReferenceAuto& a, const ReferenceAuto& b) {
    return a.valide == b.valide && a.photoId == b.photoId && a.nomFichier == b.nomFichier && a.chemin == b.chemin &&
           a.reglages == b.reglages && a.medianeNeutre == b.medianeNeutre;
}

// The reference the photo makes, as JSON; empty when it cannot be measured
// or the calibration was cancelled.
QJsonObject caler(const PhotoRecord& photo, const engine::DevelopParams& reglages, const CancelToken& jeton) {
    std::string raison;
    // The loader polls the token through the callback, so a cancellation can stop a long decode.
    // The test that follows is still needed: an image may have come back just before the
    // cancellation.
    const std::optional<ImageBuffer> image =
        loadLinearForDevelop(photo.file_path.str(), true, &raison, DecodeOptions::Auto, false, nullptr,
                             [&jeton] { return jeton.cancelled(); });
    if (jeton.cancelled() || !image) return {};
    const ReferenceAuto r = AutoEditWorker::referenceDepuis(photo, reglages, &*image);
    // Tested again because the measurement takes time too. The empty object is the one failure
    // signal onCalageReady receives; it does not tell a cancellation from an unreadable photo.
    if (jeton.cancelled() || !r.valide) return {};
    return r.versJson();
}

}  // namespace
}  // namespace panneaureference

// Must run once, after the widgets it looks up by object name exist: a button not found is skipped
// silently, and a second call would connect the buttons again, so one click would act twice.
void PanneauAuto::brancherApercuEtReference() {
    // choisirReference uses this task group without a null test, so it has to exist before a
    // calibration can be asked for.
    tacheCalage = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Calages);
    if (auto* b = findChild<QPushButton*>(QStringLiteral("autoApercuEditing")))
        connect(b, &QPushButton::clicked, this, [this] { previsualiser(Editing); });
    if (auto* b = findChild<QPushButton*>(QStringLiteral("autoApercuRetouching")))
        connect(b, &QPushButton::clicked, this, [this] { previsualiser(Retouching); });
    if (boutonComparer != nullptr)
        connect(boutonComparer, &QPushButton::clicked, this, [this] { comparerResultats(); });
}

// Despite its name it also carries the success message of onCalageReady. An empty text or an
// absent message callback makes it do nothing.
void PanneauAuto::signalerRefus(const QString& texte) {
    if (!texte.isEmpty() && contexte.message) contexte.message(texte);
}

void PanneauAuto::afficherReference() {
    // The file is read again: another part of the program may have stored it.
    const ReferenceAuto lue = ReferenceAuto::charger(cheminCatalogue());
    // Done before referenceAuto() is called below, so that the card is not filled from a reading
    // older than the file. When nothing changed the kept readings stay, which spares rereading
    // them at each display.
    if (!panneaureference::memeReference(lue, lectures().reference)) oublierLectures();
    // No card before the retouching page is built: it shows the reference then.
    if (blocReference == nullptr) {
        majResumes();
        return;
    }
    // Thumbnail requests still waiting belong to an earlier display; they go before a new one is
    // made for this card.
    if (chargeurVignettes != nullptr) chargeurVignettes->jeterDemandesEnAttente();
    const ReferenceAuto r = referenceAuto();
    const bool v = r.valide;
    blocReference->setVisible(v);
    // Button 1 stands for the reference and button 0 for the preset. setChecked emits toggled but
    // not clicked, so code connected to clicked does not take this for a choice by the user.
    if (QAbstractButton* b = groupeSource != nullptr ? groupeSource->button(v ? 1 : 0) : nullptr) b->setChecked(true);
    labelReferenceTitre->setVisible(false);
    ligneReference->setVisible(v);
    if (boutonRevenirDefaut != nullptr) boutonRevenirDefaut->setVisible(v);
    // The reference and the preset exclude each other: with a valid reference the preset controls
    // are hidden, and the preset, balance and warmth inputs disabled.
    controlesPreset->setVisible(!v);
    for (QWidget* w : {static_cast<QWidget*>(comboPreset), static_cast<QWidget*>(comboBalance), ligneChaleur})
        if (w != nullptr) w->setEnabled(!v);
    majChoisirReference();
    majResumes();
    if (!v) {
        labelNomReference->clear();
        labelVignetteReference->clear();
        return;
    }
    labelNomReference->setText(r.nomFichier);
    labelVignetteReference->setPixmap(QPixmap());
    labelVignetteReference->setText(QStringLiteral("…"));
    // The path and settings kept in the reference are the fallback. If the photo is still in the
    // catalogue, its current path, settings and resources replace them, so the thumbnail follows a
    // moved or edited photo while the stored reference itself does not change.
    QString chemin = r.chemin;
    QString reglages = r.reglages;
    std::shared_ptr<const resources::CatalogResources> ressources;
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c != nullptr) {
        if (const std::optional<PhotoRecord> p = c->photoById(r.photoId)) {
            chemin = QString::fromStdString(p->file_path.str());
            reglages = QString::fromStdString(p->develop_params.str());
            ressources = p->resources;
        }
    }
    if (!chemin.isEmpty() && chargeurVignettes != nullptr)
        chargeurVignettes->request(r.photoId, chemin, 160, reglages, ressources);
}

// The tests run from the broadest obstacle to the narrowest and the first one met gives the help
// text: a read-only catalogue with one photo selected shows the read-only text. One branch alone,
// a single selected photo with nothing in the way, enables the button.
void PanneauAuto::majChoisirReference() {
    if (boutonChoisirReference == nullptr) return;
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const QList<qint64> choisies = contexte.selection ? contexte.selection() : QList<qint64>();
    const bool une = contexte.selection && choisies.size() == 1;
    QString aide;
    bool actif = false;
    if (c == nullptr) {
        aide = tr("Ouvrez un catalogue pour choisir une photo à imiter.");
    } else if (c->refuseIfReadOnly()) {
        aide = tr("Ce catalogue est en lecture seule.");
    } else if (calageEnCours) {
        aide = tr("Calage de l'Auto en cours…");
    } else if (une) {
        aide = tr("La photo sélectionnée devient la référence de l'Auto%1: ses réglages, sa balance et sa luminosité "
                  "servent aux photos calées ensuite.")
                   .arg(theme::kNbsp);
        actif = true;
    } else {
        aide = tr("Sélectionnez une seule photo dans la grille pour en faire la référence de l'Auto.");
    }
    boutonChoisirReference->setEnabled(actif);
    poserAideWidget(boutonChoisirReference, aide.toHtmlEscaped());
    if (groupeSource == nullptr) return;
    const bool libre = !passeEnCours && !calageEnCours;
    if (QAbstractButton* b = groupeSource->button(0)) b->setEnabled(libre);
    if (QAbstractButton* b = groupeSource->button(1)) {
        // An existing reference can be returned to without a suitable selection: with three photos
        // selected, actif is false, yet the button stays enabled if a valid reference is stored. A
        // pass or a calibration locks both sources.
        b->setEnabled(libre && (actif || referenceAuto().valide));
        poserAideWidget(b, aide.toHtmlEscaped());
    }
}

// Returns true once the calibration is launched, not once the reference is stored; the outcome
// arrives later in onCalageReady. The conditions are tested again here because the selection or
// the catalogue may differ from when the button was last updated.
bool PanneauAuto::choisirReference() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const QList<qint64> choisies = contexte.selection ? contexte.selection() : QList<qint64>();
    if (c == nullptr || c->refuseIfReadOnly() || calageEnCours || choisies.size() != 1) {
        signalerRefus(tr("Choisir une photo à imiter%1: sélectionnez une seule photo dans la grille.").arg(theme::kNbsp));
        return false;
    }
    const std::optional<PhotoRecord> photo = c->photoById(choisies.front());
    if (!photo) {
        signalerRefus(tr("Choisir une photo à imiter%1: cette photo n'est plus dans le catalogue.").arg(theme::kNbsp));
        return false;
    }
    // Empty or unreadable settings leave the default parameters, and the photo can still serve as
    // reference. Parsing goes into a separate object so that a parse failing halfway leaves
    // nothing in reglages.
    engine::DevelopParams reglages;
    if (const std::string& texte = photo->develop_params.str(); !texte.empty()) {
        engine::DevelopParams lus;
        std::string raison;
        if (engine::fromJson(texte, &lus, &raison)) reglages = std::move(lus);
    }
    // The flag goes up before majEtat so that the controls reflect the running calibration. The
    // path and generation are noted now, to be compared with the current ones when the result
    // comes back.
    calageEnCours = true;
    cheminCalage = cheminCatalogue();
    generationCalage = generationCatalogue;
    majEtat();
    // The work function owns copies of the record and settings and does not touch the panel, since
    // it runs on the pool while the interface goes on changing.
    tacheCalage->lancer(
        [photo = *photo, reglages](const CancelToken& jeton) { return panneaureference::caler(photo, reglages, jeton); },
        [this](const QJsonObject& resultat) { onCalageReady(resultat); });
    return true;
}

void PanneauAuto::onCalageReady(const QJsonObject& resultat) {
    // Lowered before any early return, otherwise a dropped or failed result would leave the panel
    // locked in its calibrating state.
    calageEnCours = false;
    majEtat();
    // The result belongs to a catalogue that was left or reset meanwhile. It is dropped without a
    // message, and nothing is written.
    if (generationCalage != generationCatalogue || cheminCatalogue() != cheminCalage) {
        majChoisirReference();
        return;
    }
    const ReferenceAuto r = ReferenceAuto::depuisJson(resultat);
    if (resultat.isEmpty() || !r.valide) {
        signalerRefus(tr("Choisir une photo à imiter%1: aperçu illisible, référence inchangée.").arg(theme::kNbsp));
        majChoisirReference();
        return;
    }
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const QString chemin = cheminCatalogue();
    // The catalogue is tested again because it may have closed or become read-only during the
    // calibration. Saving comes last in the chain, so it is attempted only when the other
    // conditions hold.
    if (c != nullptr && !chemin.isEmpty() && !c->refuseIfReadOnly() && r.enregistrer(chemin)) {
        // Forgotten before the page is shown and the signal sent, so that neither works from the
        // previous reference.
        oublierLectures();
        signalerRefus(tr("Auto calé sur %1%2: ses réglages et sa luminosité servent aux photos sélectionnées.")
                          .arg(r.nomFichier, theme::kNbsp));
        montrerPageRendu();
        emit referenceCalee();
        return;
    }
    signalerRefus(tr("Choisir une photo à imiter%1: la référence n'a pas pu être enregistrée.").arg(theme::kNbsp));
    majChoisirReference();
}

void PanneauAuto::previsualiser(Mode m) {
    if (passeEnCours || (m != Editing && m != Retouching)) return;
    if (m == Editing && !modeEditing.calculer) return;
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr) return;
    // During a review the preview takes the last pass's photos whose flag is 1; otherwise it takes
    // the chosen scope whatever the flags. For a pass with flags 1, 0, -1, 1 the dialog gets two
    // photos.
    const QList<qint64> ids = revueActive ? photosDernierPassage : idsPortee();
    std::vector<PhotoRecord> photos;
    for (qint64 id : ids) {
        std::optional<PhotoRecord> p = c->photoById(id);
        if (!p || (revueActive && p->flag != 1)) continue;
        photos.push_back(std::move(*p));
    }
    if (photos.empty()) {
        signalerRefus(tr("Choisissez au moins une photo pour l’aperçu."));
        return;
    }
    QString description;
    const ReferenceAuto reference = m == Retouching ? referenceAuto() : ReferenceAuto();
    if (m == Retouching && reference.valide)
        description = tr("Calé sur %1").arg(reference.nomFichier);
    else if (m == Editing)
        description = tr("Recadrage avec les réglages actuels");
    else
        description = tr("Preset%1: %2").arg(theme::kNbsp, comboPreset != nullptr ? comboPreset->currentText() : QString());
    // The computation has to be prepared before the next line, which moves photos into the dialog
    // and leaves nothing usable in it.
    CalculParPhoto calcul = calculPhoto(m, photos);
    ApercuAutoDialog dialogue(std::move(photos), std::move(calcul), m == Editing, description, this);
    // exec runs its own event loop and returns when the dialog closes, so the local dialog lives
    // long enough.
    dialogue.exec();
}

}  // namespace vantorel
