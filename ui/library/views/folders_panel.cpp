/*
 * Fills a tree of folders from the catalogue in two stages. refresh starts a task that lists the
 * folders, checks each on disk and links tree items that belong to no widget yet; its result then
 * comes back to the interface thread, where rebuildTree swaps the items in and restores the
 * selection. generation_ ties the stages together: it rises with each load and each change of
 * catalogue, and a result carrying an older number is dropped. A folder asked for before its row
 * exists is kept aside and selected by the next rebuild.
 */
#include "ui/library/views/folders_panel.h"

#include "catalog/catalog.h"
#include "ui/library/arbre_dossiers.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "diag/passage.h"

#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>

namespace vantorel {

namespace {

QString dossiersInfobulle(const QString& cle, bool introuvable) {
    return introuvable ? FoldersPanel::tr("Ce dossier a été déplacé ou supprimé. Reconnectez-le avec "
                                          "«\u00a0Reconnecter un dossier…\u00a0».")
                       : infobulleTexteBrut(cle);
}

} // namespace

FoldersPanel::FoldersPanel(QWidget* parent) : QWidget(parent) {
    chargement_.limiter(1);
    setMinimumWidth(180);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("volet.dossiers.arbre"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(12);
    tree_->setRootIsDecorated(false);
    tree_->setExpandsOnDoubleClick(true);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    delegue_ = new SidebarItemDelegate(tree_);
    tree_->setItemDelegate(delegue_);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tree_->setMinimumWidth(170);
    tree_->setMouseTracking(true);
    // Blanks the style's own hover, selection and branch drawing, which leaves the look of a row
    // to the item delegate.
    tree_->setStyleSheet(QStringLiteral(
        "QTreeWidget{border:none;background:transparent;}QTreeView::item{padding:0px;}"
        "QTreeView::item:hover,QTreeView::item:selected{background:transparent;border:0;}"
        "QTreeView::branch{image:none;border-image:none;background:transparent;}"));
    colonne->addWidget(tree_);
    // A click is wired, not a change of current item, so the setCurrentItem calls below move the
    // highlight without emitting folderSelected.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { onItemClicked(item); });
}

// The load's task object waits for it: it never outlives the panel.
FoldersPanel::~FoldersPanel() = default;

void FoldersPanel::poserSondeExistence(std::function<bool(const QString&)> sonde) { sonde_ = std::move(sonde); }

void FoldersPanel::setCatalog(std::shared_ptr<Catalog> catalog) {
    catalog_ = std::move(catalog);
    currentFolder_.clear();
    // A load still running reads the previous catalogue: its result is dropped.
    ++generation_;
    chargement_.annuler();
    // Lowered here rather than left to the old load's callback: with a null catalogue no new load
    // starts, and chargementEnCours must answer false at once.
    chargementEnVol_ = false;
    refresh();
}

void FoldersPanel::refresh() {
    diag::noterPassage("dossiers\u00a0: demande de relecture");
    if (catalog_) {
        // One load at a time: a refresh during a load gives one more load,
        // after it.
        if (chargementEnVol_) diag::noterPassage("dossiers\u00a0: relecture coalescée");
        lancerChargement();
        return;
    }
    tree_->clear();
    dossiersIntrouvables_.clear();
    // Sent for the emptied list too, so listeners let go of the previous catalogue's missing
    // folders.
    emit dossiersIntrouvablesRelus();
}

void FoldersPanel::lancerChargement() {
    const qint64 generation = ++generation_;
    chargementEnVol_ = true;
    // The work lambda copies the catalogue handle and the probe and does not capture the panel, so
    // a later setCatalog or poserSondeExistence cannot change them under it. If a refresh takes
    // number 5 while load 4 runs, the result of 4 fails the test below and 5 is shown.
    chargement_.lancer(
        [catalog = catalog_, sonde = sonde_](const CancelToken&) {
            diag::noterPassage("dossiers\u00a0: requête du catalogue (hors fil UI)");
            LoadResult result;
            result.folders = catalog->listFolders();
            diag::noterPassage("dossiers\u00a0: stat par dossier (hors fil UI)");
            result.missing.reserve(result.folders.size());
            for (const auto& f : result.folders) {
                // Session catalogues store paths below their root: test the real place.
                const QString chemin = QString::fromStdString(catalog->toResolvedPath(f.dir_path));
                // One entry per folder, in the same order: rebuildTree pairs the two vectors by
                // index.
                result.missing.push_back(sonde ? !sonde(chemin) : !QFileInfo::exists(chemin));
            }
            // Has to follow the loop, since the nodes take their missing mark from result.missing.
            preparerArbre(result);
            diag::noterPassage("dossiers\u00a0: résultat posté au fil UI");
            return result;
        },
        [this, generation](LoadResult result) {
            // Lowered before the generation test, so a dropped result clears it as well, and
            // before rebuildTree, whose signal may lead a listener to ask chargementEnCours.
            chargementEnVol_ = false;
            if (generation == generation_) rebuildTree(result);
        });
}

struct FoldersPanel::ArbrePrepare {
    QList<QTreeWidgetItem*> hauts;  // "Tous les dossiers", then the roots
    bool dossiers = false;          // any folder under "Tous les dossiers"
    std::atomic<bool> pris{false};
    ~ArbrePrepare() {
        // Until pris is set the items belong to this object; deleting the top ones deletes their
        // children with them. Afterwards the tree widget owns them.
        if (!pris) qDeleteAll(hauts);
    }
};

void FoldersPanel::preparerArbre(LoadResult& result) {
    std::vector<std::pair<std::string, std::int64_t>> dossiers;
    dossiers.reserve(result.folders.size());
    for (const auto& f : result.folders) dossiers.emplace_back(f.dir_path, f.count);
    const ArbreDossiers arbre = construireArbreDossiers(dossiers, result.missing);
    auto prepare = std::make_shared<ArbrePrepare>();
    prepare->dossiers = !arbre.noeuds.empty();
    // Items are linked while detached and given to the tree in one insertion.
    auto* tous = new QTreeWidgetItem(QStringList{tr("Tous les dossiers")});
    // The empty key equals an empty currentFolder_, so with no folder chosen itemParCle lands on
    // this row.
    tous->setData(0, rolesvolet::Id, QString());
    tous->setData(0, rolesvolet::Genre, true);
    tous->setData(0, rolesvolet::Compte, qint64(arbre.total));
    prepare->hauts.append(tous);
    QHash<QString, QTreeWidgetItem*> parCle;
    parCle.reserve(qsizetype(arbre.noeuds.size()));
    for (const NoeudDossier& n : arbre.noeuds) {
        auto* item = new QTreeWidgetItem(QStringList{n.libelle});
        item->setData(0, rolesvolet::Id, n.cle);
        item->setData(0, rolesvolet::Genre, true);
        item->setData(0, rolesvolet::Compte, n.photos);
        item->setData(0, rolesvolet::Attention, n.introuvable);
        item->setToolTip(0, dossiersInfobulle(n.cle, n.introuvable));
        // A parent is found only if its node came earlier in the list. A root, or a node whose
        // parent is not known yet, goes to the top level.
        QTreeWidgetItem* parent = n.racine ? nullptr : parCle.value(n.cleParent, nullptr);
        if (parent != nullptr)
            parent->addChild(item);
        else
            prepare->hauts.append(item);
        parCle.insert(n.cle, item);
    }
    result.arbre = std::move(prepare);
}

void FoldersPanel::rebuildTree(const LoadResult& result) {
    diag::noterPassage("dossiers\u00a0: reconstruction de l'arbre (fil UI)");
    tree_->clear();
    dossiersIntrouvables_.clear();
    for (std::size_t i = 0; i < result.folders.size() && i < result.missing.size(); ++i)
        if (result.missing[i]) dossiersIntrouvables_.push_back(result.folders[i]);
    // Listeners run here with the new missing list but a tree still empty.
    emit dossiersIntrouvablesRelus();

    // The load's items go to the tree once; a result shown again is built again.
    std::shared_ptr<ArbrePrepare> arbre = result.arbre;
    // exchange returns the previous value: the first rebuild reads false and takes the items, a
    // second one reads true and builds its own from a copy.
    if (!arbre || arbre->pris.exchange(true)) {
        LoadResult copie{result.folders, result.missing, nullptr};
        preparerArbre(copie);
        arbre = copie.arbre;
        // Without this the local handle would delete, on leaving the function, items the tree now
        // owns.
        arbre->pris = true;
    }
    tree_->addTopLevelItems(arbre->hauts);
    // Expansion is state of the view, so it can be set only once the items are in the tree.
    if (arbre->dossiers) tree_->expandAll();
    applyPendingSelection();
}

QTreeWidgetItem* FoldersPanel::itemParCle(const QString& cle) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if ((*it)->data(0, rolesvolet::Genre).toBool() && (*it)->data(0, rolesvolet::Id).toString() == cle) return *it;
    }
    return nullptr;
}

void FoldersPanel::applyPendingSelection() {
    const QString cible = pendingSelection_ ? pendingFolder_ : currentFolder_;
    if (QTreeWidgetItem* item = itemParCle(cible)) {
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
    }
    // The request is spent even if its key was not found; the next rebuild falls back on
    // currentFolder_.
    pendingSelection_ = false;
}

// Emits nothing. currentFolder_ changes even when no row has that key yet, and
// choisirDossierCourant can announce it afterwards.
void FoldersPanel::selectFolder(const QString& path) {
    currentFolder_ = path;
    if (QTreeWidgetItem* item = itemParCle(path)) {
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
        pendingSelection_ = false;
        return;
    }
    pendingFolder_ = path;
    pendingSelection_ = true;
}

void FoldersPanel::choisirDossierCourant() {
    if (!catalog_) return;
    emit folderSelected(currentFolder_);
}

void FoldersPanel::onItemClicked(QTreeWidgetItem* item) {
    if (item == nullptr || !item->data(0, rolesvolet::Genre).toBool()) return;
    // Stored before the signal, so a slot that asks for a refresh gets the clicked row selected
    // again.
    currentFolder_ = item->data(0, rolesvolet::Id).toString();
    emit folderSelected(currentFolder_);
}

} // namespace vantorel

#include "moc_folders_panel.cpp"
