// Opening a photo in the develop view: the per-photo reset and the half-size
// base load (the session opens the photo and its settings).

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/outil_balance_blancs.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"

#include <QFileInfo>
#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "engine/proxy/develop_loading.h"
#include "engine/proxy/proxy_store.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_pipettes.h"
#include "ui/develop/tools/outil_recadrage.h"

namespace vantorel {

namespace {

// The base load job: works only on its captured copies and shared state.
std::shared_ptr<ImageBuffer> chargerBase(const QString& chemin, const std::shared_ptr<DevelopView::MasterPrefetch>& etat,
                                         const std::shared_ptr<std::atomic<qint64>>& jeton, qint64 valeurJeton,
                                         const std::shared_ptr<DevelopView::EtatChargement>& chargement) {
    const bool existe = QFileInfo::exists(chemin);
    if (existe) {
        if (std::shared_ptr<ImageBuffer> stocke = DevelopView::prefetchLire(etat, chemin)) return stocke;
    }
    const QByteArray local = QFile::encodeName(chemin);
    struct stat st {};
    if (::stat(local.constData(), &st) == 0 && st.st_size > 0 && qint64(st.st_blocks) * 512 < qint64(st.st_size)) {
        chargement->tailleTelechargement.store(QFileInfo(chemin).size());
        chargement->publier(0, 2);
    }
    auto annule = [&] {
        if (jeton->load(std::memory_order_acquire) != valeurJeton) return true;
        return chargement->arretDemande.load();
    };
    if (ThumbnailLoader::hydraterFichier(chemin, true, annule, PlacesDeLectureNuage::partagees()) == 2)
        return nullptr;
    if (annule()) return nullptr;
    chargement->publier(0, 3);
    std::string erreur;
    std::optional<ImageBuffer> image = loadLinearForDevelop(chemin.toStdString(), true, &erreur,
                                                            DecodeOptions::Demosaic(0), false, nullptr);
    if (!image) return nullptr;
    auto base = std::make_shared<ImageBuffer>(std::move(*image));
    if (existe) DevelopView::prefetchInserer(etat, chemin, base);
    return base;
}

}  // namespace

std::optional<qint64> DevelopView::idPhotoAffichee() const {
    if (!session_.photo()) return std::nullopt;
    return session_.photo()->id;
}

void DevelopView::setPhoto(const PhotoRecord& photo) {
    flushPendingCommits();
    oublierDosagePreset();
    if (recadrage_->actif()) leaveCropMode(true);
    flushPreviewStore();
    rendus_->nouvellePhoto();

    toile_.poserChargement(std::make_shared<EtatChargement>());
    indicateur_->nouvellePhoto();

    disposition_->bandeauProxy->hide();
    session_.setPhoto(photo);
    surveillerRessources();
    rafraichirInfobulleBase();
    reinitialiserEtatPhoto();
    rendus_->prefetch().jeton->store(qint64(session_.photoGen()), std::memory_order_release);
    selectToolUi(QStringLiteral("edit"));
    if (HistogramPanel* h = disposition_->histogramme) {
        h->setExif(HistogramPanel::formatExif(photo.iso, photo.focal_len, photo.aperture, photo.shutter));
        h->preparerNouvellePhoto();
    }

    syncSlidersFromParams();
    loadAnnotations();
    annotations_->synchroniserBoutons();

    publierChargement(0, 1);
    armerMinuteurChargement();
    // A neighbour the prefetch rendered, or a photo seen a moment ago, shows
    // its kept render at once; others the preview store's or the file's own.
    const QString chemin = QString::fromStdString(photo.file_path.str());
    if (QFileInfo::exists(chemin)) {
        const auto magasin = rendus_->prefetch().magasin;
        rendus_->apercuRapide() =
            rendu::MagasinMaitres::renduGarde(magasin, chemin, rendu::MagasinMaitres::lire(magasin, chemin),
                                              effectiveRenderParams(), photo.iso, rendu::MoteurRendu::courant());
    }
    if (rendus_->apercuRapide().isNull())
        launchPreview();
    else
        majZoneChargement();
    update();

    const qint64 jeton = rendus_->prefetch().jeton->load(std::memory_order_acquire);
    rendus_->chargerBase(
        [chemin, magasin = rendus_->prefetch().magasin, partage = rendus_->prefetch().jeton, jeton,
         chargement = toile_.chargement()](const CancelToken&) {
            return chargerBase(chemin, magasin, partage, jeton, chargement);
        },
        [this](std::shared_ptr<ImageBuffer> base) {
            onBaseLoaded(std::move(base));
            publierEtapeBase();
        });
    lancerScenariosOuverture();
    if (const QString demo = qEnvironmentVariable("ARL_DEVELOP_ATTENTE_DEMO"); !demo.isEmpty()) {
        QTimer::singleShot(1500, this, [this, demo, gen = session_.photoGen()] {
            if (session_.photoGen() == gen) preuveAttenteMasque(demo);
        });
    }
}

void DevelopView::reinitialiserEtatPhoto() {
    rendus_->base().reset();
    if (etatProfondeur_) {
        // The depth image and any stroke belong to the photo left.
        etatProfondeur_->image = QImage();
        etatProfondeur_->cle.clear();
        etatProfondeur_->traitEnCours = false;
    }
    rendus_->etatGeste().dragSource.reset();
    rendus_->etatGeste().basePremierNiveau.reset();
    rendus_->etatGeste().basesEchelons.clear();
    rendus_->etatGeste().cachesRendu.reset();
    rendus_->geste().oublierRejeu();
    rendus_->etatGeste().renduApresApercu = false;
    toile_.oublierMiniatures();
    toile_.oublierTuile();
    rendus_->maitre().image.reset();
    rendus_->maitre().enCours = false;
    rendus_->image() = QImage();
    toile_.effacerPleineRes();

    apercusIA_->annulerApercus();
    apercusIA_->majEtatDebruitage();
    apercusIA_->majEtatDeflou();
    majEtatPoussieres();

    toile_.invaliderPleineRes();
    rendus_->edr().image = QImage();
    rendus_->edr().imageSecondaire = QImage();
    rendus_->edr().imagePleineRes = QImage();
    rendus_->edr().margeAffichee = -1.0f;

    toile_.poserZoom(0, 0.0);
    emit zoomChange();
    toile_.poserFocus(QPointF(0.5, 0.5));
    toile_.arreterPan();
    pipettes_->oublierPhoto();
    oublierGestesEnCours();
    balanceBlancs_->oublierEstimation();
    updateKelvinDisplay();
    desarmerSegDesignation();
    selectionsIA_->oublierDesignation();
    sortirDesignationDetourage();
    selectionsIA_->oublierDetourage();
    masquerZone(true);
    selectionsIA_->arreterSelections();
    annulerPointageMasque();
    if (masquesIA_) {
        masquesIA_->attentePointageModele = false;
        masquesIA_->reperageEnCours = false;
    }
    majPointageMasque();

    avantApres_->oublierPhoto();
    session_.paramsApercu().reset();

    masques_->oublierPhoto();
    oublierMasquesPhoto();
    oublierMasqueVisagePhoto();
    correcteur_->oublierPhoto();
    remplissage_->oublierPhoto();
    annotations_->oublierPhoto();

    rendus_->apercuRapide() = QImage();
    calques_->oublierResultats();
}

void DevelopView::onBaseLoaded(std::shared_ptr<ImageBuffer> base) {
    if (!session_.photo()) return;
    rendus_->base() = std::move(base);
    majBandeauApercuDynamique();
    if (!rendus_->base()) {
        rendus_->messageRendu() = tr("Impossible de décoder cette photo");
        update();
        return;
    }
    rendus_->messageRendu().clear();
    lancerCalculTemperature();
    updateLccInfo();
    apercusIA_->majEtatDebruitage();
    apercusIA_->majEtatDeflou();
    majEtatPoussieres();
    avantApres_->poserImage(QImage());
    scheduleRender();
    rendus_->lancerApercuEnAttente();
    if (rendus_->apercuEnCours())
        rendus_->prefetch().apresPremierRendu = true;
    else
        lancerPrefetchVoisins();
    lancerEtapesPreuve();
}

}  // namespace vantorel
