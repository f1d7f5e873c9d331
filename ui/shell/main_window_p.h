#pragma once
// The main window's state, apart from its interface: included only by the
// window's own files and by the tests that look inside it. Each space keeps
// its state in a room of its own header (the status area in `ZoneEtat`, the
// library page in `PageBibliotheque`...), which Private holds by value.
//
// Members are destroyed in the reverse of their order here, after the
// window's destructor has run and before its child widgets are deleted; a
// room's members go with it, at its place.

#include "ui/shell/main_window.h"

#include "ui/shell/coquille_fenetre.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/controleur_espace_lots.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/services.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/source_liste.h"
#include "ui/shell/taches_fenetre.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/fil_ouvrier.h"
#include "ui/tasks/taches.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vantorel {

class DevelopSession;
class OutilRecadrage;

// The steps of the window's teardown. Each holder acts on a member of
// MainWindow::Private declared before it, which is still alive when the
// holder goes; the holders are declared in the reverse of the order they run
// in, at the end of MainWindow::Private.
namespace fenetre {

template <class T>
T* pointe(T* objet) { return objet; }
template <class T>
T* pointe(const QPointer<T>& objet) { return objet.data(); }

// Deletes the object (its member nulled first).
template <class P>
class Possession {
public:
    explicit Possession(P& objet) : objet_(objet) {}
    Possession(const Possession&) = delete;
    Possession& operator=(const Possession&) = delete;
    ~Possession() {
        auto* objet = pointe(objet_);
        objet_ = nullptr;
        delete objet;
    }

private:
    P& objet_;
};

// Has the object let go of the catalogue.
template <class T>
class Lachage {
public:
    explicit Lachage(T*& objet) : objet_(objet) {}
    Lachage(const Lachage&) = delete;
    Lachage& operator=(const Lachage&) = delete;
    ~Lachage() {
        if (objet_ != nullptr) objet_->setCatalog(nullptr);
    }

private:
    T*& objet_;
};

// Releases the handle.
template <class H>
class Relache {
public:
    explicit Relache(H& tenu) : tenu_(tenu) {}
    Relache(const Relache&) = delete;
    Relache& operator=(const Relache&) = delete;
    ~Relache() { tenu_.reset(); }

private:
    H& tenu_;
};

// Forgets a pointer to a widget that other steps delete.
template <class T>
class Oubli {
public:
    explicit Oubli(T*& objet) : objet_(objet) {}
    Oubli(const Oubli&) = delete;
    Oubli& operator=(const Oubli&) = delete;
    ~Oubli() { objet_ = nullptr; }

private:
    T*& objet_;
};

// Stops the object's signals.
template <class T>
class Silence {
public:
    explicit Silence(T*& objet) : objet_(objet) {}
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    ~Silence() {
        if (objet_ != nullptr) objet_->blockSignals(true);
    }

private:
    T*& objet_;
};

// Waits for every write queued to the catalogue's writer, then lets it go.
class FinEcritures {
public:
    explicit FinEcritures(std::shared_ptr<taches::EcrivainCatalogue>& ecrivain) : ecrivain_(ecrivain) {}
    FinEcritures(const FinEcritures&) = delete;
    FinEcritures& operator=(const FinEcritures&) = delete;
    ~FinEcritures() {
        if (ecrivain_) ecrivain_->vider();
        ecrivain_.reset();
    }

private:
    std::shared_ptr<taches::EcrivainCatalogue>& ecrivain_;
};

// Runs the window's own step, given once it is built.
class EtapeFin {
public:
    EtapeFin() = default;
    EtapeFin(const EtapeFin&) = delete;
    EtapeFin& operator=(const EtapeFin&) = delete;
    ~EtapeFin() {
        if (etape) etape();
    }
    std::function<void()> etape;
};

} // namespace fenetre

struct MainWindow::Private {
    Private(MainWindow& fenetre, Services services);
    ~Private();
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;

    // The private side of a window, for its own parts and the tests; prive() below says the same.
    static Private& de(MainWindow& fenetre) { return *fenetre.d; }
    static const Private& de(const MainWindow& fenetre) { return *fenetre.d; }

    // What the program handed the window, for its whole life (destroyed
    // last: what the window made from it goes first).
    const Services services;

    std::unique_ptr<ControleurMenus> menus;  // the menus, their entries and the window-wide keys
    // ---- catalogue and shared services
    std::shared_ptr<Catalog> catalog;
    // The writer of the open catalogue's writes, made with each catalogue
    // opened; the develop view's go there.
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain;
    // The window's writes and reads behind them whose end is not back yet.
    int ecrituresFenetre = 0;
    // Flags changed: the counts and the listing follow once those writes end.
    bool relisterApresEcritures = false;
    // Marks shown before their write is stored, in the order asked: a
    // listing read before the write keeps showing them.
    struct MarquesEnAttente {
        std::uint64_t numero = 0;
        MainWindow::GenreLot genre = MainWindow::GenreLot::Note;
        std::vector<std::pair<qint64, std::string>> valeurs;
    };
    std::vector<MarquesEnAttente> marquesEnAttente;
    std::uint64_t derniereMarque = 0;
    std::shared_ptr<Catalog> catalogueAReparer;
    std::unique_ptr<retrouver::RemplissageEmpreintes> remplissageEmpreintes;
    ThumbnailLoader* thumbLoader = nullptr;
    LibraryModel* libraryModel = nullptr;
    CommandRegistry* commandRegistry = nullptr;
    PilotageLocal* pilotageLocal = nullptr;
    IndicateurPreparation* indicateurPreparation = nullptr;
    SauvegardeCatalogue* sauvegarde = nullptr;
    QTimer* sauvegardeSessionTimer = nullptr;
    PileTravaux* pileTravaux = nullptr;
    SourceListe* sourceListe = nullptr;
    // ---- the pages of the central stack
    QStackedWidget* pageStack = nullptr;
    WelcomeView* welcomeView = nullptr;
    DevelopView* developView = nullptr;
    // The develop view's session and crop tool; null before the view is made.
    DevelopSession* sessionDeveloppement() const;
    OutilRecadrage* recadrageDeveloppement() const;
    bool vueEnConstruction = false;  // the develop view's build is under way
    SurveyView* surveyView = nullptr;
    CompareView* compareView = nullptr;
    CompareView* detailView = nullptr;
    AlbumsPanel* albumsPanel = nullptr;
    GalleriesPanel* galleriesPanel = nullptr;
    // ---- the spaces
    CoquilleFenetre coquille;       // the frame, the top bar and the spaces bar
    std::unique_ptr<ControleurEspaceBibliotheque> bibliotheque;  // the library page, and what its grid lists
    std::unique_ptr<ControleurZoneEtat> etat;                  // the status bubble, the discreet line and the job cards
    // ---- worker threads
    struct Travailleur {
        // The job's thread, which owns its worker.
        std::unique_ptr<taches::FilOuvrier> fil;
        std::atomic<bool>* annulation = nullptr;
        // The receiver of the job's end notice, freed with the job: the late
        // notice of a job let go is dropped with it.
        std::unique_ptr<QObject> suivi;
        QObject* worker() const { return fil ? fil->travailleur() : nullptr; }
        // A job's thread, its worker and its end notice's receiver, made together.
        taches::FilOuvrier& commencer(QObject* travailleur, const QString& nom) {
            fil = std::make_unique<taches::FilOuvrier>(travailleur, nom);
            suivi = std::make_unique<QObject>();
            return *fil;
        }
        // From the job's end notice: its receiver goes once the notice returns.
        void finir() {
            if (suivi) suivi.release()->deleteLater();
            fil.reset();
            annulation = nullptr;
        }
        // At once: the thread quit and waited for, the worker deleted.
        void liberer() {
            suivi.reset();
            fil.reset();
            annulation = nullptr;
        }
    };
    Travailleur lotThread_, lrcatThread_, doublonsThread_, autoThread_;
    // Tasks on the global pool (sync, sidecars, merges...): each captures a
    // token in its end handler so that running work is known to the window.
    RegistreTaches tachesFenetre;
    // ---- start-up catalogue, language switch
    bool rouvrirDernierCatalogue = false;
    QString dernierCatalogue;
    bool demarrageTraite = false;
    SurveillanceDossiers* surveillanceDossiers = nullptr;
    bool enBascule = false;
    // ---- the spaces' runs
    std::unique_ptr<ControleurEspaceImports> imports;              // the import runs and the sorting of their photos
    std::unique_ptr<ControleurEspaceDeveloppement> developpement;  // the develop page's photo, its commands and the filmstrip bar
    std::unique_ptr<ControleurEspaceLots> lots;                    // the selection batches
    std::unique_ptr<ControleurEspaceModeAuto> modeAuto;            // the Auto mode, its docks and its review
    std::unique_ptr<ControleurSorties> sorties;           // export, sidecars, external editing, galleries, contact sheets
    std::unique_ptr<ControleurEspaceSynchro> synchro;              // the Lightroom import, the sync and the plug-ins
    // ---- second window
    QPointer<SecondeFenetre> secondeFenetre;

    // ---- teardown
    // These go first, from the last one up: the running import and the
    // worker threads stop, the fingerprint filler is waited for, the list
    // source lets go of the catalogue, the develop view is deleted (it stores
    // what it still holds), the catalogue's writer ends its queued writes,
    // the catalogue is backed up, the library model lets go, the side panels are deleted (their count and load threads hold the
    // catalogue; they wait for them) and the Infos summary lets go of it, and
    // the window's catalogue handle is
    // released. The members above follow; the other child widgets go after.
    // A stopping worker: its cancel flag raised, its thread quit and waited
    // for, the worker deleted.
    class ArretTravailleur {
    public:
        explicit ArretTravailleur(Travailleur& travailleur) : t(travailleur) {}
        ArretTravailleur(const ArretTravailleur&) = delete;
        ArretTravailleur& operator=(const ArretTravailleur&) = delete;
        ~ArretTravailleur();

    private:
        Travailleur& t;
    };
    // The running import, its queued runs dropped first.
    class ArretImport {
    public:
        explicit ArretImport(Private& prive) : p(prive) {}
        ArretImport(const ArretImport&) = delete;
        ArretImport& operator=(const ArretImport&) = delete;
        ~ArretImport();

    private:
        Private& p;
    };
    fenetre::Relache<std::shared_ptr<Catalog>> finCatalogue{catalog};
    fenetre::Relache<std::shared_ptr<Catalog>> finCatalogueAReparer{catalogueAReparer};
    fenetre::Oubli<QWidget> finSectionVolets{bibliotheque->sectionSourcesDossiers};
    // The Infos summary lets go of the catalogue with the side panels.
    fenetre::EtapeFin finInfos;
    // Its queued keyword writes complete with the handle they hold.
    fenetre::Possession<KeywordsPanel*> finMotsCles{bibliotheque->keywordsPanel};
    fenetre::Possession<QPointer<FoldersPanel>> finDossiers{bibliotheque->foldersPanel};
    fenetre::Possession<SourcesPanel*> finSources{bibliotheque->sourcesPanel};
    fenetre::Lachage<LibraryModel> finModele{libraryModel};
    fenetre::Lachage<AlbumsPanel> finAlbums{albumsPanel};
    fenetre::Lachage<GalleriesPanel> finGaleries{galleriesPanel};
    fenetre::EtapeFin sauvegardeALaFermeture;
    // The writes still queued (those of the develop view's closing among
    // them) end before the backup and before the handle goes.
    fenetre::FinEcritures finEcritures{ecrivain};
    fenetre::Possession<DevelopView*> finVueDeveloppement{developView};  // the filmstrip bar goes with it
    fenetre::Silence<QStackedWidget> finPages{pageStack};
    fenetre::Lachage<SourceListe> finListe{sourceListe};
    fenetre::Relache<std::unique_ptr<retrouver::RemplissageEmpreintes>> finEmpreintes{remplissageEmpreintes};
    ArretTravailleur finAuto{autoThread_}, finDoublons{doublonsThread_}, finLrcat{lrcatThread_}, finLot{lotThread_};
    ArretImport finImport{*this};
    // The window's one-shot jobs, one group per named pool, each job holding
    // the catalogue handle (or the extension host) it started with; made
    // with the window, their receiver. A job outlives its window: it ends on
    // its own and tells nobody (the program waits for it at its end).
    std::array<std::unique_ptr<taches::GroupeTaches>, 4> travauxParPool;
    taches::GroupeTaches& travaux(taches::Pool pool) { return *travauxParPool[std::size_t(pool)]; }
};

inline MainWindow::Private& prive(MainWindow& fenetre) { return MainWindow::Private::de(fenetre); }
inline const MainWindow::Private& prive(const MainWindow& fenetre) { return MainWindow::Private::de(fenetre); }

} // namespace vantorel
