#pragma once
// The main window's library page: the grid with its toolbar, header and
// criteria bar, the side column, the information column, the filter drawer
// in its pop-up and the banners; what the grid lists (`source`: the album or
// folder, and the order), the restriction of the sources panel, the listing
// and the selection; the marks (rating, flag, colour label) written on the
// selection and the grid's context menu. Owned by the window's private side
// (main_window_p.h). Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_bibliotheque.h"
#include "ui/library/restriction_volet.h"
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class ActiveCriteriaBar;
class FilterDrawer;
class FoldersPanel;
class GridToolbar;
class JustifiedGridView;
class KeywordsPanel;
class MetadataPanel;
class SourcesPanel;


class ControleurEspaceBibliotheque {
public:
    ControleurEspaceBibliotheque(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceBibliotheque(const ControleurEspaceBibliotheque&) = delete;
    ControleurEspaceBibliotheque& operator=(const ControleurEspaceBibliotheque&) = delete;
    using ActionNotification = MainWindow::ActionNotification;
    using ElementEnregistre = MainWindow::ElementEnregistre;
    using EtatBascule = MainWindow::EtatBascule;
    using EtatMenuGrille = MainWindow::EtatMenuGrille;
    using GenreEtat = MainWindow::GenreEtat;
    using GenreLot = MainWindow::GenreLot;
    using LotEnregistre = MainWindow::LotEnregistre;
    using RetouchesHeritees = MainWindow::RetouchesHeritees;
    using enum MainWindow::GenreEtat;
    using enum MainWindow::Page;

    // The window's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::MainWindow)
public:

    // ---- library list
    PhotoFilter baseFilter() const;
    bool restrictionVoletActive() const;
    // Says so when the filter's search text is too long to be compared.
    void signalerRechercheRefusee(const PhotoFilter& f);
    void appliquerRestrictionVolet();
    // Sources and folders panels: the source the grid lists.
    void brancherVolets();
    void surCollectionChoisie(qint64 id);
    void surRestrictionChoisie(const RestrictionVolet& restriction);
    void surRestrictionRecomptee(const RestrictionVolet& restriction);
    void surDossierChoisi(const QString& chemin);
    void updateGridToolbarSelection();
    QList<int> targetRows() const;
    QList<PhotoRecord> selectedRecords() const;
    // The ids of targetRows(), in their order, without copying the records.
    QList<qint64> selectedIds() const;
    // The information column's panels take the selection, or, while the
    // column is hidden, once it shows.
    void suivreSelectionInfos();
    // Rows premiere..derniere read again: the Infos summary follows when it
    // shows one of them.
    void suivreLignesInfos(int premiere, int derniere);
    void rechargerGrilleEnGardantEtat();
    void showFilterPopup();
    void hideFilterPopup();
    void togglePanel();
    void setInfosOpen(bool open);
    void applyFilters();
    void maybeAdvanceAfterRating();
    void applyFiltersNow();
    void brancherListe();
    void majSceneBiblio();
    void peindreFondVerreBiblio(QPainter& painter, QWidget* widget);
    void surListePrete(quint64 generation, const PhotoFilter& filter,
                       std::shared_ptr<const std::vector<PhotoRecord>> rows);
    void surSelectionGrille();
    // The grid rows of these photos (those listed), as ranges of neighbours.
    QItemSelection selectionDesIds(const QList<qint64>& ids) const;
    void majRejeteesParLeTri();
    void brancherTiroir();
    // A rating, flag or label change of the target photos: shown at once,
    // recorded for undo and queued as one transaction; a refusal says
    // `echec`, puts the rows back and forgets the undo step.
    void ecrireMarque(GenreLot genre, const QString& libelle, const std::vector<std::int64_t>& ids,
                      const std::string& valeur, const QString& echec);
    // Undo (true) or redo of a recorded mark change: only the photos whose
    // mark is still the one the change left (or found) are written.
    void restaurerMarques(LotEnregistre lot, bool annuler);
    // The toolbar after marks changed; for flags, the counts and the listing
    // once the writes queued meanwhile are stored.
    void apresMarques(GenreLot genre);
    // A stack write queued; the library listed again once it ended, `fait`
    // said when stored, `echec` (with %1, the reason) when refused.
    void ecrirePiles(std::function<std::string(Catalog&)> ecriture, const QString& fait, const QString& echec);
    // Shows the marks in their rows and keeps them shown over listings until
    // lacherMarques(the number returned): their write ended.
    std::uint64_t montrerMarques(GenreLot genre, std::vector<std::pair<qint64, std::string>> valeurs);
    void lacherMarques(std::uint64_t numero);
    // The marks still queued shown again over rows just listed.
    void reposerMarques();
    // Shows `valeur` as the photo's mark in its row, when it is listed.
    void afficherMarque(GenreLot genre, qint64 id, const std::string& valeur);
    // Rating 0..5 (0 removes it) on the targets, then maybe the next photo.
    void setRatingOnSelection(int note);
    // Pick flag on the targets: 1 picked, -1 rejected, 0 none.
    void setFlagOnSelection(int drapeau);
    // Writes the rating on each target row; avancer: may show the next photo.
    void appliquerNote(int note, bool avancer);
    // Colour label key on the targets ("red"…, empty for none).
    void setColorLabelOnSelection(const QString& libelle);
    static QString styleProfilePathFor(const QString& cheminCatalogue);
    QString styleProfilePath() const;
    // The target rows that still have a record, with their photo ids.
    std::pair<QList<int>, std::vector<std::int64_t>> lignesEtIdsCibles() const;
    // Five colour labels with their swatches, a separator and "Aucun".
    void addLabelActions(QMenu* menu);
    static QPixmap pastilleEtiquette(const QString& cle);
    // photos null: `position` is in the grid viewport and the menu is the
    // grid's selection's (a right-click on an unselected cell selects it
    // first); otherwise `position` is global and the list gives the photos.
    void showGridContextMenu(const QPoint& position, const QList<PhotoRecord>* photos);
    // Cheap: no develop text is read but those of the selection that the
    // catalogue finds holding heal spots.
    EtatMenuGrille etatMenuGrille(const QList<PhotoRecord>& photos) const;
    // The menu of the photos, not shown; the caller owns it. depuisFilmstrip
    // adds the filmstrip's EXIF toggle at the end.
    QMenu* construireMenuGrille(const QList<PhotoRecord>& photos, bool depuisFilmstrip);
    void ajouterEntreesAlbums(QMenu* menu, const EtatMenuGrille& etat, const QList<PhotoRecord>& photos);
    void ajouterEntreesPiles(QMenu* menu, const EtatMenuGrille& etat, const QList<PhotoRecord>& photos);
    // The grid's and the filmstrip's requests reach the menu.
    void brancherMenuGrille();
    void surMenuFilmstrip(const QPoint& positionGlobale, const QList<qint64>& ids);
    // Legacy heal spots of the selection; premiereSuffit stops at the first
    // photo that has some. Texts a listing still owes are read only for the
    // photos whose stored text can hold one.
    RetouchesHeritees compterRetouchesSelection(bool premiereSuffit) const;
    void nouvelAlbumDepuisSelection(int nombre);
    void ajouterSelectionAAlbum(qint64 album, const QString& nom);
    void definirCouvertureAlbum(const PhotoRecord& premiere);
    void empilerPhotos(const QList<PhotoRecord>& photos);
    void replierPile(qint64 pile, bool replier);
    void definirCouverturePile(const PhotoRecord& premiere);
    void retirerDesPiles(const QList<PhotoRecord>& photos);
    void dissoudrePile(qint64 pile);
    // Lists the library again, in the background when the window lists that
    // way, keeping the selection, the current photo and the scroll position.
    void relisterBibliotheque();
    // ---- state
    ControleurBibliotheque source;  // the album or folder listed, and the sort order
    // ---- the grid
    QWidget* gridPage = nullptr;
    JustifiedGridView* grid = nullptr;
    GridToolbar* gridToolbar = nullptr;
    QSplitter* gridSplitter = nullptr;
    QWidget* gridZone = nullptr;
    QWidget* libraryHeader = nullptr;
    QWidget* libraryHeaderZone = nullptr;
    QToolButton* sortButton = nullptr;
    QMenu* sortMenu = nullptr;
    QImage sceneBiblio;
    QString cleSceneBiblio;
    // ---- side column and panels
    QWidget* leftSidebar = nullptr;
    QVBoxLayout* leftSidebarLayout = nullptr;
    SourcesPanel* sourcesPanel = nullptr;
    QPointer<FoldersPanel> foldersPanel;  // may go with the sources panel
    QWidget* sectionSourcesDossiers = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* partagerAlbumButton = nullptr;
    QPushButton* galeriesPublieesButton = nullptr;
    QPushButton* themeButton = nullptr;
    QMenu* themeMenu = nullptr;
    QPushButton* reglagesButton = nullptr;
    KeywordsPanel* keywordsPanel = nullptr;
    MetadataPanel* metadataPanel = nullptr;
    QScrollArea* infosPanel = nullptr;
    // The selection changed while the information column was hidden: its
    // panels read it when the column shows.
    bool infosEnRetard = false;
    // ---- filters
    FilterDrawer* filterDrawer = nullptr;
    QFrame* filterPopup = nullptr;
    QWidget* etatVidePersonnes = nullptr;
    ActiveCriteriaBar* criteriaBar = nullptr;
    // ---- banners
    QLabel* sessionBanner = nullptr;
    QWidget* importErrorsBanner = nullptr;
    QLabel* importErrorsLabel = nullptr;
    // ---- the list
    std::unique_ptr<RestrictionVolet> restrictionVolet;
    bool restrictionEnAttente = false;
    bool applicationRestrictionEnAttente = false;
    // Run once the listing of generation `generationAttendue` has arrived.
    std::function<void()> rappelApresListe;
    quint64 generationAttendue = 0;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
