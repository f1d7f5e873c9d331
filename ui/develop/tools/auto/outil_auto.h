#pragma once
// The automatic edits of the open photo: the learned mode and base, the Auto,
// the calibration of the Auto on the photo, the base-settings dialog with the
// style profile kept beside the catalogue, and the one-gesture accent's
// analysis. Their work runs on tasks (ui/tasks/); a result reaches the photo
// only while it is the one it was computed for. What the tool needs of its
// owner goes through its links (Liens); a link left unset does nothing.
// UI thread.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <limits>

#include "auto/edition_auto.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QWidget;

namespace vantorel {

class Catalog;
struct ImageBuffer;
class SliderRow;
struct ResultatReglagesAuto;
struct ResultatTacheAuto;

// What the accent's analysis found: the automatic base's exposure,
// temperature and tint.
struct ResultatAnalyseAccent {
    bool ok = false;
    double exposition = 0;
    double temperature = 0;
    double teinte = 0;
};

// The Auto and calibration tasks of every view: two at most at once, in the
// whole process. Their results reach the application's thread; each task
// delivers to its tool only while that tool lives.
taches::GroupeTaches& groupeTachesAuto();

class OutilAuto : public OutilDeveloppement {
    Q_OBJECT

public:
    explicit OutilAuto(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilAuto(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilAuto() override;

    QString identifiant() const override { return QStringLiteral("auto"); }

    struct Liens {
        // The settings were replaced: the controls show them and hand theirs back.
        std::function<void()> reglagesRemplaces;
        // The owner is setting the controls from the settings.
        std::function<bool()> synchronisation;
        // The parent of the base-settings dialog; the base tooltip rebuilt.
        std::function<QWidget*()> hote;
        std::function<void()> infobulleBase;
    };
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // The style profile learned beside the catalogue, else the factory one;
    // its file beside a catalogue.
    autoedit::StyleProfile profilStyleCourant() const;
    static QString cheminProfilStyle(const QString& cheminCatalogue);
    // The learned base, the learned mode, the Auto and its calibration on the
    // open photo; each says what it did with messageModeAuto.
    void baseAutomatique() { lancerModeAuto(true); }
    void appliquerModeAuto() { lancerModeAuto(false); }
    void appliquerAuto();
    void calerAutoSurPhoto();
    bool modeAutoEnCours() const { return modeAutoEnCours_; }
    bool autoEnCours() const { return autoEnCours_; }
    bool calageEnCours() const { return calageEnCours_; }
    // The base-settings dialog of the style profile.
    void reglagesDeLaBase();
    // The accent slider set up: a first amount starts its analysis.
    void configurerCurseurAccent(SliderRow* curseur);
    bool analyseAccentEnCours() const { return analyseAccentEnCours_; }
    // The "preuve A" lines of the open photo's stored record, on standard error.
    void verifierPreuveA() const;

signals:
    void messageModeAuto(const QString& message);
    void referenceAutoCalee(const QJsonObject& reference);
    void renduDemande();
    void repeindre();

private:
    void lancerModeAuto(bool baseSeule);
    void onBaseAutomatiqueReady(const ResultatReglagesAuto& r);
    void onAutoReady(const ResultatTacheAuto& r);
    void onCalageReady(const QJsonObject& reference);
    void lancerAnalyseAccent();
    void onAnalyseAccentPrete(const ResultatAnalyseAccent& r);
    // The status line of the canvas, said with messageModeAuto.
    // The canvas's status line (a scratch line without a scheduler), and the
    // develop base the scheduler holds.
    QString& message();
    std::shared_ptr<const ImageBuffer> baseDeveloppement() const;

    Liens liens_;
    QString messageSansRendus_;
    // The learned mode or base.
    bool modeAutoBaseSeule_ = false;
    bool modeAutoEnCours_ = false;
    quint64 photoModeAuto_ = 0;
    quint64 relueModeAuto_ = 0;
    // The Auto.
    bool autoEnCours_ = false;
    quint64 photoAuto_ = 0;
    quint64 relueAuto_ = 0;
    int relancesAuto_ = 0;
    // The calibration.
    bool calageEnCours_ = false;
    quint64 photoCalage_ = 0;
    quint64 catalogueCalageGen_ = 0;
    QString catalogueCalage_;
    // The accent's analysis.
    quint64 generationAnalyseAccent_ = 0;
    quint64 echecAnalyseAccent_ = std::numeric_limits<quint64>::max();
    bool analyseAccentEnCours_ = false;

    // Declared last: destroyed first, their work cancelled and waited for
    // while the state above still exists.
    taches::DerniereTache tacheModeAuto_;
    taches::DerniereTache tacheAccent_;
};

}  // namespace vantorel
