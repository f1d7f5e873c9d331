#pragma once
// What the develop view keeps of its crop, heal and history pages
// and of its presets column: the controls it refreshes (null until a page is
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

    // ---- Crop page
    SliderRow* redressement = nullptr;  // "cropAngleSlider"
    QComboBox* comboRapport = nullptr;
    QComboBox* comboSuperposition = nullptr;
    QPushButton* boutonRedresser = nullptr;
    QPushButton* boutonVerrou = nullptr;
    QLabel* infoRapport = nullptr;
    QComboBox* comboUpright = nullptr;
    QButtonGroup* groupeUpright = nullptr;
    std::array<QPushButton*, 6> boutonsUpright{};
    QLabel* infoUpright = nullptr;
    QPushButton* effacerGuides = nullptr;
    QWidget* rangeeGuides = nullptr;
    QLabel* compteGuides = nullptr;
    // Vertical, horizontal, rotation, aspect, scale, offset X, offset Y.
    std::array<SliderRow*, 7> transformations{};
    QCheckBox* limiterImage = nullptr;
    // 0 free, 1 "3:2", 2 "4:3", 3 "16:9", 4 "1:1".
    int choixRapport = 0;
    // 0 thirds, 1 grid, 2 golden ratio, 3 diagonals, 4 none.
    int choixSuperposition = 0;
    bool rapportVerrouille = false;
    double rapportFige = 0.0;  // width / height in pixels when locked, else 0
    int guideSaisi = -1;
    // Render-request serials when crop mode was last entered, and entered or left.
    quint64 serieEntreeRecadrage = 0;
    quint64 serieBasculeRecadrage = 0;
    bool uprightEnCours = false;
    QString messageUpright;

    // ---- Heal page
    QWidget* rangeeOutilsCorrecteur = nullptr;
    std::array<QToolButton*, 4> boutonsCorrecteur{};  // by tool id: corriger, cloner, resynthese, generer
    QButtonGroup* groupeCorrecteur = nullptr;
    QLabel* indiceCorrecteur = nullptr;
    QListWidget* listeRetouches = nullptr;
    QWidget* contenuRetouche = nullptr;
    QWidget* contenuGeneratif = nullptr;
    SliderRow* tailleRetouche = nullptr;
    SliderRow* contourRetouche = nullptr;
    SliderRow* opaciteRetouche = nullptr;
    QPushButton* actualiserSource = nullptr;
    QPushButton* autreProposition = nullptr;
    QPushButton* supprimerRetouche = nullptr;
    QPushButton* moderniserRetouches = nullptr;
    QCheckBox* afficherDefauts = nullptr;
    SliderRow* seuilDefauts = nullptr;
    QPushButton* retoucherDefauts = nullptr;
    int outilCorrecteur = 3;  // the heal page's tool: 0..2 retouch, 3 generative fill
    int outilRetouche = 0;    // the remembered retouch tool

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
