#pragma once
// The "Auto" dock of the main window: three modes (culling, editing through a
// pluggable mode, retouching), their pages and settings, the named settings
// sets of each mode, the footer with the apply and progress controls, and the
// review bar that the window places above its pages. Interface thread only.

#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "auto/reference_auto.h"
#include "auto/tri/culling.h"
#include "auto/vues/panneau_auto_reglages.h"
#include "auto/vues/contexte_panneau_auto.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QBoxLayout;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace vantorel {

class Catalog;
class CollapsibleSection;
class ThumbnailLoader;
struct PhotoRecord;
struct TravailLot;
struct InstantaneParcours;
struct LectureParcours;
class MemoireParcours;
namespace engine {
struct DevelopParams;
}
namespace taches {
class DerniereTache;
class GroupeTaches;
}
namespace ai {
struct PlanF32;
struct Visage;
}

// The pluggable editing mode. An empty `calculer` means the mode is not
// available: its page is read-only and its apply and preview stay disabled.
struct ModeEditing {
    QJsonObject reglagesParDefaut;
    std::function<QList<std::pair<QString, QString>>(const QJsonObject&)> resume;
    std::function<QWidget*(QWidget* parent, const QJsonObject& reglages,
                           std::function<void(const QJsonObject&)> surChangement)>
        construirePage;
    std::function<bool(const PhotoRecord&, const QJsonObject&, engine::DevelopParams*)> calculer;
    std::function<bool(const PhotoRecord&, const QJsonObject&, engine::DevelopParams*, QList<QString>* notes)>
        calculerAvecNotes;
    QString titre;

    ModeEditing() = default;
    ModeEditing(ModeEditing&&) noexcept = default;
    ModeEditing(const ModeEditing&) = default;
    ModeEditing& operator=(const ModeEditing&) = default;
    ModeEditing& operator=(ModeEditing&& autre) noexcept;
};

// One write of a batch pass: the settings before and what the pass wrote
// (develop-settings JSON texts; `avant` may be empty or "{}").
struct EcritureAuto {
    qint64 id = 0;
    QString avant;
    QString ecrit;
};

// The writes of one earlier batch pass of mode 1 or 2.
struct PassagePrecedent {
    qint32 mode = 0;
    QList<EcritureAuto> ecritures;
};

// The run state one pass shares with its workers. The batch counters are
// the interface thread's; the workers' three are final once the pass thread
// ended.
struct EtatPassage {
    std::atomic<bool> arret{false};
    int ecrites = 0;          // written to the catalogue
    int laissees = 0;         // photo gone, or its settings changed meanwhile
    int nonEcrites = 0;       // write refused or failed
    int suivisNonEcrits = 0;  // written, renders record not updated
    unsigned total = 0;       // photos found when the pass started
    unsigned recues = 0;      // results received
    std::atomic<int> illisibles{0};   // unreadable settings or failed computation
    std::atomic<int> dejaAuRendu{0};  // computed settings equal to the current ones
    std::atomic<int> conservees{0};   // kept for their manual retouches
    // A culling pass: the photos found, their measures (default until
    // received) at the same index, each photo's flag at the start, the
    // settings of the pass. Interface thread only.
    QList<autotri::PhotoCulling> photosCulling;
    QList<autotri::MesureCulling> mesures;
    QHash<qint64, int> drapeauxAvant;
    autotri::ReglagesCulling reglagesCulling;
    int mesurees = 0;
};

// Earlier batch passes the panel can still undo.
inline constexpr int kPassagesGardes = 20;

// Saved settings sets, per mode word, under "autoModes/<word>/jeux/<encoded
// name>": the trimmed name's UTF-8 bytes percent-encoded, so that no name
// makes a settings group or reaches another key.
QStringList jeuxDuMode(const QString& mot);
// False, writing nothing, when the trimmed name is empty.
bool ecrireJeu(const QString& mot, const QString& nom, const QJsonObject& objet);
void effacerJeu(const QString& mot, const QString& nom);
QString cleJeu(const QString& mot, const QString& nom);
// One section of the preset combo: separator, bold header (neither enabled
// nor selectable), then each (label, name) item. Nothing for an empty list.
void ajouterGroupePresets(QComboBox* combo, const QString& titre, const QList<std::pair<QString, QString>>& presets);

// A word-wrapped label; with `secondaire`, the property "role" = "secondaire".
QLabel* creerLibelleSecondaire(const QString& texte, QWidget* parent, bool secondaire);
// A labelled slider row added to `disposition`; the value label is named
// `nom` + "Valeur" and shows `formater` of the value.
QSlider* ajouterCurseur(QBoxLayout* disposition, QWidget* page, const QString& libelle, const QString& nom, int min,
                        int max, std::function<QString(int)> formater, const QString& aide);
// "indulgent" below 34, "modéré" below 67, else "strict".
QString texteSeverite(int v);

// The computation a batch pass runs on one photo: reads the record, turns the
// photo's current settings into the settings to write, may add notes (the
// list may be null); false on failure. Owns copies of all it uses: several
// workers run it at once.
using CalculParPhoto = std::function<bool(const PhotoRecord&, engine::DevelopParams*, QList<QString>* notes)>;

// The retouching computation over these photos of catalogue `c` (may be
// null): with `proteger`, a photo edited by hand keeps its settings unless
// they are its import baseline, defaults, or what an Auto retouching wrote
// (the renders record, `passages` oldest first, then `courant` when given,
// and a last history step "Auto"). Reads the catalogue here, once.
CalculParPhoto calculRetouching(Catalog* c, const std::vector<PhotoRecord>& photos, bool proteger,
                                const QList<PassagePrecedent>& passages, const PassagePrecedent* courant);

// A stored capture time: ISO 8601 with milliseconds, without, then
// "yyyy-MM-dd HH:mm:ss"; null when empty.
QDateTime datePriseStockee(const QString& stockee);

class PanneauAuto : public QDockWidget {
    Q_OBJECT
public:
    enum Mode : int { Culling = 0, Editing = 1, Retouching = 2 };

    PanneauAuto(ContextePanneauAuto contexte, QWidget* parent);
    ~PanneauAuto() override;

    static QString nomMode(int m);
    static QString cleMode(int m);
    static ModeEditing editingEnAttente();

    void choisirMode(int m);
    void montrerPageRendu();
    void setModeEditing(ModeEditing m);
    void reconstruirePageEditing();

    // Settings of each mode and the saved sets.
    QJsonObject reglages(int m) const;
    void poserReglages(int m, const QJsonObject& objet);
    void lireReglagesDansLaPage(int m);
    bool revenirAuDefaut();
    QStringList jeux() const;
    bool enregistrerJeu(const QString& nom);
    void majJeux();
    bool choisirJeu(const QString& nom);
    bool supprimerJeu(const QString& nom);
    QList<qint64> cible() const;

    // State display.
    void majEtat();
    void majResumes();
    QString raisonInactif() const;

    // The catalogue's reference photo (invalid without one), the catalogue path.
    ReferenceAuto referenceAuto() const;
    QString cheminCatalogue() const;
    void afficherReference();
    int dernierLotDuMode(int m) const;
    // After flags changed: the kept count of a review follows these photos.
    void drapeauxChanges(const QList<qint64>& ids);
    using Detecteur = std::function<bool(const ai::PlanF32&, std::vector<ai::Visage>*, std::string*)>;
    // Empty: the model store's default root and its face models; a given
    // detector counts as the eye models being present.
    void setRacineModeles(const QString& racine);
    void setDetecteurVisages(Detecteur detecteur);
    bool triAnnulable(const Catalog& catalogue) const;
    // Replaces the culling pass's image loader (empty: the culling library's).
    using ChargeurImages = std::function<QImage(const tri::PhotoATrier&, QString* source, QString* erreur)>;
    void setChargeurImages(ChargeurImages chargeur);
    // The preview cache handed to the culling loader; empty for the default.
    void setDossierApercus(const QString& dossier);

    // Batch passes. appliquer takes the scope of the combo; appliquerA starts
    // the current mode on these ids (duplicates dropped, first kept), false
    // when nothing started (with the reason through the context's message).
    void appliquer();
    bool appliquerA(const QList<qint64>& ids);
    bool lancerLot(const QList<qint64>& ids, int m);
    void recevoirReglages(quint64 generation, qint64 id, const QString& avant, const QString& apres,
                          const QList<QString>& notes, bool ok);
    void progression(int fait, int total);
    void arreter();
    // Stops a running pass and waits for its work.
    void attendreFil();
    // The end of the pass of that generation (another one's is ignored).
    void finDuFil(quint64 generation);
    // The window adopted another catalogue or is closing. The journal's save
    // is handed to the writes' pool; coming back to the catalogue reads the
    // journal once it is written.
    void catalogueChange();
    // Batch workers: n from 1 on, 0 or negative for the automatic count.
    static void imposerNombreFils(int n);
    // The automatic count for h hardware threads: one per three, 1 to 4.
    static int nombreFilsLot(unsigned h);
    // The culling pass's workers for m ideal threads: 1 below 4, else m / 2
    // up to 4.
    static int nombreFilsCulling(int m);

    // The culling pass: false when no id is in the catalogue.
    bool lancerCulling(const QList<qint64>& ids);
    void recevoirMesure(quint64 generation, int index, const autotri::MesureCulling& mesure);
    // The ends of a pass of that generation (another one's is ignored): the
    // culling decisions applied, or the batch pass's summary.
    void finCulling(quint64 generation, bool arrete, bool visagesDisponibles);
    void finLot(quint64 generation, bool arrete, int illisibles, int dejaAuRendu, int conservees);
    // The row's text: file name, "  ·  " and verdict, the reasons below.
    static void composerLigneRaison(QTreeWidgetItem* ligne);

    // Preview and reference
    // The choose button's and the source buttons' state and tooltips.
    void majChoisirReference();
    // Measures the one photo selected in the grid on the calibration pool;
    // false, with the reason on the status line, when nothing started.
    bool choisirReference();
    // The calibration's result (the reference's JSON form, empty when it
    // could not be measured), stored unless the catalogue or the reference
    // changed since it started.
    void onCalageReady(const QJsonObject& resultat);
    // A non-empty text to the status line.
    void signalerRefus(const QString& texte);
    // The preview dialog of mode 1 or 2 over the photos of the scope (the
    // picked ones of a culling review awaiting validation).
    void previsualiser(Mode m);
    // The last batch pass's changed photos before and after, modal.
    void comparerResultats();
    bool calageEnCoursPanneau() const { return calageEnCours; }

    // Puts back the last pass of the current mode where the photos still hold
    // what it set; false when nothing was done. The report is the status text.
    bool annulerDernierPassage();

    // The run journal beside the catalogue: written whole, read once per
    // catalogue (refused while a pass runs). The file is read and parsed on
    // the query pool; its photos are checked against the catalogue and the
    // state applied on this thread once it is read. A save, a pass or an
    // undo asked meanwhile waits for the read first.
    bool sauverParcours(bool interrompu);
    // The state is taken here, the file written on the writes' pool; a
    // failure is told once the write ends (through the context's message
    // when the catalogue changed meanwhile). The undo, the catalogue switch
    // and the closing (which waits for it) save this way.
    void sauverParcoursEnFond(bool interrompu);
    void chargerParcoursSiNecessaire();
    // True while the journal is being read in the background.
    bool parcoursEnLecture() const { return lectureParcours != nullptr; }
    // Waits for the journal's read task to end; its result, if still
    // wanted, is applied from the event loop.
    void attendreLectureParcours();
    // Waits for the journal's saves made in the background.
    void attendreParcours();

    bool passageEnCours() const { return passeEnCours; }
    std::shared_ptr<const EtatPassage> etatDuPassage() const { return etatPassage; }
    const QList<qint64>& resultatsPassage() const { return resultats; }
    const QList<qint64>& modifieesPassage() const { return modifiees; }
    const QList<qint64>& echecsPassage() const { return echecs; }
    const QList<qint64>& aVerifierPassage() const { return aVerifier; }
    const QList<qint64>& photosDuDernierPassage() const { return photosDernierPassage; }
    const QList<EcritureAuto>& ecrituresPassage() const { return ecritures; }
    const QList<PassagePrecedent>& passagesPrecedents() const { return passages; }
    const QString& libelleDuPassage() const { return libellePassage; }
    const QMap<qint32, QList<qint64>>& groupesRafalesPassage() const { return groupesRafales; }
    const QMap<qint64, qint32>& drapeauxPosesPassage() const { return drapeauxPoses; }
    bool revueEnAttente() const { return revueActive; }
    quint64 generationDuPassage() const { return generationPassage; }
    bool revueIssueDuTri() const { return revueDuTri; }
    int modeDuPassage() const { return modePassage; }
    int modeDuDernierLot() const { return modeDernierPassage; }
    bool dernierEstUnLot() const { return dernierPassageValide; }

    // The per-photo computation of a pass of mode `m` over these photos (in
    // pass order). For the retouching, the protection of hand-edited photos
    // is decided from catalogue reads made here, once.
    CalculParPhoto calculPhoto(int m, const std::vector<PhotoRecord>& photos) const;
    // Default settings' text for "" and "{}", else the text read and written
    // again; an unreadable text unchanged.
    static QString jsonCanonique(const QString& json);
    // The fingerprint of settings, with the render version at its default.
    static QString empreinteReglages(const engine::DevelopParams& reglages);
    // The fingerprints of a retouching pass's writes into `table` (id to
    // fingerprint, replacing); nothing for another mode.
    static void ajouterEmpreintesLot(QHash<qint64, QString>* table, int m, const QList<EcritureAuto>& ecritures);

    Mode modeCourant() const { return mode; }
    const QJsonObject& reglagesEditingCourants() const { return reglagesEditing; }
    QWidget* barreDeRevue() const { return barreRevue; }
    int nombreDansLaPortee() const { return nombrePortee; }

    // Review of the last pass
    // Opens the review bar on the last pass's photos; nothing without any.
    void montrerRapport();
    // Shows the library the pass's photos that filter 0..3 keeps, the culling
    // ones by their flags read now, in pass order.
    void montrerRelecture(int filtre);
    // The photo the review details: an id of the last pass, else none (-1).
    void selectionRevue(qint64 id);
    // The user's verdict on the reviewed photo: 1 keep, -1 reject, 0 to check.
    void corrigerChoixRevue(int choix);
    // The rows follow the flags set elsewhere (culling review only).
    void actualiserChoixRevue();
    // Ends a culling review awaiting validation; false when refused.
    bool validerTriEtPoursuivre();
    qint64 idDeRevue() const { return idRevue; }
    // A tooltip shown as the plain text it holds, markup included.
    static QString bulleEnTexte(const QString& texte);

private:
    void brancherBarreRevue();

public:
signals:
    void sensibiliteCullingChanged();
    void referenceCalee();
    void defautRetabli();
    void revueDemandee();
    void revueQuittee();
    void albumRejeteesActualise();

public slots:
    void majCompte();

private:
    // What the state refresh reads of files, read again only when the state
    // changes (catalogue, reference, presets, mode), never per selection.
    struct Lectures {
        bool valides = false;
        QString catalogue;
        quint64 generation = 0;
        ReferenceAuto reference;
        std::vector<std::pair<QString, QString>> presets;
        bool modelesYeux = false;
        bool triAnnulable = false;
    };
    const Lectures& lectures() const;
    void oublierLectures() { lectures_.valides = false; }

    QWidget* sectionDuMode(int m, QWidget* page);
    // Builds the page of mode m in its place when it is not built yet;
    // true when it was built now.
    bool construirePageSiAbsente(int m);
    QWidget* construirePageCulling();
    QWidget* construirePageEditing();
    QWidget* construirePageRetouching();
    void surChangementCulling();
    void surChangementRetouching();
    void remplirComboPreset(const QString& presetCourant);
    void appliquerPolitiquesPages();
    void construireBarreRevue();
    void confirmerSuppression();
    bool accepteEcritures() const;
    QList<qint64> idsPortee() const;
    // The count imposerNombreFils set, 0 for the automatic one.
    static int nombreFilsImposes();
    // The review rows become these (owned by the tree, or deleted without one).
    void remplacerLignes(QList<QTreeWidgetItem*>* lignes);
    // A starting pass's review: its targets, every result list emptied.
    void preparerRevue(const QList<qint64>& ids, bool duTri);
    // "s" from 2 on, unless the interface is English.
    static QString pluriel(int n);
    // The batch pass's end once its writes and renders record are done.
    void terminerLot();
    // The journal's periodic save while a batch pass writes.
    void sauverParcoursEnCours();
    // The run state to save, or null when no save may be made.
    std::shared_ptr<InstantaneParcours> instantaneParcours(bool interrompu);
    void noterEchecParcours();
    // Waits for the journal's read in progress, if any, and applies it.
    void finirLectureParcours();
    // The read journal applied to the panel (dropped when the catalogue changed).
    void appliquerLectureParcours(LectureParcours& l);

    QString cheminParcours;
    // The journal the last save in the background writes.
    QString fichierEnEcriture;
    // The journal's read in progress, and its task (its end never waited for).
    std::shared_ptr<LectureParcours> lectureParcours;
    std::unique_ptr<taches::DerniereTache> tacheLecture;
    // A mode was chosen while the journal was read: the journal's is not taken.
    bool modeChoisiPendantLecture = false;
    ContextePanneauAuto contexte;
    Mode mode = Culling;
    ModeEditing modeEditing;
    QButtonGroup* groupeModes = nullptr;
    QButtonGroup* groupeSource = nullptr;
    QStackedWidget* pages = nullptr;
    CollapsibleSection* sectionPhotos = nullptr;
    CollapsibleSection* sectionJeux = nullptr;
    CollapsibleSection* sectionsModes[3] = {nullptr, nullptr, nullptr};
    QWidget* reglagesPanneau = nullptr;
    QLabel* labelResumePied = nullptr;
    QLabel* labelProtectionPied = nullptr;
    int nombrePortee = 0;
    QComboBox* comboPortee = nullptr;
    QCheckBox* caseProtegerRetouches = nullptr;
    QComboBox* comboJeux = nullptr;
    QPushButton* boutonEnregistrerJeu = nullptr;
    QPushButton* boutonSupprimerJeu = nullptr;
    QPushButton* boutonAppliquer = nullptr;
    QProgressBar* barreProgression = nullptr;
    QPushButton* boutonArreter = nullptr;
    QPushButton* boutonRevoirResultats = nullptr;
    QPushButton* boutonAnnulerPassage = nullptr;
    QTreeWidget* arbreRaisons = nullptr;
    QWidget* barreRevue = nullptr;
    QLabel* labelBilan = nullptr;
    QLabel* labelMotif = nullptr;
    QComboBox* comboRelecture = nullptr;
    QWidget* choixRevue = nullptr;
    QPushButton* boutonComparer = nullptr;
    QPushButton* boutonValiderTri = nullptr;
    QWidget* pageEditing = nullptr;
    // Culling page.
    QCheckBox* caseFlou = nullptr;
    QSlider* curseurSensFlou = nullptr;
    QCheckBox* caseYeux = nullptr;
    QSlider* curseurSensYeux = nullptr;
    QLabel* labelNoteYeux = nullptr;
    QCheckBox* caseExposition = nullptr;
    QSlider* curseurSeuilSombre = nullptr;
    QSlider* curseurSeuilBrule = nullptr;
    QCheckBox* caseRafales = nullptr;
    QSlider* curseurEcartRafale = nullptr;
    QSlider* curseurRessemblance = nullptr;
    // Retouching page.
    QWidget* blocReference = nullptr;
    QLabel* labelReferenceTitre = nullptr;
    QWidget* ligneReference = nullptr;
    QLabel* labelVignetteReference = nullptr;
    QLabel* labelNomReference = nullptr;
    QToolButton* boutonRevenirDefaut = nullptr;
    QPushButton* boutonChoisirReference = nullptr;
    QWidget* controlesPreset = nullptr;
    QComboBox* comboPreset = nullptr;
    QComboBox* comboBalance = nullptr;
    QWidget* ligneChaleur = nullptr;
    QSlider* curseurChaleur = nullptr;
    ThumbnailLoader* chargeurVignettes = nullptr;

    bool chargementPage = false;
    QJsonObject reglagesEditing;
    // What the editing page was last built from: the mode's generation (one
    // more on every setModeEditing) and its settings.
    quint64 generationModeEditing = 0;
    quint64 generationPageEditing = ~quint64(0);
    QJsonObject reglagesPageEditing;
    bool calageEnCours = false;
    quint64 generationCatalogue = 0;
    // Preview and reference: the catalogue and generation a running
    // calibration started with, and its task on the calibration pool.
    QString cheminCalage;
    quint64 generationCalage = 0;
    std::unique_ptr<taches::GroupeTaches> tacheCalage;
    void brancherApercuEtReference();
    // The current or last pass; `passeEnCours` is set exactly while one runs.
    std::shared_ptr<EtatPassage> etatPassage;
    bool passeEnCours = false;
    std::unique_ptr<taches::DerniereTache> tacheLot;
    // The renders record's entries of the pass's writes not saved yet: saved
    // together at most once a second, and when the pass ends.
    std::vector<std::pair<int64_t, std::string>> rendusEnAttente;
    QElapsedTimer depuisRendus;
    std::unique_ptr<taches::GroupeTaches> tacheRendus;
    int rendusEnVol = 0;
    bool finApresRendus = false;
    // Saves them, on the writes' pool, or here and now with `ici`.
    void noterRendus(bool ici = false);
    // Results received and not written yet: written in batches of about the
    // budget (negative: all), a turn of the event loop each; the pass ends
    // once they are.
    std::vector<EcritureAuto> aEcrire;
    bool ecrituresProgrammees = false;
    bool finEnAttente = false;
    void ecrireEnAttente(qint64 budgetMicros);
    std::shared_ptr<TravailLot> travailLot;
    void recevoirResultats();
    quint64 generationPassage = 0;
    Mode modePassage = Culling;
    QString cataloguePassage;
    QList<qint64> resultats, echecs, aVerifier;
    QString libellePassage;
    QList<qint64> photosDernierPassage;
    QList<qint64> modifiees;
    bool revueDuTri = false;
    bool revueActive = false;
    qint64 idRevue = -1;
    QList<EcritureAuto> ecritures;
    QList<PassagePrecedent> passages;
    Mode modeDernierPassage = Culling;
    bool dernierPassageValide = false;
    // Earlier passes this pass's start let go past the kept ones.
    int passagesOublies = 0;
    QString racineModeles;
    Detecteur detecteurVisages;
    ChargeurImages chargeurImages;
    QString dossierApercus;
    QMap<qint32, QList<qint64>> groupesRafales;
    QMap<qint64, qint32> drapeauxPoses;
    QTimer* minuterieParcours = nullptr;
    std::unique_ptr<taches::GroupeTaches> tacheParcours;
    // The file path of each photo of the run and its undo records, as read
    // when its pass started: the journal's identities.
    QHash<qint64, QString> cheminsPassage;
    // What the journal's saves keep of the lists of writes they wrote.
    std::shared_ptr<MemoireParcours> memoireParcours;

    mutable Lectures lectures_;
    mutable CompteRetenues retenues_;
};

// Makes the panel with `fenetre` as parent, on the right dock area, hidden.
PanneauAuto* creerPanneauAuto(QMainWindow* fenetre, ContextePanneauAuto contexte);

}  // namespace vantorel
