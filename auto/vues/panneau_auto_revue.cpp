// The review of the Auto panel's last pass: the review bar's filters over
// the library, the detail of the selected photo, the user's corrections of a
// culling verdict and the validation of a culling review.
#include "auto/vues/panneau_auto.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTextDocument>
#include <QTreeWidget>

#include "catalog/catalog.h"
#include "ui/library/magasin_culling.h"

namespace vantorel {

namespace {

const QString kSeparateurMotif = QStringLiteral(" \u00b7 ");

// A flag other than 1 and -1 reads as still to be checked, which includes 0.
QString verdictDuDrapeau(int drapeau) {
    return drapeau == 1 ? PanneauAuto::tr("Retenue") : drapeau == -1 ? PanneauAuto::tr("Rejetée") : PanneauAuto::tr("À vérifier");
}

}  // namespace

// Tooltips interpret text that looks like markup. Such text is escaped and wrapped so that it
// shows literally, for instance a file name containing "<b>"; plain text goes through unchanged.
QString PanneauAuto::bulleEnTexte(const QString& texte) {
    if (!Qt::mightBeRichText(texte)) return texte;
    return QStringLiteral("<qt>%1</qt>").arg(texte.toHtmlEscaped());
}

void PanneauAuto::brancherBarreRevue() {
    connect(boutonRevoirResultats, &QPushButton::clicked, this, [this] { montrerRapport(); });
    // activated is emitted for a choice by the user and not when code sets the index, so refilling
    // the list does not start a filter.
    connect(comboRelecture, &QComboBox::activated, this, [this](int index) { montrerRelecture(index); });
    // The flag value is part of each button's object name, for instance autoChoixRevue_-1. It is
    // captured by value because the loop variable is gone when the click comes.
    for (int valeur : {1, -1, 0})
        if (auto* b = choixRevue->findChild<QPushButton*>(QStringLiteral("autoChoixRevue_%1").arg(valeur)))
            connect(b, &QPushButton::clicked, this, [this, valeur] { corrigerChoixRevue(valeur); });
    connect(boutonValiderTri, &QPushButton::clicked, this, [this] { validerTriEtPoursuivre(); });
}

// Opens the review on the whole pass with no photo selected. Without a review bar or a past pass
// it does nothing.
void PanneauAuto::montrerRapport() {
    if (barreRevue == nullptr || photosDernierPassage.isEmpty()) return;
    emit revueDemandee();
    {
        const bool avant = comboRelecture->blockSignals(true);
        comboRelecture->clear();
        // The positions of these entries are the filter numbers montrerRelecture switches on.
        // Reordering one list means changing the matching cases there.
        if (revueDuTri)
            comboRelecture->addItems({tr("Toutes les photos du passage"), tr("Retenues"), tr("Rejetées"), tr("À vérifier")});
        else
            comboRelecture->addItems({tr("Toutes les photos du passage"), tr("Modifiées"), tr("Conservées"), tr("En échec")});
        comboRelecture->blockSignals(avant);
    }
    barreRevue->show();
    montrerRelecture(0);
    selectionRevue(-1);
    majEtat();
}

void PanneauAuto::montrerRelecture(int filtre) {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || !contexte.montrerPhotos) return;
    // Every photo of the pass in one read: the ones still there and their flags.
    std::vector<std::int64_t> demandes(photosDernierPassage.cbegin(), photosDernierPassage.cend());
    QHash<qint64, int> drapeaux;
    drapeaux.reserve(photosDernierPassage.size());
    for (const auto& [id, drapeau] : c->flagsByIds(demandes)) drapeaux.insert(id, drapeau);
    // Sets make each membership test quick; searching the lists for each photo would become slow
    // on a large pass.
    const QSet<qint64> dansModifiees(modifiees.cbegin(), modifiees.cend());
    const QSet<qint64> dansResultats(resultats.cbegin(), resultats.cend());
    const QSet<qint64> dansEchecs(echecs.cbegin(), echecs.cend());
    const QSet<qint64> dansAVerifier(aVerifier.cbegin(), aVerifier.cend());
    QList<qint64> gardees;
    for (qint64 id : std::as_const(photosDernierPassage)) {
        const auto it = drapeaux.constFind(id);
        // A photo absent from the read is no longer in the catalogue and is left out, even by the
        // filter for all photos.
        if (it == drapeaux.cend()) continue;
        bool garder = false;
        if (revueDuTri) {
            switch (filtre) {
            case 0: garder = true; break;
            case 1: garder = *it == 1; break;
            case 2: garder = *it == -1; break;
            // The groups can overlap here: a photo flagged 1 but still listed in aVerifier appears
            // both as kept and as to be checked.
            case 3: garder = dansAVerifier.contains(id) || *it == 0; break;
            default: break;
            }
        } else {
            switch (filtre) {
            case 0: garder = true; break;
            case 1: garder = dansModifiees.contains(id); break;
            // The unchanged photos are the results minus the modified ones: results 1, 2, 3 with 2
            // modified show 1 and 3.
            case 2: garder = dansResultats.contains(id) && !dansModifiees.contains(id); break;
            case 3: garder = dansEchecs.contains(id); break;
            default: break;
            }
        }
        if (garder) gardees.append(id);
    }
    contexte.montrerPhotos(gardees);
}

// An id outside the last pass counts as no selection, so idRevue is either -1 or a photo of that
// pass. The old detail is cleared before any return, so it cannot stay beside another photo.
void PanneauAuto::selectionRevue(qint64 id) {
    idRevue = id >= 0 && photosDernierPassage.contains(id) ? id : -1;
    labelMotif->clear();
    // A running pass disables the correction buttons but does not hide them; they are hidden
    // outside an active culling review or with no photo selected.
    choixRevue->setEnabled(idRevue >= 0 && !passeEnCours);
    choixRevue->setVisible(revueDuTri && revueActive && idRevue >= 0);
    if (idRevue < 0) return;
    // A line of the reasons tree already holds the text to show. The catalogue is read only for a
    // photo without such a line.
    if (arbreRaisons != nullptr)
        for (int i = 0; i < arbreRaisons->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* ligne = arbreRaisons->topLevelItem(i);
            if (ligne->data(0, Qt::UserRole).toLongLong() != idRevue) continue;
            labelMotif->setText(ligne->text(0));
            return;
        }
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr) return;
    const std::optional<PhotoRecord> r = c->photoById(idRevue);
    if (!r) return;
    // The order of the tests matters when a photo is in several lists: failure wins over modified,
    // and modified over kept.
    const QString statut = echecs.contains(idRevue)       ? tr("En échec")
                           : modifiees.contains(idRevue)  ? tr("Modifiée")
                           : resultats.contains(idRevue)  ? tr("Conservée")
                                                          : tr("Non traitée");
    labelMotif->setText(QString::fromStdString(r->file_name.str()) + kSeparateurMotif + statut);
}

// Writes the flag to the catalogue first, then the culling memory, then the displayed line and
// lists. A refused flag stops everything, so the screen never shows a choice the catalogue did not
// take.
void PanneauAuto::corrigerChoixRevue(int choix) {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || passeEnCours || !revueActive || idRevue < 0 || choix < -1 || choix > 1) return;
    // Copied once so that the steps below concern the same photo even if a callback moves the
    // selection.
    const qint64 id = idRevue;
    // A catalogue that takes no writes says so, as a refused write does.
    if (!accepteEcritures() || !c->setFlag(id, choix)) {
        if (contexte.message) contexte.message(tr("Le choix n’a pas pu être enregistré."));
        return;
    }
    autotri::MagasinCulling memoire;
    const QString cheminMemoire = autotri::MagasinCulling::cheminPourCatalogue(cataloguePassage);
    memoire.charger(cheminMemoire);
    autotri::MagasinCulling::Entree manuelle;
    manuelle.id = id;
    // A reason is recorded for a rejection alone; keeping a photo or returning it to be checked
    // stores an empty one.
    manuelle.raison = choix == -1 ? QStringLiteral("Choix manuel") : QString();
    memoire.poserChoixManuels({manuelle});
    // The flag is already in the catalogue at this point, so a failure here is reported without
    // undoing the correction.
    if (!memoire.enregistrer() && contexte.message)
        contexte.message(tr("Le suivi du tri n’a pas pu être enregistré."));
    oublierLectures();

    if (arbreRaisons != nullptr)
        for (int i = 0; i < arbreRaisons->topLevelItemCount(); ++i) {
            QTreeWidgetItem* ligne = arbreRaisons->topLevelItem(i);
            if (ligne->data(0, Qt::UserRole).toLongLong() != id) continue;
            ligne->setText(1, verdictDuDrapeau(choix));
            ligne->setText(2, tr("Choix manuel"));
            ligne->setToolTip(2, bulleEnTexte(ligne->text(2)));
            composerLigneRaison(ligne);
        }
    // Removed before being possibly added again, so choosing 0 twice does not list the photo
    // twice.
    aVerifier.removeAll(id);
    if (choix == 0) aVerifier.append(id);
    if (contexte.photosModifiees) contexte.photosModifiees({id});
    actualiserChoixRevue();
}

// Brings the culling lines in step with the catalogue's flags, including those changed elsewhere
// than in the review bar. It does nothing for a pass of another mode.
void PanneauAuto::actualiserChoixRevue() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (!revueDuTri || c == nullptr) return;
    if (arbreRaisons != nullptr && arbreRaisons->topLevelItemCount() > 0) {
        // The ids are gathered first so that one read covers the whole tree instead of one per
        // line.
        std::vector<std::int64_t> demandes;
        demandes.reserve(std::size_t(arbreRaisons->topLevelItemCount()));
        for (int i = 0; i < arbreRaisons->topLevelItemCount(); ++i)
            demandes.push_back(arbreRaisons->topLevelItem(i)->data(0, Qt::UserRole).toLongLong());
        QHash<qint64, int> drapeaux;
        for (const auto& [id, drapeau] : c->flagsByIds(demandes)) drapeaux.insert(id, drapeau);
        for (int i = 0; i < arbreRaisons->topLevelItemCount(); ++i) {
            QTreeWidgetItem* ligne = arbreRaisons->topLevelItem(i);
            const qint64 id = ligne->data(0, Qt::UserRole).toLongLong();
            const auto it = drapeaux.constFind(id);
            if (it == drapeaux.cend()) continue;
            ligne->setText(1, verdictDuDrapeau(*it));
            const auto pose = drapeauxPoses.constFind(id);
            // drapeauxPoses gives the flag to compare with. If it holds -1 for a photo whose flag
            // is now 1, the reason becomes a manual choice; a photo with no entry there keeps its
            // reason.
            if (pose != drapeauxPoses.cend() && *pose != *it) {
                ligne->setText(2, tr("Choix manuel"));
                ligne->setToolTip(2, bulleEnTexte(ligne->text(2)));
            }
            // A decided photo leaves the list to be checked. One found at 0 is not added here;
            // corrigerChoixRevue does that.
            if (*it != 0) aVerifier.removeAll(id);
            composerLigneRaison(ligne);
        }
    }
    emit albumRejeteesActualise();
    sauverParcoursEnFond(false);
    selectionRevue(idRevue);
    // Entry 0 shows the photos whatever their flags, so only the other filters need running again.
    // isHidden tells whether the bar itself was hidden, not whether a parent currently is.
    if (barreRevue != nullptr && !barreRevue->isHidden() && comboRelecture->currentIndex() > 0)
        montrerRelecture(comboRelecture->currentIndex());
}

// Validation ends the review without touching a flag or removing a photo.
bool PanneauAuto::validerTriEtPoursuivre() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (passeEnCours || !revueActive || c == nullptr || !accepteEcritures()) return false;
    // The review belongs to the catalogue the pass ran on; with another one open it cannot be
    // validated.
    if (QString::fromStdString(c->catalogPath()) != cataloguePassage) return false;
    // Lowered before the signal, the save and majEtat, so that all three find the review closed.
    // From then on previsualiser goes back to the chosen scope.
    revueActive = false;
    libellePassage = tr("Tri validé. Toutes les photos restent dans la Bibliothèque.");
    emit albumRejeteesActualise();
    sauverParcoursEnFond(false);
    majEtat();
    return true;
}

}  // namespace vantorel
