// The open photo's side of the render scheduler: the base load of an
// opening (the neighbour store's master, else the file decoded), the render
// kept for it, and what goes when another photo comes or a render is refused.

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "engine/proxy/develop_loading.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

namespace {

// The base load job: works only on its captured copies and shared state.
std::shared_ptr<ImageBuffer> chargerBaseFichier(const QString& chemin,
                                                const std::shared_ptr<rendu::MagasinMaitres>& etat,
                                                const std::shared_ptr<std::atomic<qint64>>& jeton,
                                                qint64 valeurJeton,
                                                const std::shared_ptr<EtatChargement>& chargement) {
    // This one check governs both uses of the store: a path absent here is neither looked up now
    // nor inserted after the decode, even if the file has appeared meanwhile.
    const bool existe = QFileInfo::exists(chemin);
    if (existe) {
        if (std::shared_ptr<ImageBuffer> stocke = rendu::MagasinMaitres::lire(etat, chemin)) return stocke;
    }
    const QByteArray local = QFile::encodeName(chemin);
    struct stat st {};
    // st_blocks counts units of 512 bytes, so a file holding fewer bytes on disk than its size has
    // content not yet local. With 8 blocks, 4096 bytes against a size of 40,000,000 passes; 24
    // blocks, 12,288 bytes, for a size of 10,000 does not. The test only drives what is published
    // and never skips the load.
    if (::stat(local.constData(), &st) == 0 && st.st_size > 0 && qint64(st.st_blocks) * 512 < qint64(st.st_size)) {
        // The size is stored ahead of publier, so it is in place when the new state goes out.
        chargement->tailleTelechargement.store(QFileInfo(chemin).size());
        chargement->publier(0, 2);
    }
    auto annule = [&] {
        if (jeton->load(std::memory_order_acquire) != valeurJeton) return true;
        return chargement->arretDemande.load();
    };
    // Only the result 2 ends the job here. Any other goes on to the decode, which reports an
    // unreadable file by an empty optional.
    if (ThumbnailLoader::hydraterFichier(chemin, true, annule, PlacesDeLectureNuage::partagees()) == 2)
        return nullptr;
    // Last point where the load can stop, since the decode is not given annule. If the token
    // changes during the decode, the master still enters the store under its own path.
    if (annule()) return nullptr;
    chargement->publier(0, 3);
    std::string erreur;
    std::optional<ImageBuffer> image = loadLinearForDevelop(chemin.toStdString(), true, &erreur,
                                                            DecodeOptions::Demosaic(0), false, nullptr);
    if (!image) return nullptr;
    auto base = std::make_shared<ImageBuffer>(std::move(*image));
    if (existe) rendu::MagasinMaitres::inserer(etat, chemin, base);
    return base;
}

}  // namespace

// Only this object's shares are released: a job that captured a master keeps it alive until it
// ends. enCours must go too, or assurerMaitre would return early for the next photo as if its load
// were already running.
void RenderScheduler::oublierPhoto() {
    base_.reset();
    oublierGestes();
    maitre_.image.reset();
    maitre_.enCours = false;
    image_ = QImage();
    apercuRapide_ = QImage();
    edr_->oublier();
}

void RenderScheduler::marquerPhoto() {
    // Jobs compare the value they captured with this shared token: one started under 7 stops at
    // its next check once 8 is stored. This has to come before chargerBaseOuverte, which reads the
    // token to give its job the value to compare. The release store pairs with the jobs' acquire
    // loads.
    prefetch_->jeton->store(qint64(photoGen()), std::memory_order_release);
}

bool RenderScheduler::prendreRenduGarde(const engine::DevelopParams& reglages) {
    if (session_ == nullptr || !session_->photo()) return false;
    const QString chemin = QString::fromStdString(session_->photo()->file_path.str());
    if (QFileInfo::exists(chemin)) {
        const auto magasin = prefetch_->magasin;
        // The lookup receives what a RenduGarde records: the master now in the store, the
        // settings, the ISO and the engine.
        apercuRapide_ = rendu::MagasinMaitres::renduGarde(magasin, chemin, rendu::MagasinMaitres::lire(magasin, chemin),
                                                          reglages, isoPhoto(), rendu::MoteurRendu::courant());
    }
    return !apercuRapide_.isNull();
}

void RenderScheduler::chargerBaseOuverte() {
    if (session_ == nullptr || !session_->photo() || toile_ == nullptr) return;
    const QString chemin = QString::fromStdString(session_->photo()->file_path.str());
    // Read here and not in the job: a job reading it late could pick up the next photo's value and
    // never see itself outdated.
    const qint64 jeton = prefetch_->jeton->load(std::memory_order_acquire);
    chargerBase(
        [chemin, magasin = prefetch_->magasin, partage = prefetch_->jeton, jeton,
         chargement = toile_->chargement()](const CancelToken&) {
            return chargerBaseFichier(chemin, magasin, partage, jeton, chargement);
        },
        [this](std::shared_ptr<ImageBuffer> base) {
            // The photo may have closed during the load, and then the buffer is dropped. A failed
            // or cancelled load delivers null, which replaces base_ as well. baseChargee follows
            // in each case, so its receivers have to test the base.
            if (session_->photo()) base_ = std::move(base);
            emit baseChargee();
        });
}

}  // namespace vantorel
