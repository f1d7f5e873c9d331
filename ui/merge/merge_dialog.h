#pragma once
// The merge dialog: how the selected photos are merged (HDR, panorama or
// HDR panorama) and with which options, with a half-size preview of that
// merge computed on request on a task of its own. It never runs the final
// merge: its caller reads mode() and request() once it is accepted.
// Interface thread.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "merge/run_merge.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vantorel {

class BarreChargement;

namespace taches {
class DerniereTache;
}

class MergeDialog : public QDialog {
    Q_OBJECT
public:
    MergeDialog(const QList<PhotoRecord>& photos, merge::MergeMode mode, QWidget* parent = nullptr);
    // Stops a running preview and waits for its merge; nothing of it is shown.
    ~MergeDialog() override;

    merge::MergeMode mode() const;
    // The final merge's request (not a preview).
    merge::MergeRequest request() const;
    merge::MergeRequest buildRequest(bool preview) const;

    // Whether a preview runs (between its start and its report).
    bool previewRunning() const { return enCours_; }

    // A parentless HDR dialog on five placeholder photos; the caller owns it.
    static MergeDialog* demo();

public slots:
    void startPreview();
    void stopPreview();
    void onModeChanged();
    void onPreviewReady(QImage img, QString info);
    void onPreviewFailed(QString error);
    void onProgress(QString stage, int done, int total);

private:
    void annulerApercu();
    void finirApercu();
    bool annulationDemandee() const;

    QList<PhotoRecord> photos_;
    QComboBox* mode_ = nullptr;
    QCheckBox* recaler_ = nullptr;
    QCheckBox* antiFantomes_ = nullptr;
    QComboBox* projection_ = nullptr;
    QComboBox* bords_ = nullptr;
    QLabel* posesLibelle_ = nullptr;
    QSpinBox* poses_ = nullptr;
    QLabel* apercu_ = nullptr;
    QLabel* resume_ = nullptr;
    BarreChargement* barre_ = nullptr;
    QPushButton* calculer_ = nullptr;
    QPushButton* annuler_ = nullptr;
    QPushButton* fusionner_ = nullptr;

    // The running preview's stop, its own: a new run gets a new one.
    std::shared_ptr<CancelToken> arret_;
    // Reports of earlier runs carry an older number and are dropped.
    uint64_t generation_ = 0;
    bool enCours_ = false;
    // Last member: destroyed first, it cancels and waits for the merge.
    std::unique_ptr<taches::DerniereTache> tache_;
};

}  // namespace vantorel
