// The dock's decisions on its candidates: reject one or every checked one,
// undo the last reject (retrying only what the catalogue refused), keep, set
// aside.
#include "auto/vues/tri_assiste_dock.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>

#include "catalog/catalog.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Takes a row out of the list and its widget out of the layout, without touching the catalogue,
// the store or the undo history. An unknown id has no effect.
void TriAssisteDock::retirer(qint64 id) {
    const auto it = std::find_if(lignes.begin(), lignes.end(), [id](const Ligne& l) { return l.candidat.photoId == id; });
    if (it == lignes.end()) return;
    if (it->widget != nullptr) {
        it->widget->hide();
        dispositionLignes->removeWidget(it->widget);
        // deleteLater keeps the widget alive until the event loop runs again; without its name, a
        // search by object name no longer finds it in that interval.
        it->widget->setObjectName(QString());
        // Deferred because the call may come from a signal of a button inside this very widget.
        it->widget->deleteLater();
    }
    lignes.erase(it);
}

// Writes the flag first: if the catalogue refuses it, the row, the history and the saved candidate
// stay as they were. A success forms an undo group of one photo.
bool TriAssisteDock::rejeter(qint64 id) {
    const tri::Candidat* c = candidat(id);
    if (c == nullptr) return false;
    Catalog* catalogue = catalogueDeLAnalyse();
    if (catalogue == nullptr) return false;
    const std::optional<PhotoRecord> photo = catalogue->photoById(id);
    if (!photo) return false;
    const int avant = photo->flag;
    if (!catalogue->setFlag(id, -1)) {
        messageEtat = tr("Échec d'écriture du drapeau (disque plein ou catalogue verrouillé%1?)").arg(theme::kNbsp);
        majEtat();
        return false;
    }
    historiqueRejets.push_back({DrapeauAvant{id, avant}});
    // Copied before retirer erases the row, after which c must not be used any more.
    candidatsRejetes[id] = *c;
    retirer(id);
    if (contexte.drapeauxModifies) contexte.drapeauxModifies({id});
    messageEtat = tr("Photo rejetée. «\u00a0" "Annuler\u00a0» lui rend son drapeau.");
    majEtat();
    return true;
}

// Rejects the checked candidates as one undo group. A refused write does not stop the loop: with 3
// checked and one refused, the result is 2, the group holds 2 entries, and the third photo stays
// in the list while the message reports the failure.
int TriAssisteDock::rejeterCoches() {
    Catalog* catalogue = catalogueDeLAnalyse();
    if (catalogue == nullptr) return 0;
    std::vector<DrapeauAvant> groupe;
    QList<qint64> rejetes;
    bool echec = false;
    for (qint64 id : candidatsAffiches()) {
        if (!coches.value(id, false)) continue;
        const std::optional<PhotoRecord> photo = catalogue->photoById(id);
        if (!photo) continue;
        if (!catalogue->setFlag(id, -1)) {
            echec = true;
            continue;
        }
        // photo was read before setFlag, so this is the earlier flag, the one an undo must write
        // back.
        groupe.push_back({id, photo->flag});
        rejetes << id;
        if (const tri::Candidat* c = candidat(id)) candidatsRejetes[id] = *c;
        retirer(id);
    }
    if (!groupe.empty()) historiqueRejets.push_back(std::move(groupe));
    if (!rejetes.isEmpty() && contexte.drapeauxModifies) contexte.drapeauxModifies(rejetes);
    if (echec)
        messageEtat = tr("Échec d'écriture d'un drapeau (disque plein ou catalogue verrouillé%1?)").arg(theme::kNbsp);
    else if (rejetes.isEmpty())
        messageEtat = tr("Aucun candidat coché.");
    else
        messageEtat = tr("%1. «\u00a0" "Annuler\u00a0» leur rend leur drapeau.")
                          .arg(rejetes.size() == 1 ? tr("1 photo rejetée") : tr("%1 photos rejetées").arg(rejetes.size()));
    majEtat();
    return int(rejetes.size());
}

// Undoes the most recent group and returns true only if every flag was written back. With a group
// of 3 and one refusal, two rows return, the group shrinks to the refused entry and the result is
// false; the next call retries that entry alone.
bool TriAssisteDock::annulerDernierRejet() {
    if (historiqueRejets.empty()) return false;
    Catalog* catalogue = catalogueDeLAnalyse();
    if (catalogue == nullptr) return false;
    const std::vector<DrapeauAvant> groupe = historiqueRejets.back();
    QList<qint64> rendus;
    std::vector<DrapeauAvant> refuses;
    for (const DrapeauAvant& e : groupe) {
        if (!catalogue->setFlag(e.photoId, e.drapeau)) {
            refuses.push_back(e);
            continue;
        }
        rendus << e.photoId;
        const auto it = candidatsRejetes.find(e.photoId);
        // The flag is restored even when no candidate was saved for the photo; only the row is
        // then missing.
        if (it != candidatsRejetes.end()) {
            Ligne ligne;
            ligne.candidat = it->second;
            lignes.push_back(std::move(ligne));
            candidatsRejetes.erase(it);
        }
    }
    // Restored rows were appended at the end, so they are ranked again: recommended rejections
    // first, then those whose confianceForte is 1. Rows (no, 1), (yes, 0), (yes, 1) become (yes,
    // 1), (yes, 0), (no, 1), and equal rows keep their order.
    std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) {
        if (a.candidat.rejetRecommande != b.candidat.rejetRecommande) return a.candidat.rejetRecommande;
        return a.candidat.confianceForte == 1 && b.candidat.confianceForte != 1;
    });
    reconstruireListe();
    if (!rendus.isEmpty() && contexte.drapeauxModifies) contexte.drapeauxModifies(rendus);
    if (refuses.empty()) {
        historiqueRejets.pop_back();
        messageEtat = rendus.size() == 1 ? tr("Rejet annulé, drapeau d'avant rendu.")
                                         : tr("Rejet annulé, drapeaux d'avant rendus.");
        majEtat();
        return true;
    }
    const int nRefuses = int(refuses.size());
    // The refused entries take the group's place at the top of the history, ahead of older
    // rejections.
    historiqueRejets.back() = std::move(refuses);
    if (!rendus.isEmpty())
        messageEtat = tr("Annulation partielle") + theme::kNbsp +
                      tr(": %1 rendus, %2 refusés par le catalogue. Réessayez.")
                          .arg(compteEtNom(int(rendus.size()), tr("drapeau")))
                          .arg(nRefuses);
    else
        messageEtat = tr("Annulation refusée par le catalogue") + theme::kNbsp +
                      tr(": %1 non rendus. Réessayez.").arg(compteEtNom(nRefuses, tr("drapeau")));
    majEtat();
    return false;
}

// Records the id with the candidate's empreinte in the store and leaves the catalogue's flag
// alone. The row goes only after the write succeeds, so a choice that was not saved stays visible
// and can be tried again.
bool TriAssisteDock::garder(qint64 id) {
    const tri::Candidat* c = candidat(id);
    if (c == nullptr) return false;
    bool ok = magasin.estOuvert() && magasin.garder(id, c->empreinte);
    if (ok) {
        retirer(id);
        messageEtat = tr("Photo gardée%1: elle ne sera plus proposée.").arg(theme::kNbsp);
    } else {
        messageEtat =
            tr("Le choix n'a pas pu être enregistré (fichier du tri assisté verrouillé%1?)").arg(theme::kNbsp);
    }
    majEtat();
    return ok;
}

// Nothing is written to the store, the catalogue or the undo history, so a later analysis may
// propose the photo again.
void TriAssisteDock::plusTard(qint64 id) {
    retirer(id);
    messageEtat = tr("Photo mise de côté jusqu'à la prochaine analyse.");
    majEtat();
}

}  // namespace vantorel
