#pragma once
// State of the landscape section of the edit page: its sliders and scene
// analysis, the described-mask row and the people masks that share the
// landscape model, and the task body of a described or people mask. UI
// thread, except the task body.

#include <QFutureWatcher>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"
#include "ui/develop/develop_view_paysage.h"

class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

class SliderRow;

namespace ai {
struct AnalyseSemantique;
struct ArretDetourage;
class ArretSemantique;
class Segmenteur;
class SegmenteurSemantique;
}  // namespace ai

// The result of a described or people mask.
struct ResultatDecrire {
    QString erreur;
    QString avis;       // nothing matched: not a failure
    QString erreurSam;  // why a clicked person's edges kept the model's
    bool annulee = false;
    bool analyseReprise = false;
    QString libelle;
    engine::ops::RasterMaskData masque;
    double part = 0;  // after refinement, 0 to 1
    double dureeMs = 0;
    int instances = 0;
    bool bordsRecales = false;
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;
    std::shared_ptr<ai::Segmenteur> segmenteurSam;
    std::shared_ptr<ai::AnalyseSemantique> analyse;
};

// What the task of a described or people mask receives (copies and shared
// objects only).
struct TacheMasqueDecrit {
    std::shared_ptr<ImageBuffer> base;
    float iso = 0;
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;  // may be empty: asked from the pool
    std::shared_ptr<ai::Segmenteur> segmenteurSam;         // may be empty: asked from the pool
    std::shared_ptr<ai::AnalyseSemantique> analyse;        // kept for this photo, or empty
    std::shared_ptr<ai::ArretSemantique> arret;
    std::shared_ptr<ai::ArretDetourage> arretAffinage;
    std::shared_ptr<std::atomic<int>> phase;
    std::string racineMagasin;
    engine::DevelopParams reglages;  // from reglagesPourAnalyseScene
    int force = 0;                   // edge refinement, 0 to 100
    QString libelle;
    std::vector<int> categories;
    bool auClic = false;
    double x = 0, y = 0;  // normalised, with auClic
    QString texte;        // quoted when nothing matches
};

// The task body (worker thread).
ResultatDecrire executerMasqueDecrit(const TacheMasqueDecrit& tache);
// The row's text for a result that made a mask.
QString texteMasqueDecrit(const ResultatDecrire& r);
// What "Décrire" says of typed words that are not all known: empty when every
// word is known.
QString texteMotsInconnus(const QString& texte);

// The section's widgets and its running tasks.
struct EtatScene {
    QWidget* section = nullptr;
    QPushButton* options = nullptr;
    QPushButton* arret = nullptr;
    QPushButton* installer = nullptr;
    QLabel* etat = nullptr;
    QList<SliderRow*> curseurs;
    QTimer* minuterie = nullptr;
    int secondes = 0;
    QFutureWatcher<PaysageResult>* surveillant = nullptr;
    std::shared_ptr<ai::ArretSemantique> arretAnalyse;
    QString message;
    quint64 generationMessage = 0;
    quint64 generationAnalyse = 0;
    bool finInstallationSuivie = false;

    // The described-mask row and the people masks.
    QLineEdit* champDecrire = nullptr;
    QPushButton* creerDecrit = nullptr;
    QPushButton* personnes = nullptr;
    QPushButton* arretDecrire = nullptr;
    QLabel* etatDecrire = nullptr;
    SliderRow* affinerDecrire = nullptr;
    QTimer* minuterieDecrire = nullptr;
    int secondesDecrire = 0;
    QString messageDecrire;
    quint64 generationMessageDecrire = 0;
    QFutureWatcher<ResultatDecrire>* surveillantDecrire = nullptr;
    quint64 generationLancementDecrire = 0;
    std::shared_ptr<ai::ArretSemantique> arretDecrireTache;
    std::shared_ptr<ai::ArretDetourage> arretAffinageDecrire;
    std::shared_ptr<std::atomic<int>> phaseDecrire;
    std::shared_ptr<ai::AnalyseSemantique> analyseDecrire;
    quint64 generationAnalyseDecrire = 0;
    bool pointagePersonneArme = false;
    QObject* filtrePersonne = nullptr;
};

// A word-wrapped plain-text hint of the section in the theme's hint grey,
// 11 px, following appearance changes.
QLabel* aidePaysage(const QString& texte, QWidget* parent);

}  // namespace vantorel
