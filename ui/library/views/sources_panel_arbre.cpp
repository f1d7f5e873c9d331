// The sources tree: its fixed entries, the albums header and the albums with
// their covers, and the calendar sub-page built from the last count.

#include "ui/library/views/sources_panel.h"

#include "catalog/catalog.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vantorel {

namespace {

// Builds the tree from the catalogue and the last count, then fills in covers as they arrive.
// buildTree empties everything and adds the fixed entries, the albums header with its buttons, and
// the albums under their parents, before restoring the selection and the scroll position. Since a
// rebuild deletes the items, later steps find them again by their Cle value instead of keeping
// pointers. generationCouvertures_ ties each batch of cover requests to the build that started it.
// The same tree widget serves the calendar page: it is moved there and rooted at the calendar
// entry, then moved back.
struct ArbreEntreeFixe {
    const char* libelle;
    const char* cle;
    qint64 id;
};

// Album ids whose parent links run into a loop: none of them reaches the top.
std::unordered_set<qint64> arbreAlbumsEnBoucle(const std::vector<CollectionRecord>& albums) {
    // Each walk climbs the parent links from one album until it meets an id outside the list, a
    // settled album or an album of the same walk. Settled albums are not walked again, so long
    // chains shared by many albums cost one pass.
    std::unordered_map<qint64, qint64> parent;
    parent.reserve(albums.size());
    for (const CollectionRecord& c : albums) parent.emplace(c.id, c.parentId);
    std::unordered_set<qint64> enBoucle;
    // 0 unvisited, 1 on the current walk, 2 settled.
    std::unordered_map<qint64, int> etat;
    etat.reserve(albums.size());
    for (const CollectionRecord& c : albums) {
        std::vector<qint64> chemin;
        qint64 id = c.id;
        while (true) {
            const auto p = parent.find(id);
            if (p == parent.end() || etat[id] == 2) break;
            if (etat[id] == 1) {
                // The loop is the part of the walk from the first visit of id.
                const auto debut = std::find(chemin.begin(), chemin.end(), id);
                // Albums that lead into a loop without being part of it are left out. With 5 under
                // 3, 3 under 4 and 4 under 3, the walk is 5, 3, 4 and meets 3 again, so 3 and 4
                // are recorded while 5 can stay under 3. An album that is its own parent is
                // recorded alone.
                enBoucle.insert(debut, chemin.end());
                break;
            }
            etat[id] = 1;
            chemin.push_back(id);
            id = p->second;
        }
        // The whole walk is settled, loop or not: a loop it ran into has been recorded, so a later
        // walk that reaches these albums can stop.
        for (const qint64 vu : chemin) etat[vu] = 2;
    }
    return enBoucle;
}

// The item has no owner until the caller adds it to the tree. Genre -1 marks it as something other
// than an album, and a compte of -1 means that no number is known.
QTreeWidgetItem* arbreEntree(const QString& libelle, const QString& cle, qint64 id, qint64 compte) {
    auto* item = new QTreeWidgetItem(QStringList{libelle});
    item->setData(0, rolesvolet::Entree, true);
    item->setData(0, rolesvolet::Id, id);
    item->setData(0, rolesvolet::Genre, -1);
    item->setData(0, rolesvolet::Cle, cle);
    item->setData(0, rolesvolet::CleIcone, cle);
    item->setData(0, rolesvolet::Compte, compte);
    return item;
}

} // namespace

// Can be called at any time to start afresh. Without a catalogue the tree is left empty, with the
// cover requests dropped as well.
void SourcesPanel::buildTree() {
    // Read before clear(), which empties the tree and takes the scroll position with it; it is set
    // again at the end.
    const int defilement = tree_->verticalScrollBar()->value();
    const bool restauration = restaurationDefilement_;
    restaurationDefilement_ = true;
    tree_->clear();
    // Put back to its former value instead of false, so that a caller which had already raised the
    // flag keeps it raised.
    restaurationDefilement_ = restauration;
    couverturesDemandees_.clear();
    couverturesEnAttente_.clear();
    // A batch of covers still waiting from the previous build holds the older number and stops as
    // soon as it runs, even if this build ends at the next line.
    ++generationCouvertures_;
    if (!catalog_) return;

    const qint64 toutes = catalog_->countPhotos(PhotoFilter{});
    // Until a first count is done, the entries that depend on it get -1 instead of a misleading 0.
    // The total of all photos is read directly and does not wait.
    const bool calcule = decompte_.calcule;
    // The labels are marked for translation here and translated at each build by tr(f.libelle). Id
    // -1 belongs to "toutes", whose count actualiserCompteurs finds by that id; the other entries
    // share -2 and are told apart by their key.
    const ArbreEntreeFixe fixes[] = {
        {QT_TR_NOOP("Toutes les photos"), "toutes", -1},   {QT_TR_NOOP("Derniers imports"), "imports", -2},
        {QT_TR_NOOP("Dernières retouches"), "retouches", -2}, {QT_TR_NOOP("Personnes"), "personnes", -2},
        {QT_TR_NOOP("Calendrier"), "calendrier", -2},      {QT_TR_NOOP("Fichiers à retrouver"), "introuvables", -2},
        {QT_TR_NOOP("Rejetées"), "rejetees", -2},
    };
    for (const ArbreEntreeFixe& f : fixes) {
        const QString cle = QString::fromLatin1(f.cle);
        qint64 compte = -1;
        QString infobulle;
        if (cle == QLatin1String("toutes")) {
            compte = toutes;
        } else if (cle == QLatin1String("imports")) {
            compte = calcule ? decompte_.imports : -1;
            infobulle = tr("Photos importées ces %1 derniers jours, d'après leur date d'import réelle").arg(30);
        } else if (cle == QLatin1String("retouches")) {
            compte = calcule ? decompte_.retouches.size() : -1;
            infobulle = tr("Photos dont un réglage a été enregistré ces %1 derniers jours, d'après l'historique de "
                           "développement")
                            .arg(30);
        } else if (cle == QLatin1String("personnes")) {
            infobulle = tr("Visages regroupés sur cet ordinateur\u00a0; vous nommez et confirmez");
        } else if (cle == QLatin1String("calendrier")) {
            infobulle = tr("Par année puis par mois, d'après la date de prise de vue");
        } else if (cle == QLatin1String("introuvables")) {
            infobulle = tr("Photos dont le dossier d'origine est introuvable sur le disque. Clic droit\u00a0: "
                           "«\u00a0Reconnecter un dossier…\u00a0»");
        } else if (cle == QLatin1String("rejetees")) {
            compte = calcule ? decompte_.rejetees : -1;
            infobulle = tr("Photos écartées du tri, conservées sans supprimer leurs fichiers");
        }
        QTreeWidgetItem* item = arbreEntree(tr(f.libelle), cle, f.id, compte);
        if (!infobulle.isEmpty()) item->setToolTip(0, infobulle);
        tree_->addTopLevelItem(item);
        if (cle == QLatin1String("calendrier")) {
            // Enabled but not selectable: the entry opens onto years and months and is not a
            // choice of photos itself.
            item->setFlags(Qt::ItemIsEnabled);
            // The entry must already be in the tree, because majCalendrier looks it up by key.
            majCalendrier();
            item->setExpanded(false);
            // clear() removed the item the view was rooted at, so an open calendar page has to be
            // rooted at the new one.
            if (calendrierOuvert()) tree_->setRootIndex(tree_->indexDe(item));
        }
    }
    // These two counts come from the people and folders panels, not from decompte_, and need their
    // entries to exist.
    majCompteurPersonnes();
    majCompteursIntrouvables();

    auto* entete = new QTreeWidgetItem(QStringList{tr("Albums")});
    // Kept apart from -1, otherwise the refresh of the photo total would write its number on the
    // header.
    entete->setData(0, rolesvolet::Id, qint64(-100));
    entete->setData(0, rolesvolet::Genre, -1);
    entete->setData(0, rolesvolet::Cle, QString());
    entete->setData(0, rolesvolet::Compte, qint64(-1));
    entete->setData(0, rolesvolet::NiveauEnTete, 1);
    entete->setData(0, rolesvolet::EnTeteWidget, true);
    entete->setToolTip(0, tr("Les albums classent les photos sans déplacer les originaux"));
    entete->setFlags(Qt::ItemIsEnabled);
    tree_->addTopLevelItem(entete);
    // Comes after the header joins the tree, since a widget can be set only on an item the tree
    // already holds.
    construireEnTeteAlbums(entete);

    std::vector<CollectionRecord> albums = catalog_->listCollections(false);
    albums.erase(std::remove_if(albums.begin(), albums.end(), estCollectionRejetees), albums.end());
    // Ids stand in for age here: albums 4, 9 and 7 come out as 9, 7, 4. With another setting the
    // order given by the catalogue is kept.
    if (triAlbums_ == QLatin1String("recents"))
        std::stable_sort(albums.begin(), albums.end(),
                         [](const CollectionRecord& a, const CollectionRecord& b) { return a.id > b.id; });
    // The albums are handled in two passes, since a child may be listed before its parent: all
    // items are created first, then attached. items[i] belongs to albums[i], so neither list may
    // be reordered in between.
    std::unordered_map<qint64, QTreeWidgetItem*> parId;
    parId.reserve(albums.size());
    std::vector<QTreeWidgetItem*> items;
    items.reserve(albums.size());
    for (const CollectionRecord& c : albums) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(c.name)});
        item->setData(0, rolesvolet::Entree, true);
        item->setData(0, rolesvolet::Id, qint64(c.id));
        item->setData(0, rolesvolet::Genre, c.kind);
        item->setData(0, rolesvolet::Cle, QStringLiteral("album:") + QString::number(c.id));
        const char* sorte = c.kind == 0   ? QT_TR_NOOP("Collection manuelle")
                            : c.kind == 1 ? QT_TR_NOOP("Collection intelligente")
                            : c.kind == 2 ? QT_TR_NOOP("Ensemble de collections")
                                          : nullptr;
        item->setToolTip(0, sorte ? tr(sorte) : QString());
        // Smart collections and sets get no count value.
        if (c.kind == 0) item->setData(0, rolesvolet::Compte, qint64(c.photoCount));
        parId.emplace(c.id, item);
        items.push_back(item);
        // Grouped by photo, so that a cover shared by several albums is asked for once: albums 3
        // and 8 with cover 120 give one request and the list 3, 8. Sets show no cover.
        if (c.kind != 2 && c.coverPhotoId > 0) couverturesDemandees_[c.coverPhotoId].append(c.id);
    }
    demanderCouvertures();
    // A parent loop (damaged or imported data) would leave its albums out of
    // the tree: they hang under the header instead.
    const std::unordered_set<qint64> enBoucle = arbreAlbumsEnBoucle(albums);
    for (std::size_t i = 0; i < albums.size(); ++i) {
        const CollectionRecord& c = albums[i];
        QTreeWidgetItem* parent = entete;
        // An album whose parent is not in the list, for instance because it was filtered out
        // above, also ends up under the header.
        if (c.parentId >= 0 && !enBoucle.count(c.id)) {
            if (const auto p = parId.find(c.parentId); p != parId.end()) parent = p->second;
        }
        parent->addChild(items[i]);
    }
    entete->setExpanded(QSettings().value(QStringLiteral("sections/sidebar-collections"), true).toBool());

    // The choice falls back step by step: the current key, then the current collection's id, then
    // "personnes" for a person who has no entry of their own here, and last "toutes".
    QTreeWidgetItem* courant = itemParCle(cleCourante_);
    if (courant == nullptr && collectionCourante_ >= 0) {
        if (const auto p = parId.find(collectionCourante_); p != parId.end()) courant = p->second;
    }
    if (courant == nullptr && cleCourante_.startsWith(QLatin1String("personne:")))
        courant = itemParCle(QStringLiteral("personnes"));
    if (courant == nullptr) courant = itemParCle(QStringLiteral("toutes"));
    if (courant != nullptr) tree_->setCurrentItem(courant);
    // Set after the current item, because selecting an item can scroll the view to it.
    if (defilement > 0) tree_->verticalScrollBar()->setValue(defilement);
    tree_->updateGeometry();
}

// tri chooses between the sort icon and the plus sign. The menu is attached by the caller and
// opens on a plain click.
QToolButton* SourcesPanel::boutonEnTete(bool tri, const QString& nom, const QString& texte, QWidget* parent) {
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIconSize(QSize(16, 16));
    bouton->setAutoRaise(true);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setToolTip(texte);
    bouton->setAccessibleName(texte);
    bouton->setPopupMode(QToolButton::InstantPopup);
    bouton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    theme::attacherGesteApparence(bouton, [bouton, tri] {
        using namespace theme::detail;
        // The theme and its colours are read each time this callable runs, so an icon drawn again
        // follows the current appearance. Theme 0 draws its strokes by hand, the others take a
        // symbol.
        if (gTheme != 0) {
            bouton->setIcon(sf::iconeSf(tri ? QStringLiteral("line.3.horizontal.decrease") : QStringLiteral("plus"), 13,
                                        sf::Graisse::Regular, gJetons.txtdim));
            return;
        }
        QPixmap pixmap(32, 32);
        // 32 pixels at a ratio of 2 make a 16 by 16 drawing area, the button's icon size. The
        // coordinates below are in that area and leave a margin of 3 on each side.
        pixmap.setDevicePixelRatio(2.0);
        // A new pixmap has undefined contents, so it must be cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(gJetons.txtdim, 1.4, Qt::SolidLine, Qt::RoundCap));
        if (tri) {
            p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
            p.drawLine(QPointF(3, 8), QPointF(10.5, 8));
            p.drawLine(QPointF(3, 11.5), QPointF(8, 11.5));
        } else {
            p.drawLine(QPointF(8, 3), QPointF(8, 13));
            p.drawLine(QPointF(3, 8), QPointF(13, 8));
        }
        // The painter has to let go of the pixmap before it is copied into the icon.
        p.end();
        bouton->setIcon(QIcon(pixmap));
    });
    return bouton;
}

// Builds the row shown in place of the header item: a title that emits albumsDemandes, the sort
// menu and the add menu.
void SourcesPanel::construireEnTeteAlbums(QTreeWidgetItem* entete) {
    auto* rangee = new QWidget(tree_);
    auto* disposition = new QHBoxLayout(rangee);
    disposition->setContentsMargins(22, 0, 0, 0);
    disposition->setSpacing(2);
    auto* titre = new QPushButton(tr("Albums"), rangee);
    titre->setObjectName(QStringLiteral("volet.albums"));
    titre->setFlat(true);
    QFont police = titre->font();
    police.setStyle(QFont::StyleNormal);
    police.setPixelSize(theme::detail::gJetons.fontsect + 1);
    police.setWeight(QFont::DemiBold);
    titre->setFont(police);
    theme::reappliquerApparence(titre, [] {
        return QStringLiteral("QPushButton{color:%1;background:transparent;border:none;text-align:left;"
                              "padding:4px 8px;}")
            .arg(theme::detail::gJetons.txt.name());
    });
    connect(titre, &QPushButton::clicked, this, &SourcesPanel::albumsDemandes);
    disposition->addWidget(titre, 1);

    QToolButton* trier = boutonEnTete(true, QStringLiteral("volet.tri"), tr("Trier les albums"), rangee);
    auto* menuTri = new QMenu(trier);
    auto* groupe = new QActionGroup(menuTri);
    groupe->setExclusive(true);
    const std::pair<const char*, const char*> sortes[] = {{QT_TR_NOOP("Nom"), "nom"},
                                                          {QT_TR_NOOP("Plus récents d'abord"), "recents"}};
    for (const auto& [libelle, valeur] : sortes) {
        QAction* action = menuTri->addAction(tr(libelle));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(valeur));
        // The menu is made anew at each rebuild, so the tick is taken from triAlbums_ and not from
        // the click.
        action->setChecked(triAlbums_ == QLatin1String(valeur));
        groupe->addAction(action);
        // The rebuild deletes this menu: it runs once the menu has closed.
        connect(
            action, &QAction::triggered, this,
            [this, v = QString::fromLatin1(valeur)] {
                // Must be set before buildTree, which reads it for the order of the albums and for
                // the ticks of the new menu.
                triAlbums_ = v;
                QSettings().setValue(QStringLiteral("volet/triAlbums"), v);
                buildTree();
            },
            Qt::QueuedConnection);
    }
    trier->setMenu(menuTri);
    disposition->addWidget(trier);

    QToolButton* ajouter = boutonEnTete(false, QStringLiteral("volet.ajout"), tr("Ajouter un album"), rangee);
    QMenu* menu = menuAjout(ajouter);
    ajouter->setMenu(menu);
    disposition->addWidget(ajouter);
    // The tree takes over the row and destroys it with its item, including both buttons and their
    // menus.
    tree_->setItemWidget(entete, 0, rangee);
}

void SourcesPanel::demanderCouvertures() {
    couverturesEnAttente_.clear();
    ++generationCouvertures_;
    if (couverturesDemandees_.isEmpty()) return;
    // The cover photos in one read; a photo gone since is dropped.
    PhotoFilter filtre;
    filtre.restrictToIds = true;
    for (auto it = couverturesDemandees_.cbegin(); it != couverturesDemandees_.cend(); ++it)
        filtre.photoIds.push_back(it.key());
    std::vector<PhotoRecord> photos = catalog_->listPhotos(filtre);
    QHash<qint64, QList<qint64>> trouvees;
    // Albums stay listed for the photos that were found, so onCouverture ignores any other id.
    for (const PhotoRecord& p : photos) trouvees.insert(p.id, couverturesDemandees_.value(p.id));
    couverturesDemandees_ = std::move(trouvees);
    couverturesEnAttente_ = std::move(photos);
    envoyerCouvertures(generationCouvertures_);
}

void SourcesPanel::envoyerCouvertures(qint64 generation) {
    // After a rebuild the waiting list belongs to the new build, which sends its own slices; an
    // older timer must not send them as well.
    if (generation != generationCouvertures_) return;
    // A slice per turn of the event loop: a long album list never holds the
    // interface while its covers are asked for.
    const std::size_t n = std::min<std::size_t>(couverturesEnAttente_.size(), 150);
    // With 400 covers waiting, successive turns ask for 150, 150 and 100.
    for (std::size_t i = 0; i < n; ++i) {
        const PhotoRecord& p = couverturesEnAttente_[i];
        couvertures_->request(p.id, QString::fromStdString(p.file_path), 360,
                              QString::fromStdString(p.develop_params), nullptr);
    }
    couverturesEnAttente_.erase(couverturesEnAttente_.begin(), couverturesEnAttente_.begin() + std::ptrdiff_t(n));
    // The timer is bound to the panel, so it does not fire once the panel is destroyed.
    if (!couverturesEnAttente_.empty())
        QTimer::singleShot(0, this, [this, generation] { envoyerCouvertures(generation); });
}

// Receives covers in any order, possibly after a rebuild, and drops an empty image or a photo that
// is not expected.
void SourcesPanel::onCouverture(qint64 photoId, const QImage& image) {
    const auto p = couverturesDemandees_.constFind(photoId);
    if (p == couverturesDemandees_.constEnd() || image.isNull()) return;
    // Filled to 62 x 62 and cut to its centred square: drawn at 31 x 31 on
    // double-density screens.
    const QImage remplie = image.scaled(62, 62, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 300 x 200 image becomes 93 x 62, and the square is cut 15 pixels from its left edge.
    const QPixmap couverture =
        QPixmap::fromImage(remplie.copy((remplie.width() - 62) / 2, (remplie.height() - 62) / 2, 62, 62));
    for (const qint64 collection : *p) {
        const QString cle = QStringLiteral("album:") + QString::number(collection);
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if ((*it)->data(0, rolesvolet::Cle).toString() == cle) (*it)->setData(0, rolesvolet::Couverture, couverture);
    }
}

// Brings the years and months in line with the last count, newest first. Items are matched by key
// instead of being rebuilt, so a recount does not fold the years the user has opened.
void SourcesPanel::majCalendrier() {
    QTreeWidgetItem* calendrier = itemParCle(QStringLiteral("calendrier"));
    if (calendrier == nullptr) return;
    // Existing items are moved and relabelled, keeping their state.
    auto placer = [](QTreeWidgetItem* parent, const QString& cle, const QString& libelle, qint64 compte, int n) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->data(0, rolesvolet::Cle).toString() == cle) {
                item = parent->child(i);
                if (i != n) {
                    // Taking an item out of the tree loses its expanded state, so it is read
                    // before and set after. Positions below n are already filled, so the item
                    // comes from further down and its removal does not shift n.
                    const bool deplie = item->isExpanded();
                    parent->takeChild(i);
                    parent->insertChild(n, item);
                    item->setExpanded(deplie);
                }
                break;
            }
        }
        if (item == nullptr) {
            item = new QTreeWidgetItem;
            item->setData(0, rolesvolet::Id, qint64(-2));
            item->setData(0, rolesvolet::Genre, -1);
            item->setData(0, rolesvolet::Cle, cle);
            parent->insertChild(n, item);
        }
        item->setText(0, libelle);
        item->setData(0, rolesvolet::Compte, compte);
        return item;
    };
    // i ends as the number of years placed. Children from that position on are years absent from
    // the count and are deleted; j does the same for the months of a year.
    int i = 0;
    for (auto annee = decompte_.calendrier.rbegin(); annee != decompte_.calendrier.rend(); ++annee, ++i) {
        // A year's key is the prefix of its months' keys: 2020 gives calendrier:2020, and its
        // third month calendrier:2020-03.
        const QString cleAnnee = QStringLiteral("calendrier:") + QString::number(annee->first);
        qint64 total = 0;
        for (const auto& [mois, nombre] : annee->second) total += nombre;
        QTreeWidgetItem* itemAnnee = placer(calendrier, cleAnnee, QString::number(annee->first), total, i);
        int j = 0;
        for (auto mois = annee->second.rbegin(); mois != annee->second.rend(); ++mois, ++j) {
            placer(itemAnnee, cleAnnee + QStringLiteral("-%1").arg(mois->first, 2, 10, QLatin1Char('0')),
                   nomDuMois(mois->first), mois->second, j);
        }
        while (itemAnnee->childCount() > j) delete itemAnnee->takeChild(j);
    }
    while (calendrier->childCount() > i) delete calendrier->takeChild(i);
}

// The tree's parent widget is itself the state, so moving the tree in the two methods below is
// what opens or closes the calendar.
bool SourcesPanel::calendrierOuvert() const { return tree_->parentWidget() == pageCalendrier_; }

void SourcesPanel::ouvrirCalendrier() {
    QTreeWidgetItem* calendrier = itemParCle(QStringLiteral("calendrier"));
    if (calendrier == nullptr || calendrierOuvert()) return;
    QSettings reglages;
    // Saved before the tree is moved, for fermerCalendrier to restore.
    reglages.setValue(QStringLiteral("volet/defilement"), tree_->verticalScrollBar()->value());
    // Moving and re-rooting the tree changes the scroll bar; its listeners must not take those
    // jumps for scrolling by the user. The former blocking state is put back at the end.
    const bool bloque = tree_->verticalScrollBar()->blockSignals(true);
    pageLayout_->removeWidget(tree_);
    tree_->setParent(pageCalendrier_);
    calendrierLayout_->addWidget(tree_, 1);
    tree_->setRootIndex(tree_->indexDe(calendrier));
    // Comes after the change of root, since the range of the bar depends on what the view shows.
    tree_->verticalScrollBar()->setValue(reglages.value(QStringLiteral("volet/defilementCalendrier"), 0).toInt());
    pile_->setCurrentWidget(pageCalendrier_);
    // Changing a widget's parent hides it, so it must be shown again.
    tree_->show();
    tree_->verticalScrollBar()->blockSignals(bloque);
}

void SourcesPanel::fermerCalendrier() {
    const int defilement = QSettings().value(QStringLiteral("volet/defilement"), 0).toInt();
    const bool bloque = tree_->verticalScrollBar()->blockSignals(true);
    tree_->setRootIndex(QModelIndex());
    calendrierLayout_->removeWidget(tree_);
    tree_->setParent(pageBibliotheque_);
    pageLayout_->insertWidget(0, tree_, 0);
    // The layout is redone for the whole tree before the position is set; with the calendar's
    // shorter range the value could be cut down.
    tree_->doItemsLayout();
    tree_->verticalScrollBar()->setValue(defilement);
    // The years belong to the calendar page, so the entry is folded again in the library list.
    if (QTreeWidgetItem* calendrier = itemParCle(QStringLiteral("calendrier"))) calendrier->setExpanded(false);
    pile_->setCurrentIndex(0);
    tree_->show();
    tree_->verticalScrollBar()->blockSignals(bloque);
}

} // namespace vantorel
