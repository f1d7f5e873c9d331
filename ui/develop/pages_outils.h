#pragma once
// What the develop view keeps of its presets column: the controls it
// refreshes (null until the column is built), and the prompts the pages ask
// through (replaced by tests). The widgets are children of the view; this
// record only points at them. Interface thread only.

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
class QToolButton;
class QWidget;

namespace vantorel {

class CollapsibleSection;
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

    // ---- Presets column
    QWidget* entetePresets = nullptr;  // "presetsEntete"
    QWidget* pagePresets = nullptr;    // the scroll area
    QToolButton* importerPresets = nullptr;
};

}  // namespace vantorel
