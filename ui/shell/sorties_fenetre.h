#pragma once
// The main window's outputs: the export queue and its hand-off, the sidecar
// writes (one at a time per sidecar), external editing, web galleries and
// contact sheets. Owned by the window's private side (main_window_p.h).
// Interface thread only.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace vantorel {

class ExportQueue;

struct SortiesFenetre {
    // ---- export
    ExportQueue* exportQueue = nullptr;
    QString dossierApresExport;
    QString etapeExport;
    // ---- sidecars
    struct TacheSidecars {
        QStringList sidecars;
        std::function<void(std::function<void()>)> demarrer;
    };
    std::vector<TacheSidecars> tachesSidecarsEnAttente;
    QHash<QString, int> sidecarsOccupes;  // sidecar path -> running tasks holding it
    // ---- external editing
    bool preparationEditionExterne = false;
    QFileSystemWatcher* externalEditWatcher = nullptr;
    QTimer* externalEditTimer = nullptr;
    QString fichierEditionRevenu;
    // ---- web galleries and contact sheets
    quint64 generationGalerie = 0;  // the current gallery run; earlier answers are dropped
    QSet<QString> planchesEnCours;  // folders a contact sheet is being written into
};

}  // namespace vantorel
