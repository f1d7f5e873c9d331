#pragma once
// The main window's frame: the develop toolbar and the top bar over the
// pages (panel, search, count, Auto, filters and infos), the spaces bar, the
// search pop-up, the glass backdrop, and the way back between spaces. Owned
// by the window's private side (main_window_p.h). Interface thread only.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;

namespace vantorel {

class BoutonAuto;
class BoutonRetourBibliotheque;
class FondVerre;
class ToolCapsule;

struct CoquilleFenetre {
    // ---- the develop toolbar and the top bar
    QFrame* retoucheToolbar = nullptr;
    QAction* importAction = nullptr;
    QAction* importerSessionAction = nullptr;
    QAction* panelAction = nullptr;
    QAction* revenirBibliothequeAction = nullptr;
    QAction* empilerRawJpegAction = nullptr;
    QAction* masquesAction = nullptr;
    QToolButton* panelButton = nullptr;
    QLineEdit* searchField = nullptr;
    QTimer* searchTimer = nullptr;
    QLabel* countLabel = nullptr;
    ToolCapsule* toolCapsule = nullptr;
    BoutonAuto* retoucheAutoTopButton = nullptr;
    QToolButton* filterButton = nullptr;
    QToolButton* infosButton = nullptr;
    BoutonRetourBibliotheque* retoucheRetourButton = nullptr;
    BoutonAuto* retoucheAutoButton = nullptr;
    QList<QAction*> rotationActions;
    QList<QAction*> actionsDeveloppement;
    // ---- the spaces bar and the search pop-up
    QFrame* barreEspaces = nullptr;
    QToolButton* searchToggle = nullptr;
    QFrame* searchPopup = nullptr;
    QComboBox* searchModeCombo = nullptr;
    QLabel* searchVisualStatus = nullptr;
    QPushButton* searchVisualManage = nullptr;
    QString placeholderTexte;
    QString infobulleTexte;
    QToolButton* spaceLibraryButton = nullptr;
    QToolButton* spaceEditButton = nullptr;
    // ---- the frame
    QWidget* centralWidget_ = nullptr;
    FondVerre* fondVerre = nullptr;
    QElapsedTimer minuterieDoubleClic;  // a press on the bar that a second one makes a double click
    // ---- the way back between spaces
    QPointer<QWidget> retourEspace;
    bool revueDepuisDeveloppement = false;
};

}  // namespace vantorel
