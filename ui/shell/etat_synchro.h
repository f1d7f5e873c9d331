#pragma once
// The main window's catalogue services: the Lightroom import and its
// report, the catalogue sync, and the plug-ins' host with their calls after
// an export. Owned by the window's private side (main_window_p.h). Interface
// thread only.

#include "ui/shell/service_extensions.h"
#include "ui/shell/taches_fenetre.h"

#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;

namespace vantorel {

class Catalog;

struct EtatSynchro {
    // ---- the Lightroom import
    QPointer<QProgressDialog> lrcatProgression;
    std::shared_ptr<void> lrcatCopieZip;
    bool lrcatAnnule = false;
    QString lrcatSource;                    // the chosen catalogue or archive
    std::weak_ptr<Catalog> lrcatCatalogue;  // the catalogue the import went into
    // ---- sync
    bool synchroEnCours = false;
    // ---- plug-ins
    // Made on first need by the Extensions dialog or an export's last step,
    // and shared with the calls that run in the background.
    std::shared_ptr<HoteExtensions> pluginHost;
    RegistreTaches appelsExtensions;  // post-export runs of the plug-ins
};

}  // namespace vantorel
