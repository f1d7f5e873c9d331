#pragma once
// What the develop view keeps of its edit panel: the page and its section
// column, the registered sections in order of creation, the group sections,
// the reserve of sections the AI tab borrows, the controls the settings are
// copied to and from, the nudge gesture, the busy compute buttons and the
// tool rail. The widgets are children of the view; this record only points
// at them. Interface thread only.

#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QDoubleSpinBox;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class CollapsibleSection;
class SliderRow;
class ToolRail;

struct SectionEnregistree {
    QString id;
    QString titre;
    QWidget* widget = nullptr;
};

struct GroupeSections {
    QString id;
    CollapsibleSection* section = nullptr;
    QVBoxLayout* contenu = nullptr;
};

struct PanneauEdition {
    QScrollArea* zone = nullptr;
    QWidget* page = nullptr;            // "devPageEdition"
    QWidget* ongletStandard = nullptr;  // "ongletStandard"
    QVBoxLayout* colonne = nullptr;     // the section column
    QWidget* reserveIA = nullptr;       // "reserveOngletIA", hidden
    QList<SectionEnregistree> sections;
    QList<GroupeSections> groupes;
    // Title of the section being built: the commit label of its rows.
    QString titreEnCours;

    // Profile
    QWidget* ligneProfil = nullptr;
    SliderRow* intensiteProfil = nullptr;
    // White balance
    QPushButton* autoBlancs = nullptr;
    QPushButton* pipetteBlancs = nullptr;
    QDoubleSpinBox* champKelvins = nullptr;
    SliderRow* temperature = nullptr;
    SliderRow* teinte = nullptr;
    // One-gesture accent, tones
    SliderRow* accent = nullptr;
    SliderRow* exposition = nullptr;
    SliderRow* contraste = nullptr;
    SliderRow* hautesLumieres = nullptr;
    SliderRow* ombres = nullptr;
    SliderRow* blancs = nullptr;
    SliderRow* noirs = nullptr;
    CollapsibleSection* sectionTons = nullptr;
    // Presence
    SliderRow* saturation = nullptr;
    SliderRow* vibrance = nullptr;
    SliderRow* texture = nullptr;
    SliderRow* clarte = nullptr;
    SliderRow* voile = nullptr;
    // The black-and-white toggle "traitementNoirEtBlanc" (null until made).
    QAbstractButton* noirEtBlanc = nullptr;

    // Nudge gesture of the speed edit.
    bool nudgeActif = false;
    QString nudgeId;
    double nudgeBase = 0;

    // Busy compute buttons and their spinner.
    QList<QPointer<QPushButton>> boutonsOccupes;
    double angleRond = 0;
    QTimer* minuteurRond = nullptr;
    QString infobulleBase;

    // The rail, and a tool waiting for a geometry change to settle.
    ToolRail* rail = nullptr;
    QString outilEnAttente;
    quint64 demandesOutil = 0;
};

}  // namespace vantorel
