#pragma once
// The AI denoise and deblur previews of the develop page: the preview that
// stands in for the render it was made for (either tool's), the runs that
// make it in the background (the deblur's quick pass on a reduced base
// first), the states and texts of their sections, the cancel tokens and
// seconds timers of the running jobs, which a refused render or another photo
// stops, the models' installation and preload. UI thread.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "ui/develop/rendu_avant.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

struct HoteOutils;
class ModelInstaller;
class SliderRow;
struct PanneauEdition;
namespace resources {
class CatalogResources;
}

class OutilApercusIA : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The settings a render of the open photo uses now.
        std::function<engine::DevelopParams()> reglagesEffectifs;
        // The edit panel whose denoise and deblur sections the tool drives.
        std::function<PanneauEdition*()> panneau;
        // A render refused for that reason.
        std::function<void(const std::string&)> refuserRendu;
        // The live settings edited, then committed as one step of that label.
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        // A new displayed image for the histogram.
        std::function<void(const QImage&)> histogramme;
        // The compare button of that object name.
        std::function<QPushButton*(const QString&)> bouton;
        // The before image is shown; there is one to show.
        std::function<bool()> montreAvant;
        std::function<bool()> avantPret;
        // A model download's progress on a section's bar and text.
        std::function<void(QProgressBar*, QLabel*, const QString&, qint64, qint64)> avancementInstallation;
        // An edit panel row for that setting; the owner is setting the panel's
        // controls from the session; the before view flipped.
        std::function<SliderRow*(const char*)> creerLigne;
        std::function<bool()> synchronisationEnCours;
        std::function<void()> basculerAvant;
    };

    // The state of the runs: the tasks, cancel tokens, launch settings
    // and the deblur's phase, and the models' installers.
    struct Etat {
        // ---- Denoise
        std::unique_ptr<taches::DerniereTache> tacheDebruitage;
        bool debruitageLance = false;  // started, its result not yet taken
        std::shared_ptr<CancelToken> arretDebruitage;
        bool annulationDebruitage = false;
        engine::DevelopParams reglagesDemandeDebruitage;  // effective settings at the launch
        engine::DevelopParams reglagesRenduDebruitage;    // the same with the denoise on
        // Installs the denoise model, and the generative fill's; made by the
        // first of them, which connects its own handlers.
        ModelInstaller* installateurModeles = nullptr;

        // ---- Deblur
        std::unique_ptr<taches::DerniereTache> tacheDeflou;
        bool deflouLance = false;  // started, its final result not yet taken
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

        bool debruitageEnCours() const { return debruitageLance; }
        bool deflouEnCours() const { return deflouLance; }
    };

    explicit OutilApercusIA(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilApercusIA(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilApercusIA() override;

    QString identifiant() const override { return QStringLiteral("ai-previews"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, histogram, buttons and the
    // before/after tool.
    void relier(const HoteOutils& hote, PanneauEdition& panneau);
    const Etat& etat() const { return e_; }
    // The installer shared with the generative fill (null until made).
    ModelInstaller*& installateurModeles() { return e_.installateurModeles; }

    // ---- Runs, from the base of the open photo
    // A denoise preview of the effective settings; nothing while a run goes.
    void appliquerDebruitage();
    void annulerDebruitage();
    void installerModeleDebruitage();
    // The deblur: a quick pass on a reduced base shown at once, then the
    // whole base, whose result becomes the preview.
    void appliquerDeflou();
    void annulerDeflou();
    void installerModeleDeflou();
    // The sections' buttons and texts in step with the runs and the cache.
    void majEtatDebruitage();
    void majEtatDeflou();
    // The deblur's seconds and progress, on its timer.
    void majProgressionDeflou();

    // ---- Sections
    // The denoise and deblur sections, registered with the edit panel.
    void construireSections();
    // The preview stands for a render of the effective settings now.
    bool cacheValide() const;

    // ---- AI denoise preview
    // What the denoise job hands over: its image, made for `reglages` of
    // the photo of generation `photoGen` under refusal epoch `epoque`.
    void poserApercuDebruitage(const QImage& image, const engine::DevelopParams& reglages, quint64 photoGen,
                               quint64 epoque);
    // The preview to show instead of a render of `reglages` (the effective
    // settings) for that photo and epoch; null when there is none for it.
    const QImage* apercuDebruitagePour(quint64 photoGen, quint64 epoque,
                                       const engine::DevelopParams& reglages) const;
    // What the cache holds: the image, the settings it was made for (null
    // when none), the photo generation and the refusal epoch.
    const QImage& apercuDebruitage() const { return apercuDebruitage_; }
    const engine::DevelopParams* reglagesApercuDebruitage() const {
        return reglagesApercuDebruitage_ ? &*reglagesApercuDebruitage_ : nullptr;
    }
    quint64 photoGenApercuDebruitage() const { return photoGenDebruitage_; }
    quint64 epoqueApercuDebruitage() const { return epoqueDebruitage_; }
    // There is a preview, whatever it was made for.
    bool aUnApercuDebruitage() const { return !apercuDebruitage_.isNull() && reglagesApercuDebruitage_.has_value(); }
    // Drops the preview.
    void invaliderApercuDebruitage();
    // The image the AI previews start from and the photo generation it
    // belongs to; ready only for the photo open now.
    void poserSourceApercu(const QImage& image, quint64 photoGen) {
        sourceApercu_ = image;
        photoGenSource_ = photoGen;
    }
    bool sourcePrete(quint64 photoGen) const { return !sourceApercu_.isNull() && photoGenSource_ == photoGen; }
    // The running denoise and deblur jobs' tokens and seconds timers, which
    // annulerApercus raises and stops.
    void suivreDebruitage(std::shared_ptr<CancelToken> arret, QTimer* minuteur) {
        arretDebruitage_ = std::move(arret);
        minuteurDebruitage_ = minuteur;
    }
    void suivreDeflou(std::shared_ptr<CancelToken> arret, QTimer* minuteur) {
        arretDeflou_ = std::move(arret);
        minuteurDeflou_ = minuteur;
    }

    // ---- Jobs
    // A refused render or another photo: the denoise and deblur jobs are
    // told to stop, their timers stop and the preview goes.
    void annulerApercus();
    // The owner goes: every job of the previews is told to stop.
    void arreter();

signals:
    // The displayed image was replaced by a preview.
    void imageAffichee(const QImage& image);
    void renduDemande();
    void repeindre();

private:
    using Annulation = std::shared_ptr<std::atomic<bool>>;

    void initialiserCalculs();
    PanneauEdition* panneau() const { return liens_.panneau ? liens_.panneau() : nullptr; }
    engine::DevelopParams reglagesEffectifs() const;
    void surDebruitageFini(const ResultatImageLook& r);
    void surDeflouRapide(const QImage& image, quint64 generationPhoto, quint64 generationRefus,
                         std::shared_ptr<const resources::CatalogResources> ressources, quint64 generationRessources);
    void surDeflouFini(const ResultatImageLook& r);
    // The cache's image replaces the displayed one when it is current.
    void montrerSiValide();
    void majBoutonVoirAvant(const QString& nom, bool visible, bool occupe);
    void majTexteDebruitage(bool modele, bool interrupteur);
    void majTexteDeflou(bool installe, bool actif);
    bool enSynchronisation() const { return liens_.synchronisationEnCours && liens_.synchronisationEnCours(); }
    void construireSectionDebruitage(PanneauEdition& pe);
    void construireSectionDeflou(PanneauEdition& pe);
    // A hidden "see the before" button that flips the before view.
    QPushButton* creerBoutonVoirAvant(QWidget* parent, const QString& nom);

    Liens liens_;
    Etat e_;
    std::shared_ptr<CancelToken> arretDebruitage_;
    QTimer* minuteurDebruitage_ = nullptr;
    QImage apercuDebruitage_;
    std::optional<engine::DevelopParams> reglagesApercuDebruitage_;
    quint64 photoGenDebruitage_ = 0;
    quint64 epoqueDebruitage_ = 0;
    std::shared_ptr<CancelToken> arretDeflou_;
    QTimer* minuteurDeflou_ = nullptr;
    Annulation annulationPortrait_;
    Annulation annulationPrechargement_;
    QImage sourceApercu_;
    quint64 photoGenSource_ = 0;
};

}  // namespace vantorel
