#pragma once
// The detail-pass planner of the cut-out: refines a decoded zone in the
// background by rendering the part of the photo around its edges at a
// higher resolution and running the fine-detail zone pass on it. Requests
// are debounced by 300 ms, one pass runs at a time, a newer request cancels
// the running pass and stale results are dropped (a latest-wins task of
// ui/tasks/ held to one pass at once). UI thread, except executer and
// executerInterne (worker thread).

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/detoureur.h"
#include "ai/passe_detail.h"
#include "ai/segmenteur.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"
#include "ui/tasks/taches.h"

namespace vantorel::ai::vue {

struct DemandePasseDetail {
    engine::ops::RasterMaskData zone;
    std::vector<ClicNormalise> clics;
    std::shared_ptr<ImageBuffer> base;
    engine::DevelopParams reglages;  // a copy of the live settings
    float iso = 0;
    std::shared_ptr<Segmenteur> segmenteur;  // may be empty
    std::shared_ptr<Detoureur> detoureur;    // empty: asked from the pool
    std::string racineMagasin;               // model store of the cut-out

    DemandePasseDetail() = default;
    DemandePasseDetail(DemandePasseDetail&&) = default;
    DemandePasseDetail& operator=(DemandePasseDetail&&) = default;
    DemandePasseDetail(const DemandePasseDetail&) = delete;
    DemandePasseDetail& operator=(const DemandePasseDetail&) = delete;
};

struct ResultatPasseDetail {
    SortiePasseDetail sortie;
};

class PlanificateurPasseDetail : public QObject {
    Q_OBJECT

public:
    using Rappel = std::function<void(const engine::ops::RasterRustine&)>;

    // Stops a pass: `demande` is read by the pass and its renderer, `rendu`
    // is the render engine's cancel flag. Raised together.
    struct Annulation {
        std::atomic<bool> demande{false};
        CancelToken rendu;
        void lever() {
            demande.store(true, std::memory_order_release);
            rendu.cancel();
        }
    };

    static constexpr const char* kNomObjet = "planificateurPasseDetail";
    static constexpr int kDelaiMs = 300;

    // Plans a pass for `demande` with the planner child of `parent` (made on
    // first use): replaces the pending request and callback, cancels the
    // pass in progress and restarts the 300 ms timer.
    static void planifier(QObject* parent, DemandePasseDetail demande, Rappel rappel);

    explicit PlanificateurPasseDetail(QObject* parent);
    ~PlanificateurPasseDetail() override;

    // Worker thread: the pass, exceptions turned into results.
    static ResultatPasseDetail executer(const DemandePasseDetail& demande, std::shared_ptr<Annulation> annulation);
    static ResultatPasseDetail executerInterne(const DemandePasseDetail& demande,
                                               std::shared_ptr<Annulation> annulation);
    // The long side at which the base is rendered for a zone of that extent.
    static int coteDeRendu(const engine::ops::RasterRect& zone, int largeurBase, int hauteurBase);
    // A patch the view may lay over the zone raster.
    static bool rustineLivrable(const engine::ops::RasterRustine& rustine);

    // Whether a pass is running or pending.
    bool occupe() const { return passe_.enCours() || attente_.has_value(); }

private:
    void lancer();

    std::optional<DemandePasseDetail> attente_;
    Rappel rappel_;
    // The running pass's stop; a new request raises it at once.
    std::shared_ptr<Annulation> annulation_;
    taches::DerniereTache passe_;
    taches::Compresseur compresseur_;
};

}  // namespace vantorel::ai::vue
