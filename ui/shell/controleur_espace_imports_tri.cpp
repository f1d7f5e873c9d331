// Results of the assisted sorting of an import: its progress on job card 1,
// then the proposed flags written where the user left the photo alone.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_imports.h"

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

void ControleurEspaceImports::majProgressionTri(const QString& texte) {
    QProgressBar* barre = d->etat->barreImport;
    if (barre == nullptr || d->pileTravaux == nullptr) return;
    arretImportPossible = false;  // the sorting is not the import's to stop
    if (!texte.isEmpty()) texteImport = texte;
    barre->setAccessibleDescription(texteImport);
    barre->setToolTip(texteImport);
    d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void ControleurEspaceImports::onImportTriProgression(int fait, int total) {
    const QString phase = phaseTri.isEmpty() ? tr("Tri assisté") : phaseTri;
    texteImport =
        tr("%1%2: %3 sur %4").arg(phase, theme::kNbsp, QString::number(fait), QString::number(total));
    majProgressionTri(texteImport);
    QProgressBar* barre = d->etat->barreImport;
    if (barre != nullptr) {
        if (barre->maximum() != total) barre->setRange(0, total);
        barre->setValue(fait);
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

void ControleurEspaceImports::onImportTriTermine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus,
                                    const QList<qint64>& idsRejetes) {
    triImportAffiche = false;
    if (d->pileTravaux != nullptr) d->pileTravaux->retirerApresSucces(1);
    if (!d->catalog || QString::fromStdString(d->catalog->catalogPath()) != catalogueTriImport) {
        d->etat->updateStatus(tr("Tri de l'import annulé%1: le catalogue a changé.").arg(theme::kNbsp), Ordinaire);
        declencherTriSuivant();
        return;
    }

    // The proposals for photos whose flag is still the one the sorting saw
    // (as the rows show it, queued writes included); rejections first, each
    // photo once. The rows show them at once.
    auto changements = std::make_shared<std::vector<Catalog::FlagChange>>();
    QSet<qint64> vus;
    auto proposer = [&](qint64 id, int drapeau) {
        const auto avant = drapeauxAvantTri.constFind(id);
        if (avant == drapeauxAvantTri.constEnd() || vus.contains(id)) return;
        vus.insert(id);
        changements->push_back({id, *avant, drapeau});
    };
    for (qint64 id : idsRejetes) proposer(id, -1);
    for (qint64 id : idsRetenus) proposer(id, 1);
    for (const Catalog::FlagChange& c : *changements)
        if (const PhotoRecord* r = d->libraryModel != nullptr ? d->libraryModel->recordAt(d->libraryModel->rowForId(c.photoId))
                                                              : nullptr;
            r != nullptr && r->flag == c.expectedFlag)
            d->bibliotheque->afficherMarque(GenreLot::Drapeau, c.photoId, std::to_string(c.newFlag));
    d->bibliotheque->updateGridToolbarSelection();

    struct Issue {
        QList<qint64> poses;
        int echecs = 0;
        std::vector<std::pair<qint64, int>> stockes;  // the flags of the photos not written
    };
    auto issue = std::make_shared<Issue>();
    fenetre_->ecrireAuCatalogue(
        [changements, issue](Catalog& c) {
            // One transaction for the whole list; when it is refused, photo by
            // photo, so that one flag changed meanwhile does not cost the
            // others theirs.
            std::vector<Catalog::FlagChange> possibles;
            for (const Catalog::FlagChange& ch : *changements) {
                const std::optional<PhotoRecord> photo = c.photoById(ch.photoId);
                if (photo && photo->flag == ch.expectedFlag) possibles.push_back(ch);
                else if (photo) issue->stockes.emplace_back(ch.photoId, photo->flag);
            }
            if (!possibles.empty() && c.setFlagsIfUnchanged(possibles)) {
                for (const Catalog::FlagChange& ch : possibles) issue->poses << ch.photoId;
                return std::string();
            }
            for (const Catalog::FlagChange& ch : possibles) {
                if (c.setFlagsIfUnchanged({ch})) {
                    issue->poses << ch.photoId;
                    continue;
                }
                const std::optional<PhotoRecord> photo = c.photoById(ch.photoId);
                if (!photo) continue;
                issue->stockes.emplace_back(ch.photoId, photo->flag);
                if (photo->flag == ch.expectedFlag) ++issue->echecs;  // refused, not overtaken by the user
            }
            return std::string();
        },
        [this, changements, issue, retenues, rejetees, sansAvis](const QString&) {
            for (const Catalog::FlagChange& c : *changements)
                if (issue->poses.contains(c.photoId)) drapeauxAvantTri[c.photoId] = c.newFlag;
            for (const auto& [id, drapeau] : issue->stockes) d->bibliotheque->afficherMarque(GenreLot::Drapeau, id, std::to_string(drapeau));
            d->bibliotheque->updateGridToolbarSelection();
            if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
            d->bibliotheque->applyFilters();
            // The sidecars of the photos the sorting flagged, not of the selection.
            fenetre_->maybeAutoWriteXmp(issue->poses);
            if (issue->echecs == 0)
                d->etat->updateStatus(tr("Tri de l'import%1: %2, %3, %4.")
                                 .arg(theme::kNbsp, compteEtNom(retenues, tr("retenue")),
                                      compteEtNom(rejetees, tr("rejetée")),
                                      // invariable: the count helper would add an "s"
                                      QStringLiteral("%1 %2").arg(sansAvis).arg(tr("sans avis"))),
                             Ordinaire);
            else
                d->etat->updateStatus(tr("Tri de l'import%1: %2 drapeaux non posés (catalogue verrouillé\u00a0?).")
                                 .arg(theme::kNbsp, QString::number(issue->echecs)),
                             Important);
        });
    declencherTriSuivant();
}

}  // namespace vantorel
