#pragma once
// The filter drawer's visual family: the ranking by resemblance to a typed
// description, its controls, the state of the visual index (model present,
// photos indexed, a running indexing and its progress) and the engine shared
// with the listing and indexing threads. Held by the drawer's private side
// (filter_drawer_p.h). Interface thread, apart from `visuel_`, which the
// workers share under its own mutex.

#include "ui/library/views/filter_drawer.h"
#include "ui/tasks/taches.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel {

class ModelInstaller;

struct FamilleVisuelle {
    std::shared_ptr<FilterDrawer::Visuel> visuel_;
    // ---- controls
    QCheckBox* visualSwitch_ = nullptr;
    QLineEdit* visualDescription_ = nullptr;
    // The description's edits, run 500 ms after the last.
    std::unique_ptr<taches::Compresseur> visualCompresseur_;
    QLabel* visualStatusLabel_ = nullptr;
    QLabel* visualMeasureLabel_ = nullptr;
    QLabel* visualResultLabel_ = nullptr;
    QPushButton* indexButton_ = nullptr;
    QPushButton* cancelIndexButton_ = nullptr;
    QPushButton* deleteIndexButton_ = nullptr;
    QPushButton* installButton_ = nullptr;
    ModelInstaller* modelInstaller_ = nullptr;
    // ---- the index
    bool indexationEnCours_ = false;
    bool compteEnCours_ = false;
    qint64 indexGeneration_ = 0;
    bool modelAvailable_ = false;
    qint64 indexedCount_ = -1;
    qint64 photoCount_ = -1;
    int progressDone_ = 0;
    int progressTotal_ = 0;
    QString visualNotice_;
};

}  // namespace vantorel
