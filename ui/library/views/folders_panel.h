#pragma once
// The disk folders that hold the catalogue's photos, as a tree with the photos
// at or below each folder, folders gone from the disk marked. The list is read
// and each folder checked on disk on a load thread, so a slow or unplugged
// disk never blocks the interface; refreshes during a load collapse into one
// more load, and a result is shown only when no newer load (or catalogue)
// came after it. Interface thread only, but for the load thread.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "ui/tasks/taches.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vantorel {

class Catalog;
class SidebarItemDelegate;

class FoldersPanel : public QWidget {
    Q_OBJECT
public:
    // The tree's items built from a load's result, detached from any view
    // (plain values, so a load thread may build them); freed with it unless
    // a rebuild took them.
    struct ArbrePrepare;
    // What a load hands to the interface thread.
    struct LoadResult {
        std::vector<catalog_records::FolderCount> folders;  // Catalog::listFolders, in path order
        std::vector<bool> missing;                          // one per folder: absent on disk
        std::shared_ptr<ArbrePrepare> arbre;                // null: the rebuild builds the items
    };
    // Builds result.arbre from its folders (the load thread does, after reading them).
    static void preparerArbre(LoadResult& result);

    explicit FoldersPanel(QWidget* parent = nullptr);
    // Waits for a running load thread.
    ~FoldersPanel() override;

    // Attaches a catalogue (null: none), forgets the current folder, drops the
    // result of a load still running for the previous one, and reloads.
    void setCatalog(std::shared_ptr<Catalog> catalog);
    // Reloads the tree, or asks for one more load when one runs.
    void refresh();
    // Makes the folder item of that key current, or remembers it until the next rebuild.
    void selectFolder(const QString& path);
    // Signals the current folder (empty: all folders) as chosen; nothing
    // without a catalogue.
    void choisirDossierCourant();
    // The missing folders of the last load, in catalogue order.
    const std::vector<catalog_records::FolderCount>& dossiersIntrouvables() const { return dossiersIntrouvables_; }
    // True while a load thread runs.
    bool chargementEnCours() const { return chargementEnVol_; }
    QTreeWidget* arbre() const { return tree_; }
    qint64 generationChargement() const { return generation_; }

    // How the load thread tests that a folder exists (QFileInfo::exists by
    // default); taken when a load starts. Tests slow it down with it.
    void poserSondeExistence(std::function<bool(const QString&)> sonde);

    // Builds the tree from a load's result (interface thread), with the
    // items it prepared when no rebuild took them yet.
    void rebuildTree(const LoadResult& result);

signals:
    void folderSelected(const QString& prefix);
    void dossiersIntrouvablesRelus();

private:
    void lancerChargement();
    void applyPendingSelection();
    void onItemClicked(QTreeWidgetItem* item);
    QTreeWidgetItem* itemParCle(const QString& cle) const;

    std::shared_ptr<Catalog> catalog_;
    QTreeWidget* tree_ = nullptr;
    SidebarItemDelegate* delegue_ = nullptr;
    bool chargementEnVol_ = false;  // until the newest load is received
    qint64 generation_ = 0;
    QString currentFolder_;
    QString pendingFolder_;
    bool pendingSelection_ = false;
    std::vector<catalog_records::FolderCount> dossiersIntrouvables_;
    std::function<bool(const QString&)> sonde_;
    // The load, holding the catalogue handle it started with; one at a time,
    // the newest request after the running one. Destroyed first.
    taches::DerniereTache chargement_{this, taches::Pool::Requetes};
};

} // namespace vantorel
