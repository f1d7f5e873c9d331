// Removal of the selection from the catalogue (files stay on disk, proxies
// go) and the duplicate search with its results dialog.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include "ui/shell/widgets/theme.h"

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/progression_annulable.h"
#include "ui/shell/service_doublons.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include <unordered_set>

namespace vantorel {

// Takes selected photos out of the catalogue, and searches the catalogue for duplicates. A removal
// asks first, then lists the proxies and deletes the photos in one write; its end handler drops
// the proxies and reloads the list. A search runs on a worker thread that posts its progress and
// result to the window, while an atomic flag carries a cancel request the other way. Both hold on
// to the catalogue they began with, since another may be opened meanwhile.
std::vector<qint64> ControleurSorties::proxysARetirer(Catalog& catalogue, const std::vector<qint64>& ids) {
    // The selected photos, then the copies that leave with their master.
    std::vector<qint64> liste;
    // Keeps the first occurrence and the order: ids 5, 7, 5 with copies 7 and 9 give 5, 7, 9. A
    // copy selected along with its master is thus listed once.
    std::unordered_set<qint64> vus;
    for (qint64 id : ids)
        if (vus.insert(id).second) liste.push_back(id);
    for (qint64 copie : catalogue.virtualCopiesOf(std::vector<std::int64_t>(ids.begin(), ids.end())))
        if (vus.insert(copie).second) liste.push_back(copie);
    return liste;
}

void ControleurSorties::removeSelectionFromCatalog() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    // Taken before the dialog opens, so the photos removed are those counted in its question,
    // whatever happens to the selection afterwards.
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.isEmpty()) {
        d->etat->updateStatus(tr("Retirer du catalogue%1: aucune photo sélectionnée").arg(theme::kNbsp));
        return;
    }
    QMessageBox boite(fenetre_);
    boite.setObjectName(QStringLiteral("confirmationRetrait"));
    boite.setIcon(QMessageBox::Question);
    boite.setWindowTitle(tr("Retirer du catalogue"));
    boite.setText(tr("Retirer %1 du catalogue").arg(compteEtNom(int(records.size()), tr("photo"))));
    boite.setInformativeText(tr("Les fichiers restent sur le disque."));
    QPushButton* retirer = boite.addButton(tr("Retirer du catalogue"), QMessageBox::AcceptRole);
    QPushButton* annuler = boite.addButton(QMessageBox::Cancel);
    annuler->setText(tr("Annuler"));
    // Cancel is both the default and the Escape button, so neither Enter nor Escape removes
    // anything.
    boite.setDefaultButton(annuler);
    boite.setEscapeButton(annuler);
    boite.exec();
    if (boite.clickedButton() != retirer) return;
    // The dialog ran the event loop: the catalogue may have changed meanwhile.
    if (!d->catalog) return;
    const std::shared_ptr<Catalog> catalogue = d->catalog;

    std::vector<qint64> ids;
    ids.reserve(size_t(records.size()));
    for (const PhotoRecord& r : records) ids.push_back(r.id);
    // The proxies are listed and the photos removed behind the writes queued
    // before, on the catalogue's writer.
    struct Issue {
        std::vector<qint64> proxys;
        std::int64_t retirees = 0;
        bool aucune = false;  // nothing removed and no message: said in the interface's language
    };
    auto issue = std::make_shared<Issue>();
    fenetre_->ecrireAuCatalogue(
        [ids = std::move(ids), issue](Catalog& c) {
            // Must come before the removal: the copies leave with their masters and could not be
            // looked up afterwards.
            issue->proxys = proxysARetirer(c, ids);
            std::string erreur;
            issue->retirees = c.removeFromCatalog(std::vector<std::int64_t>(ids.begin(), ids.end()), &erreur);
            if (issue->retirees > 0) return std::string();
            // Nothing removed and no error must still count as a refusal, and an empty text would
            // mean success. The "-" fills that place and is not shown, because the end handler
            // tests aucune before it looks at the text.
            issue->aucune = erreur.empty();
            return erreur.empty() ? std::string("-") : erreur;
        },
        [this, catalogue, issue](const QString& refus) {
            if (issue->aucune) {
                d->etat->updateStatus(tr("Retrait du catalogue%1: aucune photo retirée").arg(theme::kNbsp));
                return;
            }
            if (!refus.isEmpty()) {
                d->etat->updateStatus(tr("Retrait du catalogue%1: %2").arg(theme::kNbsp, refus));
                return;
            }
            // Proxies go only after the photos have left the catalogue, so a refused write leaves
            // them in place. The store is found from the catalogue that was written to, even if
            // another is open now.
            if (auto magasin = proxy::magasinPourCatalogue(catalogue->catalogPath()))
                magasin->retirer(std::vector<long long>(issue->proxys.begin(), issue->proxys.end()));
            // The photo open in detail may be one of those removed, so that view is left before
            // the list is rebuilt.
            if (d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement) d->developpement->leaveDetail();
            if (d->sourceListe != nullptr)
                d->bibliotheque->applyFilters();
            else
                d->libraryModel->reload();
            if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteurs();
            // The total is 64 bits wide and the wording takes an int: anything above 2,147,483,647
            // is held at that bound instead of wrapping.
            const int n = int(std::min<std::int64_t>(issue->retirees, std::numeric_limits<int>::max()));
            d->etat->updateStatus(tr("%1 %2 du catalogue (fichiers conservés sur le disque)")
                             .arg(compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("retirée"))));
        });
}

// With 3 groups and 0 fingerprints the text stops after the groups; with 3 and 12 it adds the 12
// computed fingerprints in brackets.
QString ControleurSorties::resumeDoublons(int groupes, int empreintes) {
    QString texte = tr("Doublons%1: %2 %3")
                        .arg(theme::kNbsp, compteEtNom(groupes, tr("groupe")), accorderAdjectif(groupes, tr("proposé")));
    if (empreintes > 0)
        texte += tr(" (%1 %2)").arg(compteEtNom(empreintes, tr("empreinte")), accorderAdjectif(empreintes, tr("calculée")));
    return texte;
}

namespace {

// The search thread's object: its cancel flag lives as long as the search.
struct RechercheDoublons : QObject {
    std::atomic<bool> annulation{false};
};

}  // namespace

// Prepares the dialog and the thread, then returns while the search goes on; the results arrive
// later through fin. A second request during a search gets a message only.
void ControleurSorties::findDuplicates() {
    if (!d->catalog || !fenetre_->ensureWritable() || !d->services.doublons) return;
    if (d->doublonsThread_.fil != nullptr) {
        d->etat->updateStatus(tr("Recherche de doublons déjà en cours…"));
        return;
    }
    // Read at each start, so a changed setting applies from the next search. 6 is used when none
    // is stored.
    const int seuil = QSettings().value(QStringLiteral("bibliotheque/doublonsSeuilHamming"), 6).toInt();
    // The search and its results hold the catalogue they started with.
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    const std::shared_ptr<ServiceDoublons> service = d->services.doublons;

    // The 0 to 0 range shows a busy bar until avancer supplies a total.
    auto* dialogue = new QProgressDialog(tr("Analyse des empreintes (doublons par contenu)…"), tr("Annuler"), 0, 0, fenetre_);
    dialogue->setObjectName(QStringLiteral("progressionDoublons"));
    dialogue->setWindowModality(Qt::WindowModal);
    dialogue->setMinimumDuration(0);
    // Without these two settings the dialog would close or reset itself at its maximum, although
    // the search may still have work to do. fin takes it down instead.
    dialogue->setAutoClose(false);
    dialogue->setAutoReset(false);
    poserBoutonAnnulerProgression(dialogue);

    auto* recherche = new RechercheDoublons;
    taches::FilOuvrier& fil = d->doublonsThread_.commencer(recherche, QStringLiteral("doublons"));
    // The flag lives in the worker object; this pointer is how the Cancel button reaches it from
    // the window's thread.
    d->doublonsThread_.annulation = &recherche->annulation;

    QPointer<QProgressDialog> progression(dialogue);
    QObject::connect(dialogue, &QProgressDialog::canceled, fenetre_, [this] {
        if (d->doublonsThread_.annulation != nullptr) d->doublonsThread_.annulation->store(true);
    });
    QPointer<MainWindow> fenetre(fenetre_);
    // Runs on the window's thread for a finished, failed or cancelled search, and removes the
    // progress dialog before anything else is shown.
    auto fin = [this, progression, catalogue, service](const ResultatDoublons& resultat) {
        if (progression) {
            progression->reset();
            progression->deleteLater();
        }
        if (!resultat.erreur.isEmpty()) {
            d->etat->updateStatus(tr("Doublons%1: %2").arg(theme::kNbsp, resultat.erreur));
            return;
        }
        QList<VueGroupeDoublons> vues;
        for (const GroupeDoublons& groupe : resultat.groupes) {
            VueGroupeDoublons vue;
            for (qint64 id : groupe) {
                EntreeDoublon e;
                e.id = id;
                // A photo no longer found in the catalogue keeps its id and leaves the other
                // fields at their defaults.
                if (const auto r = catalogue->photoById(id)) {
                    e.chemin = QString::fromStdString(r->file_path.str());
                    e.nom = QString::fromStdString(r->file_name.str());
                    e.reglages = QString::fromStdString(r->develop_params.str());
                    e.ressources = r->resources;
                }
                vue << e;
            }
            vues << vue;
        }
        d->etat->updateStatus(resumeDoublons(int(vues.size()), resultat.empreintesCalculees));
        const int piles = service->montrerGroupes(*catalogue, vues, fenetre_);
        // Stacks made in a catalogue the window no longer shows change nothing here.
        if (piles > 0 && catalogue == d->catalog) {
            if (d->sourceListe != nullptr)
                d->bibliotheque->applyFilters();
            else if (d->libraryModel != nullptr)
                d->libraryModel->reload();
            d->etat->updateStatus(tr("%1 %2 de doublons").arg(compteEtNom(piles, tr("pile")), accorderAdjectif(piles, tr("créée"))));
        }
    };
    const auto chercher = [fenetre, recherche, f = &fil, catalogue, service, seuil, progression, fin] {
        // Called during the search, so it posts instead of touching the dialog directly. The
        // dialog may be gone when the posted call runs, hence the test there.
        auto avancer = [fenetre, progression](int faits, int total) {
            QMetaObject::invokeMethod(
                fenetre.data(),
                [progression, faits, total] {
                    if (!progression) return;
                    // A negative total becomes 0, which is the busy range. The maximum is set
                    // first so that the value falls within the new range.
                    progression->setMaximum(std::max(0, total));
                    progression->setValue(faits);
                },
                Qt::QueuedConnection);
        };
        ResultatDoublons resultat = service->chercher(catalogue, seuil, recherche->annulation, avancer);
        // A cancelled search may have found only part of the groups, so they are dropped and fin
        // reports zero.
        if (recherche->annulation.load()) resultat.groupes.clear();
        QMetaObject::invokeMethod(fenetre.data(), [fin, resultat = std::move(resultat)] { fin(resultat); },
                                  Qt::QueuedConnection);
        f->quitter();
    };
    auto jeton = std::make_shared<RegistreTaches::Jeton>(d->tachesFenetre.ouvrir(tr("Recherche de doublons")));
    // Installed before demarrer, so that even a search that ends at once finds it. It releases the
    // task entry, then closes the thread's bookkeeping.
    fil.quandFini(d->doublonsThread_.suivi.get(), [this, jeton] {
        jeton->reset();
        d->doublonsThread_.finir();
    });
    fil.demarrer(chercher);
}

}  // namespace vantorel
