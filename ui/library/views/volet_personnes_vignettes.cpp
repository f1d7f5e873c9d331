// The round face thumbnails of the people list: square crops around the
// faces shown, cut from the photo files on the thumbnails' pool, each file
// decoded once per loading.
#include "ui/library/views/volet_personnes.h"
#include "ui/library/views/volet_personnes_p.h"

#include <QIcon>
#include <QListWidget>
#include <QPixmap>

#include <algorithm>

#include "ai/image_tools.h"
#include "people/analyse_visages.h"

namespace vantorel {

namespace {

// Loads each file once (the plane the analysis saw, so that the boxes fit
// it), files side by side on the pool; stops between files once cancelled.
QHash<qint64, QImage> produireVignettesPersonnes(const std::vector<personnes::FichierVignettes>& fichiers,
                                                 const CancelToken& jeton) {
    std::vector<QHash<qint64, QImage>> parFichier(fichiers.size());
    taches::enParallele(taches::Pool::Vignettes, int(fichiers.size()), [&](int i) {
        if (jeton.cancelled()) return;
        const personnes::FichierVignettes& fichier = fichiers[std::size_t(i)];
        ai::PlanF32 plan;
        if (!people::chargerImagePourVisages(fichier.chemin, &plan, nullptr)) return;
        for (const personnes::DemandeVignette& dv : fichier.visages) {
            QImage image = personnes::vignetteVisage(plan, dv.x0, dv.y0, dv.x1, dv.y1);
            if (!image.isNull()) parFichier[std::size_t(i)].insert(dv.visage, std::move(image));
        }
    });
    QHash<qint64, QImage> toutes;
    for (QHash<qint64, QImage>& h : parFichier) toutes.insert(h);
    return toutes;
}

}  // namespace

void VoletPersonnes::chargerVignettes() {
    if (!indexOuvert() || d->liste.affichees.empty() || d->vignettesEnCours) return;
    const bool manque = std::any_of(d->liste.representatifs.cbegin(), d->liste.representatifs.cend(),
                                    [this](qint64 visage) { return !d->vignettes.contains(visage); });
    if (!manque) return;
    QHash<qint64, std::string> chemins;
    for (const people::PhotoIndexee& photo : d->indexPersonnes.listerPhotos()) chemins.insert(photo.id, photo.chemin);
    std::vector<personnes::FichierVignettes> fichiers = personnes::vignettesAFaire(d->liste, chemins, d->vignettes);
    if (fichiers.empty()) return;
    d->vignettesEnCours = true;
    const qint64 generation = d->generationVignettes;
    d->tacheVignettes->lancer(
        [fichiers = std::move(fichiers)](const CancelToken& jeton) {
            return produireVignettesPersonnes(fichiers, jeton);
        },
        [this, generation](QHash<qint64, QImage> resultat) {
            d->vignettesEnCours = false;
            if (generation != d->generationVignettes) return;
            d->vignettes.insert(resultat);
            poserIcones();
        });
}

void VoletPersonnes::poserIcones() {
    for (int i = 0; i < d->liste_->count(); ++i) {
        QListWidgetItem* item = d->liste_->item(i);
        const QImage image = d->vignettes.value(item->data(rolespersonnes::Visage).toLongLong());
        if (!image.isNull()) item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
}

void VoletPersonnes::arreterVignettes() {
    if (!d->vignettesEnCours) return;
    d->tacheVignettes->annuler();
    d->tacheVignettes->attendre();
    d->vignettesEnCours = false;
}

}  // namespace vantorel
