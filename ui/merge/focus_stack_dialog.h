#pragma once
// The focus-stacking dialog: 2 to 30 views of one scene, ordered by capture
// time, stacked on request on a task of the merge pool into one DNG sharp
// everywhere. It never touches the catalogue: a success is announced by
// pileFusionnee. Interface thread.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "merge/stacking.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vantorel {

namespace taches {
class DerniereTache;
}

class FocusStackDialog : public QDialog {
    Q_OBJECT
public:
    // (source paths, output path in and out, align, progress (step, done,
    // total), stop, error text) → success.
    using EtapeFusion = std::function<bool(const std::vector<std::string>&, std::string*, bool,
                                           const stacking::ProgressionEmpilement&, const CancelToken*, std::string*)>;

    explicit FocusStackDialog(const QList<PhotoRecord>& selection, QWidget* parent = nullptr);
    // While a run goes on: raises the stop and waits for the stack, whose
    // row bands poll it; nothing of that run is reported.
    ~FocusStackDialog() override;

    // Replaces the stack and its writing (tests); empty: the stacking engine.
    EtapeFusion etapeFusion;

    bool selectionValide() const;
    const QList<PhotoRecord>& vues() const { return vues_; }
    const QString& sortie() const { return sortie_; }
    bool enCours() const { return enCours_; }

    // Called on the interface thread by the run's progress and its end.
    void avancer(const QString& etape, int fait, int total);
    void conclure(bool ok, bool annule, const QString& message);

public slots:
    void lancer();
    void arreter();

signals:
    void pileFusionnee(const QString& dng, const QList<PhotoRecord>& sources);
    void termine(bool ok, bool annule);

private:
    QList<PhotoRecord> vues_;
    QString sortie_;
    bool enCours_ = false;

    QLabel* resume_ = nullptr;
    QCheckBox* aligner_ = nullptr;
    QProgressBar* progression_ = nullptr;
    QLabel* etat_ = nullptr;
    QPushButton* arreter_ = nullptr;
    QPushButton* fermer_ = nullptr;
    QPushButton* fusionner_ = nullptr;

    // Declared before the task so that it outlives the task's wait.
    std::shared_ptr<CancelToken> arret_;
    std::unique_ptr<taches::DerniereTache> tache_;
};

// The state text of a stacking step, by the beginning of the engine's label.
QString texteEtapeEmpilement(const QString& etape, int fait, int total);

}  // namespace vantorel
