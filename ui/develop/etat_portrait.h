#pragma once
// What the develop view's portrait section keeps: its widgets, the face
// analysis task and its status, the models it hands to the next analysis,
// and the task's body (a free function, so that it can be timed on its own).

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/retouch/portrait_analysis.h"
#include "ui/tasks/taches.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace vantorel {

class BarreChargement;
class SliderRow;

namespace ai {
class DetecteurVisage;
class SegmenteurCheveux;
}  // namespace ai

// What the task hands back.
struct ResultatAnalysePortrait {
    engine::DevelopParams::Portrait portrait;  // the analysed group
    engine::ops::InfosAnalysePortrait infos;
    QString erreur;  // empty on success
    bool annule = false;
    double dureeMs = 0;
    // The models the task used, for the next analyses.
    std::shared_ptr<ai::DetecteurVisage> detecteur;
    std::shared_ptr<ai::SegmenteurCheveux> cheveux;
};

// What the task receives: copies and shared objects only.
struct TacheAnalysePortrait {
    std::shared_ptr<const ImageBuffer> base;  // the linear base image
    engine::DevelopParams reglages;           // the analysis settings
    engine::DevelopParams::Portrait portrait;  // the live group, the analysis fields replaced
    float iso = 0;
    std::string racineMagasin;                          // where the pool loads the models from
    std::shared_ptr<ai::DetecteurVisage> detecteur;     // empty: asked from the pool
    std::shared_ptr<ai::SegmenteurCheveux> cheveux;     // empty: asked from the pool
    std::shared_ptr<const CancelToken> arret;           // never null
    std::shared_ptr<std::atomic<int>> phase;            // never null
    // The proof log's step lines (milliseconds since the start, step name);
    // may be empty. Called on the worker thread.
    std::function<void(qint64, const char*)> etape;
};

// The longest side the photo is rendered at for the analysis.
constexpr int kCotePortrait = 2560;

// The render's RGB bytes as the analysed plane, each byte / 255.
ai::PlanF32 planDepuisRendu(const uint8_t* rgb, int largeur, int hauteur);

// The task body: the models (from the task or the pool), the render at most
// kCotePortrait pixels on its long side, the plane, the analysis. Worker
// thread.
ResultatAnalysePortrait executerAnalysePortrait(const TacheAnalysePortrait& tache);

// The face analysis's proof log: "HH:mm:ss.zzz  rss=<MiB> Mo  <message>"
// appended to `chemin` (nothing when empty or unopenable). Any thread; the
// lines are written one at a time.
void noterPreuvePortrait(const QByteArray& chemin, const QString& message);
// The process's resident memory in MiB from /proc/self/statm, -1 when it
// cannot be read.
long long memoireResidenteMio();

// The section's widgets, the running analysis and its outcome.
class EtatPortrait : public QObject {
public:
    explicit EtatPortrait(QObject* parent) : QObject(parent) {}
    ~EtatPortrait() override;

    QWidget* section = nullptr;
    QPushButton* boutonAnalyse = nullptr;
    QPushButton* boutonArret = nullptr;
    QLabel* info = nullptr;
    QComboBox* categorie = nullptr;
    QList<SliderRow*> curseurs;  // the nine sliders, in table order
    SliderRow* curseurDents = nullptr;
    BarreChargement* barreModele = nullptr;

    std::unique_ptr<taches::DerniereTache> tache;
    bool enCours = false;
    QTimer* minuterie = nullptr;  // 250 ms while running
    int secondes = 0;
    int quarts = 0;               // 0 to 3
    std::shared_ptr<CancelToken> arret;
    std::shared_ptr<std::atomic<int>> phase;

    std::int64_t photoAnalyse = 0;     // photo of the last launch
    std::int64_t photoSansVisage = 0;  // last photo on which no face was found
    QString message;                   // the last outcome, for photoAnalyse

    std::shared_ptr<ai::DetecteurVisage> detecteur;
    std::shared_ptr<ai::SegmenteurCheveux> cheveux;

    QTimer* minuteriePreuve = nullptr;  // 500 ms, under ARL_PORTRAIT_PREUVE
};

}  // namespace vantorel
