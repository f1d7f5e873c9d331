#pragma once
// The modal "Importer des photos" dialog: sources (a folder, chosen files, a
// memory card or a drop) in a grid of thumbnails filled by background scans
// and previews, the import's options, and the request it returns. The file
// system is never touched on the interface thread.

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/develop_params.h"
#include "import/import_request.h"
#include "ui/tasks/taches.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace vantorel {

class AttenteRonde;
class CollapsibleSection;
class MediaItem;

// One photo found by a scan.
struct EntreeSource {
    QString chemin;  // absolute path
    QString nom;     // file name
    QString format;  // lower-case suffix
    qint64 date = 0; // modification time, ms since the epoch
    qint64 taille = 0;
};

// A refused file, or a group of them ("3 fichiers .heic"), and why.
struct FichierRefuse {
    QString libelle;
    QString raison;
};

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(QWidget* parent = nullptr);
    ~ImportDialog() override;

    void setCopyDestination(const QString& dossier);
    void signalerImportsEnCours(int n);
    ImportRequest request() const;
    void setSourceFolder(const QString& dossier);
    void addSourceFiles(const QList<QString>& fichiers);
    int photosCocheesSurLeNuage() const;
    int photosCocheesEtatNuageInconnu() const;
    void applySort();
    void demanderRafraichissement();
    static int optionsColumnWidth(const QWidget* colonne);

    void loadFolder(const QString& dossier);
    void lancerScan(const QString& dossier, bool recursif, const QList<QString>& fichiers, bool depot);
    void majRangeeCartes();
    bool ouvrirSurCarte(const QString& racine);
    void quitterParcoursCarte();
    void onVolumeRetire(const QString& racine);
    bool accepterDepot(const QMimeData* donnees);

    int generationCourante() const { return generation; }
    int scansActifs() const { return scansEnCours; }
    // No scan thread running and no batch waiting to be placed.
    bool scanAuRepos() const { return !tachesScan.enCours() && lotsRecus.empty(); }
    static constexpr int kTailleVignette = 168;

signals:
    void previewReady(int gen, int row, QImage image, QString capturedAtIso, bool surLeCloud);
    void entreesTrouvees(int gen, QList<vantorel::EntreeSource> entrees, bool choixManuel);
    void scanTermine(int gen, bool sourceLisible, QString dossier);
    void fichiersRefuses(int gen, QList<vantorel::FichierRefuse> refus);
    void depotEstUnDossier(int gen, QString dossier);

public slots:
    void onPreviewReady(int gen, int row, const QImage& image, const QString& capturedAtIso, bool surLeCloud);
    void onEntreesTrouvees(int gen, const QList<vantorel::EntreeSource>& entrees, bool choixManuel);
    void onScanTermine(int gen, bool sourceLisible, const QString& dossier);
    void onFichiersRefuses(int gen, const QList<vantorel::FichierRefuse>& refus);
    void onDepotEstUnDossier(int gen, const QString& dossier);
    void arreterScan();
    void onItemChanged(QListWidgetItem* item);
    void selectAll();
    void deselectAll();
    void onSortChanged(int index);
    void onModeChanged();
    void browseSource();
    void browseFiles();
    void browseDest();
    void refreshRenamePreview();
    void tryAccept();
    void majResumeIdentite();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void dragEnterEvent(QDragEnterEvent* evenement) override;
    void dragMoveEvent(QDragMoveEvent* evenement) override;
    void dropEvent(QDropEvent* evenement) override;

private:
    void buildUi();
    void preparerGrille();
    void updateCounter();
    void memoriserIdentite();
    void reinitialiserGrille();
    int ajouterEntrees(const QList<EntreeSource>& entrees);
    void requestPreview(int row);
    void updateRefusesLabel();
    void majLibelleSource();
    QString dossierDeDepart() const;
    bool gererAppuiGrille(QMouseEvent* evenement);
    bool gererDeplacementGrille(QMouseEvent* evenement);
    void basculerPlage(int de, int a, Qt::CheckState etat);
    QListWidgetItem* itemSousLeCurseur(const QPoint& point) const;
    void onRecursifBascule();

    QLineEdit* sourceEdit = nullptr;
    QCheckBox* recursifCheck = nullptr;
    QListWidget* grid = nullptr;
    QComboBox* triCombo = nullptr;
    QLabel* counterLabel = nullptr;
    QPushButton* stopScanButton = nullptr;
    QLabel* refusesLabel = nullptr;
    QList<FichierRefuse> refusCumules;
    QRadioButton* referenceRadio = nullptr;
    QRadioButton* copieRadio = nullptr;
    QGroupBox* destinationGroup = nullptr;
    QLineEdit* destinationEdit = nullptr;
    QCheckBox* organiserCheck = nullptr;
    QGroupBox* renommageGroup = nullptr;
    QLineEdit* renommageEdit = nullptr;
    QLabel* exempleLabel = nullptr;
    QComboBox* presetCombo = nullptr;
    QCheckBox* lightroomCheck = nullptr;
    QLineEdit* motsClesEdit = nullptr;
    QLineEdit* copyrightEdit = nullptr;
    QLineEdit* auteurEdit = nullptr;
    CollapsibleSection* identiteSection = nullptr;
    QDialogButtonBox* boutons = nullptr;
    QPushButton* importButton = nullptr;
    int importsEnCours = 0;
    QComboBox* apresCombo = nullptr;
    QWidget* carteRangee = nullptr;
    QComboBox* carteCombo = nullptr;
    QPushButton* carteBouton = nullptr;
    QLabel* carteInfo = nullptr;
    QCheckBox* verifierCheck = nullptr;
    QString racineCarte;
    QString nomCarte;
    bool carteRetiree = false;
    std::vector<engine::DevelopParams> reglagesPresets;
    QList<MediaItem*> items;
    QImage vignetteAttente;
    AttenteRonde* attente = nullptr;
    int tailleVignette = kTailleVignette;
    int generation = 0;
    int ancrePlage = -1;
    bool glisseEnCours = false;
    Qt::CheckState etatGlisse = Qt::Checked;
    bool sousDossiersVerrouilles = false;
    QString dossierSource;
    int nbSurLeNuage = 0;
    QTimer* minuterie = nullptr;
    // Previews arrive faster than the grid takes them: they wait here and are
    // laid in slices of a few milliseconds, so the interface stays responsive.
    struct ApercuRecu {
        int generation;
        int ligne;
        QImage image;
        QString prise;
        bool surLeNuage;
    };
    std::vector<ApercuRecu> apercusRecus;
    std::size_t apercusPoses = 0;
    QTimer* minuterieApercus = nullptr;
    void poserApercusRecus();
    std::shared_ptr<std::atomic<bool>> annulationApercus;
    // Scan batches and ends queue up the same way, in their order: a slice
    // adds what fits in its time, sorts once and asks for those previews.
    struct LotRecu {
        int generation;
        QList<EntreeSource> entrees;
        bool choixManuel = false;
        bool fin = false;  // the scan's end, after its batches
        bool sourceLisible = false;
        QString dossier;
    };
    std::deque<LotRecu> lotsRecus;
    qsizetype lotEntame = 0;  // entries of the front batch already added
    QTimer* minuterieLots = nullptr;
    void poserLotsRecus();
    void placerNouvellesEntrees(int debut, bool choixManuel);
    // The scans, one at a time.
    taches::GroupeTaches tachesScan{this, taches::Pool::Vignettes};
    std::shared_ptr<std::atomic<bool>> annulationScan;
    int scansEnCours = 0;
    QSet<QString> cheminsConnus;
    // The previews, two processors left to the rest.
    taches::GroupeTaches tachesApercus{this, taches::Pool::Vignettes};
};

// The tiles of the grid, in the current theme: a text tile (the blank
// placeholder for an empty text) and the cloud tile, 168 x 112 for 168.
QImage tuileTexteImport(int taille, const QString& texte);
QImage tuileNuageImport(int taille);

// The tasks, run on the dialog's pools; they report through its signals.
struct DemandeScan {
    ImportDialog* dialogue = nullptr;
    std::shared_ptr<std::atomic<bool>> annulation;
    int generation = 0;
    QString dossier;
    bool recursif = false;
    QList<QString> fichiers;
    bool choixManuel = false;
    bool depot = false;
    // Stores a readable scanned folder as "import/dernierDossier" when the
    // scan ends, from the scan's thread: the settings file is synced to disk,
    // which can take seconds while a card or a copy keeps the disk busy.
    bool memoriserDossier = false;
};
void executerScan(const DemandeScan& demande);

struct DemandeApercu {
    ImportDialog* dialogue = nullptr;
    std::shared_ptr<std::atomic<bool>> annulation;
    int generation = 0;
    int ligne = 0;
    QString chemin;
    int taille = ImportDialog::kTailleVignette;
};
// The preview of one file: a thumbnail no larger than `taille` (a RAW's
// embedded preview when it stands in for its picture, else the RAW's default
// picture, whose decode `annulation` stops), the capture time of a RAW, and
// whether the file is a cloud placeholder (never read).
struct Apercu {
    QImage image;
    QString prise;
    bool surLeNuage = false;
};
Apercu lireApercu(const QString& chemin, int taille, const std::function<bool()>& annulation = {});
void executerApercu(const DemandeApercu& demande);

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::EntreeSource)
Q_DECLARE_METATYPE(vantorel::FichierRefuse)

namespace vantorel {
// The reader formats the scans started from now on use, in place of this
// installation's (an empty list restores them).
void poserFormatsLecteurScan(const QList<QByteArray>& formats);
}  // namespace vantorel
