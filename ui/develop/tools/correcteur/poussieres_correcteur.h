#pragma once
// Sensor dust on the heal page: a detection of the open photo on the
// interactive pool, its candidates kept or dropped by a click on their
// circle, and the kept ones added to the heal list in one history step; the
// dust block of the heal page (its buttons and its line). Part of the heal
// tool, on its session, render scheduler and mapping. UI thread.

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/model/retouch_groups.h"
#include "ui/tasks/taches.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class ImageBuffer;
class OutilCorrecteur;

class PoussieresCorrecteur : public QObject {
    Q_OBJECT

public:
    // What the owner answers: the before image is shown (no candidate is
    // clicked then), heal mode entered as the owner does, the settings
    // edited before a commit.
    struct Liens {
        std::function<bool()> montreAvant;
        std::function<void()> entrerCorrecteur;
        std::function<void()> reglagesEdites;
    };

    explicit PoussieresCorrecteur(OutilCorrecteur& outil);
    ~PoussieresCorrecteur() override;
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // The dust block of the heal page, added to `layout`.
    void construire(QWidget* parent, QVBoxLayout* layout);

    // A detection of the open photo in the background; nothing without a
    // photo or a base image, or while one runs.
    void detecterPoussieres();
    // The kept candidates added as spots, committed as "Poussières".
    void appliquerPoussieres();
    bool detectionPoussieresEnCours() const { return detection_.enCours(); }
    const std::vector<engine::HealSpot>& poussieresCandidates() const { return candidats_; }
    // Whether each candidate is kept, in list order.
    const std::vector<bool>& poussieresGardees() const { return gardes_; }
    // The candidates belong to the open photo.
    bool candidatesDeLaPhoto() const;
    // The detection run by detecterPoussieres on its own thread; the engine's
    // by default.
    using DetecteurPoussieres = std::function<std::vector<engine::HealSpot>(std::shared_ptr<ImageBuffer>)>;
    void poserDetecteurPoussieres(DetecteurPoussieres detecteur) { detecteur_ = std::move(detecteur); }
    // Candidates received for the open photo as a detection's result, and
    // the text the dust section shows.
    void recevoirPoussieres(const std::vector<engine::HealSpot>& candidats);
    QString texteSectionPoussieres() const;
    // A click on a candidate's circle keeps or drops it; false elsewhere.
    bool basculerPoussiereAuPoint(const QPointF& p);
    // The block's buttons and line follow the state.
    void majEtatPoussieres();

private:
    static constexpr quint64 kAucune = std::numeric_limits<quint64>::max();

    OutilCorrecteur& outil_;
    Liens liens_;
    // The detection, one at a time: a request made while one runs is ignored.
    taches::DerniereTache detection_{this};
    quint64 generationDetection_ = kAucune;  // photo generation of the last detection started
    quint64 generationResultats_ = kAucune;  // photo generation the candidates belong to
    std::vector<engine::HealSpot> candidats_;
    std::vector<bool> gardes_;
    QString info_;
    DetecteurPoussieres detecteur_;
    QPushButton* boutonDetecter_ = nullptr;
    QPushButton* boutonAppliquer_ = nullptr;
    QLabel* libelleInfo_ = nullptr;
};

}  // namespace vantorel
