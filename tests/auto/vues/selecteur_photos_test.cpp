// The automatic mode's photo picker: its filters, Shift ranges and bulk
// checking, files added from disk, the count and button, the sample view,
// real photos, and a hundred thousand photos opened quickly and small.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include "tests/support/attente_gtest.h"

#include <fstream>

#include "auto/vues/autovignettes.h"
#include "auto/vues/selecteur_photos.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "engine/model/develop_json.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/chemin_construction.h"

#include <filesystem>

namespace vantorel::essaisselecteur {
namespace {

// Looks a child widget up by object name. The function returns a value, so it can't use a fatal
// ASSERT: a missing child is reported with its name and null is returned, which callers
// dereference directly.
template <typename T>
T* enfant(const QWidget& w, const char* nom) {
    T* t = w.findChild<T*>(QLatin1String(nom));
    EXPECT_NE(t, nullptr) << nom;
    return t;
}

// A missing label gives the text "<absent>" instead of a null pointer, so the caller's comparison
// fails with a readable message.
QString texteDe(const QWidget& w, const char* nom) {
    auto* l = w.findChild<QLabel*>(QLatin1String(nom));
    return l != nullptr ? l->text() : QStringLiteral("<absent>");
}

QListWidget* liste(const QWidget& w) { return enfant<QListWidget>(w, "autoSelecteurListe"); }

// The file names of the shown rows, sorted (the edit mark of a tile in view
// left out).
QStringList montrees(const QWidget& w) {
    QStringList t;
    QListWidget* l = liste(w);
    // Filtered rows stay in the list as hidden items, so count() covers them too and isHidden()
    // tells them apart. "b1.jpg · retouchée" is cut at the first separator and gives "b1.jpg".
    for (int i = 0; i < l->count(); ++i)
        if (!l->item(i)->isHidden()) t << l->item(i)->text().section(QStringLiteral(" · "), 0, 0);
    // Sorting frees the expected lists from the picker's row order.
    t.sort();
    return t;
}

// Takes its argument by value and sorts that copy, for checks where the order of the checked ids
// does not matter.
std::vector<long long> tries(std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The rows checked, by list position.
std::vector<int> lignesCochees(const QWidget& w) {
    std::vector<int> r;
    // Hidden rows are counted as well, because a filter must not change what is checked. Positions
    // come out in ascending order.
    QListWidget* l = liste(w);
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked) r.push_back(i);
    return r;
}

// Picks the entry by its stored value, not by its text or position, so the tests do not depend on
// wording or order. Choosing the entry that is already current emits no change signal.
void choisir(const QWidget& w, const char* combo, int valeur) {
    auto* c = enfant<QComboBox>(w, combo);
    c->setCurrentIndex(c->findData(valeur));
}

// Settings with one value set, the exposure, are enough for a photo to count as edited in the
// filter tests.
std::string retouche() {
    engine::DevelopParams p;
    p.exposure = 0.7;
    return engine::toJson(p);
}

// A catalogue of photos with a rating, a flag, a capture time and settings.
struct Photo {
    std::string nom;
    // Rating, from 0 (unrated) to 5 in the data below.
    int note;
    // -1 is rejected, 0 is no flag and 1 is kept, as the filter table below reads them.
    int drapeau;
    // Capture time as ISO text; it may be empty or unreadable, and a date filter then leaves the
    // photo out.
    std::string prise;
    bool retouchee;
};

// A temporary catalogue filled through the real Catalog calls. A constructor cannot use ASSERT, so
// it stops at the first failed open or insertion, and tests compare ids.size() with the number of
// photos before going on.
struct CatalogueSelecteur {
    // Declared before the catalogue so that it is destroyed after it: the catalogue closes while
    // its folder still exists.
    testsupport::TempDir dossier;
    std::unique_ptr<Catalog> catalogue;
    // One id per photo, in insertion order: with kPhotos, ids[4] belongs to e4.jpg.
    std::vector<qint64> ids;

    explicit CatalogueSelecteur(const std::vector<Photo>& photos) {
        std::string erreur;
        catalogue = Catalog::open(dossier.file("selecteur.vtcat"), &erreur);
        if (!catalogue) return;
        for (const Photo& p : photos) {
            PhotoRecord r;
            // Only the path is recorded; no image is written there.
            r.file_path = SharedText(dossier.file(p.nom));
            r.file_name = SharedText(p.nom);
            r.captured_at = SharedText(p.prise);
            const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
            if (!id) return;
            ids.push_back(*id);
            catalogue->setRating(*id, p.note);
            catalogue->setFlag(*id, p.drapeau);
            if (p.retouchee) catalogue->setDevelopParams(*id, retouche());
        }
    }
};

// The digit in each name is both the row and the rating, which makes expected lists easy to check.
// Flags and edits are spread so that each filter keeps some rows and drops others; e4 has no date
// and f5 an unreadable one.
const std::vector<Photo> kPhotos = {
    {"a0.jpg", 0, 0, "2023-01-05T10:00:00", false},  {"b1.jpg", 1, 1, "2023-03-01T10:00:00", true},
    {"c2.jpg", 2, -1, "2023-06-15T10:00:00", false}, {"d3.jpg", 3, 0, "2023-09-30T10:00:00", true},
    {"e4.jpg", 4, 1, "", false},                     {"f5.jpg", 5, -1, "pas une date", false},
};

class SelecteurTest : public ::testing::Test {
protected:
    void SetUp() override {
        essaispanneau::preparer();
        autovignettes::remplacerLecteur({});
    }
    void TearDown() override {
        // The widgets of the test body are already destroyed here. Pending thumbnail work is
        // waited for, then posted events are run, so that leftovers do not disturb the counters
        // the next test reads.
        autovignettes::attendreFin(20000);
        QCoreApplication::processEvents();
    }
};

TEST_F(SelecteurTest, TheSampleHasFourteenTilesSevenChecked) {
    // demo() hands back a raw pointer, which the test owns from here on.
    std::unique_ptr<AutoSelecteurPhotos> d(AutoSelecteurPhotos::demo());
    QListWidget* l = liste(*d);
    // Fatal, because the checks below dereference items up to row 13.
    ASSERT_EQ(l->count(), 14);
    EXPECT_EQ(d->compteCoches(), 7);
    // Compared unsorted, so the order counts too. These five photos and the two files below make
    // up the seven checked tiles.
    EXPECT_EQ(d->photosCochees(), (std::vector<long long>{1000, 1003, 1004, 1006, 1009}));
    EXPECT_EQ(d->fichiersCoches(), (QStringList{"mariage-export-012.jpg", "portrait-final.tif"}));
    EXPECT_EQ(l->item(0)->text(), QStringLiteral("DSC04211.ARW · retouchée"));
    EXPECT_EQ(l->item(4)->text(), QStringLiteral("DSC04220.ARW"));
    EXPECT_EQ(l->item(13)->text(), QStringLiteral("portrait-final.tif · fichier rendu"));
    EXPECT_EQ(texteDe(*d, "autoSelecteurCompte"), QStringLiteral("7 références cochées"));
    auto* valider = enfant<QPushButton>(*d, "autoSelecteurValider");
    EXPECT_EQ(valider->text(), QStringLiteral("Analyser 7 références"));
    EXPECT_TRUE(valider->isEnabled());
    // The cell is 12 pixels wider and 10 taller than the tile, which leaves the gap between tiles.
    // The hundred thousand photos test computes its screenful from this same 168 by 184 cell.
    EXPECT_EQ(l->gridSize(), QSize(168, 184));
    EXPECT_EQ(l->item(1)->sizeHint(), QSize(156, 174));
    const QIcon icone = l->item(1)->icon();
    ASSERT_FALSE(icone.availableSizes().isEmpty());
    EXPECT_EQ(icone.availableSizes().front(), QSize(128, 128));
    // One placeholder for every tile.
    EXPECT_EQ(icone.cacheKey(), l->item(7)->icon().cacheKey());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nourrir le mode auto"));
}

TEST_F(SelecteurTest, FiltersShowTheRowsTheirTableSays) {
    CatalogueSelecteur c(kPhotos);
    ASSERT_EQ(c.ids.size(), kPhotos.size());
    // One filter set alone per row. An empty expected list stands for all six photos, not for
    // none.
    const struct {
        const char* cas;
        const char* combo;
        int valeur;
        QStringList attendu;
    } cas[] = {
        {"sans note", "autoFiltreNote", 0, {"a0.jpg"}},
        {"3 étoiles et plus", "autoFiltreNote", 3, {"d3.jpg", "e4.jpg", "f5.jpg"}},
        {"toutes les notes", "autoFiltreNote", -1, {}},
        {"avec un drapeau", "autoFiltreDrapeau", 3, {"b1.jpg", "c2.jpg", "e4.jpg", "f5.jpg"}},
        {"rejetées", "autoFiltreDrapeau", -1, {"c2.jpg", "f5.jpg"}},
        {"retenues", "autoFiltreDrapeau", 1, {"b1.jpg", "e4.jpg"}},
        {"sans drapeau", "autoFiltreDrapeau", 0, {"a0.jpg", "d3.jpg"}},
        {"déjà retouchées", "autoFiltreRetouche", 1, {"b1.jpg", "d3.jpg"}},
        {"non retouchées", "autoFiltreRetouche", 0, {"a0.jpg", "c2.jpg", "e4.jpg", "f5.jpg"}},
    };
    const QStringList tout = {"a0.jpg", "b1.jpg", "c2.jpg", "d3.jpg", "e4.jpg", "f5.jpg"};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cas);
        // A new picker for each case, so that no filter carries over into the next.
        AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
        choisir(d, k.combo, k.valeur);
        EXPECT_EQ(montrees(d), k.attendu.isEmpty() ? tout : k.attendu);
    }
    // The name search ignores case; dates exclude rows without a readable one.
    AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    // The surrounding spaces must be ignored as well as the case, otherwise " C2 " would match no
    // name.
    enfant<QLineEdit>(d, "autoSelecteurRecherche")->setText(QStringLiteral(" C2 "));
    EXPECT_EQ(montrees(d), QStringList{"c2.jpg"});
    enfant<QLineEdit>(d, "autoSelecteurRecherche")->clear();
    // Dates set while the box is unchecked change nothing: all six rows are still shown until the
    // date filter is switched on.
    enfant<QDateEdit>(d, "autoFiltreDepuis")->setDate(QDate(2023, 3, 1));
    enfant<QDateEdit>(d, "autoFiltreJusqua")->setDate(QDate(2023, 6, 15));
    EXPECT_EQ(montrees(d), tout);
    enfant<QCheckBox>(d, "autoFiltreDates")->setChecked(true);
    EXPECT_TRUE(enfant<QDateEdit>(d, "autoFiltreDepuis")->isEnabled());
    // Both ends are included, and the last day counts whole: b1 was taken on 1 March, the first
    // day, and c2 at 10:00 on 15 June, the last. a0 and d3 fall outside, e4 and f5 have no usable
    // date.
    EXPECT_EQ(montrees(d), (QStringList{"b1.jpg", "c2.jpg"}));
    // Reversed dates hide everything.
    enfant<QDateEdit>(d, "autoFiltreDepuis")->setDate(QDate(2023, 7, 1));
    EXPECT_TRUE(montrees(d).isEmpty());
}

TEST_F(SelecteurTest, AnAlbumShowsItsPhotosAndHidesAddedFiles) {
    CatalogueSelecteur c(kPhotos);
    ASSERT_EQ(c.ids.size(), kPhotos.size());
    const auto vide = c.catalogue->createCollection("Vide", kCollectionManual, -1, "");
    const auto deux = c.catalogue->createCollection("Deux", kCollectionManual, -1, "");
    // A set groups collections and holds no photos to show, so the album filter must leave it out.
    const auto ensemble = c.catalogue->createCollection("Ensemble", kCollectionSet, -1, "");
    ASSERT_TRUE(vide && deux && ensemble);
    ASSERT_TRUE(c.catalogue->addToCollection(*deux, c.ids[1]));
    ASSERT_TRUE(c.catalogue->addToCollection(*deux, c.ids[4]));
    AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Nourrir, {}, "Analyser %1", nullptr);
    auto* album = enfant<QComboBox>(d, "autoFiltreAlbum");
    // The entry that shows everything, then the two manual collections.
    EXPECT_EQ(album->count(), 3);
    EXPECT_EQ(album->findText(QStringLiteral("Ensemble")), -1);
    const QString fichier = QString::fromStdString(c.dossier.file("rendu.png"));
    // Files can be added in this mode, while Retoucher refuses them. The path alone is enough
    // here: the test writes no such file.
    ASSERT_EQ(d.ajouterFichiers({fichier}), 1);
    album->setCurrentIndex(album->findData(QVariant::fromValue<qint64>(*deux)));
    EXPECT_EQ(montrees(d), (QStringList{"b1.jpg", "e4.jpg"}));
    album->setCurrentIndex(album->findData(QVariant::fromValue<qint64>(*vide)));
    EXPECT_TRUE(montrees(d).isEmpty());
    album->setCurrentIndex(0);
    // Back on the first entry, the six photos and the added file are shown again: the album had
    // only hidden the file, not removed it.
    EXPECT_EQ(montrees(d).size(), 7);
}

TEST_F(SelecteurTest, ClicksAndShiftRangesToggleShownTilesOnly) {
    CatalogueSelecteur c(kPhotos);
    ASSERT_EQ(c.ids.size(), kPhotos.size());
    AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    d.show();
    // Clicks are aimed at tile positions, so the window must be on screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QListWidget* l = liste(d);
    // visualItemRect() is in viewport coordinates, hence the click is sent to the viewport and not
    // to the list itself.
    const auto clic = [l](int ligne, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mouseClick(l->viewport(), Qt::LeftButton, m, l->visualItemRect(l->item(ligne)).center());
    };
    l->item(0)->setCheckState(Qt::Checked);
    // A plain click unchecks the checked tile and starts a range there.
    clic(0);
    EXPECT_TRUE(lignesCochees(d).empty());
    // Row 2 hidden: a Shift click on row 3 checks 0, 1 and 3 (3 was unchecked).
    l->item(2)->setHidden(true);
    clic(3, Qt::ShiftModifier);
    EXPECT_EQ(lignesCochees(d), (std::vector<int>{0, 1, 3}));
    l->item(2)->setHidden(false);
    // Filtering clears the start: a Shift click then acts alone and starts anew.
    enfant<QLineEdit>(d, "autoSelecteurRecherche")->setText(QStringLiteral("JPG"));
    clic(5, Qt::ShiftModifier);
    EXPECT_EQ(lignesCochees(d), (std::vector<int>{0, 1, 3, 5}));
    // The range now starts at row 5 and runs backwards. It takes the new state of the clicked
    // tile: row 4 was unchecked, so both rows end up checked.
    clic(4, Qt::ShiftModifier);
    EXPECT_EQ(lignesCochees(d), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(d.compteCoches(), 5);
    // Space toggles the current tile; a press on an empty spot only focuses.
    QTest::keyClick(l, Qt::Key_Space);
    EXPECT_EQ(lignesCochees(d), (std::vector<int>{0, 1, 3, 5}));
    // Focus is dropped first, so that finding it again below proves the click on the empty spot
    // gave it back.
    l->clearFocus();
    const QPoint vide(l->viewport()->width() - 2, l->viewport()->height() - 2);
    // Guards the chosen point: if a tile reached this corner, the click would toggle it and the
    // test would check something else.
    ASSERT_EQ(l->itemAt(vide), nullptr);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, vide);
    EXPECT_EQ(d.compteCoches(), 4);
    EXPECT_TRUE(l->hasFocus());
    // In view, an edited photo's tile says so.
    QTRY_VERIFY(l->findItems(QStringLiteral("b1.jpg · retouchée"), Qt::MatchExactly).size() == 1);
}

TEST_F(SelecteurTest, UncheckAllKeepsHiddenRowsChecked) {
    CatalogueSelecteur c(kPhotos);
    ASSERT_EQ(c.ids.size(), kPhotos.size());
    // The third argument lists the photos checked on opening, here a0 and c2.
    AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Retoucher, {c.ids[0], c.ids[2]}, "Retoucher %1",
                          nullptr);
    // Only the unrated a0 stays shown. Unchecking all then clears a0 and leaves the hidden c2
    // checked, which the count still includes.
    choisir(d, "autoFiltreNote", 0);
    enfant<QPushButton>(d, "autoSelecteurToutDecocher")->click();
    EXPECT_EQ(tries(d.photosCochees()), std::vector<long long>{c.ids[2]});
    EXPECT_EQ(texteDe(d, "autoSelecteurCompte"), QStringLiteral("1 photo cochée"));
    choisir(d, "autoFiltreNote", 3);
    enfant<QPushButton>(d, "autoSelecteurToutCocher")->click();
    // Checking all adds the three shown rows d3, e4 and f5 to the hidden c2, hence the 4 on the
    // button.
    EXPECT_EQ(tries(d.photosCochees()), (std::vector<long long>{c.ids[2], c.ids[3], c.ids[4], c.ids[5]}));
    EXPECT_EQ(enfant<QPushButton>(d, "autoSelecteurValider")->text(), QStringLiteral("Retoucher 4 photos"));
}

TEST_F(SelecteurTest, CountHintAndButtonFollowTheCheckedRows) {
    // Without a catalogue this mode has nothing to offer: it says so, keeps its button disabled
    // and takes no files from disk.
    AutoSelecteurPhotos sans(nullptr, AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    EXPECT_EQ(texteDe(sans, "autoSelecteurAucune"), QStringLiteral("Aucun catalogue ouvert."));
    EXPECT_EQ(texteDe(sans, "autoSelecteurCompte"), QStringLiteral("Aucune photo cochée"));
    EXPECT_FALSE(enfant<QPushButton>(sans, "autoSelecteurValider")->isEnabled());
    EXPECT_EQ(sans.ajouterFichiers({QStringLiteral("/tmp/a.jpg")}), 0);
    EXPECT_EQ(liste(sans)->count(), 0);
    EXPECT_EQ(enfant<QComboBox>(sans, "autoFiltreAlbum")->count(), 1);

    // Without a catalogue this mode remains usable, because its references can come from disk.
    AutoSelecteurPhotos d(nullptr, AutoSelecteurPhotos::Nourrir, {}, "Analyser %1", nullptr);
    EXPECT_EQ(texteDe(d, "autoSelecteurAucune"),
              QStringLiteral("Cochez au moins une photo. Maj + clic sélectionne une plage."));
    EXPECT_EQ(texteDe(d, "autoSelecteurCompte"), QStringLiteral("Aucune référence cochée"));
    EXPECT_EQ(enfant<QPushButton>(d, "autoSelecteurValider")->text(), QStringLiteral("Analyser 0 référence"));
    // Two of four paths are taken: the GIF is refused and the repeated path counts once. The same
    // file name in another folder is a different file, and an upper case extension is accepted.
    // Added files arrive checked.
    EXPECT_EQ(d.ajouterFichiers({"/tmp/un/X.JPG", "/tmp/un/anim.gif", "/tmp/un/X.JPG", "/tmp/deux/X.JPG"}), 2);
    EXPECT_EQ(d.fichiersCoches(), (QStringList{"/tmp/un/X.JPG", "/tmp/deux/X.JPG"}));
    // A path already listed by an earlier call is not added again.
    EXPECT_EQ(d.ajouterFichiers({"/tmp/un/X.JPG"}), 0);
    // isHidden() reads the label's own state. The window was never shown, so isVisible() would be
    // false whatever the label's state.
    EXPECT_TRUE(enfant<QLabel>(d, "autoSelecteurAucune")->isHidden());
    EXPECT_EQ(texteDe(d, "autoSelecteurCompte"), QStringLiteral("2 références cochées"));
    auto* valider = enfant<QPushButton>(d, "autoSelecteurValider");
    EXPECT_TRUE(valider->isEnabled());
    EXPECT_EQ(valider->text(), QStringLiteral("Analyser 2 références"));
    EXPECT_GT(valider->minimumWidth(), 40);
}

TEST_F(SelecteurTest, NamesWithMarkupStayTextInTooltipsAndLabels) {
    CatalogueSelecteur c({{"<b>gras</b> & co.jpg", 0, 0, "", false}});
    ASSERT_EQ(c.ids.size(), 1u);
    AutoSelecteurPhotos d(c.catalogue.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    QListWidgetItem* item = liste(d)->item(0);
    EXPECT_EQ(item->text(), QStringLiteral("<b>gras</b> & co.jpg"));
    QTextDocument doc;
    // The tooltip is parsed as rich text, and its plain text must give the exact path back. With
    // an unescaped name, the bold tags would be taken as markup and vanish from the result.
    doc.setHtml(item->toolTip());
    EXPECT_EQ(doc.toPlainText(), QString::fromStdString(c.dossier.file("<b>gras</b> & co.jpg")));
}

TEST_F(SelecteurTest, RealPhotosAreListedAndTheirCachedPreviewsAsked) {
    const QDir jpeg(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    const QString dng = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    const QStringList noms = jpeg.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (noms.isEmpty() || !QFile::exists(dng)) GTEST_SKIP() << "photos d'essai absentes";
    testsupport::TempDir dossier;
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(dossier.file("reel.vtcat"), &erreur);
    ASSERT_TRUE(c) << erreur;
    QStringList chemins;
    for (const QString& n : noms) chemins << jpeg.absoluteFilePath(n);
    chemins << dng;
    for (const QString& chemin : chemins) {
        PhotoRecord r;
        r.file_path = SharedText(chemin.toStdString());
        r.file_name = SharedText(QFileInfo(chemin).fileName().toStdString());
        ASSERT_TRUE(c->addPhoto(r, &erreur)) << erreur;
    }
    // The counters are not reset between tests, so they are read before the picker exists and only
    // the differences are compared.
    const autovignettes::CompteursVignettes avant = autovignettes::compteurs();
    AutoSelecteurPhotos d(c.get(), AutoSelecteurPhotos::Nourrir, {}, "Analyser %1", nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(liste(d)->count(), chemins.size());
    EXPECT_TRUE(montrees(d).contains(QStringLiteral("colorchart.dng")));
    // Every tile is in view: one read each, answered without a cache.
    QTRY_COMPARE(autovignettes::compteurs().lancees - avant.lancees, int(chemins.size()));
    // Waiting for the reads to end is not enough: the deliveries are then awaited with the event
    // loop running.
    ASSERT_TRUE(autovignettes::attendreFin(30000));
    QTRY_COMPARE(autovignettes::compteurs().livrees - avant.livrees, int(chemins.size()));
}

// Resident memory of this process in bytes, from Linux's /proc, or -1 if it cannot be read.
long long memoireResidente() {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0) return std::stoll(ligne.substr(6)) * 1024;
    // With "VmRSS:   2048 kB", the six characters of the label are skipped, stoll passes the
    // blanks and stops at the unit, and 2048 * 1024 gives 2097152 bytes.
    return -1;
}

// A synthetic catalogue of `photos` photos without brush masks at `chemin`:
// a copy of the one the build made (`construit`, null without it), else
// made here.
bool catalogueSansMasques(const std::string& chemin, int photos, const char* construit, std::string* erreur) {
    // A copy keeps the test away from the built catalogue. If copying fails, the error code is
    // dropped and the catalogue is generated instead. `photos` has no effect on a copy, so callers
    // must pass the path of a catalogue of that size.
    if (construit != nullptr) {
        std::error_code ec;
        if (std::filesystem::copy_file(testsupport::cheminConstruit(construit), chemin, ec)) return true;
    }
    testsupport::SyntheticLibrary forme;
    forme.photos = photos;
    forme.maskPercent = 0;
    return testsupport::generateCatalog(chemin, forme, erreur);
}

#ifdef ARL_CATALOGUE_100000
constexpr const char* kCatalogue100000 = ARL_CATALOGUE_100000;
#else
// Null makes catalogueSansMasques generate the catalogue during the test.
constexpr const char* kCatalogue100000 = nullptr;
#endif
#ifdef ARL_CATALOGUE_12000
constexpr const char* kCatalogue12000 = ARL_CATALOGUE_12000;
#else
constexpr const char* kCatalogue12000 = nullptr;
#endif

TEST_F(SelecteurTest, AHundredThousandPhotosOpenQuicklyAndSmall) {
    testsupport::TempDir dossier;
    const std::string chemin = dossier.file("grand.vtcat");
    std::string erreur;
    ASSERT_TRUE(catalogueSansMasques(chemin, 100000, kCatalogue100000, &erreur)) << erreur;
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c) << erreur;
    const autovignettes::CompteursVignettes avant = autovignettes::compteurs();
    // Read once the catalogue is open, so that the difference covers what building the picker adds
    // and not the cost of opening the file.
    const long long memoireAvant = memoireResidente();
    QElapsedTimer chrono;
    chrono.start();
    AutoSelecteurPhotos d(c.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    // Taken right after construction: neither showing the window nor reading thumbnails is part of
    // the measured time.
    const qint64 ms = chrono.elapsed();
    const long long octets = memoireResidente() - memoireAvant;
    std::cout << "[ mesure  ] selecteur 100000 photos: " << ms << " ms, " << octets / (1024 * 1024) << " Mo\n";
    // The budget is 3 s on two quiet cores (1.9 s measured); the guard
    // leaves room for a loaded machine.
    EXPECT_LE(ms, 6000);
    EXPECT_LE(octets, 300LL * 1024 * 1024);
    QListWidget* l = liste(d);
    ASSERT_EQ(l->count(), 100000);
    // The first and last rows share one placeholder icon, so the icons do not grow with the number
    // of photos.
    EXPECT_EQ(l->item(0)->icon().cacheKey(), l->item(99999)->icon().cacheKey());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Reads only for the tiles in view (plus at most one more screen).
    const int colonnes = std::max(1, l->viewport()->width() / 168);
    // Two more rows allow for tiles cut off at the top and bottom. A viewport of 800 by 600 gives
    // 800 / 168 = 4 columns and 600 / 184 + 2 = 5 rows, so at most 2 * 4 * 5 = 40 reads.
    const int rangees = l->viewport()->height() / 184 + 2;
    // Waits for a first read to start; otherwise the upper bound below could pass with no read at
    // all.
    QTRY_VERIFY(autovignettes::compteurs().lancees > avant.lancees);
    EXPECT_LE(autovignettes::compteurs().lancees - avant.lancees, 2 * colonnes * rangees);
}

TEST_F(SelecteurTest, TheEditStateFilterOfALargeCatalogueIsReadInTheBackgroundAlike) {
    testsupport::TempDir dossier;
    const std::string chemin = dossier.file("moyen.vtcat");
    std::string erreur;
    ASSERT_TRUE(catalogueSansMasques(chemin, 12000, kCatalogue12000, &erreur)) << erreur;
    std::unique_ptr<Catalog> c = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c) << erreur;
    AutoSelecteurPhotos d(c.get(), AutoSelecteurPhotos::Retoucher, {}, "Retoucher %1", nullptr);
    choisir(d, "autoFiltreRetouche", 1);
    // Checked before the event loop runs again: choosing the filter must return with the reading
    // still under way.
    EXPECT_TRUE(d.property("retouchesEnCours").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!d.property("retouchesEnCours").toBool(), 120000);
    int attendues = 0;
    // The expected number comes from applying reglagesRetouches to each record directly, apart
    // from the picker's background reading.
    for (const PhotoRecord& r : c->listPhotos(PhotoFilter())) attendues += reglagesRetouches(r.develop_params) ? 1 : 0;
    // Without an edited photo in the catalogue, an empty list would satisfy the next check.
    EXPECT_GT(attendues, 0);
    EXPECT_EQ(montrees(d).size(), attendues);
    // No wait this time: the edit states are known by now, so the opposite filter must show the
    // remaining photos at once.
    choisir(d, "autoFiltreRetouche", 0);
    EXPECT_EQ(montrees(d).size(), 12000 - attendues);
}

}  // namespace
}  // namespace vantorel::essaisselecteur
