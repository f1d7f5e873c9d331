#pragma once
// What the develop view keeps of its edit panel: the page and its section
// column, the registered sections in order of creation, the group sections,
// the reserve of sections the AI tab borrows, the controls the settings are
// copied to and from, the nudge gesture, the busy compute buttons and the
// tool rail. The widgets are children of the view; this record only points
// at them. Interface thread only.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QObject;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class BarreChargement;
class BarreOnglets;
class CollapsibleSection;
class ColorPanel;
class CurveEditor;
class FilmSimPanel;
class ModelInstaller;
class ModuleFilmLook;
class OngletIA;
class PileReglages;
class SegmentOnglet;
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
    // The section opened ahead of its rows, which are made in its content.
    CollapsibleSection* sectionOuverte = nullptr;
    QWidget* contenuOuvert = nullptr;
    QString idOuvert;
    // Where a section will stand once the panel is laid out (the AI tab's
    // reserve), when that is not the column.
    QHash<QString, QWidget*> hotesFinaux;
    QWidget* parentLignes() const { return contenuOuvert != nullptr ? contenuOuvert : page; }
    void ouvrirSection(const QString& id, const QString& titre);

    // The slider rows made from the settings table, by field id
    // ("exposure", "grain.amount"); a row not made yet is absent.
    QHash<QString, SliderRow*> lignes;
    SliderRow* ligne(const char* id) const { return lignes.value(QLatin1String(id)); }

    // Profile
    QWidget* ligneProfil = nullptr;
    // Its look combo; null once the row is gone.
    QPointer<QComboBox> comboProfil;
    // White balance
    QPushButton* autoBlancs = nullptr;
    QPushButton* pipetteBlancs = nullptr;
    QDoubleSpinBox* champKelvins = nullptr;
    // One-gesture accent, tones
    CollapsibleSection* sectionTons = nullptr;
    // Presence
    // The black-and-white toggle "traitementNoirEtBlanc" (null until made).
    QAbstractButton* noirEtBlanc = nullptr;

    // ---- The sections after presence, and the tab header
    // Negative
    QWidget* rangeeModeNegatif = nullptr;
    QComboBox* modeNegatif = nullptr;
    QPushButton* pipetteNegatif = nullptr;
    QWidget* rangeeFilmNegatif = nullptr;
    QComboBox* filmNegatif = nullptr;
    QLabel* infoNegatif = nullptr;
    // The widget its rows follow in the tab order: they are made, at once,
    // just after the white balance's.
    QPointer<QWidget> avantLignesNegatif;
    // Detail
    QCheckBox* epargnerVisages = nullptr;
    QLabel* infoRelief = nullptr;
    QComboBox* modeBruit = nullptr;
    QCheckBox* caCapteur = nullptr;
    // AI denoise and deblur
    QCheckBox* debruitage = nullptr;
    QPushButton* calculDebruitage = nullptr;
    QPushButton* comparerDebruitage = nullptr;
    QPushButton* annulerDebruitage = nullptr;
    QPushButton* installerDebruitage = nullptr;
    BarreChargement* barreInstallDebruitage = nullptr;
    QPushButton* annulerInstallDebruitage = nullptr;
    QLabel* infoDebruitage = nullptr;
    QTimer* minuteurDebruitage = nullptr;
    ModelInstaller* installationDebruitage = nullptr;  // the running install, once started
    int secondesDebruitage = 0;
    QCheckBox* deflou = nullptr;
    QLabel* modeDeflou = nullptr;
    QPushButton* calculDeflou = nullptr;
    QPushButton* comparerDeflou = nullptr;
    QPushButton* annulerDeflou = nullptr;
    QPushButton* installerDeflou = nullptr;
    BarreChargement* barreInstallDeflou = nullptr;
    QLabel* infoDeflou = nullptr;
    QProgressBar* barreDeflou = nullptr;
    QTimer* minuteurDeflou = nullptr;
    // Optics
    QCheckBox* objectif = nullptr;
    QCheckBox* distorsion = nullptr;
    QCheckBox* vignettageObjectif = nullptr;
    QCheckBox* aberrations = nullptr;
    QLabel* infoOptique = nullptr;
    // Curve
    CurveEditor* courbes = nullptr;
    CollapsibleSection* sectionCourbe = nullptr;
    QComboBox* rendu = nullptr;
    QPushButton* ajusterSurImage = nullptr;
    // Camera profile and HDR preview
    QPushButton* profilDcp = nullptr;
    QPushButton* retirerDcp = nullptr;
    QLabel* infoDcp = nullptr;
    QCheckBox* caseHdr = nullptr;
    SliderRow* reserveHdr = nullptr;
    QLabel* infoHdr = nullptr;
    // Colour, targeted colour, harmonisation
    QPushButton* pipetteTsl = nullptr;
    ColorPanel* couleurs = nullptr;
    QPushButton* ajouterCiblee = nullptr;
    QPushButton* supprimerCiblee = nullptr;
    QListWidget* listeCiblees = nullptr;
    QLabel* pastilleCiblee = nullptr;
    QCheckBox* isolerPlage = nullptr;
    QCheckBox* tonsChair = nullptr;
    QLabel* aideCiblee = nullptr;
    int cibleeSelection = -1;
    QComboBox* modeHarmonisation = nullptr;
    PileReglages* pagesHarmonisation = nullptr;
    QPushButton* pipetteNormalisation = nullptr;
    QLabel* infoNormalisation = nullptr;
    QPushButton* definirAccord = nullptr;
    QPushButton* accorder = nullptr;
    QPushButton* normaliser = nullptr;
    QPushButton* retirerAccord = nullptr;
    QLabel* infoAccord = nullptr;
    // Film simulation, grain, vignette, diffusion, halation
    FilmSimPanel* films = nullptr;
    QPushButton* suggestionGrain = nullptr;
    int suggestionGrainIndex = -1;
    QComboBox* presetGrain = nullptr;
    ModuleFilmLook* diffusion = nullptr;
    ModuleFilmLook* halation = nullptr;
    // Depth, portrait, landscape
    QWidget* teteProfondeur = nullptr;
    QLabel* miniatureProfondeur = nullptr;
    QList<CollapsibleSection*> sousSectionsProfondeur;
    QWidget* blocAtmosphere = nullptr;
    // Where the view's event filters of their tools act.
    QPointer<QObject> relaisFiltresProfondeur;
    // The tab header and the effects tab
    BarreOnglets* barreOnglets = nullptr;
    SegmentOnglet* segmentStandard = nullptr;
    SegmentOnglet* segmentIA = nullptr;
    QAction* actionStandard = nullptr;
    QAction* actionIA = nullptr;
    OngletIA* ongletIA = nullptr;
    bool ongletEffets = false;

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
