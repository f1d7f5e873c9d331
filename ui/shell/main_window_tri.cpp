// Results of the assisted sorting of an import: its progress on job card 1,
// then the proposed flags written where the user left the photo alone.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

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
    QProgressBar* barre = d->etat.barreImport;
    if (barre == nullptr || d->pileTravaux == nullptr) return;
    d->imports.arretImportPossible = false;  // the sorting is not the import's to stop
    if (!texte.isEmpty()) d->imports.texteImport = texte;
    barre->setAccessibleDescription(d->imports.texteImport);
    barre->setToolTip(d->imports.texteImport);
    d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void MainWindow::onImportTriProgression(int fait, int total) {
    const QString phase = d->imports.phaseTri.isEmpty() ? tr("Tri assisté") : d->imports.phaseTri;
    d->imports.texteImport =
        tr("%1%2: %3 sur %4").arg(phase, theme::kNbsp, QString::number(fait), QString::number(total));
    majProgressionTri(d->imports.texteImport);
    QProgressBar* barre = d->etat.barreImport;
    if (barre != nullptr) {
        if (barre->maximum() != total) barre->setRange(0, total);
        barre->setValue(fait);
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

void MainWindow::onImportTriTermine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus,
                                    const QList<qint64>& idsRejetes) {
    d->imports.triImportAffiche = false;
    if (d->pileTravaux != nullptr) d->pileTravaux->retirerApresSucces(1);
    if (!d->catalog || QString::fromStdString(d->catalog->catalogPath()) != d->imports.catalogueTriImport) {
        updateStatus(tr("Tri de l'import annulé%1: le catalogue a changé.").arg(theme::kNbsp), Ordinaire);
        declencherTriSuivant();
        return;
    }

    // The proposals for photos whose flag is still the one the sorting saw;
    // rejections first, each photo once.
    std::vector<Catalog::FlagChange> changements;
    QSet<qint64> vus;
    auto proposer = [&](qint64 id, int drapeau) {
        const auto avant = d->imports.drapeauxAvantTri.constFind(id);
        if (avant == d->imports.drapeauxAvantTri.constEnd() || vus.contains(id)) return;
        const std::optional<PhotoRecord> photo = d->catalog->photoById(id);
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
    if (!changements.empty() && d->catalog->setFlagsIfUnchanged(changements)) {
        for (const Catalog::FlagChange& c : changements) poses << c.photoId;
    } else {
        for (const Catalog::FlagChange& c : changements) {
            if (d->catalog->setFlagsIfUnchanged({c})) {
                poses << c.photoId;
                continue;
            }
            const std::optional<PhotoRecord> photo = d->catalog->photoById(c.photoId);
            if (photo && photo->flag == c.expectedFlag) ++echecs;  // refused, not overtaken by the user
        }
    }
    for (const Catalog::FlagChange& c : changements)
        if (poses.contains(c.photoId)) d->imports.drapeauxAvantTri[c.photoId] = c.newFlag;

    if (d->libraryModel != nullptr) {
        for (const QList<qint64>* liste : {&idsRejetes, &idsRetenus})
            for (qint64 id : *liste) {
                const int ligne = d->libraryModel->rowForId(id);
                if (ligne >= 0) d->libraryModel->refreshRow(ligne);
            }
    }
    updateGridToolbarSelection();
    if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->refresh();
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
        updateStatus(tr("Tri de l'import%1: %2 drapeaux non posés (catalogue verrouillé\u00a0?).")
                         .arg(theme::kNbsp, QString::number(echecs)),
                     Important);
    declencherTriSuivant();
}

}  // namespace vantorel
