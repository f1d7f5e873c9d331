// A published gallery recorded in the catalogue as a published set, with the
// fingerprint of each photo as it was published.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/service_publication.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Records a gallery in the catalogue once it has been published: one row for the set, one per
// photo with its fingerprint, and a log entry. The short form supplies the current catalogue and
// source collection; the long one takes both as arguments and does the work. The set comes first
// because the photo rows and the log need the id it is given.
void MainWindow::recordPublishedSet(const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                    const QString& adresse) {
    enregistrerEnsemblePublie(d->catalog, d->bibliotheque.source.collection(), options, photos, adresse);
}

void MainWindow::enregistrerEnsemblePublie(const std::shared_ptr<Catalog>& cible, qint64 collection,
                                           const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos,
                                           const QString& adresse) {
    const std::shared_ptr<ServicePublication> service = d->services.publication;
    if (!cible || !service) return;
    const std::string slug = options.slug.toStdString();
    // The slug identifies a set: publishing again under a recorded one leaves its row and
    // fingerprints as they are, without a message.
    for (const Catalog::PublishedSetRecord& existant : cible->listPublishedSets())
        if (existant.remotePath == slug) return;

    const QString texteOptions = service->optionsEnsemble(options);
    // Worked out once from the options text that is stored with the set, then shared by the
    // fingerprints of all its photos.
    const std::any profilRendu = service->profilRendu(texteOptions);

    Catalog::PublishedSetRecord ensemble;
    // A placeholder: the real id is the one createPublishedSet() returns.
    ensemble.id = -1;
    ensemble.name = (options.titre.isEmpty() ? options.slug : options.titre).toStdString();
    ensemble.type = "galerie";
    // The first profile with the same public base is kept. Empty bases are excluded on both sides,
    // since two empty strings would match; without a match profileId keeps its default.
    if (!options.basePubliqueCible.isEmpty())
        for (const ProfilGalerie& profil : service->profils())
            if (!profil.basePublique.isEmpty() && profil.basePublique == options.basePubliqueCible) {
                ensemble.profileId = profil.id.toStdString();
                break;
            }
    ensemble.remotePath = slug;
    ensemble.publicUrl = adresse.toStdString();
    ensemble.sourceCollectionId = collection;
    ensemble.options = texteOptions.toStdString();

    std::string message;
    const std::optional<std::int64_t> id = cible->createPublishedSet(ensemble, &message);
    // Without a set id there is nothing to attach photos to, so the reason is shown and no other
    // row is written.
    if (!id) {
        updateStatus(tr("Ensemble publié%1: échec de l'enregistrement (%2)")
                         .arg(theme::kNbsp, QString::fromStdString(message)));
        return;
    }
    // A photo row that fails would be republished as new next time: counted
    // and said.
    int echecs = 0;
    for (const PhotoRecord& photo : photos) {
        const QString empreinte = service->empreinte(profilRendu, photo);
        if (!cible->setPublishedPhoto(*id, photo.id, photo.file_name.str(), empreinte.toStdString())) ++echecs;
    }
    // Counts the photos published, including those whose row failed: 10 photos with 2 failures are
    // announced as 10, followed by the 2.
    const QString compte = compteEtNom(int(photos.size()), tr("photo"));
    cible->appendPublishedLog(*id, tr("Publication initiale%1: %2").arg(theme::kNbsp, compte).toStdString());
    QString texte = tr("Ensemble publié créé%1: %2 (%3)")
                        .arg(theme::kNbsp, QString::fromStdString(ensemble.name), compte);
    if (echecs > 0)
        texte += tr(", %1 en échec d'enregistrement").arg(compteEtNom(echecs, tr("photo")));
    updateStatus(texte);
}

}  // namespace vantorel
