#pragma once
// The history page's controls (null until the page is built; the widgets are
// children of the page) and the running dynamic-preview job. UI thread.

#include <QPointer>

#include <atomic>
#include <memory>

#include "ui/develop/apercus_dynamiques.h"
#include "ui/tasks/fil_nomme.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace vantorel {

class HistoryTimeline;

struct ControlesHistorique {
    HistoryTimeline* chronologie = nullptr;
    QListWidget* listeInstantanes = nullptr;
    QPushButton* nouvelInstantane = nullptr;
    QLabel* etatApercus = nullptr;  // "apercuDynamiqueEtat"
    QPushButton* boutonApercus = nullptr;
    QCheckBox* apercusALImport = nullptr;
    // The dynamic-preview job: its cancel flag while it runs (the job slot),
    // its thread, its progress, its size and its poll.
    std::shared_ptr<std::atomic<bool>> annulationApercus;
    std::unique_ptr<taches::FilNomme> filApercus;
    std::shared_ptr<apercus::Progression> progressionApercus;
    int articlesApercus = 0;
    QPointer<QTimer> sondageApercus;
    // How one item is built (the proxy store's build unless replaced).
    apercus::Construction construireApercu;
};

}  // namespace vantorel
