// Results of an import's assisted sorting: progress on job card 1, flags
// written only where the user left them, the catalogue guard, refusals, and
// the sidecars of the flagged photos.
#include "tests/ui/shell/main_window/entrees_acces.h"
#include "ui/shell/controleur_espace_imports.h"
#include "tests/ui/shell/main_window/lots_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include "metadata/sidecar.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

// Fixture for tests that play the sorting's part themselves: commencerTri records a catalogue path
// and the flags at the start, then onImportTriTermine receives a made-up result. Flags are -1 for
// rejected, 0 for none and 1 for picked.
class TriTest : public ::testing::Test {
protected:
    // Settings outlive a window, so they are emptied before each test; otherwise the
    // xmp/ecritureAuto value left by the sidecar test could steer the next one.
    void SetUp() override {
        lots_test::application();
        QSettings().clear();
    }
    // Reads the catalogue again on each call, so it sees writes made since the last one. The id
    // must exist, since the lookup is dereferenced unchecked.
    static int drapeau(Fenetre& w, qint64 id) { return w.cat().photoById(id)->flag; }
    // Builds the starting snapshot with each photo unflagged. A photo left out of it, or whose
    // flag no longer matches it, must keep its flag when the result arrives.
    static QHash<qint64, int> neutres(const std::vector<int64_t>& ids) {
        QHash<qint64, int> h;
        for (int64_t id : ids) h.insert(id, 0);
        return h;
    }
    static QString chemin(Fenetre& w) { return QString::fromStdString(w.cat().catalogPath()); }
};

TEST_F(TriTest, ProgressShowsOnTheImportCard) {
    Fenetre w(1);
    const QString nbsp(QChar(0x00A0));
    w.f.espaceImports().onImportTriProgression(3, 10);
    EXPECT_EQ(EntreesTestAccess::texteCarteImport(w.f), QStringLiteral("Tri assisté") + nbsp + QStringLiteral(": 3 sur 10"));
    EXPECT_TRUE(w.f.pileDesTravaux()->present(1));
    auto* barre = w.f.findChild<QProgressBar*>(QStringLiteral("statusImportProgression"));
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->maximum(), 10);
    EXPECT_EQ(barre->value(), 3);
    EXPECT_EQ(barre->toolTip(), EntreesTestAccess::texteCarteImport(w.f));
    // A phase name replaces the default "Tri assisté" title, while the count keeps its format.
    EntreesTestAccess::poserPhaseTri(w.f, QStringLiteral("Netteté"));
    w.f.espaceImports().onImportTriProgression(4, 10);
    EXPECT_EQ(EntreesTestAccess::texteCarteImport(w.f), QStringLiteral("Netteté") + nbsp + QStringLiteral(": 4 sur 10"));
}

TEST_F(TriTest, TheSortingNeverOverridesAFlagTheUserChanged) {
    Fenetre w(6);
    const std::vector<int64_t> id = w.ids();
    // Photo 5 came from elsewhere: the sorting never saw it.
    EntreesTestAccess::commencerTri(w.f, chemin(w), neutres({id[0], id[1], id[2], id[3], id[4]}));
    // The flag is now 1 against 0 in the snapshot, so the rejection of this photo in the result
    // below must be skipped.
    ASSERT_TRUE(w.cat().setFlag(id[2], 1));  // the user picks it while the sorting runs
    w.effacerEtat();
    // Photo 0 is proposed twice: the rejection comes first and wins.
    w.f.espaceImports().onImportTriTermine(3, 3, 1, {id[0], id[1], id[5]}, {id[2], id[3], id[0]});
    ASSERT_TRUE(w.attendreFin());
    EXPECT_FALSE(EntreesTestAccess::triEnCours(w.f));
    EXPECT_EQ(drapeau(w, id[0]), -1);
    EXPECT_EQ(drapeau(w, id[1]), 1);
    EXPECT_EQ(drapeau(w, id[2]), 1);
    EXPECT_EQ(drapeau(w, id[3]), -1);
    EXPECT_EQ(drapeau(w, id[4]), 0);
    EXPECT_EQ(drapeau(w, id[5]), 0);
    const QString nbsp(QChar(0x00A0));
    // The message repeats the counts passed in, 3, 3 and 1, not the flags written: only photos 0,
    // 1 and 3 change here.
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Tri de l'import") + nbsp +
                                  QStringLiteral(": 3 retenues, 3 rejetées, 1 sans avis.")))
        << w.etat().toStdString();
    // The grid shows the written flags.
    ASSERT_TRUE(w.attendreFin());
    // The row is checked before use because a photo absent from the grid has no valid one.
    const int ligne = w.f.modele()->rowForId(id[3]);
    ASSERT_GE(ligne, 0);
    EXPECT_EQ(w.f.modele()->recordAt(ligne)->flag, -1);
}

TEST_F(TriTest, AResultForAnotherCatalogueOrALockedOneChangesNothing) {
    const QString nbsp(QChar(0x00A0));
    {
        Fenetre w(3);
        const std::vector<int64_t> id = w.ids();
        // The recorded path differs from the open catalogue's, so the whole result is dropped,
        // even though the ids exist and their flags still match the snapshot.
        EntreesTestAccess::commencerTri(w.f, w.dossier.filePath(QStringLiteral("autre.vtcat")), neutres(id));
        w.f.espaceImports().onImportTriTermine(1, 1, 1, {id[0]}, {id[1]});
        for (int64_t i : id) EXPECT_EQ(drapeau(w, i), 0);
        EXPECT_TRUE(w.etat().contains(QStringLiteral("Tri de l'import annulé") + nbsp +
                                      QStringLiteral(": le catalogue a changé.")))
            << w.etat().toStdString();
    }
    {
        // Writes suspended: every proposal is refused and counted.
        Fenetre w(3);
        const std::vector<int64_t> id = w.ids();
        EntreesTestAccess::commencerTri(w.f, chemin(w), neutres(id));
        // Writes stay suspended while this pointer lives. It is released only after the wait, so
        // that no flag can be written late and spoil the count.
        std::shared_ptr<void> suspension = w.cat().suspendWritesForImport();
        w.f.espaceImports().onImportTriTermine(2, 1, 0, {id[0], id[1]}, {id[2]});
        ASSERT_TRUE(w.attendreFin());
        suspension.reset();
        for (int64_t i : id) EXPECT_EQ(drapeau(w, i), 0);
        // The 3 is the two picks plus the one rejection.
        EXPECT_TRUE(w.etat().contains(QStringLiteral("Tri de l'import") + nbsp +
                                      QStringLiteral(": 3 drapeaux non posés (catalogue verrouillé\u00a0?).")))
            << w.etat().toStdString();
    }
}

// The automatic sidecars after a sorting are those of the photos it flagged,
// whatever the selection holds.
TEST_F(TriTest, AutomaticSidecarsFollowTheFlaggedPhotosNotTheSelection) {
    // The setting is stored before the window is built, and each pass gets a new window and
    // catalogue.
    for (const bool auto_ : {false, true}) {
        SCOPED_TRACE(auto_);
        QSettings().setValue(QStringLiteral("xmp/ecritureAuto"), auto_);
        Fenetre w(4);
        const std::vector<int64_t> id = w.ids();
        auto sidecar = [&](int64_t i) {
            return QString::fromStdString(metadata::sidecarPathFor(w.cat().photoById(i)->file_path.str()));
        };
        // The folders are created up front, so a missing sidecar cannot be blamed on a missing
        // folder.
        for (int64_t i : id) QDir().mkpath(QFileInfo(sidecar(i)).path());
        // Photo 3 is selected but absent from the result: a sidecar for it would mean the
        // selection had been used.
        w.choisir({w.f.modele()->rowForId(id[3])});
        EntreesTestAccess::commencerTri(w.f, chemin(w), neutres(id));
        // The user's -1 equals the coming proposal but not the snapshot's 0, so the sorting does
        // not count this photo as one it flagged.
        ASSERT_TRUE(w.cat().setFlag(id[2], -1));  // the user's own flag stays, and so does its sidecar
        w.effacerEtat();
        w.f.espaceImports().onImportTriTermine(1, 2, 0, {id[0]}, {id[1], id[2]});
        // With automatic writing on, the sidecars' own status message marks the end, so the test
        // waits up to five seconds for it before looking at the disk.
        if (auto_)
            ASSERT_TRUE(arl_attente::attendreQue([&] { return w.etat().contains(QStringLiteral("Sidecars XMP")); }, 5000))
                << w.etat().toStdString();
        else
            ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(QFileInfo::exists(sidecar(id[0])), auto_);
        EXPECT_EQ(QFileInfo::exists(sidecar(id[1])), auto_);
        EXPECT_FALSE(QFileInfo::exists(sidecar(id[2])));
        EXPECT_FALSE(QFileInfo::exists(sidecar(id[3])));
        // Two are written, for photos 0 and 1, although three were proposed.
        if (auto_) EXPECT_TRUE(w.etat().contains(QStringLiteral("Sidecars XMP\u00a0: 2 écrits, 0 inchangé"))) << w.etat().toStdString();
        ASSERT_TRUE(w.attendreFin());
    }
}

}  // namespace
}  // namespace vantorel
