// A published gallery recorded in the catalogue as a published set, with the
// fingerprint of each photo as it was published.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/service_galeries.h"
#include "ui/shell/service_publication.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/taches.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace vantorel {

// Writes a published gallery into a catalogue as one set, a row per photo and a first log entry.
// The options text, render profile and fingerprints are worked out by the caller's thread, then
// handed to a write that fills a shared tally. The end handler reads the tally to word the status
// line and refresh the panels. The write goes to the open catalogue's writer, or to the task pool
// when the target is another catalogue or there is no writer.
void ControleurSorties::recordPublishedSet(const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                    const QString& adresse) {
    enregistrerEnsemblePublie(d->catalog, d->bibliotheque->source.collection(), options, photos, adresse);
}

void ControleurSorties::enregistrerEnsemblePublie(const std::shared_ptr<Catalog>& cible, qint64 collection,
                                           const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                           const QString& adresse) {
    const std::shared_ptr<ServicePublication> service = d->services.publication;
    if (!cible || !service) return;

    const QString texteOptions = service->optionsEnsemble(options);
    // One render profile serves the whole set. It is derived from the same options text that is
    // stored with the set, so the fingerprints and the saved options agree.
    const std::any profilRendu = service->profilRendu(texteOptions);

    Catalog::PublishedSetRecord ensemble;
    ensemble.id = -1;
    // The slug stands in for a missing title: an empty title with the slug "mariage" gives the
    // name "mariage".
    ensemble.name = (options.titre.isEmpty() ? options.slug : options.titre).toStdString();
    ensemble.type = "galerie";
    // The profile is recognised by its public base, and the first match wins. With no match,
    // profileId keeps its default value.
    if (!options.basePubliqueCible.isEmpty())
        for (const ProfilGalerie& profil : service->profils())
            if (!profil.basePublique.isEmpty() && profil.basePublique == options.basePubliqueCible) {
                ensemble.profileId = profil.id.toStdString();
                break;
            }
    ensemble.remotePath = options.slug.toStdString();
    ensemble.publicUrl = adresse.toStdString();
    ensemble.sourceCollectionId = collection;
    ensemble.options = texteOptions.toStdString();

    // The fingerprints are taken here; the rows are written on the writer's
    // thread, behind the writes asked before.
    struct Ligne {
        std::int64_t photo = -1;
        std::string nom;
        std::string empreinte;
    };
    std::vector<Ligne> lignes;
    lignes.reserve(std::size_t(photos.size()));
    for (const PhotoRecord& photo : photos)
        lignes.push_back({photo.id, photo.file_name.str(), service->empreinte(profilRendu, photo).toStdString()});
    const QString compte = compteEtNom(int(photos.size()), tr("photo"));
    struct Bilan {
        bool dejaEnregistre = false;
        int echecs = 0;
        bool journalRefuse = false;
    };
    // Shared because the write and the end handler are separate lambdas: the first fills it, the
    // second reads it afterwards.
    auto bilan = std::make_shared<Bilan>();
    auto ecriture = [ensemble, lignes = std::move(lignes),
                     journal = tr("Publication initiale%1: %2").arg(theme::kNbsp, compte).toStdString(),
                     bilan](Catalog& c) -> std::string {
        // The slug identifies a set. Searching inside the write lets it see sets recorded by
        // writes queued ahead of it.
        for (const Catalog::PublishedSetRecord& existant : c.listPublishedSets())
            if (existant.remotePath == ensemble.remotePath) {
                bilan->dejaEnregistre = true;
                return {};
            }
        std::string message;
        const std::optional<std::int64_t> id = c.createPublishedSet(ensemble, &message);
        // Failing to create the set refuses the whole recording, with a text that must not be
        // empty since fin reads that as success. Later failures are tallied instead, because the
        // set exists by then.
        if (!id) return message.empty() ? std::string("enregistrement impossible") : message;
        // A photo row that fails would be republished as new next time:
        // counted and said.
        for (const Ligne& l : lignes)
            if (!c.setPublishedPhoto(*id, l.photo, l.nom, l.empreinte)) ++bilan->echecs;
        bilan->journalRefuse = !c.appendPublishedLog(*id, journal);
        return {};
    };
    auto fin = [this, bilan, nom = QString::fromStdString(ensemble.name), compte](const QString& refus) {
        if (!refus.isEmpty()) {
            d->etat->updateStatus(tr("Ensemble publié%1: échec de l'enregistrement (%2)").arg(theme::kNbsp, refus));
            return;
        }
        // Published again under the same slug: nothing written, nothing said.
        if (bilan->dejaEnregistre) return;
        // The count is of photos published, not rows stored: with 40 photos and 2 failed rows, the
        // line gives 40 and then adds the 2.
        QString texte = tr("Ensemble publié créé%1: %2 (%3)").arg(theme::kNbsp, nom, compte);
        if (bilan->echecs > 0)
            texte += tr(", %1 en échec d'enregistrement").arg(compteEtNom(bilan->echecs, tr("photo")));
        if (bilan->journalRefuse) texte += tr(", historique non enregistré");
        d->etat->updateStatus(texte);
        if (const std::shared_ptr<ServiceGaleries> galeries = d->services.galeries) galeries->actualiserGaleries();
        rafraichirEspacesGaleries();
    };

    // The writer belongs to the open catalogue, so a run that ends after a switch must not use it.
    if (cible == d->catalog && d->ecrivain) {
        // Its end is told even after another catalogue was opened.
        ++d->ecrituresFenetre;
        d->ecrivain->ecrire([cible, ecriture = std::move(ecriture)] { return ecriture(*cible); }, fenetre_,
                            [this, fin = std::move(fin)](const QString& refus) {
                                --d->ecrituresFenetre;
                                fin(refus);
                                fenetre_->relisterSiEcrit();
                            });
        return;
    }
    // The catalogue the run started on is no longer the open one: its write
    // goes to the writes' pool.
    QPointer<MainWindow> fenetre(fenetre_);
    taches::lancer(taches::Pool::Ecritures, [cible, ecriture = std::move(ecriture), fin = std::move(fin), fenetre] {
        std::string refus;
        // An exception caught here becomes a text, so fin reports it like any other refusal.
        try {
            refus = ecriture(*cible);
        } catch (const std::exception& e) {
            refus = std::string("écriture interrompue : ") + e.what();
        }
        // Posted to the application object so that the call runs on the main thread. The window is
        // tested there, just before fin touches its state.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [fenetre, fin, refus = QString::fromStdString(refus)] {
                if (fenetre) fin(refus);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vantorel
