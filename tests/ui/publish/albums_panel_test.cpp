// The Albums space offscreen: tiles of the collections kept, covers from the
// panel's own loader, their failure states, the demonstration panel and the
// header height by density.
#include "ui/publish/albums_panel.h"

#include "catalog/photo_filter.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/apparence_vive.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {
namespace {

using Role = AlbumsPanel::Role;

// Smart rules matching photos whose flag equals -1. A collection saved with them is expected to
// give no tile, so the panel has to tell it apart from other smart collections.
const char* kReglesRejetees = R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})";
// Smart rules for a rating of 3 or more. A collection saved with them is expected to keep its
// tile, which makes it the counterpart of the rejected one.
const char* kReglesNotees = R"({"match":"all","rules":[{"field":"rating","op":">=","value":3}]})";

// Adds to the shared publishing fixture a helper that makes photos with a readable file and a
// lookup of tiles by title. The tests use plain `photo()` when the file must be missing.
class AlbumsPanneauTest : public arl_publier::PublierTest {
protected:
    // A real picture file, and its photo.
    std::int64_t photoImage(const QString& nom, QColor couleur) {
        // The picture is filled with one flat colour, so a cover scaled down from it can still be
        // recognised by its centre pixel. The file is written before the photo is registered, so
        // the loader finds it on its first try.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(couleur);
        EXPECT_TRUE(image.save(dossier.filePath(nom), "PNG"));
        return photo(nom);
    }
    // Returns the first tile whose text equals the name exactly, or null, so callers assert on the
    // result before reading roles. The list owns the item: look it up again after a refresh rather
    // than keep the pointer.
    QListWidgetItem* tuile(AlbumsPanel& p, const QString& nom) {
        for (int i = 0; i < p.list()->count(); ++i)
            if (p.list()->item(i)->text() == nom) return p.list()->item(i);
        return nullptr;
    }
};

TEST_F(AlbumsPanneauTest, SansCatalogueNiAlbumGarde) {
    AlbumsPanel panneau;
    panneau.resize(700, 500);
    panneau.show();
    // A null catalogue is a valid state: the title drops its count and the empty label takes the
    // place of the list.
    panneau.setCatalog(nullptr);
    EXPECT_EQ(panneau.titleLabel()->text(), QStringLiteral("Albums"));
    EXPECT_TRUE(panneau.emptyLabel()->isVisible());
    EXPECT_FALSE(panneau.list()->isVisible());
    // Only the rejected photos and a collection set: no tile.
    ASSERT_TRUE(catalogue->createCollection("Rejected", kCollectionSmart, -1, kReglesRejetees));
    // A collection set groups other collections and holds no cover of its own, so it must not
    // count as an album.
    ASSERT_TRUE(catalogue->createCollection("Voyages", kCollectionSet, -1, ""));
    panneau.setCatalog(catalogue);
    // The catalogue now holds two collections and neither makes a tile, so the panel must look the
    // same as it did without a catalogue, apart from the text it shows.
    EXPECT_EQ(panneau.list()->count(), 0);
    EXPECT_EQ(panneau.titleLabel()->text(), QStringLiteral("Albums"));
    EXPECT_TRUE(panneau.emptyLabel()->isVisible());
    EXPECT_EQ(panneau.emptyLabel()->text(), QStringLiteral("Aucun album pour l'instant."));
    EXPECT_EQ(panneau.emptyLabel()->toolTip(),
              QStringLiteral("Sélectionnez des photos, puis «\u00a0Nouvelle collection\u00a0» dans le panneau Sources."));
}

TEST_F(AlbumsPanneauTest, TuilesCouverturesEtEtats) {
    // `rouge` has a PNG on disk and `perdue` is a catalogue row alone. Together they drive the two
    // outcomes of the loader, a cover delivered and a file not found.
    const std::int64_t rouge = photoImage(QStringLiteral("rouge.png"), Qt::red);
    const std::int64_t perdue = photo(QStringLiteral("perdue.png"));  // no file
    const std::optional<std::int64_t> a = catalogue->createCollection("Atelier", kCollectionManual, -1, "");
    const std::optional<std::int64_t> b = catalogue->createCollection("Bis", kCollectionManual, -1, "");
    const std::optional<std::int64_t> vide = catalogue->createCollection("Vide", kCollectionManual, -1, "");
    const std::optional<std::int64_t> intel = catalogue->createCollection("Notées", kCollectionSmart, -1, kReglesNotees);
    const std::optional<std::int64_t> manque = catalogue->createCollection("Manque", kCollectionManual, -1, "");
    ASSERT_TRUE(a && b && vide && intel && manque);
    ASSERT_TRUE(catalogue->addToCollection(*a, rouge));
    // Two albums now wait for the same photo id. The panel therefore has to map one delivered
    // thumbnail to several tiles, not to the first one found.
    ASSERT_TRUE(catalogue->addToCollection(*b, rouge));  // the same cover
    ASSERT_TRUE(catalogue->addToCollection(*manque, perdue));
    ASSERT_TRUE(catalogue->createCollection("Voyages", kCollectionSet, -1, ""));

    AlbumsPanel panneau;
    panneau.resize(760, 520);
    panneau.show();
    panneau.setCatalog(catalogue);
    // Six collections were created and five tiles are expected: Atelier, Bis, Vide, Notées and
    // Manque. Voyages is a set and is left out, and the title's count follows the tiles, not the
    // collections.
    ASSERT_EQ(panneau.list()->count(), 5);
    EXPECT_EQ(panneau.titleLabel()->text(), QStringLiteral("Albums · 5"));
    EXPECT_TRUE(panneau.list()->isVisible());
    EXPECT_FALSE(panneau.emptyLabel()->isVisible());

    QListWidgetItem* tA = tuile(panneau, "Atelier");
    QListWidgetItem* tB = tuile(panneau, "Bis");
    QListWidgetItem* tVide = tuile(panneau, "Vide");
    QListWidgetItem* tIntel = tuile(panneau, "Notées");
    QListWidgetItem* tManque = tuile(panneau, "Manque");
    ASSERT_TRUE(tA && tB && tVide && tIntel && tManque);
    EXPECT_EQ(tA->data(Role::RoleId).toLongLong(), *a);
    EXPECT_EQ(tA->data(Role::RoleCompte).toLongLong(), 1);
    EXPECT_EQ(tVide->data(Role::RoleCompte).toLongLong(), 0);
    // The manual and smart kinds are carried in the tile's data because the delegate words its
    // second line from them.
    EXPECT_EQ(tVide->data(Role::RoleGenre).toInt(), kCollectionManual);
    EXPECT_EQ(tIntel->data(Role::RoleGenre).toInt(), kCollectionSmart);
    // This is the same 216 by 194 size that the painting test below uses for its image and its
    // option rectangle. Change them together.
    EXPECT_EQ(tA->sizeHint(), QSize(216, 194));

    // One delivery covers both tiles; the missing file says so.
    QTRY_VERIFY_WITH_TIMEOUT(!tA->data(Role::RoleCouverture).value<QImage>().isNull(), 20000);
    // The cover arrives asynchronously through the event loop, so the test polls for up to 20
    // seconds instead of reading the role at once.
    QTRY_VERIFY_WITH_TIMEOUT(!tB->data(Role::RoleCouverture).value<QImage>().isNull(), 20000);
    const QImage couverture = tA->data(Role::RoleCouverture).value<QImage>();
    // The centre is sampled, away from any edge. The bounds below are loose (red above 200, green
    // below 60) so that scaling or conversion of the pure red source does not break the test.
    const QColor centre = couverture.pixelColor(couverture.width() / 2, couverture.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_EQ(tA->data(Role::RoleEtat).toInt(), 0);
    // State 1 is the missing file. It also comes from the loader, so it has to be waited for,
    // while the empty album beside it has no photo to request and stays without a cover.
    QTRY_COMPARE_WITH_TIMEOUT(tManque->data(Role::RoleEtat).toInt(), 1, 20000);
    EXPECT_TRUE(tManque->data(Role::RoleCouverture).value<QImage>().isNull());
    EXPECT_TRUE(tVide->data(Role::RoleCouverture).value<QImage>().isNull());

    // Refused renders: null image, state 4 and the reason in the tooltip.
    emit panneau.loader()->renduRefuse(rouge, QStringLiteral("raison"));
    // Emitting the loader's signal by hand reaches the panel without a real refusal. Atelier is
    // checked for the state and Bis for the tooltip, which shows that both tiles sharing the photo
    // were updated, and the cover already shown must be dropped.
    EXPECT_EQ(tA->data(Role::RoleEtat).toInt(), 4);
    EXPECT_EQ(tB->toolTip(), QStringLiteral("raison"));
    EXPECT_TRUE(tA->data(Role::RoleCouverture).value<QImage>().isNull());
    emit panneau.loader()->ressourceLookModifiee(rouge);
    // This signal carries no text, so the panel supplies its own sentence, and it has to replace
    // the earlier "raison" tooltip.
    EXPECT_EQ(tA->toolTip(), QStringLiteral("Le profil Look doit être revérifié avant d'afficher le rendu courant."));

    // A click opens the album.
    QSignalSpy ouvert(&panneau, &AlbumsPanel::albumOpened);
    // `visualItemRect` gives viewport coordinates, which is why the click goes to the viewport and
    // not to the list widget itself. The empty album is chosen to show that it opens as well.
    QTest::mouseClick(panneau.list()->viewport(), Qt::LeftButton, {}, panneau.list()->visualItemRect(tVide).center());
    ASSERT_EQ(ouvert.size(), 1);
    EXPECT_EQ(ouvert[0][0].toLongLong(), *vide);

    // A refresh forgets the old tiles: a late cover for them changes nothing.
    panneau.refresh();
    // The tile is looked up again because the refresh rebuilds the list. From here on `tA`, `tB`
    // and the other pointers must not be used.
    QListWidgetItem* nouvelle = tuile(panneau, "Atelier");
    ASSERT_NE(nouvelle, nullptr);
    // The id belongs to no tile, as a delivery requested before a refresh might. The panel must
    // ignore it without harming the new tiles, and the wait below shows that the real cover still
    // gets through.
    panneau.onThumbnail(perdue + 1000, QImage(4, 4, QImage::Format_RGB32));
    QTRY_VERIFY_WITH_TIMEOUT(!nouvelle->data(Role::RoleCouverture).value<QImage>().isNull(), 20000);
}

TEST_F(AlbumsPanneauTest, Demonstration) {
    // The caller owns the demonstration panel, hence the smart pointer.
    std::unique_ptr<AlbumsPanel> panneau(AlbumsPanel::demo());
    panneau->show();
    QListWidget* l = panneau->list();
    // Its catalogue is made on the writes' pool, not on this thread.
    QTRY_COMPARE_WITH_TIMEOUT(l->count(), 4, 30000);
    EXPECT_EQ(l->item(0)->text(), QStringLiteral("Bord de mer"));  // by name, case ignored
    QListWidgetItem* mariage = tuile(*panneau, "Mariage Morvelle");
    QListWidgetItem* reperages = tuile(*panneau, "Repérages 2024");
    ASSERT_TRUE(mariage && reperages);
    EXPECT_EQ(mariage->data(Role::RoleCompte).toLongLong(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!mariage->data(Role::RoleCouverture).value<QImage>().isNull(), 20000);
    // The demonstration deliberately contains an album whose cover file cannot be found, so the
    // failure state can be seen next to normal covers.
    QTRY_COMPARE_WITH_TIMEOUT(reperages->data(Role::RoleEtat).toInt(), 1, 20000);

    // The first album's cover is its last listed photo: hue 20 + 3 x 12.
    const QImage c = mariage->data(Role::RoleCouverture).value<QImage>();
    const int teinte = c.pixelColor(c.width() / 2, c.height() / 2).hsvHue();
    // 20 + 3 x 12 = 56, and the tolerance accepts hues from 52 to 60, since scaling and image
    // encoding can shift the colour a little. A neighbouring photo, 12 degrees away at 44, would
    // fail.
    EXPECT_NEAR(teinte, 56, 4);
}

TEST_F(AlbumsPanneauTest, HauteurDeLEnteteSelonLaDensite) {
    struct Cas {
        // One row holds a density name as stored in the settings, the header height expected in a
        // new panel, and the height expected once the appearance is refreshed.
        const char* densite;
        int construction;
        int apresChangement;
    };
    // The comfortable density differs between the two moments: 54 when built, then 48 after the
    // refresh. The other two stay at 36 throughout.
    const Cas cas[] = {{"confortable", 54, 48}, {"normale", 36, 36}, {"compact", 36, 36}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.densite);
        // The setting must be written before the panel is constructed, because the first height
        // checked is the one chosen during construction.
        QSettings().setValue(QStringLiteral("interface/densite"), QString::fromLatin1(c.densite));
        AlbumsPanel panneau;
        panneau.show();
        auto* entete = panneau.findChild<QWidget*>(QStringLiteral("espaceHeader"));
        ASSERT_NE(entete, nullptr);
        EXPECT_EQ(entete->minimumHeight(), c.construction);
        theme::rafraichirApparence(false);
        EXPECT_EQ(entete->minimumHeight(), c.apresChangement);
    }
    // Settings outlive the panels, so the key is removed to let later tests start from the default
    // density.
    QSettings().remove(QStringLiteral("interface/densite"));
}

// What a tile paints where it has no cover: "Vide" for an empty album,
// nothing while a cover loads, the file state otherwise; the second line
// tells a smart album from a manual one.
TEST_F(AlbumsPanneauTest, PeintureDesTuilesSansCouverture) {
    AlbumsPanel panneau;
    QListWidget* l = panneau.list();
    // Builds a tile from bare roles and paints it straight through the list's delegate. The panel
    // has no catalogue and is never shown, so no loader delivery can change the roles between the
    // calls.
    auto tuileDe = [&](qint64 compte, int genre, int etat) {
        auto* item = new QListWidgetItem(QStringLiteral("Album"));
        item->setData(Role::RoleCompte, compte);
        item->setData(Role::RoleGenre, genre);
        item->setData(Role::RoleEtat, etat);
        l->addItem(item);
        QImage image(216, 194, QImage::Format_ARGB32_Premultiplied);
        // A known background makes two renders comparable pixel by pixel, including the areas that
        // the delegate leaves unpainted.
        image.fill(Qt::black);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.initFrom(l);
        option.rect = QRect(0, 0, 216, 194);
        // Enabled and nothing else: a selected, focused or hovered state could change the pixels
        // and hide the difference under test.
        option.state = QStyle::State_Enabled;
        l->itemDelegate()->paint(&p, option, l->model()->index(l->row(item), 0));
        return image;
    };
    const QImage vide = tuileDe(0, kCollectionManual, 0);
    const QImage enCours = tuileDe(3, kCollectionManual, 0);
    const QImage introuvable = tuileDe(3, kCollectionManual, 1);
    const QImage intelligent = tuileDe(0, kCollectionSmart, 0);
    // The inside of the cover area, x 4 to 210 and y 4 to 144, kept apart from the text so that a
    // different count or kind cannot affect these comparisons.
    const QRect couverture(4, 4, 207, 141);
    // The second text line covers y 169 to 182, below the cover and the title.
    const QRect secondeLigne(6, 145 + 24, 204, 14);
    EXPECT_NE(vide.copy(couverture), enCours.copy(couverture));
    EXPECT_NE(introuvable.copy(couverture), enCours.copy(couverture));
    EXPECT_NE(introuvable.copy(couverture), vide.copy(couverture));
    // The same placeholder for any kind; another second line.
    EXPECT_EQ(intelligent.copy(couverture), vide.copy(couverture));
    // Both tiles have a count of 0 and state 0, so the kind is the one input that can account for
    // this difference.
    EXPECT_NE(intelligent.copy(secondeLigne), vide.copy(secondeLigne));
    EXPECT_NE(enCours.copy(secondeLigne), vide.copy(secondeLigne));  // "3 photos" against "0 photo"
}

}  // namespace
}  // namespace vantorel
