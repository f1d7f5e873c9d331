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
#include <QStringList>

#include <functional>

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

class QAbstractSlider;

namespace vantorel {

class BarreChargement;
class BarreOnglets;
class CarteIA;
class CollapsibleSection;
class ColorPanel;
class CurveEditor;
class DevelopSession;
class FilmSimPanel;
class ModelInstaller;
class ModuleFilmLook;
class OngletIA;
class PileReglages;
class SegmentOnglet;
class SliderRow;
class ToolRail;
class OutilAidesAffichage;
class OutilApercusIA;
class OutilBalanceBlancs;
class OutilCouleur;
class OutilDetail;
class OutilDetourage;
class OutilMasques;
class OutilNegatif;
class OutilOptique;
class OutilPaysage;
class OutilPortrait;
class OutilPresets;
class OutilProfondeur;
class OutilProfondeurCreative;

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

// The profile's look row and its look combo (null once the row is gone).
struct LignesProfil {
    QWidget* ligneProfil = nullptr;
    QPointer<QComboBox> comboProfil;
};

// The white balance's Auto button, eyedropper and kelvin field.
struct LignesBalance {
    QPushButton* autoBlancs = nullptr;
    QPushButton* pipetteBlancs = nullptr;
    QDoubleSpinBox* champKelvins = nullptr;
};

// The negative's mode and film rows, eyedropper and info; its rows follow
// avantLignesNegatif in the tab order (made, at once, just after the white
// balance's).
struct LignesNegatif {
    QWidget* rangeeModeNegatif = nullptr;
    QComboBox* modeNegatif = nullptr;
    QPushButton* pipetteNegatif = nullptr;
    QWidget* rangeeFilmNegatif = nullptr;
    QComboBox* filmNegatif = nullptr;
    QLabel* infoNegatif = nullptr;
    QPointer<QWidget> avantLignesNegatif;
};

// The detail section's face switch, relief info, noise mode and sensor CA box.
struct LignesDetail {
    QCheckBox* epargnerVisages = nullptr;
    QLabel* infoRelief = nullptr;
    QComboBox* modeBruit = nullptr;
    QCheckBox* caCapteur = nullptr;
};

// The lens checks and their info.
struct LignesOptique {
    QCheckBox* objectif = nullptr;
    QCheckBox* distorsion = nullptr;
    QCheckBox* vignettageObjectif = nullptr;
    QCheckBox* aberrations = nullptr;
    QLabel* infoOptique = nullptr;
};

// The curve editor, its section, the render curve's mode and the on-image tool.
struct LignesCourbe {
    CurveEditor* courbes = nullptr;
    CollapsibleSection* sectionCourbe = nullptr;
    QComboBox* rendu = nullptr;
    QPushButton* ajusterSurImage = nullptr;
};

// The camera profile's buttons and info, the HDR preview's switch, reserve and info.
struct LignesProfilHdr {
    QPushButton* profilDcp = nullptr;
    QPushButton* retirerDcp = nullptr;
    QLabel* infoDcp = nullptr;
    QCheckBox* caseHdr = nullptr;
    SliderRow* reserveHdr = nullptr;
    QLabel* infoHdr = nullptr;
};

// The colour panel and its HSL eyedropper.
struct LignesCouleur {
    QPushButton* pipetteTsl = nullptr;
    ColorPanel* couleurs = nullptr;
};

// The targeted colour: its buttons, list, sample, isolation and skin switches,
// hint, and the selected correction (-1: none).
struct LignesCiblee {
    QPushButton* ajouterCiblee = nullptr;
    QPushButton* supprimerCiblee = nullptr;
    QListWidget* listeCiblees = nullptr;
    QLabel* pastilleCiblee = nullptr;
    QCheckBox* isolerPlage = nullptr;
    QCheckBox* tonsChair = nullptr;
    QLabel* aideCiblee = nullptr;
    int cibleeSelection = -1;
};

// The harmonisation's mode, pages, normalisation and model-match controls.
struct LignesHarmonisation {
    QComboBox* modeHarmonisation = nullptr;
    PileReglages* pagesHarmonisation = nullptr;
    QPushButton* pipetteNormalisation = nullptr;
    QLabel* infoNormalisation = nullptr;
    QPushButton* definirAccord = nullptr;
    QPushButton* accorder = nullptr;
    QPushButton* normaliser = nullptr;
    QPushButton* retirerAccord = nullptr;
    QLabel* infoAccord = nullptr;
};

// The film simulations, the grain suggestion and preset, diffusion and halation.
struct LignesFilm {
    FilmSimPanel* films = nullptr;
    QPushButton* suggestionGrain = nullptr;
    int suggestionGrainIndex = -1;
    QComboBox* presetGrain = nullptr;
    ModuleFilmLook* diffusion = nullptr;
    ModuleFilmLook* halation = nullptr;
};

// The tab header and the effects tab.
struct OngletsEdition {
    BarreOnglets* barreOnglets = nullptr;
    SegmentOnglet* segmentStandard = nullptr;
    SegmentOnglet* segmentIA = nullptr;
    QAction* actionStandard = nullptr;
    QAction* actionIA = nullptr;
    OngletIA* ongletIA = nullptr;
    bool ongletEffets = false;
};

// The speed edit's nudge gesture.
struct NudgeEdition {
    bool nudgeActif = false;
    QString nudgeId;
    double nudgeBase = 0;
};

// The busy compute buttons and their spinner.
struct BoutonsOccupes {
    // True while `bouton` is shown busy (never for null).
    bool contient(const QPushButton* bouton) const;
    QList<QPointer<QPushButton>> boutonsOccupes;
    double angleRond = 0;
    QTimer* minuteurRond = nullptr;
};

// What the copy between the rows and the settings needs beyond the panel:
// the session, the view's copy flag, its deferred rows and commit path, and
// the tools whose controls and states follow the settings (made on demand).
struct LiensReglages {
    DevelopSession* session = nullptr;
    bool* synchronisation = nullptr;  // up while the settings are shown
    std::function<void(const QString&)> lignesASynchroniser;
    std::function<void(const QString&)> terminerLignes;
    std::function<void()> modifier;  // the controls moved: re-read them and render
    std::function<void(const QString&)> valider;  // commit under that label
    std::function<OutilPresets&()> presets;
    std::function<OutilDetail&()> detail;
    std::function<OutilApercusIA&()> apercusIA;
    std::function<OutilAidesAffichage&()> aides;
    std::function<OutilOptique&()> optique;
    std::function<OutilCouleur&()> couleur;
    std::function<OutilNegatif&()> negatif;
    std::function<OutilProfondeur&()> profondeur;
    std::function<OutilProfondeurCreative&()> profondeurCreative;
    std::function<OutilPortrait&()> portrait;
    std::function<OutilPaysage&()> paysage;
    std::function<OutilDetourage&()> detourage;
    std::function<OutilBalanceBlancs&()> balanceBlancs;
    std::function<OutilMasques&()> masques;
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
    // Makes, fills and registers a section of the edit page: the one opened
    // under `id`, or a new one made where it will stand.
    void ajouterSection(const QString& id, const QString& titre, const QList<QWidget*>& widgets);
    // The widget of the first registered section with that id, or null.
    QWidget* section(const QString& id) const;

    // Lays the column out from the stored order and hidden list ("panneau/ordre",
    // "panneau/masques"), inside the groups; nothing before the page is built.
    void appliquerDisposition();
    // The modal dialog "Personnaliser le panneau" over `parent`: applied or
    // reset, it stores the order and hidden list and lays the column out again.
    void personnaliser(QWidget* parent);
    // Collapses, without storing, every section with no stored expanded state.
    void appliquerModeInterface() const;
    // Section ids top to bottom as placed in the column, inside the groups too.
    QStringList idsSectionsDansLOrdre() const;

    // The effects tab under `racine` (the page) and its cards, in their order.
    void construireOngletEffets(QWidget* racine);
    void ordonnerCartesEffets();
    // The atmosphere card, made after the tab: in its place among the cards
    // and in the tab order of `fenetre`.
    void ajouterCarteAtmosphere(QWidget* fenetre);
    // The card that borrows the rows of section `id`, once they are made
    // after the tab: in its place and in the tab order of `fenetre`.
    void ajouterCarteLignes(const QString& id, QWidget* fenetre);
    // The atmosphere card, borrowing the block's rows; none before the block.
    CarteIA* carteAtmosphere();

    // The slider rows made from the settings table, by field id
    // ("exposure", "grain.amount"); a row not made yet is absent.
    QHash<QString, SliderRow*> lignes;
    SliderRow* ligne(const char* id) const { return lignes.value(QLatin1String(id)); }

    // The slider row of settings field `id` ("exposure") under parentLignes(),
    // its label, range, default and step read from the settings table (an id
    // without a panel row there throws std::invalid_argument) and registered
    // under its id: it re-reads the controls and renders while it moves, and
    // commits on release under the title of the section being built now.
    SliderRow* creerLigneEdition(const char* id);
    // A control moved: the settings re-read and rendered, unless they are
    // being shown or no photo is open.
    void editionEnDirect();
    // The tones and presence sections' rows, in their order.
    QList<QWidget*> construireLignesTons();
    QList<QWidget*> construireLignesPresence();

    // The two-way copy between the controls and the session's settings;
    // controls not made yet are skipped both ways.
    LiensReglages reglages;
    void montrerReglages();
    void lireReglages();
    // A control (may be null) set to `valeur` as the settings are shown:
    // without the edit it would make.
    void reglerSansEdition(QAbstractSlider* curseur, int valeur);
    // What montrerReglages gives the rows of section `id`, for rows made after it.
    void montrerLignesSection(const QString& id);
    void majActiviteSections();
    void majEtatNoirEtBlanc();
    // Speed-edit nudges: "temperature", "exposure", "contrast", "saturation".
    SliderRow* ligneNudge(const QString& id) const;
    double valeurNudge(const QString& id) const;
    void pousser(const QString& id, double delta, bool commit);

    // The other controls, section by section.
    LignesProfil profil;
    LignesBalance balance;
    CollapsibleSection* sectionTons = nullptr;
    // The black-and-white toggle "traitementNoirEtBlanc" (null until made).
    QAbstractButton* noirEtBlanc = nullptr;
    LignesNegatif negatif;
    LignesDetail reglagesDetail;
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
    LignesOptique optique;
    LignesCourbe courbe;
    LignesProfilHdr profilHdr;
    LignesCouleur couleur;
    LignesCiblee ciblee;
    LignesHarmonisation harmonisation;
    LignesFilm film;
    // Depth, portrait, landscape
    QWidget* teteProfondeur = nullptr;
    QLabel* miniatureProfondeur = nullptr;
    QList<CollapsibleSection*> sousSectionsProfondeur;
    QWidget* blocAtmosphere = nullptr;
    // Where the view's event filters of their tools act.
    QPointer<QObject> relaisFiltresProfondeur;
    OngletsEdition onglets;
    NudgeEdition nudge;
    BoutonsOccupes occupes;
    QString infobulleBase;
};

}  // namespace vantorel
