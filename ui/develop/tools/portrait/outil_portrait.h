#pragma once
// The portrait tool: the portrait section of the develop page with its face
// analysis (the task and its status, the models it hands to the next
// analysis, the proof log) and the micro-contrast's face protection; and the
// task's body (a free function, so that it can be timed on its own).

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
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

class BarreChargement;
struct PanneauEdition;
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
class OutilPortrait : public OutilDeveloppement {
public:
    // What the owner answers for the tool.
    struct Liens {
        // A live edit, and a commit under a history label.
        std::function<void()> editer;
        std::function<void(const QString&)> valider;
        // Set while the panel's controls are being set from the settings.
        std::function<bool&()> synchronisation;
        // The masks page, its new-mask menu open (the region mask button).
        std::function<void()> creerMasqueRegion;
        // The micro-contrast section's face line, null until built.
        std::function<QLabel*()> infoRelief;
    };

    explicit OutilPortrait(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilPortrait() override;
    QString identifiant() const override { return QStringLiteral("portrait"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its edit path, commits through the
    // session, the masks page opened on its new-mask menu, the panel's
    // micro-contrast face line.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);
    // The texts keep the develop view's translation context.
    static QString tr(const char* texte, const char* precision = nullptr, int n = -1);

    // ---- The section and its analysis
    QWidget* construireSectionPortrait(QWidget* page);
    void majEtatPortrait();
    void lancerAnalysePortrait();
    void annulerAnalysePortrait();
    void onAnalysePortraitPrete(const ResultatAnalysePortrait& resultat);
    void modifierPortrait(bool commit);
    bool analysePortraitEnCours() const { return enCours; }
    void curseurPortraitBouge(int champ, double valeur);
    void tickPreuvePortrait();

    // ---- The micro-contrast's face protection: the analysis started when
    // "Épargner les visages" needs faces the photo does not have yet, and the
    // section's line saying where the faces stand.
    void assurerVisagesPourRelief();
    void majEtatRelief();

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

private:
    bool& synchro();
    void editer();
    void valider(const QString& label);

    Liens liens_;
    bool synchronisation_ = false;  // without links
};

}  // namespace vantorel
