// The Auto panel's state display: which controls are shown and usable, their
// texts, the sections' summaries and the reason the panel cannot act.
#include "auto/vues/panneau_auto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include "ai/model_store.h"
#include "auto/auto_edit_worker.h"
#include "auto/edition_auto.h"
#include "auto/tri/analyse_photo.h"
#include "auto/vues/panneau_auto_reglages.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "presets/libelles_presets.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

constexpr ai::ModelId kDetecteurVisagesAuto = 8;
constexpr ai::ModelId kReperesVisagesAuto = 9;
const QString kPointMedian = QStringLiteral(" \u00b7 ");

}  // namespace

bool PanneauAuto::accepteEcritures() const {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    return c != nullptr && !c->refuseIfReadOnly();
}

QString PanneauAuto::cheminCatalogue() const {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    return c != nullptr ? QString::fromStdString(c->catalogPath()) : QString();
}

ReferenceAuto PanneauAuto::referenceAuto() const { return lectures().reference; }

const PanneauAuto::Lectures& PanneauAuto::lectures() const {
    const QString chemin = cheminCatalogue();
    if (lectures_.valides && lectures_.catalogue == chemin && lectures_.generation == generationCatalogue)
        return lectures_;
    Lectures l;
    l.valides = true;
    l.catalogue = chemin;
    l.generation = generationCatalogue;
    l.reference = ReferenceAuto::charger(chemin);
    l.presets = AutoEditWorker::presetsDuMagasin();
    if (detecteurVisages) {
        l.modelesYeux = true;
    } else {
        const ai::ModelStore magasin(racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut()
                                                             : racineModeles.toStdString());
        l.modelesYeux = magasin.present(kDetecteurVisagesAuto) && magasin.present(kReperesVisagesAuto);
    }
    if (!chemin.isEmpty()) {
        autotri::MagasinCulling memoire;
        memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(chemin));
        l.triAnnulable = !memoire.dernierPassage.isEmpty();
    }
    if (revueActive)
        retenues_.recharger(contexte.catalogue ? contexte.catalogue() : nullptr, photosDernierPassage);
    else
        retenues_.vider();
    lectures_ = std::move(l);
    return lectures_;
}

void CompteRetenues::vider() {
    drapeaux_.clear();
    retenues_ = 0;
}

namespace {

// The flag of each photo of ids in one query; an unknown photo reads as 0.
QHash<qint64, int> drapeauxLus(Catalog* catalogue, const QList<qint64>& ids) {
    QHash<qint64, int> lus;
    if (catalogue == nullptr || ids.isEmpty()) return lus;
    for (const auto& [id, drapeau] : catalogue->flagsByIds(std::vector<std::int64_t>(ids.cbegin(), ids.cend())))
        lus.insert(id, drapeau);
    return lus;
}

}  // namespace

void CompteRetenues::recharger(Catalog* catalogue, const QList<qint64>& ids) {
    vider();
    const QHash<qint64, int> lus = drapeauxLus(catalogue, ids);
    for (qint64 id : ids) {
        const int drapeau = lus.value(id, 0);
        drapeaux_.insert(id, drapeau);
        retenues_ += drapeau == 1 ? 1 : 0;
    }
}

void CompteRetenues::drapeauxChanges(Catalog* catalogue, const QList<qint64>& ids) {
    QList<qint64> suivis;
    for (qint64 id : ids)
        if (drapeaux_.contains(id)) suivis.append(id);
    const QHash<qint64, int> lus = drapeauxLus(catalogue, suivis);
    for (qint64 id : suivis) {
        auto it = drapeaux_.find(id);
        const int drapeau = lus.value(id, 0);
        retenues_ += (drapeau == 1 ? 1 : 0) - (it.value() == 1 ? 1 : 0);
        it.value() = drapeau;
    }
}

void PanneauAuto::drapeauxChanges(const QList<qint64>& ids) {
    if (lectures_.valides) retenues_.drapeauxChanges(contexte.catalogue ? contexte.catalogue() : nullptr, ids);
    majEtat();
}

bool PanneauAuto::triAnnulable(const Catalog& catalogue) const {
    if (QString::fromStdString(catalogue.catalogPath()) == cheminCatalogue()) return lectures().triAnnulable;
    autotri::MagasinCulling memoire;
    memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(catalogue.catalogPath())));
    return !memoire.dernierPassage.isEmpty();
}

int dernierLotPour(int m, const QList<PassagePrecedent>& passages, const QList<EcritureAuto>& ecritures,
                   int modeDernierPassage, bool dernierPassageValide) {
    if (m == PanneauAuto::Culling) return -1;
    if (dernierPassageValide && modeDernierPassage == m && !ecritures.isEmpty()) return int(passages.size());
    for (int i = int(passages.size()) - 1; i >= 0; --i)
        if (passages[i].mode == m && !passages[i].ecritures.isEmpty()) return i;
    return -1;
}

int PanneauAuto::dernierLotDuMode(int m) const {
    return dernierLotPour(m, passages, ecritures, modeDernierPassage, dernierPassageValide);
}

QString aideProgression(bool passe, bool calage, const QString& libellePassage) {
    return calage && !passe ? PanneauAuto::tr("Calage de l'Auto…") : libellePassage;
}

QString PanneauAuto::raisonInactif() const {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    EntreesRaison e;
    e.passe = passeEnCours;
    e.calage = calageEnCours;
    e.catalogue = c != nullptr;
    e.ecritures = c != nullptr && !c->refuseIfReadOnly();
    e.editingSansCalcul = mode == Editing && !modeEditing.calculer;
    e.portee = comboPortee != nullptr ? comboPortee->currentIndex() : 0;
    e.porteeVide = idsPortee().isEmpty();
    return raisonInactifPour(e);
}

QString raisonInactifPour(const EntreesRaison& e) {
    using P = PanneauAuto;
    if (e.passe) return {};
    if (e.calage) return P::tr("Calage de l’Auto sur la référence en cours…");
    if (!e.catalogue) return P::tr("Auto%1: ouvrez d'abord un catalogue.").arg(theme::kNbsp);
    if (!e.ecritures) return P::tr("Auto%1: le catalogue est en lecture seule.").arg(theme::kNbsp);
    if (e.editingSansCalcul) return P::tr("Le recadrage automatique n'est pas disponible dans cette version.");
    if (!e.porteeVide) return {};
    const int portee = e.portee;
    if (portee == 2) return P::tr("Aucune séance d'import récente%1: choisissez une autre portée.").arg(theme::kNbsp);
    if (portee == 1) return P::tr("Aucune photo affichée dans la grille.");
    return P::tr("Aucune photo sélectionnée%1: sélectionnez des photos dans la grille, ou choisissez la portée « Photos "
              "affichées ».")
        .arg(theme::kNbsp);
}

void PanneauAuto::majEtat() {
    if (boutonAppliquer == nullptr) return;
    const bool passe = passeEnCours;
    const Lectures& lu = lectures();
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const bool ecritures = c != nullptr && !c->refuseIfReadOnly();

    nombrePortee = int(idsPortee().size());
    boutonAppliquer->setText(nombrePortee >= 1 ? tr("Appliquer à %1").arg(compteEtNom(nombrePortee, tr("photo")))
                                               : tr("Appliquer"));
    boutonAppliquer->setToolTip(tr("Applique le mode à la portée indiquée ci-dessus."));
    comboPortee->setEnabled(!passe);
    reglagesPanneau->setEnabled(!passe);
    for (QAbstractButton* b : groupeModes->buttons()) b->setEnabled(!passe);
    majResumes();

    comboRelecture->setVisible(!photosDernierPassage.isEmpty());
    comboRelecture->setEnabled(!passe);
    choixRevue->setVisible(revueDuTri && revueActive && idRevue >= 0);
    boutonComparer->setVisible(!revueDuTri);
    boutonComparer->setEnabled(!passe && !modifiees.isEmpty());
    arbreRaisons->hide();
    boutonValiderTri->setVisible(revueActive);
    boutonValiderTri->setEnabled(!passe);
    boutonRevoirResultats->setVisible(!photosDernierPassage.isEmpty());
    boutonRevoirResultats->setEnabled(!passe);

    const int nombreApercu = revueActive ? retenues_.retenues() : nombrePortee;
    if (auto* b = findChild<QPushButton*>(QStringLiteral("autoApercuEditing"))) {
        b->setVisible(mode == Editing);
        b->setProperty("apercuPossible",
                      !passe && !calageEnCours && nombreApercu >= 1 && bool(modeEditing.calculer));
        b->setEnabled(b->property("apercuPossible").toBool());
    }
    if (auto* b = findChild<QPushButton*>(QStringLiteral("autoApercuRetouching"))) {
        b->setVisible(mode == Retouching);
        b->setProperty("apercuPossible", !passe && !calageEnCours && nombreApercu > 0);
        b->setEnabled(b->property("apercuPossible").toBool());
    }

    const bool possible = !passe && nombrePortee >= 1 && ecritures && !calageEnCours &&
                          (mode != Editing || bool(modeEditing.calculer));
    boutonAppliquer->setProperty("applicationPossible", possible);
    boutonAppliquer->setEnabled(possible);
    const QString raison = raisonInactif();
    if (!raison.isEmpty()) boutonAppliquer->setToolTip(raison);

    majChoisirReference();

    barreProgression->setVisible(passe || calageEnCours);
    if (calageEnCours && !passe) barreProgression->setRange(0, 0);
    boutonArreter->setVisible(passe);
    boutonArreter->setEnabled(passe && (!etatPassage || !etatPassage->arret.load()));
    poserAideWidget(barreProgression, bulleEnTexte(aideProgression(passe, calageEnCours, libellePassage)));
    labelBilan->setText(libellePassage);
    labelBilan->setVisible(!libellePassage.isEmpty());

    bool annulable = false;
    if (mode == Editing || mode == Retouching) {
        annulable = dernierLotDuMode(mode) >= 0;
        boutonAnnulerPassage->setText(mode == Editing ? tr("Annuler le dernier recadrage") : tr("Annuler le dernier rendu"));
    } else {
        annulable = c != nullptr && lu.triAnnulable;
        boutonAnnulerPassage->setText(tr("Annuler le dernier tri"));
    }
    boutonAnnulerPassage->setToolTip(tr("Les corrections manuelles effectuées depuis ce passage sont conservées."));
    boutonAnnulerPassage->setVisible(annulable);
    boutonAnnulerPassage->setEnabled(annulable && !passe && ecritures);

    if (labelNoteYeux != nullptr) {
        if (lu.modelesYeux) {
            labelNoteYeux->clear();
            labelNoteYeux->hide();
        } else {
            labelNoteYeux->setText(tri::texteYeuxNonEvalues());
            labelNoteYeux->show();
        }
    }
    if (caseFlou == nullptr) return;
    curseurSensFlou->setEnabled(caseFlou->isChecked());
    curseurSensYeux->setEnabled(caseYeux->isChecked());
    curseurSeuilSombre->setEnabled(caseExposition->isChecked());
    curseurSeuilBrule->setEnabled(caseExposition->isChecked());
    curseurEcartRafale->setEnabled(caseRafales->isChecked());
    curseurRessemblance->setEnabled(caseRafales->isChecked());
}

void PanneauAuto::majResumes() {
    if (sectionPhotos != nullptr && comboPortee != nullptr && caseProtegerRetouches != nullptr) {
        const QString compte = compteEtNom(nombrePortee, tr("photo"));
        const QString portee = comboPortee->currentText();
        const QString protection = caseProtegerRetouches->isChecked() ? tr("Retouches manuelles préservées")
                                                                      : tr("Retouches manuelles remplaçables");
        sectionPhotos->setSummary(compte + kPointMedian + portee);
        sectionPhotos->setHeaderToolTip(portee + kPointMedian + compte + QLatin1Char('\n') + protection);
        if (labelResumePied != nullptr) labelResumePied->setText(compte);
        if (labelProtectionPied != nullptr) labelProtectionPied->setText(protection);
    }
    if (sectionJeux != nullptr && comboJeux != nullptr) {
        sectionJeux->setSummary(comboJeux->currentText());
        sectionJeux->setHeaderToolTip(comboJeux->currentText());
        if (boutonSupprimerJeu != nullptr)
            boutonSupprimerJeu->setEnabled(!passeEnCours && !comboJeux->currentData(Qt::UserRole).toString().isEmpty());
    }
    if (CollapsibleSection* s = sectionsModes[Culling]) {
        const autotri::ReglagesCulling r =
            autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling")));
        QStringList criteres;
        if (r.flou) criteres << tr("Photos floues");
        if (r.yeux) criteres << tr("Yeux fermés");
        if (r.exposition) criteres << tr("Exposition ratée");
        if (r.rafales) criteres << tr("Rafales et quasi-doublons");
        const QString texte = criteres.isEmpty() ? tr("Aucun critère actif") : criteres.join(kPointMedian);
        s->setSummary(texte);
        s->setHeaderToolTip(texte);
        if (auto* severite = s->findChild<QComboBox*>(QStringLiteral("autoSeverite"))) {
            const bool avant = severite->blockSignals(true);
            const int v = r.sensibiliteFlou;
            const bool egales = v == r.sensibiliteYeux && v == r.ressemblance;
            severite->setCurrentIndex(egales && (v == 25 || v == 50 || v == 75) ? v / 25 - 1 : 3);
            severite->blockSignals(avant);
            if (auto* details = s->findChild<CollapsibleSection*>(QStringLiteral("autoSeuilsDetails")))
                details->setSummary(severite->currentText());
        }
    }
    if (CollapsibleSection* s = sectionsModes[Editing]) {
        QStringList lignes;
        if (modeEditing.resume)
            for (const auto& [libelle, valeur] : modeEditing.resume(reglagesEditing))
                lignes << libelle + kPointMedian + valeur;
        s->setSummary(lignes.join(QStringLiteral(" / ")));
        s->setHeaderToolTip(lignes.join(QStringLiteral(" / ")));
    }
    if (CollapsibleSection* s = sectionsModes[Retouching]) {
        const Lectures& lu = lectures();
        QString texte;
        if (lu.reference.valide) {
            texte = tr("Référence%1: %2").arg(theme::kNbsp, lu.reference.nomFichier);
        } else {
            const ReglagesAuto r = ReglagesAuto::lire();
            QString preset = tr("Aucun preset");
            if (!r.preset.isEmpty()) {
                preset = r.preset;
                for (const auto& [groupe, nom] : lu.presets)
                    if (nom == r.preset) {
                        preset = libellePresetTraduit(groupe.toStdString(), nom.toStdString());
                        break;
                    }
            }
            texte = preset + kPointMedian + nomBalance(r.balance);
            if (r.balance == 2) texte += kPointMedian + libelleChaleur(r.chaleurKelvins);
        }
        s->setSummary(texte);
        s->setHeaderToolTip(texte);
    }
}

}  // namespace vantorel
