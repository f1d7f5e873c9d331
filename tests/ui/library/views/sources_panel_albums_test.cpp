/*
 * Drives the album rows of the sources panel against a temporary catalogue and checks the outcome
 * in the database, the tree and the panel's signals. Menus, text prompts, confirmations and
 * dialogs are answered by a double: a test loads the answers before an action and reads the
 * recorded questions and warnings after it. The panel queues its writes, so a test lets them
 * finish with attendre() before it looks at a result. Refusals are produced by suspending the
 * catalogue for one action and resuming it before the checks. The last test needs none of this and
 * measures a bare tree.
 */
#include "ui/library/views/sources_panel.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>
#include <QToolButton>

#include "tests/catalog/catalog_test_access.h"
#include "tests/ui/library/views/volets_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/library_model.h"
#include "ui/library/origine_glisser.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_volets::CatalogueDeTest;
using arl_volets::InvitesDouble;
using arl_volets::PersonnesDouble;

class AlbumsTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        // The catalogue is filled but not given to the panel here. A test first adds the
        // collections it needs and then calls setCatalog, which builds their rows.
        c = std::make_unique<CatalogueDeTest>(dir);
        photos = c->photos(4);
        invites = std::make_shared<InvitesDouble>();
        panneau = std::make_unique<SourcesPanel>(nullptr, new PersonnesDouble);
        panneau->poserInvites(invites);
        panneau->resize(320, 900);
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has returned, so without this reset the panel
        // would still be alive while the base class tears down.
        panneau.reset();
        VuesTest::TearDown();
    }
    QTreeWidgetItem* item(const QString& cle) const { return panneau->itemParCle(cle); }
    // Album rows are keyed by database id, so id 7 is looked up as "album:7". The result is null
    // when the tree has no such row, which the deletion test relies on.
    QTreeWidgetItem* album(qint64 id) const { return item(QString("album:%1").arg(id)); }
    // The context menu over an item (or an empty area), answered with `choix`.
    QString menuSur(QTreeWidgetItem* i, const QString& choix = QString()) {
        // The answer is captured by value because the handler stays in the double after this call
        // has returned.
        invites->menu = [choix](QMenu& m) { return InvitesDouble::action(m, choix); };
        CollectionTree* arbre = panneau->arbre();
        // A row under a collapsed parent has no rectangle, so the tree must be expanded before a
        // nested row is passed. With no item, the point two pixels above the bottom edge stands
        // for the empty area, which needs a tree taller than its rows.
        const QPoint pos = i ? arbre->visualItemRect(i).center() : QPoint(5, arbre->viewport()->height() - 2);
        panneau->onContextMenu(pos);
        // Taking the entry out of the list keeps a later call that opens no menu from returning
        // this one; such a call gives an empty string.
        return invites->menus.isEmpty() ? QString() : invites->menus.takeLast();
    }
    // Gives an empty string when no collection has this name. The column's text belongs to the
    // statement, so it is copied before the finalize.
    std::string regles(const std::string& nom) {
        sqlite3_stmt* st = nullptr;
        std::string texte;
        sqlite3_prepare_v2(c->db.get(), "SELECT rules_json FROM collections WHERE name = ?1;", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, nom.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) texte = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return texte;
    }
    std::int64_t parentDe(const std::string& nom) {
        return c->db.integer("SELECT parent_id FROM collections WHERE name = '" + nom + "';");
    }

    // The panel's queued writes are stored and their ends back.
    void attendre() { ASSERT_TRUE(arl_attente::attendreQue([&] { return !panneau->ecrituresEnCours(); }, 10000)); }

    // Members are destroyed in reverse order, so the directory comes first in order to outlive the
    // catalogue made in it.
    testsupport::TempDir dir;
    std::unique_ptr<CatalogueDeTest> c;
    std::vector<std::int64_t> photos;
    std::shared_ptr<InvitesDouble> invites;
    std::unique_ptr<SourcesPanel> panneau;
};

// A whole menu is compared as one string, in which " / " joins the entries and "-" is a separator,
// so order and grouping are checked along with the labels.
TEST_F(AlbumsTest, ContextMenusOfferWhatTheRowAllows) {
    // The second argument is the kind: 0 is a manual collection, 1 a smart one and 2 a set that
    // holds others.
    const auto ensemble = c->collection("Ensemble", 2);
    const auto dedans = c->collection("Dedans", 0, ensemble);
    panneau->show();
    panneau->setCatalog(c->catalogue);
    panneau->arbre()->expandAll();
    const QString creations = "Nouvelle collection… / Nouvelle collection intelligente… / Nouvel ensemble…";
    EXPECT_EQ(menuSur(nullptr), creations);
    EXPECT_EQ(menuSur(item("toutes")), creations);
    EXPECT_EQ(menuSur(item("introuvables")), "Reconnecter un dossier… / - / " + creations);
    EXPECT_EQ(menuSur(album(dedans)), creations + " / - / Renommer… / Supprimer");

    QSignalSpy reconnexion(panneau.get(), &SourcesPanel::reconnexionDemandee);
    menuSur(item("introuvables"), "Reconnecter un dossier…");
    EXPECT_EQ(reconnexion.count(), 1);

    // Inside a set only when the menu was opened on that set.
    invites->textes = {QString("  Dans ensemble "), QString("Ailleurs")};
    // The two queued texts are used up in order, one per creation. The spaces around the first are
    // trimmed, since the row is then found as "Dans ensemble".
    menuSur(album(ensemble), "Nouvelle collection…");
    attendre();
    EXPECT_EQ(parentDe("Dans ensemble"), ensemble);
    panneau->arbre()->expandAll();
    // `Dedans` lies inside the set but is not a set itself, so the new collection goes to the top
    // level, where the parent reads as -1.
    menuSur(album(dedans), "Nouvelle collection…");
    attendre();
    EXPECT_EQ(parentDe("Ailleurs"), -1);
    EXPECT_NE(album(c->db.integer("SELECT id FROM collections WHERE name = 'Ailleurs';")), nullptr);
}

TEST_F(AlbumsTest, CreatingCollectionsSetsAndSmartCollections) {
    panneau->setCatalog(c->catalogue);
    QSignalSpy messages(panneau.get(), &SourcesPanel::statusMessage);
    // Three answers for three calls: a blank name, a cancelled prompt and a real name. The first
    // two must create nothing and stay silent, which is why the message count is still 0 before
    // the third.
    invites->textes = {QString("   "), std::nullopt, QString("Voyages")};
    panneau->createCollectionUnder(-1, 0);
    attendre();
    panneau->createCollectionUnder(-1, 0);
    attendre();
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM collections;"), 0);
    EXPECT_EQ(messages.count(), 0);
    panneau->createCollectionUnder(-1, 2);
    attendre();
    EXPECT_EQ(c->db.integer("SELECT kind FROM collections WHERE name = 'Voyages';"), 2);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "«\u00a0Voyages\u00a0» créé(e).");

    // Smart collection: a nameless one asks for a name; criteria become rules.
    auto remplir = [](const QString& nom, int note, int drapeau, const QString& appareil) {
        // Captures by value, since the parameters are gone by the time the panel runs the dialog.
        // The fields are found by object name, and the returned code stands for the way the user
        // closed the dialog.
        return [=](QDialog& d) {
            d.findChild<QLineEdit*>("volet.intelligente.nom")->setText(nom);
            d.findChild<QSpinBox*>("volet.intelligente.note")->setValue(note);
            d.findChild<QComboBox*>("volet.intelligente.drapeau")->setCurrentIndex(drapeau);
            d.findChild<QLineEdit*>("volet.intelligente.appareil")->setText(appareil);
            return int(QDialog::Accepted);
        };
    };
    invites->dialogue = remplir("  ", 3, 0, "");
    panneau->createSmartCollectionUnder(-1);
    attendre();
    EXPECT_EQ(invites->informations, QStringList{"Nouvelle collection intelligente | Donnez un nom à la collection."});
    // A criterion left at its neutral value adds no rule: rating 0, flag index 0 and a blank
    // camera give an empty rule list.
    invites->dialogue = remplir("Toutes", 0, 0, " ");
    panneau->createSmartCollectionUnder(-1);
    attendre();
    EXPECT_EQ(regles("Toutes"), R"({"match":"all","rules":[]})");
    // Rating 3 becomes "rating >= 3", flag index 2 becomes "flag != -1", and the camera name is
    // trimmed to "A7CR". The text is compared exactly, so the order of rules and keys counts too.
    invites->dialogue = remplir("Bonnes", 3, 2, " A7CR ");
    panneau->createSmartCollectionUnder(-1);
    attendre();
    EXPECT_EQ(regles("Bonnes"), R"({"match":"all","rules":[{"field":"rating","op":">=","value":3},)"
                                R"({"field":"flag","op":"!=","value":-1},)"
                                R"({"field":"cameraModel","op":"contains","value":"A7CR"}]})");
    EXPECT_EQ(messages.last().at(0).toString(), "Collection intelligente «\u00a0Bonnes\u00a0» créée.");
    invites->dialogue = remplir("Choisies", 0, 1, "");
    panneau->createSmartCollectionUnder(-1);
    attendre();
    EXPECT_EQ(regles("Choisies"), R"({"match":"all","rules":[{"field":"flag","op":"=","value":1}]})");
    invites->dialogue = [](QDialog&) { return int(QDialog::Rejected); };
    panneau->createSmartCollectionUnder(-1);
    attendre();
    // The four are Voyages, Toutes, Bonnes and Choisies; the nameless attempt and the rejected
    // dialog stored nothing.
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM collections;"), 4);

    // A refusal gives the catalogue's reason.
    CatalogTestAccess::suspendre(*c->catalogue);
    invites->textes = {QString("Refusée")};
    panneau->createCollectionUnder(-1, 0);
    attendre();
    // Resumed only after attendre(): the write is queued, so resuming earlier could let it through
    // and no refusal would be seen.
    CatalogTestAccess::reprendre(*c->catalogue);
    ASSERT_EQ(invites->avertissements.size(), 1);
    EXPECT_EQ(invites->avertissements[0],
              QString("Nouvelle collection | Création impossible\u00a0:\n") + kRefusImportSuspendu);
}

TEST_F(AlbumsTest, RenamingAndDeleting) {
    const auto a = c->collection("A");
    const auto sous = c->collection("Sous-A", 0, a);
    panneau->setCatalog(c->catalogue);
    // Makes A the current collection, so that deleting it later also has to move the selection.
    // Emitting the signal directly needs no visible row.
    emit panneau->arbre()->itemClicked(album(a), 0);
    ASSERT_EQ(panneau->collectionCourante(), a);

    panneau->renameItem(item("toutes"));  // built-in: nothing asked
    attendre();
    EXPECT_TRUE(invites->textes.empty());
    invites->textes = {QString(" B ")};
    panneau->renameItem(album(a));
    attendre();
    EXPECT_EQ(album(a)->text(0), "B");
    CatalogTestAccess::suspendre(*c->catalogue);
    invites->textes = {QString("C")};
    panneau->renameItem(album(a));
    attendre();
    CatalogTestAccess::reprendre(*c->catalogue);
    EXPECT_EQ(invites->avertissements.last(), "Renommer | Renommage impossible (catalogue verrouillé\u00a0?).");

    invites->confirmations = {false};
    panneau->deleteItem(album(a));
    attendre();
    EXPECT_NE(album(a), nullptr);
    EXPECT_TRUE(invites->questions.last().startsWith("Supprimer «\u00a0B\u00a0»\u00a0?\nLes sous-collections"));
    QSignalSpy collections(panneau.get(), &SourcesPanel::collectionSelected);
    invites->confirmations = {true};
    panneau->deleteItem(album(a));
    attendre();
    EXPECT_EQ(album(a), nullptr);
    EXPECT_EQ(album(sous), nullptr);
    // Deleting the current collection sends a single signal with -1, and the selection falls back
    // on "toutes". The nested collection went with its parent.
    ASSERT_EQ(collections.count(), 1);
    EXPECT_EQ(collections.at(0).at(0).toLongLong(), -1);
    EXPECT_EQ(panneau->cleCourante(), "toutes");
}

TEST_F(AlbumsTest, PhotoDropsOnlyFromThisProgramOnManualCollections) {
    const auto manuelle = c->collection("Manuelle");
    const auto intelligente = c->collection("Intelligente", 1, -1, R"({"match":"all","rules":[]})");
    panneau->show();
    panneau->setCatalog(c->catalogue);
    // The drop target is already the current collection, so the collectionSelected signal expected
    // after the drop is a repeat for the same id. The spies are created after this click and do
    // not count it.
    emit panneau->arbre()->itemClicked(album(manuelle), 0);
    CollectionTree* arbre = panneau->arbre();
    QSignalSpy messages(panneau.get(), &SourcesPanel::statusMessage);
    QSignalSpy collections(panneau.get(), &SourcesPanel::collectionSelected);

    // Both variants carry the same three ids, so the origin mark is the only difference between
    // them. The caller must keep the returned pointer, as the drag events hold only a raw one.
    auto charge = [&](bool marquee) {
        auto donnees = std::make_unique<QMimeData>();
        donnees->setData(LibraryModel::photoIdsMime(),
                         LibraryModel::encodePhotoIds({qint64(photos[0]), qint64(photos[1]), qint64(photos[2])}));
        if (marquee) marquerOrigineGlisser(donnees.get());
        return donnees;
    };
    // Returns whether the move was accepted and reports the drop through `accepte`. The drop is
    // sent even after a refused move, so the drop handler has to refuse by itself as well.
    auto deposer = [&](QTreeWidgetItem* cible, const QMimeData* donnees, bool* accepte) {
        const QPoint pos = arbre->visualItemRect(cible).center();
        // Move and drop go to the widget that accepted the enter, as Qt delivers them.
        QDragEnterEvent entree(pos, Qt::CopyAction, donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arbre->viewport(), &entree);
        QDragMoveEvent survol(pos, Qt::CopyAction, donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arbre->viewport(), &survol);
        // The highlighted target may have scrolled into view.
        QDropEvent depot(QPointF(arbre->visualItemRect(cible).center()), Qt::CopyAction, donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arbre->viewport(), &depot);
        *accepte = depot.isAccepted();
        return survol.isAccepted();
    };

    // From another process (no mark of ours): refused, nothing added.
    bool accepte = true;
    const auto etrangere = charge(false);
    EXPECT_FALSE(deposer(album(manuelle), etrangere.get(), &accepte));
    EXPECT_FALSE(accepte);
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM collection_photos;"), 0);
    // Over a smart collection or a built-in entry: refused.
    const auto notre = charge(true);
    EXPECT_FALSE(deposer(album(intelligente), notre.get(), &accepte));
    EXPECT_FALSE(accepte);
    EXPECT_FALSE(deposer(item("toutes"), notre.get(), &accepte));
    EXPECT_EQ(messages.count(), 0);
    // Ours, on a manual collection: added in one go, announced, the grid reloads it.
    EXPECT_TRUE(deposer(album(manuelle), notre.get(), &accepte));
    attendre();
    EXPECT_TRUE(accepte);
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM collection_photos;"), 3);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "3 photos ajoutées à la collection.");
    EXPECT_EQ(album(manuelle)->data(0, rolesvolet::Compte).toLongLong(), 3);
    ASSERT_EQ(collections.count(), 1);
    EXPECT_EQ(collections.at(0).at(0).toLongLong(), manuelle);
    // Refused by the catalogue: none added, said so.
    CatalogTestAccess::suspendre(*c->catalogue);
    // Calls the handler directly, past the drag events. The fourth photo is not in the collection
    // yet, so a write that went through would raise the count from 3 to 4.
    panneau->handlePhotoDrop(manuelle, {qint64(photos[3])});
    attendre();
    CatalogTestAccess::reprendre(*c->catalogue);
    EXPECT_EQ(messages.last().at(0).toString(), "Ajout à la collection impossible (catalogue verrouillé\u00a0?).");
    EXPECT_EQ(c->db.integer("SELECT COUNT(*) FROM collection_photos;"), 3);
}

TEST_F(AlbumsTest, TreeHeightFollowsItsVisibleRows) {
    CollectionTree arbre;
    for (int i = 0; i < 8; ++i) arbre.addTopLevelItem(new QTreeWidgetItem(QStringList{"r"}));
    auto* ferme = new QTreeWidgetItem(QStringList{"ferme"});
    ferme->addChild(new QTreeWidgetItem(QStringList{"cache"}));
    arbre.addTopLevelItem(ferme);
    auto* ouvert = new QTreeWidgetItem(QStringList{"ouvert"});
    arbre.addTopLevelItem(ouvert);
    ouvert->addChild(new QTreeWidgetItem(QStringList{"montre"}));
    ouvert->setExpanded(true);
    // Eight plain rows, `ferme`, `ouvert` and the child `montre` make 11. The child of the
    // collapsed row is not counted.
    EXPECT_EQ(arbre.lignesVisibles(), 11);
    ouvert->child(0)->setHidden(true);
    // Hiding `montre` leaves 10 rows, at 43 pixels each plus 6: 436.
    EXPECT_EQ(arbre.sizeHint().height(), 10 * 43 + 6);
    arbre.heightCap = 265;
    // The cap wins over the 436 pixels the rows would take.
    EXPECT_EQ(arbre.sizeHint().height(), 265);
    arbre.heightCap = 50;
    // A cap of 50 lies below the floor of 116, so the floor wins; the minimum size hint is that
    // same floor.
    EXPECT_EQ(arbre.sizeHint().height(), 116);
    EXPECT_EQ(arbre.minimumSizeHint().height(), 116);
}

}  // namespace
}  // namespace vantorel
