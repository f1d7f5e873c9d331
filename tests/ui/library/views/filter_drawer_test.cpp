/*
 * Exercises the filter drawer from typed text to listed photos, along with the parsing helpers and
 * the chip layout it relies on. A criterion enters through a loaded record or through a named
 * child widget, becomes a query when combined with a base filter, and comes back as a numbered
 * listing, as chips or as a smart album. The fixture supplies a real catalogue of four photos in a
 * temporary folder, which a drawer must be given before it can list or save them. Listings and
 * album writes finish later, so the tests wait on signals or on the drawer's own in-progress
 * state.
 */
#include "ai/installation/model_installer.h"
#include "ui/library/views/filter_drawer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/criteres_filtre.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/pastilles_p.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// The labels put a non-breaking space before colons and units; an ordinary space in the expected
// text would not match.
const QString kNb = QStringLiteral("\u00a0");

// A small catalogue: two bodies whose names differ by "_", a photo without
// lens or focal length, one without capture date.
class DrawerTest : public VuesTest {
protected:
    // Opens a fresh catalogue file for each test and stores the four photos in table order. The
    // base set-up runs first, and a failed assertion stops the preparation there.
    void SetUp() override {
        VuesTest::SetUp();
        std::string erreur;
        catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur));
        ASSERT_TRUE(catalogue) << erreur;
        // An empty text or a focal length of 0 stands for a missing value; c.jpg has neither lens,
        // focal length nor date.
        struct Ligne {
            const char* nom;
            const char* boitier;
            const char* objectif;
            float focale;
            int note;
            const char* date;
        } const lignes[] = {
            {"a.nef", "A_C", "50mm", 50, 5, "2024-03-01T10:00:00"},
            {"b.nef", "ABC", "24-70", 35, 3, "2024-03-02T10:00:00"},
            {"c.jpg", "ABC", "", 0, 1, ""},
            {"d.ARW", "Z 8", "50mm", 85, 0, "2024-04-01T10:00:00"},
        };
        for (const Ligne& l : lignes) {
            PhotoRecord r;
            r.file_path = "/photos/2024/" + std::string(l.nom);
            r.file_name = l.nom;
            // The extension is taken after the first dot and lowered, so "d.ARW" is stored with
            // "arw".
            std::string ext = std::string(l.nom).substr(std::string(l.nom).find('.') + 1);
            // The cast is needed because std::tolower is undefined for negative char values.
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            r.ext = ext;
            r.camera_model = l.boitier;
            r.lens = l.objectif;
            r.focal_len = l.focale;
            r.rating = l.note;
            r.captured_at = l.date;
            r.width = 6000;
            r.height = 4000;
            const auto id = catalogue->addPhoto(r, &erreur);
            ASSERT_TRUE(id) << erreur;
            // Ids follow the table, so ids[0] is a.nef and ids[3] is d.ARW.
            ids.push_back(*id);
        }
    }

    // The drawer's answer to one request, waited for.
    std::vector<PhotoRecord> lister(FilterDrawer& d, const PhotoFilter& base = {}) {
        // The spy has to exist before the request: without a catalogue the answer arrives inside
        // requestList itself.
        QSignalSpy pret(&d, &FilterDrawer::listReady);
        const quint64 g = d.requestList(base);
        // Waiting is only for an answer still to come, since wait() looks for a further signal and
        // would time out after an immediate one.
        if (pret.isEmpty()) EXPECT_TRUE(pret.wait(10000));
        EXPECT_EQ(pret.size(), 1);
        if (pret.isEmpty()) return {};
        // The first argument is the request number and the third the shared list, which is copied
        // out for the caller.
        EXPECT_EQ(pret[0][0].value<quint64>(), g);
        return *pret[0][2].value<std::shared_ptr<const std::vector<PhotoRecord>>>();
    }

    // Sorted so that a comparison does not depend on the order of the listing.
    static std::vector<std::string> boitiers(const std::vector<PhotoRecord>& photos) {
        std::vector<std::string> out;
        for (const PhotoRecord& p : photos) out.push_back(p.camera_model.str());
        std::sort(out.begin(), out.end());
        return out;
    }

    template <typename T>
    static T* enfant(const QWidget& w, const char* nom) {
        // The child must match both the object name and the widget type; a failure prints the
        // name.
        T* t = w.findChild<T*>(QLatin1String(nom));
        EXPECT_NE(t, nullptr) << nom;
        return t;
    }

    // Declared before the catalogue, so the fixture lets go of the catalogue before the folder is
    // deleted.
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
    std::vector<std::int64_t> ids;
};

TEST(CriteresFiltre, BoundsNumbersRangesAndDays) {
    struct Borne {
        const char* texte;
        std::optional<double> valeur;
        // Tells unreadable text from an empty field: both give no value, but only the first is an
        // error. Zero, negative, infinite and zero-divisor inputs count as unreadable, and so does
        // a capital "S", although a capital "F" is accepted.
        bool illisible;
    } const bornes[] = {
        {"1/250s", 0.004, false}, {" 1/250 s ", 0.004, false}, {"0,004", 0.004, false}, {"f/2,8", 2.8, false},
        {"F2,8", 2.8, false},     {"f/16", 16, false},         {"2s", 2, false},         {"1,4", 1.4, false},
        {"", std::nullopt, false}, {"/30", std::nullopt, true}, {"0", std::nullopt, true}, {"2S", std::nullopt, true},
        {"1/0", std::nullopt, true}, {"-5", std::nullopt, true}, {"abc", std::nullopt, true}, {"inf", std::nullopt, true},
    };
    for (const Borne& b : bornes) {
        // Starts at the opposite of the expected answer, so the check fails if the parser leaves
        // the flag untouched.
        bool illisible = !b.illisible;
        const auto v = criteres::lireBorne(QString::fromUtf8(b.texte), &illisible);
        EXPECT_EQ(illisible, b.illisible) << b.texte;
        ASSERT_EQ(v.has_value(), b.valeur.has_value()) << b.texte;
        if (v) EXPECT_NEAR(*v, *b.valeur, 1e-12) << b.texte;
    }
    EXPECT_EQ(criteres::formaterVitesse(0.004), "1/250");
    // 1 / 0.3 = 3.33, and the denominator is rounded to a whole number.
    EXPECT_EQ(criteres::formaterVitesse(0.3), "1/3");
    EXPECT_EQ(criteres::formaterVitesse(2), "2");
    EXPECT_EQ(criteres::formaterNombre(35), "35");
    EXPECT_EQ(criteres::formaterNombre(5.6), "5,6");
    EXPECT_EQ(criteres::formaterNombre(4.5), "4,5");
    // Rounding comes before the decimals are dropped: 1.999 becomes 2, not "2,0".
    EXPECT_EQ(criteres::formaterNombre(1.999), "2");
    EXPECT_EQ(criteres::formaterNombre(12.5), "12,5");
    EXPECT_EQ(criteres::lireJour(" 2024-02-03 "), "2024-02-03");
    // A well-formed date must also exist in the calendar; 30 February and month 13 give an empty
    // text.
    EXPECT_EQ(criteres::lireJour("2024-02-30"), "");
    EXPECT_EQ(criteres::lireJour("2024-13-01"), "");
    const auto n = [](double v) { return criteres::formaterNombre(v); };
    // Two different bounds give a range, equal bounds a single value, and one missing bound "ou
    // moins" or "ou plus". The unit follows once, at the end of the values.
    EXPECT_EQ(criteres::texteIntervalle(24, 70, n, "mm"), "24 à 70" + kNb + "mm");
    EXPECT_EQ(criteres::texteIntervalle(50, 50, n, "mm"), "50" + kNb + "mm");
    EXPECT_EQ(criteres::texteIntervalle(std::nullopt, 2.8, criteres::formaterOuverture, ""), "f/2,8 ou moins");
    EXPECT_EQ(criteres::texteIntervalle(0.004, 2, criteres::formaterVitesse, "s"), "1/250 à 2" + kNb + "s");
    EXPECT_EQ(criteres::texteIntervalle(100, std::nullopt, n, ""), "100 ou plus");
    EXPECT_EQ(criteres::jourAffiche("2024-03-01"), "01/03/2024");
    // Text that is not a date is shown as it stands.
    EXPECT_EQ(criteres::jourAffiche("mars"), "mars");
}

TEST_F(DrawerTest, FlowLayoutZonesAndBoundedScrolling) {
    QWidget hote;
    hote.resize(500, 300);
    ZonePastilles zone(&hote);
    QList<QWidget*> puces;
    // Three chips of 100 with gaps of 6 take 312 pixels, which fits in 500 but not in 310.
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&zone);
        w->setFixedSize(100, 20);
        zone.flow()->addWidget(w);
        puces.append(w);
    }
    // Not laid out yet: measured against the parent's width (500), one row.
    zone.resize(1, 1);
    zone.majHauteur();
    EXPECT_EQ(zone.height(), 20);
    zone.resize(310, zone.height());
    zone.majHauteur();
    EXPECT_EQ(zone.height(), 20 + 6 + 20);  // 206 + 6 + 100 > 310: third on a second row
    zone.flow()->setGeometry(QRect(0, 0, 310, 46));
    // The second chip starts at 100 + 6 = 106; the third wraps to y = 20 + 6 = 26.
    EXPECT_EQ(puces[1]->geometry(), QRect(106, 0, 100, 20));
    EXPECT_EQ(puces[2]->geometry(), QRect(0, 26, 100, 20));
    // Wider than the zone: alone on its row, full width.
    auto* large = new QWidget(&zone);
    large->setFixedSize(400, 30);
    zone.flow()->addWidget(large);
    // The height for a given width can be asked without applying it: three rows of 20, 20 and 30
    // with two gaps of 6 make 82.
    EXPECT_EQ(zone.flow()->hauteurPour(310), 20 + 6 + 20 + 6 + 30);
    zone.flow()->setGeometry(QRect(0, 0, 310, 100));
    EXPECT_EQ(large->geometry().width(), 400);
    // An index out of range on either side returns null and removes nothing, so the count below is
    // still 4.
    EXPECT_EQ(zone.flow()->takeAt(-1), nullptr);
    EXPECT_EQ(zone.flow()->takeAt(zone.flow()->count()), nullptr);
    EXPECT_EQ(zone.flow()->count(), 4);
    ZonePastilles orpheline(nullptr);
    orpheline.resize(1, 1);
    // With no parent to measure against, the width falls back to 300; without chips the height is
    // 0.
    EXPECT_EQ(orpheline.sizeHint(), QSize(300, 0));

    DefilementBorne defilement(nullptr);
    // The preferred height is 200 with no content and stops at 440 however tall the content is, as
    // the 1000-pixel spacer shows below.
    EXPECT_EQ(defilement.sizeHint().height(), 200);
    EXPECT_EQ(defilement.minimumSizeHint().height(), 160);
    auto* grand = new QWidget;
    (new QVBoxLayout(grand))->addSpacerItem(new QSpacerItem(10, 1000));
    defilement.setWidget(grand);
    EXPECT_EQ(defilement.sizeHint().height(), 440);
}

TEST_F(DrawerTest, NewDrawerAndLoadingARecord) {
    FilterDrawer d;
    EXPECT_EQ(enfant<QLabel>(d, "filterdrawer.count")->text(), "aucun filtre");
    // The single entry is not an album: the box holds two entries once the catalogue has one.
    EXPECT_EQ(enfant<QComboBox>(d, "filterdrawer.album")->count(), 1);
    EXPECT_TRUE(d.activeCriteria().isEmpty());
    EXPECT_TRUE(d.criteriaBar()->isHidden());
    EXPECT_EQ(enfant<QPushButton>(d, "filterdrawer.enregistrer")->text(), "Aucun catalogue ouvert");
    EXPECT_FALSE(enfant<QLineEdit>(d, "filterdrawer.nomalbum")->isEnabled());

    // Two signals are told apart: filterChanged must stay silent when code loads a record, while
    // criteriaChanged reports the new state once.
    QSignalSpy change(&d, &FilterDrawer::filterChanged);
    QSignalSpy criteres(&d, &FilterDrawer::criteriaChanged);
    FilterDrawer::Filter f;
    // The next three values are out of range on purpose: a rating of 9 is read back as 5, a flag
    // of -2 as 0 and an unknown colour as empty.
    f.rating = 9;
    f.flag = -2;
    f.colorLabel = "nope";
    f.lenses = {"A", "B"};
    f.extensions = {"nef"};
    f.keywords = {"Voyages"};
    f.shutterMin = 0.004;
    f.focalMin = 35;
    f.apertureMax = 5.6;
    f.dateFrom = "2024-03-01";
    // Off here so that the switch is seen both to keep a loaded value and to be restored by a
    // default record.
    f.visualEnabled = false;
    d.setFilter(f);
    EXPECT_TRUE(change.isEmpty());
    EXPECT_EQ(criteres.size(), 1);
    EXPECT_EQ(enfant<QLineEdit>(d, "filterdrawer.shutter.min")->text(), "1/250");
    EXPECT_EQ(enfant<QLineEdit>(d, "filterdrawer.focal.min")->text(), "35");
    EXPECT_EQ(enfant<QLineEdit>(d, "filterdrawer.aperture.max")->text(), "5,6");
    const FilterDrawer::Filter lu = d.filter();
    EXPECT_EQ(lu.rating, 5);
    EXPECT_EQ(lu.flag, 0);
    EXPECT_EQ(lu.colorLabel, "");
    EXPECT_FALSE(lu.visualEnabled);
    // rating, lens, extension, keyword, focal, aperture, shutter, date
    EXPECT_EQ(d.activeCount(), 8);
    EXPECT_EQ(enfant<QLabel>(d, "filterdrawer.count")->text(), "8 filtres actifs");
    EXPECT_EQ(enfant<QLabel>(d, "filterdrawer.valeurs.lens")->text(), "A ou B");

    const auto crit = d.activeCriteria();
    // The order is part of the expectation. A rating of 5 has no "ou plus", since no higher rating
    // exists, and a one-sided range names its open side.
    const QStringList attendus = {
        "note" + kNb + ": 5 étoiles", "objectif" + kNb + ": A ou B", "extension" + kNb + ": nef",
        "mot-clé" + kNb + ": Voyages", "focale" + kNb + ": 35" + kNb + "mm ou plus",
        "ouverture" + kNb + ": f/5,6 ou moins", "vitesse" + kNb + ": 1/250" + kNb + "s ou plus",
        "prise de vue" + kNb + ": depuis le 01/03/2024"};
    ASSERT_EQ(crit.size(), attendus.size());
    for (int i = 0; i < crit.size(); ++i) EXPECT_EQ(crit[i].second, attendus[i]) << i;

    // A default record empties everything and checks the visual switch.
    d.setFilter({});
    // Clearing through setFilter is as silent as loading.
    EXPECT_TRUE(change.isEmpty());
    EXPECT_EQ(d.activeCount(), 0);
    EXPECT_TRUE(d.filter().visualEnabled);
    EXPECT_TRUE(enfant<QLineEdit>(d, "filterdrawer.shutter.min")->text().isEmpty());
}

TEST_F(DrawerTest, QueryFromCriteriaAndTheCullingRestriction) {
    FilterDrawer d;
    d.setCatalog(catalogue);
    FilterDrawer::Filter f;
    f.cameraText = "A_C";
    d.setFilter(f);
    // "_" is a letter, not a wildcard: ABC stays out.
    EXPECT_EQ(boitiers(lister(d)), std::vector<std::string>{"A_C"});

    f = {};
    // Flag 4 selects the photos rejected by culling. The query turns it into flag criterion 2 plus
    // a restriction to the ids held in rejeteesParLeTri.
    f.flag = 4;
    d.setFilter(f);
    d.rejeteesParLeTri = {ids[0], ids[1], ids[3]};
    PhotoFilter base;
    PhotoFilter p = d.photoFilter(base);
    EXPECT_EQ(p.flagCriterion, 2);
    EXPECT_TRUE(p.restrictToIds);
    EXPECT_EQ(p.photoIds, (std::vector<std::int64_t>{ids[0], ids[1], ids[3]}));
    // A restriction already in force is narrowed, never widened.
    base.restrictToIds = true;
    base.photoIds = {ids[1], ids[2]};
    p = d.photoFilter(base);
    // {ids[0], ids[1], ids[3]} and {ids[1], ids[2]} share only ids[1].
    EXPECT_EQ(p.photoIds, (std::vector<std::int64_t>{ids[1]}));
    // With no culled photo the restriction stays on with an empty list; dropping it would let
    // other photos through.
    d.rejeteesParLeTri.clear();
    p = d.photoFilter(PhotoFilter{});
    EXPECT_TRUE(p.restrictToIds);
    EXPECT_TRUE(p.photoIds.empty());

    // Unreadable bounds are left out and said so.
    f = {};
    d.setFilter(f);
    // Setting the text is enough for the drawer to judge the bound; no Return key is needed.
    enfant<QLineEdit>(d, "filterdrawer.focal.min")->setText("abc");
    EXPECT_FALSE(d.photoFilter({}).focalLenRange.hasBound());
    EXPECT_EQ(d.activeCount(), 0);
    QLabel* focale = enfant<QLabel>(d, "filterdrawer.sansvaleur.focal");
    EXPECT_FALSE(focale->isHidden());
    EXPECT_EQ(focale->text(), "Saisie illisible, borne ignorée.");
    enfant<QLineEdit>(d, "filterdrawer.date.from")->setText("2024-03-01");
    // One unreadable end is enough for the warning, even though the other date is good.
    enfant<QLineEdit>(d, "filterdrawer.date.to")->setText("2024-13-01");
    EXPECT_EQ(enfant<QLabel>(d, "filterdrawer.sansvaleur.date")->text(), "Saisie illisible, borne ignorée.");

    // A readable focal bound: the listing brings the count of photos without focal length.
    enfant<QLineEdit>(d, "filterdrawer.date.from")->clear();
    enfant<QLineEdit>(d, "filterdrawer.date.to")->clear();
    enfant<QLineEdit>(d, "filterdrawer.focal.min")->setText("30");
    EXPECT_TRUE(focale->isHidden());  // no count yet
    // Focal lengths 50, 35 and 85 pass the bound of 30; c.jpg has none and is counted apart in the
    // label.
    EXPECT_EQ(lister(d).size(), 3u);
    EXPECT_FALSE(focale->isHidden());
    EXPECT_EQ(focale->text(), "1 photo sans valeur, hors filtre.");
    enfant<QLineEdit>(d, "filterdrawer.focal.min")->clear();
    // Without a bound no photo is left out for want of a value, so the note goes away.
    EXPECT_TRUE(focale->isHidden());
}

TEST_F(DrawerTest, ValueListsSuggestionsAndAlbums) {
    FilterDrawer d;
    d.setCatalog(catalogue);
    QSignalSpy change(&d, &FilterDrawer::filterChanged);
    QLineEdit* ext = enfant<QLineEdit>(d, "filterdrawer.extension");
    // Leading dots are removed and case is lowered: ".ARW" gives "arw", "..jpg" gives "jpg", "."
    // leaves nothing to add and the last "arw" is a duplicate.
    for (const char* t : {".ARW", "..jpg", ".", "arw"}) {
        ext->setText(QString::fromUtf8(t));
        QTest::keyClick(ext, Qt::Key_Return);
        EXPECT_TRUE(ext->text().isEmpty()) << t;
    }
    EXPECT_EQ(d.filter().extensions, (QStringList{"arw", "jpg"}));
    // Four entries give four signals, although only two values were added.
    EXPECT_EQ(change.size(), 4);
    QLineEdit* dossierChamp = enfant<QLineEdit>(d, "filterdrawer.folder");
    // Both spellings name the same folder. It is kept once, ending in a slash and with its case
    // unchanged.
    dossierChamp->setText("Photos/2024");
    QTest::keyClick(dossierChamp, Qt::Key_Return);
    dossierChamp->setText("Photos/2024/");
    QTest::keyClick(dossierChamp, Qt::Key_Return);
    EXPECT_EQ(d.filter().folders, QStringList{"Photos/2024/"});

    // The camera takes only an exact suggestion; other text stays free text.
    QLineEdit* boitier = enfant<QLineEdit>(d, "filterdrawer.camera");
    // The drawer is not shown yet, so focus is simulated; after it the completer holds the three
    // camera names of the catalogue.
    QFocusEvent entree(QEvent::FocusIn);
    QApplication::sendEvent(boitier, &entree);
    EXPECT_TRUE(boitier->completer()->model()->rowCount() >= 3);
    // Lower case is not an exact match for "ABC", so it stays in the field as free text.
    boitier->setText("abc");
    QTest::keyClick(boitier, Qt::Key_Return);
    EXPECT_EQ(boitier->text(), "abc");
    EXPECT_TRUE(d.filter().cameras.isEmpty());
    EXPECT_EQ(d.filter().cameraText, "abc");
    boitier->setText("ABC");
    QTest::keyClick(boitier, Qt::Key_Return);
    // An exact match moves into the list of cameras and leaves no free text behind, so the camera
    // is not filtered twice.
    EXPECT_EQ(d.filter().cameras, QStringList{"ABC"});
    EXPECT_TRUE(d.filter().cameraText.isEmpty());
    // Only the camera criterion is active, so it is the one field whose missing values matter.
    EXPECT_EQ(d.activeMissingFields(d.filter()), QList<Catalog::FilterField>{Catalog::FilterField::CameraModel});
    // The completer's pop-up counts as inside a popover holding the field.
    EXPECT_TRUE(clicDansPopover(&d, boitier->completer()->popup()));
    QWidget ailleurs;
    EXPECT_FALSE(clicDansPopover(&d, &ailleurs));
    EXPECT_FALSE(clicDansPopover(nullptr, boitier));

    // Albums: names shown as plain text, a repeated choice changes nothing.
    const auto album = catalogue->createCollection("<b>Été</b>", 0, -1, "");
    ASSERT_TRUE(album);
    d.show();
    QComboBox* albums = enfant<QComboBox>(d, "filterdrawer.album");
    ASSERT_EQ(albums->count(), 2);
    const int avant = int(change.size());
    // activated is emitted by hand because Qt reserves it for a user's choice; setting the index
    // in code would not send it.
    emit albums->activated(1);
    emit albums->activated(1);
    // The box returns to its first entry after a choice: it adds albums to a list and does not
    // hold the selection.
    EXPECT_EQ(albums->currentIndex(), 0);
    EXPECT_EQ(int(change.size()), avant + 1);
    QLabel* valeurs = enfant<QLabel>(d, "filterdrawer.valeurs.album");
    EXPECT_EQ(valeurs->text(), "<b>Été</b>");
    // Plain text keeps the tags of an album name visible as characters.
    EXPECT_EQ(valeurs->textFormat(), Qt::PlainText);

    // Another catalogue keeps the text lists, drops the albums, reads suggestions again.
    std::string erreur;
    auto autre = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("d.vtcat").toStdString(), &erreur));
    ASSERT_TRUE(autre);
    // Album ids belong to one catalogue and would mean something else in another, whereas
    // extensions are plain text and stay valid.
    d.setCatalog(autre);
    EXPECT_EQ(d.filter().extensions, (QStringList{"arw", "jpg"}));
    EXPECT_TRUE(d.filter().albums.isEmpty());
    EXPECT_EQ(boitier->completer()->model()->rowCount(), 0);
}

TEST_F(DrawerTest, ChipsRemoveCriteriaAndTheScopeSwitches) {
    FilterDrawer d;
    d.setCatalog(catalogue);
    d.resize(420, 700);
    d.show();
    PhotoFilter base;
    base.folderPrefix = "/photos/2024/";
    base.searchText = "plage";
    // The context is what surrounds the drawer, here a folder and a search text. The search gets
    // its own chip although it is no field of the drawer's record.
    d.setContext(base);
    FilterDrawer::Filter f;
    f.rating = 3;
    f.focalMin = 24;
    f.focalMax = 70;
    d.setFilter(f);
    ActiveCriteriaBar* barre = d.criteriaBar();
    EXPECT_FALSE(barre->isHidden());
    auto* note = barre->findChild<QToolButton*>("critere.rating");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "note" + kNb + ": 3 étoiles ou plus  \u00d7");
    EXPECT_NE(barre->findChild<QToolButton*>("critere.text"), nullptr);
    auto* source = barre->findChild<QToolButton*>("criteres.portee.source");
    auto* tout = barre->findChild<QToolButton*>("criteres.portee.bibliotheque");
    ASSERT_TRUE(source && tout);
    // The scope button shows only the last part of the folder path.
    EXPECT_EQ(source->text(), "Dans «\u00a02024\u00a0»");
    EXPECT_TRUE(source->isChecked());

    QSignalSpy change(&d, &FilterDrawer::filterChanged);
    QSignalSpy recherche(&d, &FilterDrawer::clearSearchRequested);
    source->click();  // already in force
    EXPECT_TRUE(change.isEmpty());
    tout->click();
    EXPECT_EQ(change.size(), 1);
    // Whole-library mode leaves the folder out of the query while the context still holds it, so
    // the narrower scope can be taken up again.
    EXPECT_TRUE(d.photoFilter(d.context()).folderPrefix.empty());
    EXPECT_EQ(d.scopeLabel(), "Toute la bibliothèque");
    d.setContext(base);  // same source keeps whole-library mode
    EXPECT_TRUE(d.filter().wholeLibrary);

    note->click();
    // Carries out pending deferred deletions now, so a widget waiting to be deleted cannot be
    // found by name later on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.filter().rating, 0);
    // One change came from the scope button and one from the chip.
    EXPECT_EQ(change.size(), 2);
    QStringList restes;
    for (const auto& c : d.activeCriteria()) restes.append(c.first);
    EXPECT_EQ(restes, (QStringList{"text", "focal"}));
    EXPECT_EQ(d.activeCriteria()[1].second, "focale" + kNb + ": 24 à 70" + kNb + "mm");

    // Removing the search text does not re-read the controls.
    d.removeCriterion("text");
    // The search text is not the drawer's own, so the drawer asks for it to be cleared and emits
    // no filterChanged.
    EXPECT_EQ(recherche.size(), 1);
    EXPECT_EQ(change.size(), 2);
    // An unknown key takes the ordinary path: nothing is removed, but the change is still
    // announced.
    d.removeCriterion("unknown");
    EXPECT_EQ(change.size(), 3);

    barre->findChild<QToolButton*>("criteres.toutEffacer")->click();
    EXPECT_EQ(recherche.size(), 1);  // no search text left
    // Clearing everything also ends whole-library mode, not just the criteria.
    EXPECT_FALSE(d.filter().wholeLibrary);
    EXPECT_TRUE(d.activeCriteria().isEmpty());
    EXPECT_TRUE(barre->isHidden());
}

TEST_F(DrawerTest, SavingSmartAlbums) {
    FilterDrawer d;
    QString erreur;
    // The reasons come in order: a missing catalogue is reported before missing criteria.
    EXPECT_FALSE(d.saveAsSmartAlbum("x", &erreur));
    EXPECT_EQ(erreur, "Aucun catalogue ouvert");
    d.setCatalog(catalogue);
    EXPECT_EQ(d.unsavableReason(), "Aucun critère à enregistrer");

    PhotoFilter base;
    // The context points at an album that the catalogue does not have, so the criteria cannot be
    // turned into a stored album.
    base.collectionId = 999;  // an album deleted meanwhile
    d.setContext(base);
    FilterDrawer::Filter f;
    f.rating = 2;
    d.setFilter(f);
    EXPECT_TRUE(d.unsavableReason().startsWith("Non enregistrable" + kNb + ":\n")) << d.unsavableReason().toStdString();
    d.setContext(PhotoFilter{});

    {
        // Writing is suspended as long as this object lives; the block ends it before the saves
        // below.
        auto suspension = catalogue->suspendWritesForImport();
        EXPECT_EQ(d.unsavableReason(), "Catalogue en lecture seule");
    }

    // An unnamed album is named from its criteria, cut on a character boundary.
    f = {};
    f.rating = 2;
    // The keyword alone is 40 + 2 + 20 = 62 UTF-16 units, over the limit of 60. The emoji takes
    // two units, so a careless cut could separate them.
    f.keywords = {QString(40, QChar('a')) + QStringLiteral("\U0001F600") + QString(20, QChar('b'))};
    d.setFilter(f);
    QSignalSpy cree(&d, &FilterDrawer::smartAlbumCreated);
    ASSERT_TRUE(d.saveAsSmartAlbum("  ", &erreur)) << erreur.toStdString();
    // Queued on the catalogue's writer: announced once stored.
    EXPECT_TRUE(d.ecrituresEnCours());
    // Writing happens in the background, so the signal and the stored record can be checked only
    // after it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!d.ecrituresEnCours(), 10000);
    ASSERT_EQ(cree.size(), 1);
    const qint64 id = cree[0][0].toLongLong();
    const QString nom = cree[0][1].toString();
    EXPECT_TRUE(nom.endsWith(QChar(0x2026)));
    EXPECT_LE(nom.size(), 60);
    // The character before the ellipsis must not be the first half of a surrogate pair left alone
    // by the cut.
    EXPECT_FALSE(nom.at(nom.size() - 2).isHighSurrogate());
    bool trouve = false;
    for (const CollectionRecord& c : catalogue->listCollections(false))
        if (c.id == id) {
            trouve = true;
            EXPECT_EQ(QString::fromStdString(c.name), nom);
            // Kind 1 marks the smart album; the ordinary album in the earlier test was created
            // with 0.
            EXPECT_EQ(c.kind, 1);
        }
    EXPECT_TRUE(trouve);
    // The new smart album lists what the drawer lists.
    EXPECT_EQ(enfant<QComboBox>(d, "filterdrawer.album")->count(), 1);

    // Save through the button: the field is emptied and the result shown as plain text.
    f = {};
    f.rating = 4;
    d.setFilter(f);
    // Tags in the name show that the message prints them literally instead of formatting them.
    enfant<QLineEdit>(d, "filterdrawer.nomalbum")->setText("<i>Best</i>");
    enfant<QPushButton>(d, "filterdrawer.enregistrer")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!d.ecrituresEnCours(), 10000);
    QLabel* resultat = enfant<QLabel>(d, "filterdrawer.enregistrement");
    EXPECT_EQ(resultat->text(), "Album intelligent «\u00a0<i>Best</i>\u00a0» créé.");
    EXPECT_EQ(resultat->textFormat(), Qt::PlainText);
    EXPECT_TRUE(enfant<QLineEdit>(d, "filterdrawer.nomalbum")->text().isEmpty());
}

TEST_F(DrawerTest, ListingAnswersOnlyTheNewestRequest) {
    FilterDrawer sans;
    QSignalSpy immediat(&sans, &FilterDrawer::listReady);
    // Without a catalogue there is nothing to wait for: the request gets number 1 and its empty
    // answer at once.
    EXPECT_EQ(sans.requestList({}), 1u);
    ASSERT_EQ(immediat.size(), 1);  // before requestList returned
    EXPECT_TRUE(immediat[0][2].value<std::shared_ptr<const std::vector<PhotoRecord>>>()->empty());

    FilterDrawer d;
    d.setCatalog(catalogue);
    QSignalSpy pret(&d, &FilterDrawer::listReady);
    // This unrestricted request would list four photos. The two that follow replace it before
    // events are run again.
    const quint64 premier = d.requestList({});
    EXPECT_TRUE(d.listInFlight());
    PhotoFilter cinq;  // the base's own id restriction is kept
    cinq.restrictToIds = true;
    cinq.photoIds = {ids[0]};
    const quint64 deuxieme = d.requestList(cinq);
    const quint64 troisieme = d.requestList(cinq);
    EXPECT_EQ(deuxieme, premier + 1);
    EXPECT_EQ(troisieme, premier + 2);
    QTRY_VERIFY_WITH_TIMEOUT(!pret.isEmpty() && !d.listInFlight(), 10000);
    // Gives a late answer to an older request the chance to appear before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(pret.size(), 1);
    EXPECT_EQ(pret[0][0].value<quint64>(), troisieme);
    // The restriction to ids[0] leaves one photo, so the size also shows that the newest query was
    // the one answered.
    EXPECT_EQ(pret[0][2].value<std::shared_ptr<const std::vector<PhotoRecord>>>()->size(), 1u);

    // A catalogue change while a listing runs drops the old answer.
    pret.clear();
    d.requestList({});
    std::string erreur;
    auto vide = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("e.vtcat").toStdString(), &erreur));
    // The new catalogue is empty while the old one has four photos, so an answer from the old
    // listing would be noticed below.
    d.setCatalog(vide);
    EXPECT_TRUE(lister(d).empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(pret.size(), 1);
}

TEST_F(DrawerTest, VisualFamilyWithoutModel) {
    // Points the model store at a folder that the test never creates, so a model installed on the
    // machine cannot change the result. It must be set before the drawer is built.
    qputenv("ARL_VISUEL_MAGASIN", QFile::encodeName(dossier.filePath("modeles")));
    FilterDrawer d;
    d.setCatalog(catalogue);
    d.show();
    // The state text may come after the drawer is shown, so it is awaited before anything that
    // depends on it.
    QTRY_VERIFY_WITH_TIMEOUT(!enfant<QLabel>(d, "filterdrawer.visuel.etat")->text().isEmpty(), 5000);
    EXPECT_TRUE(enfant<QLabel>(d, "filterdrawer.visuel.etat")->text().startsWith("Modèle non installé."));
    EXPECT_FALSE(enfant<QWidget>(d, "filterdrawer.visuel.interrupteur")->isEnabled());
    EXPECT_FALSE(enfant<QWidget>(d, "filterdrawer.visuel.description")->isEnabled());
    EXPECT_FALSE(enfant<QWidget>(d, "filterdrawer.visuel.installer")->isHidden());
    // No transport, no verified source: nothing to download, and it says so.
    EXPECT_FALSE(enfant<QWidget>(d, "filterdrawer.visuel.installer")->isEnabled());
    EXPECT_TRUE(enfant<QLabel>(d, "filterdrawer.visuel.etat")->text().contains(ModelInstaller::texteNonInstallable()));
    EXPECT_FALSE(enfant<QWidget>(d, "filterdrawer.visuel.indexer")->isEnabled());
    EXPECT_EQ(enfant<QLabel>(d, "filterdrawer.visuel.mesure")->text(),
              "Banc du 04/10/2026" + kNb + ": sur dix descriptions en français, 58" + kNb +
                  "% des cinq premières photos étaient pertinentes.");
    FilterDrawer::Filter f;
    f.visualText = "une plage";
    d.setFilter(f);
    // A description without a model is kept out of the active criteria, and the listing below
    // therefore returns all four photos.
    EXPECT_FALSE(d.visualActive());
    EXPECT_EQ(d.activeCount(), 0);
    EXPECT_FALSE(d.startVisualIndexing());
    // The listing carries no ranking and hides the result label.
    EXPECT_EQ(lister(d).size(), 4u);
    EXPECT_TRUE(enfant<QLabel>(d, "filterdrawer.visuel.resultat")->isHidden());
    // Deleting an absent index succeeds and leaves the catalogue alone.
    QString erreur;
    // Having nothing to delete counts as success, and the four photos must still be there
    // afterwards.
    EXPECT_TRUE(d.deleteVisualIndex(&erreur)) << erreur.toStdString();
    EXPECT_EQ(catalogue->countPhotos({}), 4);
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv("ARL_VISUEL_MAGASIN");
}

TEST_F(DrawerTest, MemoryWrapperEncodesARepeatedDescriptionOnce) {
    FilterDrawer::Visuel v;
    int appels = 0;
    // Stands in for a model: it counts its calls and returns the byte length of the text, {5} for
    // "plage".
    FilterDrawer::Encodeur encodeur = [&appels](const std::string& t, std::vector<float>* out, std::string*) {
        ++appels;
        *out = {float(t.size())};
        return true;
    };
    auto memoire = v.avecMemoire(encodeur);
    std::vector<float> a, b, c;
    std::string e;
    ASSERT_TRUE(memoire("plage", &a, &e));
    // The repeated text is answered from memory, yet the output vector must still be filled, as
    // the comparison of a and b shows.
    ASSERT_TRUE(memoire("plage", &b, &e));
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(a, b);
    // Another text is not in memory and reaches the encoder, which makes the second call.
    ASSERT_TRUE(memoire("église", &c, &e));
    EXPECT_EQ(appels, 2);
    // Without a model, no encoder is made and the reason is given.
    qputenv("ARL_VISUEL_MAGASIN", QFile::encodeName(dossier.filePath("modeles")));
    FilterDrawer::Encodeur texte;
    std::string empreinte;
    // With an empty store the function returns false and puts its reason in the error text.
    EXPECT_FALSE(v.moteurTexte(&texte, &empreinte, &e));
    EXPECT_FALSE(e.empty());
    qunsetenv("ARL_VISUEL_MAGASIN");
}

}  // namespace
}  // namespace vantorel
