#pragma once
// The batch HDR dialog: the bracketed series of a selection, found when it
// is built, listed, and merged on request one DNG per series on a task of
// the merge pool. It never touches the catalogue: each merged series is
// announced by serieFusionnee. Interface thread.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "merge/series_hdr.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vantorel {

namespace taches {
class DerniereTache;
}

class HdrBatchDialog : public QDialog {
    Q_OBJECT
public:
    explicit HdrBatchDialog(const QList<PhotoRecord>& selection, QWidget* parent = nullptr);
    // While a run goes on: raises the stop and waits for the merge, whose
    // row bands poll it; nothing of that run is reported.
    ~HdrBatchDialog() override;

    // Replaces the merge of one series (tests); empty: the merge driver.
    merge::EtapeHdr etapeFusion;

    // Called on the interface thread by the run's progress and its end.
    void avancer(int fait, int total, const QString& etape);
    void conclure(const std::vector<merge::ResultatHdr>& resultats);

    bool enCours() const { return enCours_; }
    int nombreSeries() const { return int(series_.size()); }
    const std::vector<merge::TacheHdr>& taches() const { return taches_; }

public slots:
    void lancer();
    void arreter();

signals:
    void serieFusionnee(const QString& dng, const QList<PhotoRecord>& sources);
    void termine(int reussies, int echecs, bool annule);

private:
    QString texteBouton(int restantes) const;

    QList<QList<PhotoRecord>> series_;
    std::vector<merge::TacheHdr> taches_;
    std::vector<bool> fusionnees_;
    std::vector<int> enCoursDeLot_;
    int photos_ = 0;
    bool enCours_ = false;

    QLabel* resume_ = nullptr;
    QListWidget* liste_ = nullptr;
    QProgressBar* progression_ = nullptr;
    QLabel* etat_ = nullptr;
    QPushButton* arreter_ = nullptr;
    QPushButton* fermer_ = nullptr;
    QPushButton* fusionner_ = nullptr;

    // Declared before the task so that it outlives the task's wait.
    std::shared_ptr<CancelToken> arret_;
    std::unique_ptr<taches::DerniereTache> tache_;
};

// The series-detection candidates of a selection, in its order.
std::vector<merge::CandidatSerie> candidatsSerie(const QList<PhotoRecord>& selection);

// The name a photo is shown by: its file name, else its path's last part.
QString nomAffichePhoto(const PhotoRecord& photo);

}  // namespace vantorel
