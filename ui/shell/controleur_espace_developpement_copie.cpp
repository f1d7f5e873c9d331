// Copy and paste of develop settings, the automatic synchronisation of a
// committed edit to the rest of the selection, and the develop view's
// requests to the window.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_developpement.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/model/setting_groups.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/collage_reglages.h"
#include "ui/shell/copie_reglages_dialog.h"

#include <QDockWidget>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <bit>

namespace vantorel {

namespace {

const QString kCleGroupesColler = QStringLiteral("developpement/groupesColler");
const QString kCleGroupesCopies = QStringLiteral("developpement/groupesCopies");
const QString kCleReglagesCopies = QStringLiteral("developpement/reglagesCopies");

unsigned copieMasqueParDefaut(const QSettings& reglages) {
    return reglages.value(kCleGroupesColler, engine::kGroupesCollerParDefaut).toUInt();
}

}  // namespace

// ---- copy

void ControleurEspaceDeveloppement::copySettingsFromSelection() {
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (!d->catalog || records.isEmpty()) {
        d->etat->updateStatus(tr("Copier les réglages\u00a0: aucune photo visée"), Ordinaire);
        return;
    }
    const PhotoRecord& source = records.first();
    const std::string& texte = source.develop_params.str();
    auto parametres = std::make_shared<engine::DevelopParams>();
    if (!texte.empty() && texte != "{}") {
        std::string erreur;
        if (!engine::fromJson(texte, parametres.get(), &erreur)) {
            d->etat->updateStatus(tr("Réglages illisibles (%1)").arg(QString::fromStdString(erreur)), Ordinaire);
            return;
        }
    }
    const QString nom = QString::fromStdString(source.file_name);
    QSettings reglages;
    const unsigned initial = reglages.value(kCleGroupesCopies, copieMasqueParDefaut(reglages)).toUInt();
    CopieReglagesDialog dialogue(
        nom, [parametres] { return engine::modifiedGroups(*parametres); }, initial, fenetre_);
    if (dialogue.exec() != QDialog::Accepted) return;
    const unsigned masque = dialogue.masque();
    if (masque == 0) {
        d->etat->updateStatus(tr("Copier les réglages\u00a0: aucun groupe coché"), Ordinaire);
        return;
    }
    reglagesCopies = QString::fromStdString(texte);
    groupesCopies = masque;
    actualiserBarreFilmstrip();
    reglages.setValue(kCleReglagesCopies, reglagesCopies);
    reglages.setValue(kCleGroupesCopies, masque);
    d->etat->updateStatus(tr("Réglages copiés depuis %1 (%2)").arg(nom, compteEtNom(std::popcount(masque), tr("groupe"))),
                 Ordinaire);
}

// ---- paste

QString ControleurEspaceDeveloppement::texteEcartees(int ecartees) const {
    if (ecartees <= 0) return QString();
    return tr(", %1 aux réglages illisibles %2 %3")
        .arg(compteEtNom(ecartees, tr("photo")), accorderAdjectif(ecartees, tr("laissée")),
             accorderAdjectif(ecartees, tr("intacte")));
}

void ControleurEspaceDeveloppement::pasteSettingsOnSelection() {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    QSettings reglages;
    if (reglagesCopies.isEmpty())
        reglagesCopies = reglages.value(kCleReglagesCopies).toString();
    if (reglagesCopies.isEmpty()) {
        d->etat->updateStatus(tr("Coller les réglages\u00a0: rien n'a été copié"), Ordinaire);
        return;
    }
    if (groupesCopies == 0)
        groupesCopies = reglages.value(kCleGroupesCopies, copieMasqueParDefaut(reglages)).toUInt();
    std::vector<lot::Element> elements = d->lots->elementsDeLaSelection();
    if (elements.empty()) {
        d->etat->updateStatus(tr("Coller les réglages\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    // The text of a photo never edited ("{}") stands for the defaults.
    engine::DevelopParams copie;
    std::string erreur;
    if (!engine::fromCatalogJson(reglagesCopies.toStdString(), &copie, &erreur)) {
        d->etat->updateStatus(tr("Réglages copiés illisibles (%1)").arg(QString::fromStdString(erreur)), Ordinaire);
        return;
    }
    if (groupesCopies == 0) {
        d->etat->updateStatus(tr("Coller les réglages\u00a0: aucun groupe copié"), Ordinaire);
        return;
    }
    const unsigned masque = groupesCopies;
    d->lots->lancerLotDeveloppement(
        tr("Coller les réglages"), tr("Réglages collés"), std::move(elements),
        [copie = std::move(copie), masque](const std::string& json) { return collage::collerSurPhoto(json, copie, masque); },
        [this](const lot::Bilan& bilan) {
            d->lots->finDeLotDeveloppement(bilan.ids);
            QString texte = tr("Réglages collés sur %1").arg(compteEtNom(int(bilan.ids.size()), tr("photo")));
            texte += texteEcartees(bilan.ecartees);
            if (bilan.retouchees == 1)
                texte += tr(", 1 retouchée depuis, laissée telle quelle");
            else if (bilan.retouchees > 1)
                texte += tr(", %1 retouchées depuis, laissées telles quelles").arg(bilan.retouchees);
            if (bilan.annule) texte += tr(", lot annulé, le reste est intact");
            d->etat->updateStatus(texte, Ordinaire);
        },
        true, false);
}

// ---- automatic synchronisation

void ControleurEspaceDeveloppement::synchroniserSelection(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance) {
    if (!d->catalog || !QSettings().value(QStringLiteral("developpement/syncAuto"), false).toBool()) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.size() <= 1) return;
    const std::optional<PhotoRecord> validee = d->catalog->photoById(id);
    if (!validee) return;
    const std::string& texte = validee->develop_params.str();
    engine::DevelopParams reglages;
    if (texte.empty() || !engine::fromJson(texte, &reglages, nullptr)) return;
    const unsigned masque =
        QSettings().value(kCleGroupesColler, engine::kGroupesCollerParDefaut).toUInt();
    std::vector<lot::Element> elements;
    elements.reserve(size_t(records.size()));
    for (const PhotoRecord& r : records)
        if (r.id != id) elements.push_back(lot::Element{r.id, r.develop_params});
    d->lots->lancerLotDeveloppement(
        tr("Synchronisation automatique"), tr("Synchronisation automatique"), std::move(elements),
        [reglages = std::move(reglages), avant, masque, pipetteBalance](const std::string& json) {
            return collage::synchroniserPhoto(json, reglages, avant, masque, pipetteBalance);
        },
        [this](const lot::Bilan& bilan) {
            if (bilan.ids.empty() && bilan.ecartees == 0) return;
            if (!bilan.ids.empty()) d->lots->finDeLotDeveloppement(bilan.ids);
            const int n = int(bilan.ids.size());
            d->etat->updateStatus(tr("Synchronisation automatique\u00a0: %1 %2")
                                 .arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("alignée"))) +
                             texteEcartees(bilan.ecartees),
                         Ordinaire);
        },
        false, false);
}

// ---- develop view requests

void ControleurEspaceDeveloppement::demandeBibliotheque(const QString& nom) {
    const int page = d->pageStack->currentIndex();
    if ((page == PageGrille || page == PageAlbums || page == PageGaleries) && d->bibliotheque->sourcesPanel != nullptr &&
        d->bibliotheque->sourcesPanel->personnesOuvertes()) {
        d->coquille.retourEspace = nullptr;
        d->bibliotheque->sourcesPanel->revenirALaBibliotheque();
    }
    fenetre_->showLibrarySpace();
    if (nom == QLatin1String("tri")) {
        auto* dock = fenetre_->findChild<QDockWidget*>(QStringLiteral("dockTriAssiste"));
        if (dock != nullptr && !dock->isVisible()) dock->toggleViewAction()->trigger();
    } else if (nom == QLatin1String("personnes")) {
        if (d->bibliotheque->sourcesPanel != nullptr)
            d->bibliotheque->sourcesPanel->choisirEntree(QStringLiteral("personnes"));
    } else if (nom == QLatin1String("recherche")) {
        if (d->bibliotheque->filterPopup == nullptr || !d->bibliotheque->filterPopup->isVisible()) d->bibliotheque->showFilterPopup();
    }
    // "auto" and "mise-au-point" go on to the automatic editing and focus
    // stacking commands, which come with their features.
}

void ControleurEspaceDeveloppement::apresRemplissageGeneratif(qint64 id) {
    if (d->libraryModel != nullptr) {
        const int ligne = d->libraryModel->rowForId(id);
        if (ligne >= 0) d->libraryModel->refreshRow(ligne);
    }
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteursDiffere();
}

void ControleurEspaceDeveloppement::apresValidationDeveloppement(qint64 id, const engine::DevelopParams& avant, bool pipetteBalance) {
    if (d->libraryModel != nullptr) {
        const int ligne = d->libraryModel->rowForId(id);
        if (ligne >= 0) d->libraryModel->refreshRow(ligne);
    }
    synchroniserSelection(id, avant, pipetteBalance);
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteursDiffere();
}

}  // namespace vantorel
