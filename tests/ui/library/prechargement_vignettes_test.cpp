#include "ui/library/prechargement_vignettes.h"

#include <QAbstractListModel>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <set>

#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/modele_vignettes.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

// The library model as the preloader sees it.
class ModeleDouble : public QAbstractListModel, public ModeleVignettes {
public:
    int rowCount(const QModelIndex& = {}) const override { return int(lignes.size()); }
    QVariant data(const QModelIndex&, int) const override { return {}; }

    QAbstractItemModel* modeleQt() override { return this; }
    int nombreLignes() const override { return int(lignes.size()); }
    const PhotoRecord* recordAt(int row) const override {
        return row >= 0 && row < int(lignes.size()) ? &lignes[size_t(row)] : nullptr;
    }
    int rowForId(qint64 id) const override {
        for (size_t i = 0; i < lignes.size(); ++i)
            if (lignes[i].id == id) return int(i);
        return -1;
    }
    std::shared_ptr<Catalog> catalogue() const override { return cat; }
    qint64 generationCatalogue() const override { return generation; }
    int palierVignette() const override { return palier; }

    void poserCatalogue(std::shared_ptr<Catalog> c, bool lister = true) {
        beginResetModel();
        cat = std::move(c);
        ++generation;
        lignes.clear();
        if (lister && cat) lignes = cat->listPhotos(PhotoFilter{});
        endResetModel();
    }

    std::vector<PhotoRecord> lignes;
    std::shared_ptr<Catalog> cat;
    qint64 generation = 0;
    int palier = 360;
};

// A catalogue of n photos (files that do not exist).
std::shared_ptr<Catalog> catalogueDe(const testsupport::TempDir& dir, const std::string& nom, int n,
                                     const std::string& photos = "/photos") {
    std::string erreur;
    std::shared_ptr<Catalog> c(Catalog::open(dir.file(nom), &erreur).release());
    EXPECT_TRUE(c) << erreur;
    if (c && n > 0) c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dir.path().string() + photos, 1));
    return c;
}

class PrechargementTest : public VignettesTest {
protected:
    void SetUp() override {
        VignettesTest::SetUp();
        chargeur = std::make_unique<ThumbnailLoader>(nullptr, 2, cache.chemin());
        // Made or not by the script below; records what is asked.
        chargeur->definirGenerateur([this](qint64 id, const QString&, int, const ThumbnailLoader::JetonRequete& jeton,
                                           QString*) {
            {
                std::lock_guard<std::mutex> verrou(m);
                demandes.push_back(id);
                if (jeton.garderEnMemoire) gardes.insert(id);
            }
            while (retenir.load() && !jeton.annule.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return echouer.count(id) ? QImage() : QImage(8, 8, QImage::Format_RGB888);
        });
    }
    void TearDown() override {
        modele.reset();  // its preloader first
        chargeur.reset();
        VignettesTest::TearDown();
    }
    std::vector<qint64> demandesFaites() {
        std::lock_guard<std::mutex> verrou(m);
        return demandes;
    }
    // Runs a pass to its end; its counts.
    QList<QVariant> passe(PrechargementVignettes* p) {
        QSignalSpy fin(p, &PrechargementVignettes::passeTerminee);
        p->relancer();
        if (fin.isEmpty()) {
            EXPECT_TRUE(fin.wait(20000));
        }
        return fin.isEmpty() ? QList<QVariant>() : fin.takeFirst();
    }

    testsupport::TempDir dir;
    Dossier cache;
    std::unique_ptr<ThumbnailLoader> chargeur;
    std::unique_ptr<ModeleDouble> modele = std::make_unique<ModeleDouble>();
    std::mutex m;
    std::vector<qint64> demandes;
    std::set<qint64> gardes;
    std::set<qint64> echouer;
    std::atomic<bool> retenir{false};  // the maker holds what it is given
};

TEST_F(PrechargementTest, QueueStartsOnScreenAndMovesOutwards) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 100));
    ASSERT_EQ(modele->nombreLignes(), 100);
    struct Case {
        std::pair<int, int> plage;
        std::vector<int> debut;  // rows first queued
    };
    for (const Case& c : {Case{{10, 5}, {10, 11, 9, 12, 8, 13, 7}}, Case{{0, -1}, {0, 1, 2, 3, 4}},
                          Case{{40, 42}, {40, 41, 42, 43, 39, 44, 38}}, Case{{150, 160}, {99, 98, 97}},
                          Case{{-5, 2}, {0, 1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.plage.first);
        auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), [&] { return c.plage; });
        p->reconstruireFile();
        ASSERT_EQ(p->file().size(), 100u);
        for (size_t i = 0; i < c.debut.size(); ++i) EXPECT_EQ(p->file()[i], modele->lignes[size_t(c.debut[i])].id) << i;
        EXPECT_EQ(std::set<qint64>(p->file().begin(), p->file().end()).size(), 100u);
    }
    // Without a callback given, the stored one stays; the preloader is the model's child.
    EXPECT_EQ(PrechargementVignettes::pour(chargeur.get(), modele.get(), {}),
              modele->findChild<PrechargementVignettes*>());
    EXPECT_EQ(PrechargementVignettes::pour(chargeur.get(), nullptr, {}), nullptr);
}

TEST_F(PrechargementTest, APassPreparesEachPhotoOnceAndASecondPassNothing) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 250));
    // The model lists only part of the catalogue: the rest comes after.
    modele->lignes.resize(50);
    echouer = {modele->lignes[3].id};
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), [] { return std::pair<int, int>(0, 9); });
    const QList<QVariant> compte = passe(p);
    ASSERT_EQ(compte.size(), 4);
    EXPECT_EQ(compte[0].toInt(), 249);
    EXPECT_EQ(compte[1].toInt(), 0);
    EXPECT_EQ(compte[2].toInt(), 1);
    const std::vector<qint64> faites = demandesFaites();
    EXPECT_EQ(faites.size(), 250u);
    EXPECT_EQ(std::set<qint64>(faites.begin(), faites.end()).size(), 250u);
    // The first 200 sent are kept in memory as well.
    EXPECT_EQ(gardes.size(), 200u);

    // Nothing changed: nothing asked, all counts zero.
    const QList<QVariant> seconde = passe(p);
    EXPECT_EQ(seconde[0].toInt() + seconde[1].toInt() + seconde[2].toInt(), 0);
    EXPECT_EQ(demandesFaites().size(), 250u);

    // Another thumbnail tier makes the listed photos eligible again.
    modele->palier = 720;
    passe(p);
    EXPECT_EQ(demandesFaites().size(), 250u + 50u);
}

TEST_F(PrechargementTest, ABigCatalogueWithNoRowsEndsAtOnce) {
    const std::string chemin = dir.file("grand.vtcat");
    testsupport::SyntheticLibrary forme;
    forme.photos = PrechargementVignettes::kMaxListeComplete + 1;
    forme.developPercent = 0;
    forme.maskPercent = 0;
    forme.keywordLinks = 0;
    forme.stacks = 0;
    std::string erreur;
    ASSERT_TRUE(testsupport::generateCatalog(chemin, forme, &erreur)) << erreur;
    std::shared_ptr<Catalog> c(Catalog::open(chemin, &erreur).release());
    ASSERT_TRUE(c) << erreur;
    modele->poserCatalogue(c, false);
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    QSignalSpy fin(p, &PrechargementVignettes::passeTerminee);
    p->relancer();
    if (fin.isEmpty()) {
        ASSERT_TRUE(fin.wait(10000));  // as soon as the count is known
    }
    EXPECT_EQ(fin.size(), 1);
    EXPECT_EQ(fin[0][0].toInt() + fin[0][1].toInt() + fin[0][2].toInt(), 0);
    EXPECT_FALSE(p->enMarche());
    EXPECT_TRUE(demandesFaites().empty());
}

TEST_F(PrechargementTest, SettingOffOnlyStops) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 20));
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    QSettings().setValue(PrechargementVignettes::cleReglage(), false);
    EXPECT_FALSE(PrechargementVignettes::active());
    const quint64 ticket = p->ticket();
    p->relancer();
    EXPECT_FALSE(p->enMarche());
    EXPECT_EQ(p->ticket(), ticket + 1);
    vider();
    EXPECT_TRUE(demandesFaites().empty());
}

TEST_F(PrechargementTest, StrayAnswersChangeNothing) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 20));
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    QSignalSpy fin(p, &PrechargementVignettes::passeTerminee);
    p->relancer();
    ASSERT_TRUE(p->enMarche());
    const int enVol = p->nombreEnVol();
    const size_t enFile = p->file().size();
    p->onFini(999999, p->ticket(), 0);     // not in flight
    p->onFini(modele->lignes[0].id, p->ticket() + 7, 0);  // another ticket
    EXPECT_EQ(p->nombreEnVol(), enVol);
    EXPECT_EQ(p->file().size(), enFile);
    EXPECT_FALSE(p->estPrepare(999999));
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(fin[0][0].toInt(), 20);
}

TEST_F(PrechargementTest, AFeedingStepLooksAtMost64Entries) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 300));
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    passe(p);
    // Second pass: every entry is skipped, 64 at a time, the event loop between.
    p->relancer();
    EXPECT_TRUE(p->enMarche());
    EXPECT_EQ(p->file().size(), 300u - 64u);
    QSignalSpy fin(p, &PrechargementVignettes::passeTerminee);
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_TRUE(p->file().empty());
}

TEST_F(PrechargementTest, ADroppedQueueIsRebuiltAroundTheRowsThenVisible) {
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 40));
    int premiere = 0;
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(),
                                           [&] { return std::pair<int, int>(premiere, premiere + 1); });
    QSignalSpy fin(p, &PrechargementVignettes::passeTerminee);
    retenir = true;
    p->relancer();
    // The catalogue's list is in before the drop: only the drop can move the queue.
    ASSERT_TRUE(attendre([&] { return !p->listageEnCours(); }));
    const quint64 ticket = p->ticket();
    premiere = 30;
    chargeur->jeterDemandesEnAttente();
    ASSERT_TRUE(attendre([&] { return p->ticket() == ticket + 1; }));
    // Rows 0 and 1 may still reach the maker from before the drop.
    const std::set<qint64> avant = {modele->lignes[0].id, modele->lignes[1].id};
    auto apresLaChute = [&] {
        std::vector<qint64> apres;
        for (qint64 id : demandesFaites())
            if (!avant.count(id)) apres.push_back(id);
        return apres;
    };
    const std::set<qint64> visibles = {modele->lignes[30].id, modele->lignes[31].id};
    // While the maker holds them, as many as may fly (one on two cores, two
    // on more) are asked, all rows now on screen.
    ASSERT_TRUE(attendre([&] { return int(apresLaChute().size()) >= p->enVolMax(); }));
    for (qint64 id : apresLaChute()) EXPECT_TRUE(visibles.count(id)) << modele->rowForId(id);
    retenir = false;
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(fin[0][0].toInt() + fin[0][1].toInt(), 40);
    // The first two asked after the drop were the rows on screen.
    const std::vector<qint64> apres = apresLaChute();
    ASSERT_GE(apres.size(), 2u);
    EXPECT_EQ(std::set<qint64>(apres.begin(), apres.begin() + 2), visibles);
}

// The window's teardown deletes the preloader while its catalogue listing may
// still run on the pool: the listing ends first, so nothing of it (its
// catalogue above all) outlives the preloader, nor reaches the program's exit.
TEST_F(PrechargementTest, AListingNeverOutlivesItsPreloader) {
    const std::string chemin = dir.file("long.vtcat");
    testsupport::SyntheticLibrary forme;
    forme.photos = PrechargementVignettes::kMaxListeComplete;  // listed, and long to list
    forme.developPercent = 0;
    forme.maskPercent = 0;
    forme.keywordLinks = 0;
    forme.stacks = 0;
    std::string erreur;
    ASSERT_TRUE(testsupport::generateCatalog(chemin, forme, &erreur)) << erreur;
    std::shared_ptr<Catalog> c(Catalog::open(chemin, &erreur).release());
    ASSERT_TRUE(c) << erreur;
    std::weak_ptr<Catalog> temoin = c;
    modele->poserCatalogue(std::move(c), false);
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    p->relancer();
    ASSERT_TRUE(p->listageEnCours());
    modele->poserCatalogue(nullptr, false);  // the pass stops; its listing holds the catalogue alone
    EXPECT_FALSE(p->enMarche());
    delete p;
    EXPECT_TRUE(temoin.expired()) << "the listing still ran after its preloader was gone";
}

TEST_F(PrechargementTest, APassHoldsItsCatalogueAndStopsWhenTheModelChangesIt) {
    auto premier = catalogueDe(dir, "a.vtcat", 30);
    modele->poserCatalogue(premier);
    std::weak_ptr<Catalog> temoin = premier;
    premier.reset();
    auto* p = PrechargementVignettes::pour(chargeur.get(), modele.get(), {});
    p->relancer();
    ASSERT_TRUE(p->enMarche());
    // The model moves to another catalogue (without a reset yet): the running
    // pass keeps the old one alive until its next step, then stops and lets it go.
    modele->cat = catalogueDe(dir, "b.vtcat", 5, "/photos-b");
    ++modele->generation;
    EXPECT_FALSE(temoin.expired());
    ASSERT_TRUE(attendre([&] { return !p->enMarche(); }));
    // Let go once the pass's background listing, if still running, ends too.
    EXPECT_TRUE(attendre([&] { return temoin.expired(); }));
    EXPECT_TRUE(p->catalogueChange());

    // The next pass on the new catalogue (other files) starts afresh.
    modele->poserCatalogue(modele->cat);
    const QList<QVariant> compte = passe(p);
    ASSERT_FALSE(compte.isEmpty());
    EXPECT_EQ(compte[0].toInt(), 5);

    // A model reset onto another catalogue stops a pass at once.
    p->relancer();
    modele->poserCatalogue(catalogueDe(dir, "c.vtcat", 3));
    EXPECT_FALSE(p->enMarche());
}

}  // namespace
}  // namespace vantorel
