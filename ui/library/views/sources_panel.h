#pragma once
// The library's left side panel: the sources the grid takes its photos from.
// Fixed entries (the whole library, recent imports and edits, people, the
// calendar, files to find again, rejected photos) with their counts, the
// albums (the catalogue's collections) with their covers and commands, and
// three sub-pages: folders, galleries and the calendar, besides the people
// page. A fixed entry restricts the grid (RestrictionVolet) instead of
// choosing a collection. The entry and the scroll position come back when the
// same catalogue is opened again. Interface thread only; counts of a large
// catalogue are made on a count thread that holds the catalogue it started with.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/library/decompte_volet.h"
#include "ui/library/restriction_volet.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/taches.h"

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vantorel {

class Catalog;
class CollapsibleSection;
class CollectionTree;
class FoldersPanel;
class InvitesVolet;
class SidebarItemDelegate;
class ThumbnailLoader;
class VoletPersonnes;

class SourcesPanel : public QWidget {
    Q_OBJECT
public:
    // The people page is `personnes` when given (the panel takes it), else
    // the program's own, without face index.
    explicit SourcesPanel(QWidget* parent = nullptr, VoletPersonnes* personnes = nullptr);
    // Waits for a running count thread.
    ~SourcesPanel() override;

    // Attaches a catalogue (null detaches): resets the entry, rebuilds, counts
    // and restores the entry and scroll remembered for that catalogue. A count
    // still running for the previous catalogue is not waited for; its result
    // is dropped. The panel's writes (collections, albums, drops) are queued
    // on `ecrivain`, the catalogue's writer, or on one of its own without.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    // A write the panel queued whose end is not back yet.
    bool ecrituresEnCours() const { return ecritures_ > 0; }
    // Rebuilds the whole tree from the catalogue, keeping the entry and the
    // scroll position; emits nothing.
    void buildTree();
    // buildTree, then a counting pass when a catalogue is attached.
    void refresh();
    // Makes the folder panel the content of the folders section (null: none).
    void logerDossiers(FoldersPanel* panel);
    // Appends a widget of the window to the galleries section.
    void logerDansGaleries(QWidget* widget);
    CollectionTree* arbre() const { return tree_; }
    // A cover thumbnail from the cover loader.
    void onCouverture(qint64 photoId, const QImage& image);

    // ---- Entries and navigation
    void onItemClicked(QTreeWidgetItem* item, int column);
    // Makes `item` the current entry; `emettre`: collectionSelected or restrictionChoisie.
    void choisirItem(QTreeWidgetItem* item, bool emettre);
    // The entry of that key (also "personne:<id>"); false when there is none.
    bool choisirEntree(const QString& cle);
    // Chooses `cle`, or the whole library for a people key or a key not in the tree.
    void rendreEntree(const QString& cle);
    // Chooses the whole library; leaves the calendar and people sub-pages but
    // not the folders or galleries page it is chosen from.
    void selectAllPhotos();
    void quitterEntree();
    // Leaves the open sub-page; false when the library page was shown.
    bool revenirALaBibliotheque();
    bool sousPageOuverte() const;
    bool personnesOuvertes() const;
    void ouvrirPersonnes(const QString& precedente);
    void deplierAlbums();
    // The first item in tree order whose key is `cle`; null for an empty key or none.
    QTreeWidgetItem* itemParCle(const QString& cle) const;
    void memoriserEntree();
    void restaurerEntreeEnAttente();

    // ---- Restriction
    RestrictionVolet restrictionPour(const QString& cle) const;
    void emettreRestrictionSiChangee();
    static QByteArray bornePourJours(int jours);

    // ---- Counts
    void actualiserCompteurs();
    void actualiserCompteursDiffere();
    void actualiserCompteursCoalesces();
    void lancerDecompte();
    static DecompteVolet calculerDecompte(Catalog* catalog, const QByteArray& borne);
    void appliquerDecompte(const DecompteVolet& volet);
    void majCompteursAlbums();
    void majCompteursIntrouvables();
    void majCompteurPersonnes();
    // Catalogues of at most this many photos are counted on the interface thread.
    static constexpr qint64 kSeuilDecompteSynchrone = 3000;

    // ---- Albums
    void onContextMenu(const QPoint& pos);
    QMenu* menuAjout(QWidget* parent);
    qint64 parentForNewChild(QTreeWidgetItem* item) const;
    void createCollectionUnder(qint64 parentId, int kind);
    void createSmartCollectionUnder(qint64 parentId);
    void renameItem(QTreeWidgetItem* item);
    void deleteItem(QTreeWidgetItem* item);
    void handlePhotoDrop(qint64 collectionId, const QList<qint64>& photoIds);
    void majRepartition();

    // ---- Calendar and galleries
    void majCalendrier();
    void ouvrirCalendrier();
    void fermerCalendrier();
    bool calendrierOuvert() const;
    void actualiserGaleries();

    // Prompts and boxes go through `invites` (tests answer them).
    void poserInvites(std::shared_ptr<InvitesVolet> invites);

    // State, for the window and the tests.
    const std::shared_ptr<Catalog>& catalogue() const { return catalog_; }
    qint64 collectionCourante() const { return collectionCourante_; }
    const QString& cleCourante() const { return cleCourante_; }
    const QString& entreeEnAttente() const { return entreeEnAttente_; }
    const QString& entreeRetour() const { return entreeRetour_; }
    const RestrictionVolet& restrictionCourante() const { return restriction_; }
    const DecompteVolet& dernierDecompte() const { return decompte_; }
    qint64 generationDecompte() const { return generationDecompte_; }
    bool decompteEnCours() const { return decompteEnVol_; }
    bool restaurationDefilement() const { return restaurationDefilement_; }
    const QString& triAlbums() const { return triAlbums_; }
    QStackedWidget* pile() const { return pile_; }
    VoletPersonnes* voletPersonnes() const { return personnes_; }
    FoldersPanel* voletDossiers() const { return dossiers_; }
    CollapsibleSection* sectionDossiers() const { return sectionDossiers_; }
    CollapsibleSection* sectionGaleries() const { return sectionGaleries_; }
    QListWidget* listeGaleries() const { return galeries_; }
    QLabel* noteGaleries() const { return noteGaleries_; }
    ThumbnailLoader* chargeurCouvertures() const { return couvertures_; }

signals:
    void albumsDemandes();
    void collectionSelected(qint64 id);
    void statusMessage(const QString& text);
    void restrictionChoisie(const vantorel::RestrictionVolet& restriction);
    void restrictionRecomptee(const vantorel::RestrictionVolet& restriction);
    void navigationDemandee();
    void galeriesDemandees();
    void reglagesDemandes();
    void reconnexionDemandee();
    void decompteTermine();
    void sousPageChangee();
    void retourClique();
    void personnesEntrees();
    void personnesQuittees();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ajouterSousPage(const QString& libelle, const QString& nom, CollapsibleSection* contenu);
    QToolButton* boutonEnTete(bool tri, const QString& nom, const QString& texte, QWidget* parent);
    void construireEnTeteAlbums(QTreeWidgetItem* entete);
    void onPersonneChoisie(qint64 id);
    void memoriserDeploiement(QTreeWidgetItem* item, bool deplie);
    void onDefilement(int valeur);
    void restaurerDefilement(int valeur, int essais, std::shared_ptr<Catalog> catalogue);
    void demanderCouvertures();
    void envoyerCouvertures(qint64 generation);

    // Queues `ecriture` behind the catalogue's other writes; `fin` here with
    // its refusal (empty when stored), while the catalogue stays the same.
    void ecrireAuCatalogue(std::function<std::string(Catalog&)> ecriture, std::function<void(const QString&)> fin);

    std::shared_ptr<Catalog> catalog_;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    int ecritures_ = 0;
    QString cheminCatalogue_;
    qint64 collectionCourante_ = -1;
    QString cleCourante_ = QStringLiteral("toutes");
    QString entreeEnAttente_;
    QString entreeRetour_;
    RestrictionVolet restriction_;
    QString triAlbums_ = QStringLiteral("nom");
    bool restaurationDefilement_ = false;
    QHash<qint64, QList<qint64>> couverturesDemandees_;  // cover photo -> collections using it
    std::vector<PhotoRecord> couverturesEnAttente_;        // covers still to ask the loader for
    qint64 generationCouvertures_ = 0;
    DecompteVolet decompte_;
    bool decompteEnVol_ = false;  // until the running count is received
    qint64 generationDecompte_ = 0;
    bool recompteEnAttente_ = false;
    // Counts 1.5 s after the last deferred request; at most once a second
    // for the coalesced ones.
    std::unique_ptr<taches::Compresseur> compresseurDiffere_;
    std::unique_ptr<taches::Compresseur> compresseurCoalescence_;
    QElapsedTimer horlogeCoalescence_;
    std::shared_ptr<InvitesVolet> invites_;

    QVBoxLayout* pageLayout_ = nullptr;
    QStackedWidget* pile_ = nullptr;
    QWidget* pageBibliotheque_ = nullptr;
    QWidget* pageCalendrier_ = nullptr;
    QVBoxLayout* calendrierLayout_ = nullptr;
    CollectionTree* tree_ = nullptr;
    SidebarItemDelegate* delegue_ = nullptr;
    CollapsibleSection* sectionDossiers_ = nullptr;
    CollapsibleSection* sectionGaleries_ = nullptr;
    QVBoxLayout* galeriesLayout_ = nullptr;
    QListWidget* galeries_ = nullptr;
    QLabel* noteGaleries_ = nullptr;
    VoletPersonnes* personnes_ = nullptr;
    FoldersPanel* dossiers_ = nullptr;
    ThumbnailLoader* couvertures_ = nullptr;
    // The count of a large catalogue, holding the catalogue handle it started
    // with; destroyed first, waiting for it.
    taches::DerniereTache tacheDecompte_{this, taches::Pool::Requetes};
};

} // namespace vantorel
