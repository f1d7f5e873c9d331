#pragma once
// The AI denoise and deblur previews of the develop view: the state of their
// runs (the watchers, cancel tokens, launch settings and the deblur's phase),
// the shared model installer, and the deblur quick pass's reduction.

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>

#include <atomic>
#include <memory>

#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/rendu_avant.h"

namespace vantorel {

class ModelInstaller;

class EtatApercusIaVue : public QObject {
public:
    explicit EtatApercusIaVue(QObject* parent);

    // ---- Denoise
    QFutureWatcher<ResultatImageLook>* surveillantDebruitage = nullptr;
    std::shared_ptr<CancelToken> arretDebruitage;
    bool annulationDebruitage = false;
    engine::DevelopParams reglagesDemandeDebruitage;  // effective settings at the launch
    engine::DevelopParams reglagesRenduDebruitage;    // the same with the denoise on
    // Installs the denoise model, and the generative fill's; made by the
    // first of them, which connects its own handlers.
    ModelInstaller* installateurModeles = nullptr;

    // ---- Deblur
    QFutureWatcher<ResultatImageLook>* surveillantDeflou = nullptr;
    quint64 generationLancee = 0;
    std::shared_ptr<CancelToken> arretDeflou;
    bool annulationDeflou = false;
    QElapsedTimer chrono;
    int secondesDeflou = 0;
    // 0 not started, 1 quick pass, 2 full pass, 3 finished.
    std::shared_ptr<std::atomic<int>> phase;
    bool apercuRapideAffiche = false;
    engine::DevelopParams reglagesLancementDeflou;
    engine::DevelopParams reglagesCacheDeflou;
    ModelInstaller* installateurDeflou = nullptr;

    bool debruitageEnCours() const { return surveillantDebruitage->isRunning(); }
    bool deflouEnCours() const { return surveillantDeflou->isRunning(); }
};

namespace apercus_ia {

// Longer side of the deblur's quick pass: ARL_DEFLOU_APERCU_COTE when it is a
// positive integer, else 1344.
int coteApercuDeflou();
// The base reduced by box averaging so that its longer side is `cote`: each
// pixel averages its block of source pixels per channel, rounded to 16 bits;
// channels and colour state kept. A copy when the base is not larger.
ImageBuffer reduireParBoites(const ImageBuffer& base, int cote);

}  // namespace apercus_ia
}  // namespace vantorel
