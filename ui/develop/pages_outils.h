#pragma once
// What the develop view keeps of its history page and of its
// presets column: the controls it refreshes (null until a page is
// built), the small state those pages edit, the running dynamic-preview job,
// and the prompts the pages ask through (replaced by tests). The widgets are
// children of the view; this record only points at them. Interface thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "ui/develop/apercus_dynamiques.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

namespace vantorel {

class CollapsibleSection;
class HistoryTimeline;
class SliderRow;

// Text, file and colour questions of the pages; the default asks the user.
class InvitesPages {
public:
    virtual ~InvitesPages();
    // The text typed, nothing when cancelled.
    virtual std::optional<QString> demanderTexte(QWidget* parent, const QString& titre, const QString& libelle,
                                                 const QString& propose);
    // The files chosen, empty when cancelled.
    virtual QStringList choisirFichiers(QWidget* parent, const QString& titre, const QString& dossier,
                                        const QString& filtre);
    // One file to open, starting at `depart`; empty when cancelled.
    virtual QString choisirFichier(QWidget* parent, const QString& titre, const QString& depart, const QString& filtre);
};

struct PagesOutils {
    std::unique_ptr<InvitesPages> invites = std::make_unique<InvitesPages>();

    // ---- History page
    HistoryTimeline* chronologie = nullptr;
    QListWidget* listeInstantanes = nullptr;
    QPushButton* nouvelInstantane = nullptr;
    QLabel* etatApercus = nullptr;  // "apercuDynamiqueEtat"
    QPushButton* boutonApercus = nullptr;
    QCheckBox* apercusALImport = nullptr;
    // The dynamic-preview job: its cancel flag while it runs (the job slot),
    // its thread, its progress, its size and its poll.
    std::shared_ptr<std::atomic<bool>> annulationApercus;
    QPointer<QThread> filApercus;
    std::shared_ptr<apercus::Progression> progressionApercus;
    int articlesApercus = 0;
    QPointer<QTimer> sondageApercus;
    // How one item is built (the proxy store's build unless replaced).
    apercus::Construction construireApercu;

    // ---- Presets column
    QWidget* entetePresets = nullptr;  // "presetsEntete"
    QWidget* pagePresets = nullptr;    // the scroll area
    QToolButton* importerPresets = nullptr;
};

}  // namespace vantorel
