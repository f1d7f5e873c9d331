/*
 * Exercises the library's list model over a loader that records requests instead of decoding. Rows
 * come from a small catalogue or are set by hand; the test then plays the loader's part, by
 * emitting its signals or calling recevoirVignette(), and checks the roles, the model's signals
 * and the requests made. Emitted signals reach the model through the event loop, so the order is
 * emit, livrer(), check. Querying the decoration is itself an action, since it can send requests.
 * The remaining tests cover shapes, drag payloads, texts, culling settings and the sharpness file
 * without a loader.
 */
#include "ui/library/library_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "engine/preview/faithful_preview.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/chargeur_enregistreur.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/generatif.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/origine_glisser.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/reglages_culling.h"
#include "ui/library/reglages_mode_auto.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

// Photos named so that sorting by file name gives the wanted order.
std::shared_ptr<Catalog> catalogueNomme(const testsupport::TempDir& dir, const std::vector<std::string>& noms) {
    // The tests rely on ids given from 1 in the order of the names: with {"a", "c"}, "a" is photo
    // 1 and "c" photo 2. The photo files themselves are not created.
    std::string erreur;
    std::shared_ptr<Catalog> c(Catalog::open(dir.file("c.vtcat"), &erreur).release());
    EXPECT_TRUE(c) << erreur;
    for (const std::string& n : noms) {
        PhotoRecord r;
        r.file_path = dir.path().string() + "/photos/" + n;
        r.file_name = n;
        r.ext = "jpg";
        // A ratio of 1.5, the starting point of the cell shape checks.
        r.width = 6000;
        r.height = 4000;
        EXPECT_TRUE(c->addPhoto(r, &erreur)) << erreur;
    }
    return c;
}

// Sort key 1 lists by file name, which the expected orders count on.
PhotoFilter parNom() {
    PhotoFilter f;
    f.sortKey = 1;
    return f;
}

std::vector<qint64> idsDe(const LibraryModel& m) {
    std::vector<qint64> ids;
    for (int i = 0; i < m.rowCount(); ++i) ids.push_back(m.recordAt(i)->id);
    return ids;
}

// The constructor leaves the pixels undefined, hence the fill. Tests tell one picture from another
// by its width, not by its colour.
QImage imageUnie(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// The model holds a plain pointer to the loader, so the loader has to outlive it: it is declared
// first, and TearDown destroys the model before anything else.
class LibraryModelTest : public VignettesTest {
protected:
    void SetUp() override {
        VignettesTest::SetUp();
        modele = std::make_unique<LibraryModel>(&chargeur);
    }
    void TearDown() override {
        modele.reset();
        VignettesTest::TearDown();
    }
    // The queued answers of the loader.
    static void livrer() { QCoreApplication::processEvents(); }
    // One photo without catalogue, listed alone.
    PhotoRecord poserPhoto(qint64 id, const std::string& reglages = "{}") {
        PhotoRecord r;
        r.id = id;
        r.file_path = "/photos/p" + std::to_string(id) + ".jpg";
        r.file_name = "p" + std::to_string(id) + ".jpg";
        r.develop_params = reglages;
        modele->setRows(PhotoFilter{}, {r});
        livrer();
        // Whatever listing the photo made the model ask for is delivered and wiped here, so the
        // counts checked later come from the test's own steps.
        chargeur.effacer();
        return r;
    }
    // Reads the picture as a view would when painting. The call may ask the loader for a thumbnail
    // or a quick preview, so some tests make it for that effect.
    QPixmap deco(int ligne = 0) { return modele->data(modele->index(ligne), Qt::DecorationRole).value<QPixmap>(); }

    testsupport::TempDir dir;
    ChargeurEnregistreur chargeur;
    std::unique_ptr<LibraryModel> modele;
};

TEST_F(LibraryModelTest, SyncInsertsNewPhotosInPlace) {
    // Ids 1..7 named so that the listing by name is 1, 5, 2, 6, 7, 3 (4 removed).
    auto cat = catalogueNomme(dir, {"a", "c", "f", "x", "b", "d", "e"});
    ASSERT_EQ(cat->removeFromCatalog({4}), 1);
    modele->setCatalog(cat);
    std::vector<PhotoRecord> anciennes;
    // Photos 5, 6 and 7 are in the catalogue but not listed, as after an import.
    for (qint64 id : {1, 2, 3}) anciennes.push_back(*cat->photoById(id));
    modele->setRows(parNom(), anciennes);

    QSignalSpy inserees(modele.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reinit(modele.get(), &QAbstractItemModel::modelReset);
    // The result is the number of rows inserted, 0 when nothing changed, or -1 when the list had
    // to be reset.
    EXPECT_EQ(modele->syncWithCatalog(), 3);
    EXPECT_EQ(idsDe(*modele), (std::vector<qint64>{1, 5, 2, 6, 7, 3}));
    // Photos 6 and 7 go between 2 and 3, at rows 2 to 3, then 5 goes in at row 1. Working from the
    // end keeps the earlier positions valid while rows are inserted.
    ASSERT_EQ(inserees.size(), 2);
    EXPECT_EQ(inserees[0][1].toInt(), 2);  // the later group first
    EXPECT_EQ(inserees[0][2].toInt(), 3);
    EXPECT_EQ(inserees[1][1].toInt(), 1);
    EXPECT_EQ(inserees[1][2].toInt(), 1);
    EXPECT_EQ(reinit.size(), 0);
    // The lookup by id has to follow the shifted rows: photo 6 was inserted at row 2 and then
    // pushed down by photo 5.
    EXPECT_EQ(modele->rowForId(6), 3);

    // Nothing new: no signal at all.
    EXPECT_EQ(modele->syncWithCatalog(), 0);
    EXPECT_EQ(inserees.size(), 2);
    EXPECT_EQ(reinit.size(), 0);

    // A listed photo left the list: one reset.
    ASSERT_EQ(cat->removeFromCatalog({2}), 1);
    EXPECT_EQ(modele->syncWithCatalog(), -1);
    EXPECT_EQ(reinit.size(), 1);
    EXPECT_EQ(idsDe(*modele), (std::vector<qint64>{1, 5, 6, 7, 3}));
}

TEST_F(LibraryModelTest, ASharedListIsReadInPlaceAndNeverWrittenThrough) {
    auto cat = catalogueNomme(dir, {"a", "c", "f", "x", "b"});
    modele->setCatalog(cat);
    std::vector<PhotoRecord> trois;
    for (qint64 id : {1, 2, 3}) trois.push_back(*cat->photoById(id));
    // The caller and the model share one constant list, so the model must take a copy of its own
    // before it changes a row.
    auto partagee = std::make_shared<const std::vector<PhotoRecord>>(trois);
    modele->setRows(parNom(), partagee);
    ASSERT_EQ(modele->rowCount(), 3);
    // Comparing addresses, not contents, is what proves that no copy was made.
    EXPECT_EQ(modele->recordAt(1), &(*partagee)[1]) << "read in place, not copied";
    EXPECT_EQ(modele->rowForId(3), 2);

    // A row read again and an import's insertion change the model only.
    ASSERT_TRUE(cat->setRating(2, 4));
    modele->refreshRow(1);
    EXPECT_EQ(modele->recordAt(1)->rating, 4);
    EXPECT_EQ((*partagee)[1].rating, 0);
    // Photos 4 ("x") and 5 ("b") were not in the list given. By name the order is a, b, c, f, x,
    // hence 1, 5, 2, 3, 4.
    EXPECT_EQ(modele->syncWithCatalog(), 2);
    EXPECT_EQ(idsDe(*modele), (std::vector<qint64>{1, 5, 2, 3, 4}));
    ASSERT_EQ(partagee->size(), 3u);
    EXPECT_EQ((*partagee)[2].id, 3);

    // Installed again, then replaced: the list given stays whole.
    modele->setRows(parNom(), partagee);
    EXPECT_EQ(idsDe(*modele), (std::vector<qint64>{1, 2, 3}));
    modele->setRows(parNom(), std::vector<PhotoRecord>{trois[0]});
    EXPECT_EQ(modele->rowCount(), 1);
    EXPECT_EQ(partagee->size(), 3u);
}

// With no catalogue, and then with an empty one, the answer is 0 for "nothing new" and not the -1
// of a reset.
TEST_F(LibraryModelTest, SyncWithoutCatalogueOrRows) {
    EXPECT_EQ(modele->syncWithCatalog(), 0);
    auto cat = catalogueNomme(dir, {});
    modele->setCatalog(cat);
    EXPECT_EQ(modele->syncWithCatalog(), 0);
}

TEST_F(LibraryModelTest, RowsRolesAndBounds) {
    PhotoRecord r;
    r.id = 42;
    r.file_name = "IMG_1.CR3";
    r.file_path = "/p/IMG_1.CR3";
    r.width = 6000;
    r.height = 4000;
    // Orientation 6 is a quarter turn in EXIF, so a 6000 by 4000 file is shown 4000 wide and 6000
    // high and the expected aspect is 4000 / 6000.
    r.orientation = 6;
    r.rating = 3;
    r.flag = -1;
    r.color_label = "red";
    r.camera_model = "Z9";
    r.copy_name = "Copie 1";
    PhotoRecord sansTaille = r;
    sansTaille.id = 43;
    // An unknown dimension must give an aspect of 0 and not a division by zero.
    sansTaille.width = 0;
    modele->setRows(PhotoFilter{}, {r, sansTaille});
    const QModelIndex i = modele->index(0);
    EXPECT_EQ(i.data(Qt::DisplayRole).toString(), "IMG_1.CR3");
    EXPECT_EQ(i.data(LibraryModel::IdRole).toLongLong(), 42);
    EXPECT_EQ(i.data(LibraryModel::PathRole).toString(), "/p/IMG_1.CR3");
    EXPECT_EQ(i.data(LibraryModel::RatingRole).toInt(), 3);
    EXPECT_EQ(i.data(LibraryModel::FlagRole).toInt(), -1);
    EXPECT_EQ(i.data(LibraryModel::ColorLabelRole).toString(), "red");
    EXPECT_EQ(i.data(LibraryModel::CameraRole).toString(), "Z9");
    EXPECT_EQ(i.data(LibraryModel::CopyNameRole).toString(), "Copie 1");
    EXPECT_NEAR(i.data(LibraryModel::AspectRole).toDouble(), 4000.0 / 6000.0, 1e-12);
    EXPECT_EQ(modele->index(1).data(LibraryModel::AspectRole).toDouble(), 0.0);
    EXPECT_FALSE(i.data(Qt::EditRole).isValid());
    EXPECT_FALSE(i.data(Qt::UserRole + 9).isValid());
    EXPECT_FALSE(modele->index(5).data(LibraryModel::IdRole).isValid());
    EXPECT_EQ(modele->recordAt(-1), nullptr);
    EXPECT_EQ(modele->recordAt(modele->rowCount()), nullptr);
    EXPECT_EQ(modele->rowForId(7), -1);
    EXPECT_TRUE(modele->flags(i).testFlag(Qt::ItemIsDragEnabled));
    // A flat list has no children, so a valid parent must report no rows.
    EXPECT_EQ(modele->rowCount(i), 0);
}

TEST_F(LibraryModelTest, SameFilterStillResetsAndDropsRequests) {
    auto cat = catalogueNomme(dir, {"a", "b"});
    modele->setCatalog(cat);
    const int avant = chargeur.jetees;
    QSignalSpy reinit(modele.get(), &QAbstractItemModel::modelReset);
    // Setting the filter already in place is not skipped: it lists again and drops the loader's
    // waiting requests, once.
    modele->setFilter(modele->filter());
    EXPECT_EQ(reinit.size(), 1);
    EXPECT_EQ(chargeur.jetees, avant + 1);
    EXPECT_EQ(modele->rowCount(), 2);
}

// The model keeps the catalogue it was given alive and reads through its own
// handle; a switch or a closing releases it.
TEST_F(LibraryModelTest, CatalogueIsHeldThroughTheSharedHandle) {
    auto cat = catalogueNomme(dir, {"a", "b"});
    // Watches the catalogue's lifetime without prolonging it, so expired() tells whether the model
    // still holds it.
    std::weak_ptr<Catalog> suivi = cat;
    const qint64 generation = modele->generationCatalogue();
    modele->setCatalog(cat);
    cat.reset();  // the opener lets go: the model's handle keeps it open
    ASSERT_FALSE(suivi.expired());
    EXPECT_EQ(modele->catalogue().get(), suivi.lock().get());
    {
        PhotoRecord r;
        r.file_path = dir.path().string() + "/photos/c";
        r.file_name = "c";
        // The handle from lock() lasts for this statement and no longer. A strong handle kept by
        // the test would make the expired() check below fail.
        ASSERT_TRUE(suivi.lock()->addPhoto(r));
    }
    EXPECT_EQ(modele->syncWithCatalog(), 1);
    modele->refreshRow(0);
    EXPECT_EQ(modele->rowCount(), 3);

    modele->setCatalog(nullptr);
    EXPECT_TRUE(suivi.expired());
    EXPECT_EQ(modele->rowCount(), 0);
    // The generation goes up at each setCatalog(), closing included: one catalogue set and one
    // released make 2.
    EXPECT_EQ(modele->generationCatalogue(), generation + 2);
    EXPECT_EQ(modele->syncWithCatalog(), 0);
    // Must simply return, with neither a catalogue nor a row 0 left.
    modele->refreshRow(0);
}

// The thumbnail preloader reads the model through its interface and sees
// the model switch catalogues.
TEST_F(LibraryModelTest, PreloaderFollowsTheModelsCatalogue) {
    QSettings().setValue(PrechargementVignettes::cleReglage(), false);  // no pass: only what it sees
    modele->setCatalog(catalogueNomme(dir, {"a", "b"}));
    PrechargementVignettes* p = PrechargementVignettes::pour(&chargeur, modele.get(), [] { return std::make_pair(0, 1); });
    ASSERT_TRUE(p);
    // Being a child of the model, the preloader is deleted with it and cannot outlast the model it
    // reads.
    EXPECT_EQ(p->parent(), modele.get());
    ModeleVignettes* interface = modele.get();
    EXPECT_EQ(interface->nombreLignes(), 2);
    EXPECT_EQ(interface->catalogue(), modele->catalogue());
    EXPECT_EQ(interface->palierVignette(), 360);
    EXPECT_TRUE(p->catalogueChange());  // never started
    QSettings().setValue(PrechargementVignettes::cleReglage(), true);
    // Starting notes which catalogue the pass is for, so the change flag falls. It rises again
    // once the model moves to another one.
    p->relancer();
    EXPECT_FALSE(p->catalogueChange());
    p->arreter();
    // A second folder is needed because catalogueNomme() uses the same file name each time; in the
    // first folder it would open the first catalogue again.
    testsupport::TempDir autre;
    modele->setCatalog(catalogueNomme(autre, {"c"}));
    EXPECT_TRUE(p->catalogueChange());
}

TEST_F(LibraryModelTest, RefreshRowReadsThePhotoAgain) {
    auto cat = catalogueNomme(dir, {"a"});
    modele->setCatalog(cat);
    ASSERT_TRUE(cat->setRating(1, 4));
    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    modele->refreshRow(0);
    ASSERT_EQ(change.size(), 1);
    // An empty role list is Qt's way of saying that all roles may have changed.
    EXPECT_TRUE(change[0][2].value<QList<int>>().isEmpty());
    EXPECT_EQ(modele->index(0).data(LibraryModel::RatingRole).toInt(), 4);
    ASSERT_EQ(cat->removeFromCatalog({1}), 1);
    modele->refreshRow(0);  // gone: the row stays
    EXPECT_EQ(modele->rowCount(), 1);
    modele->refreshRow(-1);
    modele->refreshRow(1);
    // The count stays at 1: neither the photo gone from the catalogue nor the rows out of range
    // send a signal.
    EXPECT_EQ(change.size(), 1);
}

// Develop settings with a turn and a crop.
std::string geometrie(int quarts, double gauche = 0, double haut = 0, double droite = 1, double bas = 1) {
    // Crop edges are fractions of the picture, so the defaults 0, 0, 1, 1 keep the whole frame.
    engine::DevelopParams p;
    p.geometry.quarterTurns = quarts;
    p.geometry.cropLeft = gauche;
    p.geometry.cropTop = haut;
    p.geometry.cropRight = droite;
    p.geometry.cropBottom = bas;
    return engine::toJson(p);
}

// The ratio is width over height after orientation, turn and crop, in that order. For the crop
// from 0.1 to 0.9, 4800 / 4000 gives 1.2. For the turn then crop, the turned picture is 4000 by
// 6000 and its left half 2000 by 6000, so 1/3. Settings that can't be read, or a crop with its
// edges reversed, leave the ratio at 1.5.
TEST(LibraryModelForme, TurnsAndCropShapeTheCell) {
    PhotoRecord r;
    r.width = 6000;
    r.height = 4000;
    const struct {
        const char* nom;
        int orientation;
        std::string reglages;
        double rapport;
    } cas[] = {
        {"none", 1, "{}", 1.5},
        {"a quarter turn", 1, geometrie(1), 4000.0 / 6000.0},
        {"half a turn", 1, geometrie(2), 1.5},
        {"three quarters", 1, geometrie(3), 4000.0 / 6000.0},
        {"turn of an upright file", 6, geometrie(1), 1.5},
        {"crop", 1, geometrie(0, 0.1, 0, 0.9, 1), 1.2},
        // The crop is taken in the turned picture.
        {"turn then crop", 1, geometrie(1, 0, 0, 0.5, 1), 1.0 / 3.0},
        {"crop inverted: ignored", 1, geometrie(0, 0.9, 0, 0.1, 1), 1.5},
        {"unreadable", 1, "not json", 1.5},
        // Read without a parse: nothing in it turns or crops.
        {"masks and curves only", 1, testsupport::syntheticDevelopText(7, 20000, true), 1.5},
        {"a turn under an escaped name", 1, R"({"v":1,"geometry":{"quarterTurn\u0073":1}})", 4000.0 / 6000.0},
    };
    for (const auto& c : cas) {
        r.orientation = c.orientation;
        EXPECT_NEAR(LibraryModel::rapportAvecReglages(r, c.reglages), c.rapport, 1e-9) << c.nom;
    }
}

TEST_F(LibraryModelTest, ATurnedPhotoKeepsItsPortraitCellAcrossListings) {
    auto cat = catalogueNomme(dir, {"a", "b"});
    modele->setCatalog(cat);
    ASSERT_EQ(modele->rowCount(), 2);
    const QModelIndex a = modele->index(0);
    EXPECT_NEAR(a.data(LibraryModel::AspectRole).toDouble(), 1.5, 1e-9);
    const qint64 id = a.data(LibraryModel::IdRole).toLongLong();
    // Writes to the catalogue alone; the model learns of the turn when the row is read again.
    ASSERT_TRUE(cat->setDevelopParams(id, geometrie(1)));
    modele->refreshRow(0);
    EXPECT_NEAR(modele->index(0).data(LibraryModel::AspectRole).toDouble(), 4000.0 / 6000.0, 1e-9);
    // A new listing leaves the texts in the file: the shape read stays.
    modele->reload();
    // Looked up by id so that the test does not depend on the order of the new listing.
    const int ligne = modele->rowForId(id);
    ASSERT_GE(ligne, 0);
    EXPECT_NEAR(modele->index(ligne).data(LibraryModel::AspectRole).toDouble(), 4000.0 / 6000.0, 1e-9);
    // The other of the two rows must keep its own shape: what is remembered belongs to one photo.
    EXPECT_NEAR(modele->index(1 - ligne).data(LibraryModel::AspectRole).toDouble(), 1.5, 1e-9);
    // Turned back, the cell follows once the text is read again.
    ASSERT_TRUE(cat->setDevelopParams(id, "{}"));
    modele->refreshRow(ligne);
    EXPECT_NEAR(modele->index(ligne).data(LibraryModel::AspectRole).toDouble(), 1.5, 1e-9);
}

TEST(LibraryModelPayload, IdsEncodeAndDecode) {
    const QByteArray deux = LibraryModel::encodePhotoIds({1, 2});
    // A count on 4 bytes, then 8 bytes per id, the most significant byte first: 20 bytes for two
    // ids.
    EXPECT_EQ(deux.toHex(), "00000002" "0000000000000001" "0000000000000002");
    EXPECT_EQ(LibraryModel::encodePhotoIds({}).toHex(), "00000000");
    EXPECT_TRUE(LibraryModel::decodePhotoIds(LibraryModel::encodePhotoIds({})).isEmpty());
    EXPECT_EQ(LibraryModel::decodePhotoIds(deux), (QList<qint64>{1, 2}));
    EXPECT_EQ(LibraryModel::decodePhotoIds(LibraryModel::encodePhotoIds({-1, 7})), (QList<qint64>{-1, 7}));
    // Bytes after the announced ids are ignored, whereas missing bytes make the whole payload
    // void.
    EXPECT_EQ(LibraryModel::decodePhotoIds(deux + QByteArray("xx")), (QList<qint64>{1, 2}));
    struct Case {
        const char* nom;
        QByteArray octets;
    };
    // A damaged payload gives an empty list, never part of the ids. With 19 bytes the second id
    // lacks its last byte and the first is dropped too. A huge count has to be compared with the
    // bytes present before any room is made for it.
    const Case corrompus[] = {
        {"truncated by one byte", deux.left(19)},
        {"shorter than a count", QByteArray::fromHex("0000")},
        {"count of 0xFFFFFFFF", QByteArray::fromHex("ffffffff")},
        {"extended form with a negative count", QByteArray::fromHex("fffffffe" "ffffffffffffffff")},
        {"extended form cut short", QByteArray::fromHex("fffffffe" "0000")},
        {"a count of two billion over eight bytes", QByteArray::fromHex("7fffffff" "0000000000000001")},
        {"extended count far beyond the bytes", QByteArray::fromHex("fffffffe" "7fffffffffffffff")},
    };
    for (const Case& c : corrompus) {
        SCOPED_TRACE(c.nom);
        EXPECT_TRUE(LibraryModel::decodePhotoIds(c.octets).isEmpty());
    }
    EXPECT_EQ(LibraryModel::photoIdsMime(), "application/x-ardelune-photo-ids");
}

TEST_F(LibraryModelTest, MimeDataCarriesIdsInTheCallersOrder) {
    std::vector<PhotoRecord> lignes(6);
    for (int i = 0; i < 6; ++i) lignes[size_t(i)].id = 100 + i;
    modele->setRows(PhotoFilter{}, lignes);
    // Rows 5, 2 and 5 again must come out as 105, 102, 105: neither sorted nor freed of
    // duplicates. The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<QMimeData> donnees(modele->mimeData({modele->index(5), modele->index(2), modele->index(5)}));
    ASSERT_TRUE(donnees);
    // The ids, and the mark that tells this process's drags from another's.
    EXPECT_EQ(donnees->formats(), (QStringList{LibraryModel::photoIdsMime(), formatOrigineGlisser()}));
    EXPECT_TRUE(vientDeCetteApplication(donnees.get()));
    EXPECT_EQ(LibraryModel::decodePhotoIds(donnees->data(LibraryModel::photoIdsMime())), (QList<qint64>{105, 102, 105}));
    // With no usable index there is no data object at all, so callers must expect null.
    EXPECT_EQ(modele->mimeData({}), nullptr);
    EXPECT_EQ(modele->mimeData({QModelIndex()}), nullptr);
    EXPECT_EQ(modele->mimeTypes(), QStringList{LibraryModel::photoIdsMime()});
}

TEST_F(LibraryModelTest, OutdatedPixmapStandsInWithoutResources) {
    const PhotoRecord r = poserPhoto(1);
    // The fingerprint ties a picture to the settings and resources it was made from. Changing the
    // settings changes it, which is how the model knows that a stored picture is out of date.
    const quint64 ancienne = empreinteReglages("{}", nullptr);
    modele->recevoirVignette(1, imageUnie(360, 240, qRgb(10, 10, 10)), ancienne, 360);

    const std::string nouveaux = R"({"tone":{"exposure":1},"v":1})";
    PhotoRecord modifiee = r;
    modifiee.develop_params = nouveaux;
    modele->setRows(PhotoFilter{}, {modifiee});
    livrer();
    chargeur.effacer();
    // The old picture keeps the cell filled while a render with the new settings is asked for.
    EXPECT_FALSE(deco().isNull());
    ASSERT_EQ(chargeur.demandes.size(), 1u);
    EXPECT_EQ(chargeur.demandes[0].taille, 360);
    EXPECT_EQ(chargeur.demandes[0].reglages.toStdString(), nouveaux);
    EXPECT_TRUE(chargeur.apercus.empty());  // a pixmap is shown: no quick preview

    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    // The 0 after the fingerprint is the dependency generation the answer was made for. It equals
    // the loader's current value, so the picture is accepted.
    emit chargeur.thumbnailReadyVersionnee(1, imageUnie(300, 200, qRgb(200, 0, 0)), empreinteReglages(nouveaux, nullptr),
                                           0, 360);
    livrer();
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change[0][2].value<QList<int>>(), QList<int>{Qt::DecorationRole});
    chargeur.effacer();
    EXPECT_EQ(deco().width(), 300);
    // The stored fingerprint now matches the settings, so painting again asks for nothing.
    EXPECT_TRUE(chargeur.demandes.empty());

    // An answer made for an older state of the photo's dependencies is dropped.
    chargeur.generationsDep.insert(1, 5);
    emit chargeur.thumbnailReadyVersionnee(1, imageUnie(100, 100, qRgb(0, 0, 200)), empreinteReglages(nouveaux, nullptr),
                                           4, 360);
    livrer();
    EXPECT_EQ(deco().width(), 300);
}

TEST_F(LibraryModelTest, BoundResourcesNeverShowAnOutdatedRender) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string chemin = (set.dir / "catalogue.vtcat").string(), erreur;
    const auto ressources = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(ressources) << erreur;
    PhotoRecord r;
    r.id = 3;
    r.file_path = "/photos/p3.jpg";
    r.resources = ressources;
    modele->setRows(PhotoFilter{}, {r});
    livrer();
    // The fingerprint is computed with the resources, as the model does for this row; one made
    // without them would not be the same state.
    modele->recevoirVignette(3, imageUnie(360, 240, qRgb(10, 10, 10)), empreinteReglages("{}", ressources), 360);
    chargeur.effacer();
    EXPECT_FALSE(deco().isNull());
    EXPECT_EQ(chargeur.lecturesMemoire, 0);  // the loader's memory is not asked with resources
    EXPECT_TRUE(chargeur.demandes.empty());

    r.develop_params = R"({"tone":{"exposure":1},"v":1})";
    modele->setRows(PhotoFilter{}, {r});
    livrer();
    chargeur.effacer();
    // Without resources an outdated picture would stand in here. With them the cell stays empty
    // until the new render arrives.
    EXPECT_TRUE(deco().isNull());
    ASSERT_EQ(chargeur.demandes.size(), 1u);
    EXPECT_TRUE(chargeur.demandes[0].ressources);
}

TEST_F(LibraryModelTest, TiersKeepTheSmallerThumbnailMeanwhile) {
    poserPhoto(1);
    const quint64 fp = empreinteReglages("{}", nullptr);
    modele->recevoirVignette(1, imageUnie(360, 240, qRgb(1, 1, 1)), fp, 360);
    modele->definirPalierVignette(720);
    chargeur.effacer();
    // The 360 picture stays on show while the 720 one is asked for, so a larger tier does not
    // blank the cells.
    EXPECT_EQ(deco().width(), 360);
    ASSERT_EQ(chargeur.demandes.size(), 1u);
    EXPECT_EQ(chargeur.demandes[0].taille, 720);
    modele->recevoirVignette(1, imageUnie(720, 480, qRgb(1, 1, 1)), fp, 720);
    modele->definirPalierVignette(360);
    chargeur.effacer();
    // Back at the smaller tier the larger picture still serves, with no new request.
    EXPECT_EQ(deco().width(), 720);
    EXPECT_TRUE(chargeur.demandes.empty());
    // A tier below 1 is raised to 1.
    modele->definirPalierVignette(0);
    EXPECT_EQ(modele->palierVignette(), 1);
}

TEST_F(LibraryModelTest, TheLoadersMemoryAnswersAtOnce) {
    poserPhoto(1);
    const quint64 fp = empreinteReglages("{}", nullptr);
    // The key joins photo, fingerprint and size, so a picture kept for other settings or another
    // tier is not found.
    chargeur.memoire.insert(ThumbnailLoader::renderedKeyFor(1, fp, 360), imageUnie(360, 200, qRgb(5, 5, 5)));
    EXPECT_EQ(deco().width(), 360);
    EXPECT_TRUE(chargeur.demandes.empty());
    // The picture found is also stored in the model with its fingerprint, as if the loader had
    // delivered it.
    EXPECT_EQ(modele->empreinteStockee(1), fp);
}

TEST_F(LibraryModelTest, QuickPreviewsAndInterimAnswers) {
    poserPhoto(1);
    const quint64 fp = empreinteReglages("{}", nullptr);
    // First query: one quick preview asked, with rendered files allowed.
    EXPECT_TRUE(deco().isNull());
    ASSERT_EQ(chargeur.apercus.size(), 1u);
    EXPECT_TRUE(chargeur.apercus[0].rendus);
    EXPECT_EQ(chargeur.apercus[0].empreinte, fp);
    EXPECT_TRUE(deco().isNull());
    EXPECT_EQ(chargeur.apercus.size(), 1u);  // asked once until the loader drops its queue

    // A preview of a previous catalogue changes nothing; the current one is shown.
    emit chargeur.apercuRapide(1, imageUnie(100, 80, qRgb(9, 9, 9)), chargeur.generationCat + 1, true);
    livrer();
    EXPECT_TRUE(deco().isNull());
    emit chargeur.apercuRapide(1, imageUnie(100, 80, qRgb(9, 9, 9)), chargeur.generationCat, true);
    livrer();
    EXPECT_EQ(deco().width(), 100);
    // A quick preview is stored under a reserved value in place of a settings fingerprint, so it
    // can't pass for a finished thumbnail.
    EXPECT_EQ(modele->empreinteStockee(1), LibraryModel::kHashApercu);

    // An interim answer replaces a quick preview...
    modele->recevoirVignette(1, imageUnie(120, 80, qRgb(9, 9, 9)), fp ^ LibraryModel::kBitInterim, 360);
    EXPECT_EQ(deco().width(), 120);
    // ...a real thumbnail replaces it, and an interim one never replaces that.
    modele->recevoirVignette(1, imageUnie(360, 240, qRgb(9, 9, 9)), fp, 360);
    modele->recevoirVignette(1, imageUnie(130, 80, qRgb(9, 9, 9)), fp ^ LibraryModel::kBitInterim, 360);
    EXPECT_EQ(deco().width(), 360);
    // A quick preview never replaces a thumbnail.
    emit chargeur.apercuRapide(1, imageUnie(50, 50, qRgb(9, 9, 9)), chargeur.generationCat, true);
    livrer();
    EXPECT_EQ(deco().width(), 360);

    // Dropped requests: previews may be asked again, every row is signalled.
    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    emit chargeur.demandesJetees();
    livrer();
    // The queue has lost the earlier request, so the mark that it was made must go too, or the
    // preview would never be asked for again.
    EXPECT_FALSE(modele->apercuDemande(1));
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change[0][2].value<QList<int>>(), QList<int>{Qt::DecorationRole});
}

TEST_F(LibraryModelTest, FailuresAreSignalledOnceAndClearedByAThumbnail) {
    poserPhoto(1);
    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    emit chargeur.echecVignette(1, 1);
    emit chargeur.echecVignette(1, 1);
    // A code of 0 after a failure neither sends a signal nor clears the failure: the role still
    // reads 1 below. It takes a thumbnail to clear it.
    emit chargeur.echecVignette(1, 0);
    livrer();
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change[0][2].value<QList<int>>(), QList<int>{LibraryModel::ThumbFailureRole});
    EXPECT_EQ(modele->index(0).data(LibraryModel::ThumbFailureRole).toInt(), 1);
    modele->recevoirVignette(1, imageUnie(36, 24, qRgb(0, 0, 0)), empreinteReglages("{}", nullptr), 360);
    EXPECT_EQ(modele->index(0).data(LibraryModel::ThumbFailureRole).toInt(), 0);
    // The failure and tooltip roles go out along with the picture, so that a view also updates
    // what it drew for the failure.
    EXPECT_EQ(change.last()[2].value<QList<int>>(),
              (QList<int>{Qt::DecorationRole, LibraryModel::ThumbFailureRole, Qt::ToolTipRole}));
}

TEST_F(LibraryModelTest, RefusalsKeepTheFallbackOrAskForOne) {
    poserPhoto(1);
    // Showing the fallback preview: kept, nothing asked.
    emit chargeur.apercuRapide(1, imageUnie(100, 80, qRgb(9, 9, 9)), chargeur.generationCat, false);
    livrer();
    EXPECT_EQ(modele->empreinteStockee(1), LibraryModel::kHashRepli);
    chargeur.effacer();
    emit chargeur.renduRefuse(1, QStringLiteral("Look à revérifier"));
    livrer();
    EXPECT_TRUE(modele->aPixmap(1));
    EXPECT_TRUE(chargeur.apercus.empty());
    // A refusal has a failure code of its own, 4, and its reason is added as the last line of the
    // tooltip.
    EXPECT_EQ(modele->index(0).data(LibraryModel::ThumbFailureRole).toInt(), 4);
    EXPECT_TRUE(modele->index(0).data(Qt::ToolTipRole).toString().endsWith(QStringLiteral("\nLook à revérifier")));

    // Showing a real thumbnail: dropped, a fallback preview of fingerprint 0 asked.
    modele->recevoirVignette(1, imageUnie(360, 240, qRgb(1, 1, 1)), empreinteReglages("{}", nullptr), 360);
    chargeur.effacer();
    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    // The look changed, so the thumbnail on show no longer holds. It is removed at once and the
    // three roles that depend on it are signalled together.
    emit chargeur.ressourceLookModifiee(1);
    livrer();
    EXPECT_FALSE(modele->aPixmap(1));
    ASSERT_EQ(chargeur.apercus.size(), 1u);
    EXPECT_EQ(chargeur.apercus[0].empreinte, 0u);
    EXPECT_FALSE(chargeur.apercus[0].rendus);
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change[0][2].value<QList<int>>(),
              (QList<int>{Qt::DecorationRole, Qt::ToolTipRole, LibraryModel::ThumbFailureRole}));
    // A refused photo asks the loader's memory no more, and its rendered preview is ignored.
    chargeur.effacer();
    // Called for its effect alone: a query that would consult the loader's memory if the photo
    // were not refused.
    deco();
    EXPECT_EQ(chargeur.lecturesMemoire, 0);
    // The same signal with true means a rendered file, which could carry the refused look; a
    // fallback preview would be sent with false.
    emit chargeur.apercuRapide(1, imageUnie(100, 80, qRgb(9, 9, 9)), chargeur.generationCat, true);
    livrer();
    EXPECT_FALSE(modele->aPixmap(1));
}

TEST_F(LibraryModelTest, CatalogueSwitchForgetsThumbnails) {
    poserPhoto(1);
    modele->recevoirVignette(1, imageUnie(36, 24, qRgb(0, 0, 0)), empreinteReglages("{}", nullptr), 360);
    const int oublis = chargeur.oublis;
    // The new catalogue has a photo 1 as well, so a pixmap kept by id would show the old
    // catalogue's picture on another photo.
    modele->setCatalog(catalogueNomme(dir, {"a"}));
    EXPECT_FALSE(modele->aPixmap(1));
    EXPECT_EQ(chargeur.oublis, oublis + 1);
}

TEST_F(LibraryModelTest, BlurBadgeFollowsTheSettingAndTheThreshold) {
    auto cat = catalogueNomme(dir, {"a", "b", "c"});
    {
        // The sharpness values are in a file whose path derives from the catalogue's. It is
        // written and closed before the model receives the catalogue; the inner block closes it.
        QFile f(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(cat->catalogPath())));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1,"nettetesSujet1024":{"1":15,"2":14.9}})");
    }
    modele->setCatalog(cat);
    auto flous = [&] {
        std::vector<bool> v;
        for (int i = 0; i < 3; ++i) v.push_back(modele->index(i).data(LibraryModel::BlurRole).toBool());
        return v;
    };
    // The badge is off until the setting turns it on, even for a photo measured below the
    // threshold.
    EXPECT_EQ(flous(), (std::vector<bool>{false, false, false}));
    QSettings().setValue(QStringLiteral("bibliotheque/badgeFlou"), true);
    QSignalSpy change(modele.get(), &QAbstractItemModel::dataChanged);
    modele->refreshBlurBadgePrefs(false);
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change[0][2].value<QList<int>>(), QList<int>{LibraryModel::BlurRole});
    // Threshold 15 at the default sensitivity: equal is sharp, below is blurred, unmeasured has none.
    EXPECT_EQ(flous(), (std::vector<bool>{false, true, false}));
    // A stricter sensitivity (threshold 30) from the Auto culling settings.
    QSettings().setValue(cleModeAuto(QStringLiteral("culling"), QStringLiteral("courant")),
                         QByteArray(R"({"sensibiliteFlou":75})"));
    // Both 15 and 14.9 are now under the threshold. The third photo has no measure and still gets
    // no badge, whatever the sensitivity.
    modele->refreshBlurBadgePrefs(false);
    EXPECT_EQ(flous(), (std::vector<bool>{true, true, false}));
}

TEST_F(LibraryModelTest, GenerativeMark) {
    engine::DevelopParams p;
    const std::string vide = engine::toJson(p);
    engine::DevelopParams::GenFill couche;
    couche.side = 1;
    couche.px = {1, 2, 3};
    couche.ws = 0.5;
    p.genFills.push_back(couche);
    const std::string avecCouche = engine::toJson(p);
    // Makes sure the layer was really written; otherwise the "one layer" case would prove nothing.
    ASSERT_NE(avecCouche.find("\"genFills\""), std::string::npos);
    // The key is present but the list holds no layer, so finding the name in the text is not
    // enough to mark the photo.
    const std::string listeVide = R"({"genFills":[],"v":1})";
    struct Case {
        const char* nom;
        std::string texte;
        bool attendu;
    };
    const Case cases[] = {{"no key", vide, false}, {"empty list", listeVide, false}, {"one layer", avecCouche, true},
                          {"unreadable", R"({"genFills":[)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(aRemplissageGeneratif(c.texte), c.attendu);
        PhotoRecord r;
        // The id is the same in each case while the settings differ, so a memo that looked at the
        // id alone would give the previous case's answer.
        r.id = 9;
        r.develop_params = c.texte;
        EXPECT_EQ(modele->estGeneratif(r), c.attendu);
        EXPECT_EQ(modele->estGeneratif(r), c.attendu);  // from the memo
    }
}

TEST(LibraryModelTextes, Tooltip) {
    PhotoRecord r;
    r.file_name = "IMG_1.CR3";
    r.captured_at = "2024-06-01T14:05:09";
    r.width = 6000;
    r.height = 4000;
    r.camera_make = "Acme";
    // The model already begins with the make, so the camera line must not read "Acme Acme Z9".
    r.camera_model = "Acme Z9";
    r.lens = "50 mm F1.2";
    r.iso = 400;
    r.focal_len = 50;
    r.aperture = 1.2f;
    // 1 / 0.004 is 250, shown as "1/250 s". From one second up the time is written directly, as
    // "2.5 s" in the table below.
    r.shutter = 0.004f;
    EXPECT_EQ(LibraryModel::tooltipFor(r),
              QStringLiteral("<b>IMG_1.CR3</b><br>01/06/2024 14:05<br>6000 \u00d7 4000<br>Acme Z9<br>50 mm F1.2<br>"
                             "ISO 400  \u00b7  50 mm  \u00b7  f/1.2  \u00b7  1/250 s"));

    struct Case {
        const char* nom;
        std::function<void(PhotoRecord&)> poser;
        QString attendu;
    };
    // Each case fills an otherwise empty record, so the expected text also shows that missing
    // values leave no blank line or separator. The make is compared without regard to case: "Acme"
    // with "ACME Z9" gives "ACME Z9".
    const Case cases[] = {
        {"not a date", [](PhotoRecord& p) { p.captured_at = "01:06:2024"; }, "01:06:2024"},
        {"escaped name", [](PhotoRecord& p) { p.file_name = "a<b"; }, "<b>a&lt;b</b>"},
        {"make once", [](PhotoRecord& p) { p.camera_make = "Acme"; p.camera_model = "Z9"; }, "Acme Z9"},
        {"make repeated", [](PhotoRecord& p) { p.camera_make = "Acme"; p.camera_model = "ACME Z9"; }, "ACME Z9"},
        {"make alone", [](PhotoRecord& p) { p.camera_make = " Acme "; }, "Acme"},
        {"long exposure", [](PhotoRecord& p) { p.shutter = 2.5f; }, "2.5 s"},
        {"one second", [](PhotoRecord& p) { p.shutter = 1.0f; }, "1 s"},
        {"a third", [](PhotoRecord& p) { p.shutter = 0.3f; }, "1/3 s"},
        {"long lens", [](PhotoRecord& p) { p.focal_len = 1200; }, "1.2e+03 mm"},
        {"nothing", [](PhotoRecord&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        PhotoRecord p;
        c.poser(p);
        EXPECT_EQ(LibraryModel::tooltipFor(p), c.attendu);
    }
    PhotoRecord generatif;
    engine::DevelopParams params;
    engine::DevelopParams::GenFill couche;
    couche.side = 1;
    couche.px = {1, 2, 3};
    couche.ws = 0.5;
    params.genFills.push_back(couche);
    generatif.develop_params = engine::toJson(params);
    // With no name, date or exposure, the generative label is the whole tooltip.
    EXPECT_EQ(LibraryModel::tooltipFor(generatif), QString::fromUtf8(kLibelleRetoucheGenerative));
}

TEST(LibraryModelTextes, CaptureStrip) {
    struct Case {
        float iso, focale, ouverture;
        QString attendu;
    };
    // Zero means unknown and is left out together with its separator. The focal length is rounded,
    // 35.4 to 35, and the aperture has a decimal comma here, unlike the tooltip's point.
    const Case cases[] = {{100, 35.4f, 8.0f, "100 \u00b7 35 \u00b7 8"},
                          {0, 0, 2.8f, "2,8"},
                          {0, 0, 0, ""},
                          {3200, 0, 0, "3200"}};
    for (const Case& c : cases) {
        PhotoRecord r;
        r.iso = c.iso;
        r.focal_len = c.focale;
        r.aperture = c.ouverture;
        EXPECT_EQ(LibraryModel::captureStrip(r), c.attendu);
    }
}

TEST_F(LibraryModelTest, AutoModeSettings) {
    EXPECT_EQ(cleModeAuto(QStringLiteral("culling"), QStringLiteral("courant")), "autoModes/culling/courant");
    QSettings().setValue(QStringLiteral("autoModes/culling/courant"), QByteArray("pas du json"));
    // Text that is not JSON gives empty settings, and so does valid JSON that is not an object,
    // such as the array below.
    EXPECT_TRUE(reglagesCourantsModeAuto(QStringLiteral("culling")).isEmpty());
    QSettings().setValue(QStringLiteral("autoModes/culling/courant"), QByteArray("[1,2]"));
    EXPECT_TRUE(reglagesCourantsModeAuto(QStringLiteral("culling")).isEmpty());
    QSettings().setValue(QStringLiteral("autoModes/culling/courant"), QByteArray(R"({"flou":false})"));
    // The fallback passed is true, so a false result can only come from the stored value.
    EXPECT_FALSE(reglagesCourantsModeAuto(QStringLiteral("culling")).value("flou").toBool(true));
}

TEST(ReglagesCulling, ReadFromJson) {
    using autotri::ReglagesCulling;
    EXPECT_EQ(ReglagesCulling::depuisJson({}), ReglagesCulling());
    struct Case {
        const char* json;
        // A pointer to the member lets one table check several fields with the same loop.
        int ReglagesCulling::*champ;
        int attendu;
    };
    // Whole numbers outside a field's range go to the nearest bound: 41 becomes 40 for
    // seuilSombre. A value of the wrong kind is not converted but gives the default: 12.5 is no
    // whole number, so 3, and "20" is text, so 50. 12.0 does count as whole.
    const Case cases[] = {
        {R"({"seuilSombre":0})", &ReglagesCulling::seuilSombre, 1},
        {R"({"seuilSombre":41})", &ReglagesCulling::seuilSombre, 40},
        {R"({"seuilBrule":2})", &ReglagesCulling::seuilBrule, 5},
        {R"({"seuilBrule":95})", &ReglagesCulling::seuilBrule, 90},
        {R"({"ecartRafale":0})", &ReglagesCulling::ecartRafale, 1},
        {R"({"ecartRafale":60})", &ReglagesCulling::ecartRafale, 30},
        {R"({"sensibiliteFlou":-5})", &ReglagesCulling::sensibiliteFlou, 0},
        {R"({"sensibiliteFlou":250})", &ReglagesCulling::sensibiliteFlou, 100},
        {R"({"seuilSombre":12.0})", &ReglagesCulling::seuilSombre, 12},
        {R"({"seuilSombre":12.5})", &ReglagesCulling::seuilSombre, 3},
        {R"({"ressemblance":"20"})", &ReglagesCulling::ressemblance, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = ReglagesCulling::depuisJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(r.*c.champ, c.attendu);
    }
    // Text is no boolean, so "non" is not read as false and the default, true, stays.
    EXPECT_TRUE(ReglagesCulling::depuisJson(QJsonDocument::fromJson(R"({"flou":"non"})").object()).flou);
    ReglagesCulling r;
    // The threshold is 15 at sensitivity 50 and doubles every 25 steps: 7.5 at 25, 60 at 100. The
    // field is set directly here, past the bounds of depuisJson(), so seuilNettete() must itself
    // treat 150 as 100.
    const std::pair<int, double> seuils[] = {{0, 3.75}, {25, 7.5}, {50, 15.0}, {100, 60.0}, {150, 60.0}};
    for (const auto& [s, seuil] : seuils) {
        r.sensibiliteFlou = s;
        EXPECT_DOUBLE_EQ(r.seuilNettete(), seuil) << s;
    }
}

TEST(MagasinCulling, Reading) {
    QTemporaryDir dossier;
    const QString chemin = autotri::MagasinCulling::cheminPourCatalogue(dossier.filePath("Studio.vtcat"));
    EXPECT_TRUE(chemin.endsWith("Studio.vtcat.tri-auto.json"));
    autotri::MagasinCulling m;
    // A catalogue that was never sorted has no such file, and that is not an error.
    EXPECT_TRUE(m.charger(chemin));  // missing: empty
    EXPECT_TRUE(m.nettetes.isEmpty());
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1,"raisons":{"4":"flou"},"nettetesSujet1024":{"1":33.5,"2":-1,"3":"x","z":2},)"
                R"("dernierPassage":[{"id":4,"avant":0,"pose":-1,"raisonAvant":"","raison":"flou"}]})");
    }
    ASSERT_TRUE(m.charger(chemin));
    // Of the four entries two remain: the negative value and the text are dropped, photo 1 and the
    // key "z" are kept.
    EXPECT_EQ(m.nettetes.size(), 2);
    EXPECT_DOUBLE_EQ(m.nettetes.value(1), 33.5);
    EXPECT_DOUBLE_EQ(m.nettetes.value(0), 2.0);  // a key that is no number reads as photo 0
    EXPECT_EQ(m.raisons.value(4), "flou");
    ASSERT_EQ(m.dernierPassage.size(), 1);
    EXPECT_EQ(m.dernierPassage[0].pose, -1);
    {
        QFile f(chemin);
        // Truncated, so that nothing of the valid text follows the damaged one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{abimé");
    }
    // Loading into the same object shows that an unreadable file clears the earlier values and,
    // like a missing one, still returns true.
    EXPECT_TRUE(m.charger(chemin));
    EXPECT_TRUE(m.nettetes.isEmpty());
}

}  // namespace
}  // namespace vantorel
