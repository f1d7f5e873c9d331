// Results of the assisted sorting of an import: its progress on job card 1,
// then the proposed flags written where the user left the photo alone.
#include "ui/shell/main_window.h"

#include <QProgressBar>
#include <QSet>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

void MainWindow::majProgressionTri(const QString& texte) {
    QProgressBar* barre = barreImport;
    if (barre == nullptr || pileTravaux == nullptr) return;
    if (!texte.isEmpty()) texteImport = texte;
    barre->setAccessibleDescription(texteImport);
    barre->setToolTip(texteImport);
    pileTravaux->montrer(1);
    pileTravaux->rafraichir();
}

void MainWindow::onImportTriProgression(int fait, int total) {
    const QString phase = phaseTri.isEmpty() ? tr("Tri assisté") : phaseTri;
    texteImport = tr("%1%2: %3 sur %4").arg(phase, theme::kNbsp, QString::number(fait), QString::number(total));
    majProgressionTri(texteImport);
    QProgressBar* barre = barreImport;
    if (barre != nullptr) {
        if (barre->maximum() != total) barre->setRange(0, total);
        barre->setValue(fait);
    }
    if (pileTravaux != nullptr) pileTravaux->rafraichir();
}

void MainWindow::onImportTriTermine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus,
                                    const QList<qint64>& idsRejetes) {
    triImportAffiche = false;
    if (pileTravaux != nullptr) pileTravaux->retirerApresSucces(1);
    if (!catalog || QString::fromStdString(catalog->catalogPath()) != catalogueTriImport) {
        updateStatus(tr("Tri de l'import annulé%1: le catalogue a changé.").arg(theme::kNbsp), Ordinaire);
        declencherTriSuivant();
        return;
    }

    // The proposals for photos whose flag is still the one the sorting saw;
    // rejections first, each photo once.
    std::vector<Catalog::FlagChange> changements;
    QSet<qint64> vus;
    auto proposer = [&](qint64 id, int drapeau) {
        const auto avant = drapeauxAvantTri.constFind(id);
        if (avant == drapeauxAvantTri.constEnd() || vus.contains(id)) return;
        const std::optional<PhotoRecord> photo = catalog->photoById(id);
        if (!photo || photo->flag != *avant) return;
        vus.insert(id);
        changements.push_back({id, *avant, drapeau});
    };
    for (qint64 id : idsRejetes) proposer(id, -1);
    for (qint64 id : idsRetenus) proposer(id, 1);

    // One transaction for the whole list; when it is refused, photo by photo,
    // so that one flag changed meanwhile does not cost the others theirs.
    QList<qint64> poses;
    int echecs = 0;
    if (!changements.empty() && catalog->setFlagsIfUnchanged(changements)) {
        for (const Catalog::FlagChange& c : changements) poses << c.photoId;
    } else {
        for (const Catalog::FlagChange& c : changements) {
            if (catalog->setFlagsIfUnchanged({c})) {
                poses << c.photoId;
                continue;
            }
            const std::optional<PhotoRecord> photo = catalog->photoById(c.photoId);
            if (photo && photo->flag == c.expectedFlag) ++echecs;  // refused, not overtaken by the user
        }
    }
    for (const Catalog::FlagChange& c : changements)
        if (poses.contains(c.photoId)) drapeauxAvantTri[c.photoId] = c.newFlag;

    if (libraryModel != nullptr) {
        for (const QList<qint64>* liste : {&idsRejetes, &idsRetenus})
            for (qint64 id : *liste) {
                const int ligne = libraryModel->rowForId(id);
                if (ligne >= 0) libraryModel->refreshRow(ligne);
            }
    }
    updateGridToolbarSelection();
    if (sourcesPanel != nullptr) sourcesPanel->refresh();
    applyFilters();
    // The sidecars of the photos the sorting flagged, not of the selection.
    maybeAutoWriteXmp(poses);

    if (echecs == 0)
        updateStatus(tr("Tri de l'import%1: %2, %3, %4.")
                         .arg(theme::kNbsp, compteEtNom(retenues, tr("retenue")), compteEtNom(rejetees, tr("rejetée")),
                              // invariable: the count helper would add an "s"
                              QStringLiteral("%1 %2").arg(sansAvis).arg(tr("sans avis"))),
                     Ordinaire);
    else
        updateStatus(tr("Tri de l'import%1: %2 drapeaux non posés (catalogue verrouillé ?).")
                         .arg(theme::kNbsp, QString::number(echecs)),
                     Important);
    declencherTriSuivant();
}

}  // namespace vantorel
