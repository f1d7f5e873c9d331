// The program's duplicate service as the window calls it: the search over a
// real catalogue with its progress, its cancel flag and a refused write, and
// the review dialog over the window's groups.
#include "app/service_doublons_programme.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/auto/duplicate_dialog.h"
#include "ui/shell/service_doublons.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Creates the application once for the process and leaves one that already exists alone. The
// offscreen platform is chosen only when the environment names none, which lets the tests run
// without a display.
void serviceDoublonsApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps referring to argc and argv for as long as it lives, and it
    // is never deleted here.
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
}

// Two copies of one test photo in a fresh catalogue, not hashed yet.
struct DeuxCopies {
    testsupport::TempDir dossier;
    std::string chemin = dossier.file("service.vtcat");
    std::vector<std::int64_t> ids;

    // Leaves ids empty when the source photo is missing, which the fixture takes as its reason to
    // skip. The catalogue handle is local, so it is released before a test opens the file again.
    DeuxCopies() {
        const fs::path source = fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Pentax_xist_DL_IMGP6675.JPG";
        if (!fs::exists(source)) return;
        std::string erreur;
        auto catalogue = Catalog::open(chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        for (const char* nom : {"x.jpg", "y.jpg"}) {
            fs::copy_file(source, dossier.path() / nom);
            PhotoRecord r;
            r.file_path = dossier.file(nom);
            r.file_name = nom;
            r.ext = "jpg";
            if (const auto id = catalogue->addPhoto(r, &erreur)) ids.push_back(*id);
        }
    }
};

class ServiceDoublonsProgramme : public ::testing::Test {
protected:
    void SetUp() override {
        serviceDoublonsApplication();
        if (c.ids.size() != 2) GTEST_SKIP() << "test photo missing";
    }
    // Opens the file anew for each test. The read-only form gives a catalogue that refuses writes,
    // which is how a failed search is provoked.
    std::shared_ptr<Catalog> ouvrir(bool lectureSeule) {
        std::string erreur;
        std::shared_ptr<Catalog> catalogue =
            lectureSeule ? Catalog::openReadOnly(c.chemin, &erreur) : Catalog::open(c.chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        return catalogue;
    }
    DeuxCopies c;
};

TEST_F(ServiceDoublonsProgramme, SearchesReportsProgressAndGroups) {
    const std::shared_ptr<Catalog> catalogue = ouvrir(false);
    ASSERT_TRUE(catalogue);
    const auto service = serviceDoublonsProgramme();
    std::atomic<bool> annulation{false};
    std::vector<std::pair<int, int>> progres;
    const ResultatDoublons r =
        service->chercher(catalogue, 6, annulation, [&progres](int f, int t) { progres.emplace_back(f, t); });
    EXPECT_TRUE(r.erreur.isEmpty());
    EXPECT_EQ(r.empreintesCalculees, 2);
    EXPECT_EQ(r.groupes, (std::vector<GroupeDoublons>{{c.ids[0], c.ids[1]}}));
    // Both photos are covered by a single progress call, with 2 done out of 2.
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{2, 2}}));

    // A raised flag: the stored hashes are not even grouped.
    annulation.store(true);
    // The first search has stored the hashes, so a group could be found without computing any. An
    // empty result thus shows that the flag also stops the grouping.
    const ResultatDoublons annulee = service->chercher(catalogue, 6, annulation, {});
    EXPECT_TRUE(annulee.groupes.empty());
    EXPECT_EQ(annulee.empreintesCalculees, 0);
}

TEST_F(ServiceDoublonsProgramme, ARefusingCatalogueGivesItsMessageNotACount) {
    const std::shared_ptr<Catalog> lecture = ouvrir(true);
    ASSERT_TRUE(lecture);
    std::atomic<bool> annulation{false};
    // The photos have no stored hash yet, so the search must write, and the catalogue refuses. The
    // message is reported and the count stays at 0.
    const ResultatDoublons r = serviceDoublonsProgramme()->chercher(lecture, 6, annulation, {});
    EXPECT_FALSE(r.erreur.isEmpty());
    EXPECT_EQ(r.empreintesCalculees, 0);
    EXPECT_TRUE(r.groupes.empty());
}

TEST_F(ServiceDoublonsProgramme, TheDialogShowsOnlyGroupsOfPhotosStillKnown) {
    const std::shared_ptr<Catalog> catalogue = ouvrir(false);
    ASSERT_TRUE(catalogue);
    // Takes the name from the last part of the path, so /a/x.jpg gives x.jpg. An empty path, used
    // for the unknown ids, gives an empty name.
    auto entree = [](qint64 id, const QString& chemin) {
        EntreeDoublon e;
        e.id = id;
        e.chemin = chemin;
        e.nom = chemin.section('/', -1);
        return e;
    };
    const QString dossier = QString::fromStdString(c.dossier.path().string());
    // The second group keeps one known photo: nothing left to stack.
    const QList<VueGroupeDoublons> groupes = {
        {entree(c.ids[0], dossier + "/x.jpg"), entree(c.ids[1], dossier + "/y.jpg"), entree(999, QString())},
        {entree(c.ids[0], dossier + "/x.jpg"), entree(998, QString())}};
    QStringList titres;
    // Queued before the call below, which blocks in the dialog's own event loop. The timer fires
    // inside that loop, reads the card titles and closes the dialog.
    QTimer::singleShot(0, [&titres] {
        auto* dialogue = qobject_cast<DuplicateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        for (QGroupBox* carte : dialogue->findChildren<QGroupBox*>(QStringLiteral("carteDoublons")))
            titres << carte->title();
        dialogue->accept();
    });
    EXPECT_EQ(serviceDoublonsProgramme()->montrerGroupes(*catalogue, groupes, nullptr), 0);
    // The first group had three entries and is titled with 2, the unknown id 999 being left out.
    // The second group gets no card.
    EXPECT_EQ(titres, QStringList{QStringLiteral("Groupe 1, 2 photos")});
}

}  // namespace
}  // namespace vantorel
