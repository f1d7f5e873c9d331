// The Auto panel's batch pass on a ten-thousand-photo catalogue: the start's
// catalogue reads, the interface thread's time per result and its longest
// stall, the whole pass with an instant worker, and the interface thread's
// share of the journal's save and load, the journal holding earlier passes
// of the same photos as well. The default suite runs each case on
// a small catalogue; the figures at full size are disabled tests, run with
// GTEST_ALSO_RUN_DISABLED_TESTS=1 (--gtest_filter='PassageLotMesures.*').
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tests/support/attente_gtest.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace vantorel::essaismesures {
namespace {

// Drops the file's pages from the page cache, so that the next read comes
// from the disk.
void ecarterDuCache(const std::string& fichier) {
    const int fd = ::open(fichier.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void passageEtJournal(const int kPhotos, const int kPassagesAvant) {
    essaispanneau::preparer();
    auto ouvrier = std::make_shared<essaispanneau::OuvrierDouble>();
    ouvrier->varie = true;
    installerOuvrierAuto(ouvrier);
    PanneauAuto::imposerNombreFils(2);
    testsupport::TempDir dossier;
    const std::string chemin = dossier.path().string() + "/dix-mille.vtcat";
    std::string erreur;
    ASSERT_TRUE(essaispanneau::genererCatalogue(chemin, kPhotos, &erreur)) << erreur;
    essaispanneau::Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(chemin, &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    QList<qint64> ids;
    std::vector<std::int64_t> tous;
    for (qint64 i = 1; i <= kPhotos; ++i) {
        ids.append(i);
        tous.push_back(i);
    }
    // The panel's own construction, with no journal to read. The first
    // panel pays the program's one-time costs (fonts, styles): the figure is
    // the best of a few after it.
    QElapsedTimer horloge;
    qint64 constructionSeule = -1;
    for (int i = 0; i < 4; ++i) {
        horloge.restart();
        PanneauAuto autre(c.fabriquer(), nullptr);
        const qint64 t = horloge.elapsed();
        if (i > 0 && (constructionSeule < 0 || t < constructionSeule)) constructionSeule = t;
    }
    PanneauAuto p(c.fabriquer(), nullptr);
    p.choisirMode(PanneauAuto::Retouching);
    p.findChild<QCheckBox*>(QStringLiteral("autoProtegerRetouches"))->setChecked(true);

    const std::vector<PhotoRecord> photos = c.catalogue->photosByIds(tous);
    ASSERT_EQ(photos.size(), std::size_t(kPhotos));
    horloge.restart();
    const CalculParPhoto calcul = p.calculPhoto(PanneauAuto::Retouching, photos);
    const qint64 preparation = horloge.elapsed();
    ASSERT_TRUE(calcul);

    // Earlier passes over the same photos: each writes again every photo the
    // protection lets through, and becomes an earlier pass of the next.
    for (int i = 0; i < kPassagesAvant; ++i) {
        ASSERT_TRUE(p.appliquerA(ids));
        QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 120000);
    }
    // The last of them is still the current pass.
    ASSERT_EQ(p.passagesPrecedents().size(), std::max(0, std::min(kPassagesAvant - 1, kPassagesGardes)));
    horloge.restart();
    const CalculParPhoto calculApres = p.calculPhoto(PanneauAuto::Retouching, photos);
    const qint64 preparationApres = horloge.elapsed();
    ASSERT_TRUE(calculApres);
    std::printf("%d earlier passes; preparation %lld ms on the new catalogue, %lld ms after them\n", kPassagesAvant,
                static_cast<long long>(preparation), static_cast<long long>(preparationApres));

    // The longest stall of the interface thread: the gap between two turns
    // of a timer that asks to run at every turn of the event loop. Each
    // turn's time is shared by the results it received and those it wrote
    // (in the order received): each result's share of the interface thread.
    qint64 plusLong = 0;
    QElapsedTimer tour;
    QTimer battement;
    battement.setInterval(0);
    std::shared_ptr<const EtatPassage> suivi;
    std::vector<double> parResultat(kPhotos, 0.0);
    unsigned recuesAvant = 0, traiteesAvant = 0;
    QObject::connect(&battement, &QTimer::timeout, [&] {
        if (tour.isValid()) {
            const qint64 ecart = tour.nsecsElapsed();
            plusLong = std::max(plusLong, ecart / 1000000);
            if (suivi) {
                const unsigned recues = std::min<unsigned>(suivi->recues, kPhotos);
                const unsigned traitees =
                    std::min<unsigned>(unsigned(suivi->ecrites + suivi->laissees + suivi->nonEcrites), kPhotos);
                const unsigned n = (recues - recuesAvant) + (traitees - traiteesAvant);
                for (unsigned i = recuesAvant; n > 0 && i < recues; ++i) parResultat[i] += double(ecart) / n / 1e6;
                for (unsigned i = traiteesAvant; n > 0 && i < traitees; ++i) parResultat[i] += double(ecart) / n / 1e6;
                recuesAvant = recues;
                traiteesAvant = traitees;
            }
        }
        tour.start();
    });
    horloge.restart();
    ASSERT_TRUE(p.appliquerA(ids));
    suivi = p.etatDuPassage();
    battement.start();
    QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 120000);
    battement.stop();
    const qint64 passage = horloge.elapsed();
    const auto e = p.etatDuPassage();
    std::vector<double> tries(parResultat.begin(), parResultat.begin() + std::min<unsigned>(recuesAvant, kPhotos));
    std::sort(tries.begin(), tries.end());
    const double p95 = tries.empty() ? 0 : tries[tries.size() * 95 / 100];
    std::printf("preparation %lld ms, pass %lld ms, longest stall %lld ms, per result %.3f ms at the 95th "
                "percentile (%.3f ms at most), written %d, kept %d, left %d, not written %d, to check %lld, unreadable %d, unchanged %d\n",
                static_cast<long long>(preparation), static_cast<long long>(passage),
                static_cast<long long>(plusLong), p95, tries.empty() ? 0.0 : tries.back(), e->ecrites,
                e->conservees.load(), e->laissees, e->nonEcrites, static_cast<long long>(p.aVerifierPassage().size()),
                e->illisibles.load(), e->dejaAuRendu.load());
    p.attendreParcours();
    // The save: the state taken on the interface thread, the file written
    // on the writes' pool; then the whole save done at once, for the record.
    horloge.restart();
    p.sauverParcoursEnFond(false);
    const qint64 sauvegarde = horloge.elapsed();
    p.attendreParcours();
    const qint64 sauvegardeEntiere = horloge.elapsed();
    horloge.restart();
    EXPECT_TRUE(p.sauverParcours(false));
    const qint64 sauvegardeSynchrone = horloge.elapsed();
    ASSERT_EQ(p.passagesPrecedents().size(), std::min(kPassagesAvant, kPassagesGardes));
    const QString fichierJournal = QString::fromStdString(chemin) + ".auto-parcours.json";
    const QFileInfo journal(fichierJournal);
    std::printf("journal save %lld ms on the interface thread (%lld ms in all, %lld ms done at once), "
                "%lld bytes, %d earlier passes\n",
                static_cast<long long>(sauvegarde), static_cast<long long>(sauvegardeEntiere),
                static_cast<long long>(sauvegardeSynchrone), static_cast<long long>(journal.size()),
                int(p.passagesPrecedents().size()));
    // Read back by another panel, each photo checked against the catalogue:
    // the interface thread builds the panel and starts the read, then only
    // applies it; its longest stall meanwhile is the apply. The first read
    // finds the file out of the page cache, the next ones in it.
    const qint64 plusLongPassage = plusLong;
    qint64 construction = 0, application = 0, lectureEntiere = 0;
    for (int lecture = 0; lecture < 3; ++lecture) {
        if (lecture == 0) ecarterDuCache(fichierJournal.toStdString());
        essaispanneau::Contexte c2;
        c2.catalogue = c.catalogue;
        horloge.restart();
        PanneauAuto relu(c2.fabriquer(), nullptr);
        relu.chargerParcoursSiNecessaire();
        const qint64 construite = horloge.elapsed();
        plusLong = 0;
        tour.invalidate();
        battement.start();
        QTRY_VERIFY_WITH_TIMEOUT(!relu.parcoursEnLecture(), 60000);
        battement.stop();
        const qint64 entiere = horloge.elapsed();
        std::printf("journal load %d (%s): %lld ms built (%lld ms without a journal) + %lld ms applied on the "
                    "interface thread (%lld ms in all), %lld writes, %lld earlier passes\n",
                    lecture + 1, lecture == 0 ? "from the disk" : "cached", static_cast<long long>(construite),
                    static_cast<long long>(constructionSeule), static_cast<long long>(plusLong),
                    static_cast<long long>(entiere), static_cast<long long>(relu.ecrituresPassage().size()),
                    static_cast<long long>(relu.passagesPrecedents().size()));
        EXPECT_EQ(relu.ecrituresPassage().size(), p.ecrituresPassage().size());
        EXPECT_EQ(relu.passagesPrecedents().size(), p.passagesPrecedents().size());
        construction = std::max(construction, construite);
        application = std::max(application, plusLong);
        lectureEntiere = std::max(lectureEntiere, entiere);
    }
    // As in a real pass, the written settings differ from photo to photo.
    QSet<QString> distincts;
    for (const EcritureAuto& w : p.ecrituresPassage()) distincts.insert(w.ecrit);
    std::printf("%lld distinct settings texts written\n", static_cast<long long>(distincts.size()));
    EXPECT_GE(distincts.size() * 10, p.ecrituresPassage().size() * 9);
    // The budget is 50 ms on two quiet cores; the guard leaves room for a
    // loaded machine, where preemption alone adds tens of milliseconds
    // (168 ms was seen with 24 jobs on 15 cores).
    EXPECT_LE(plusLongPassage, 250);
    EXPECT_EQ(e->recues, unsigned(kPhotos));
    ASSERT_EQ(tries.size(), std::size_t(kPhotos));
    // The budget is 5 ms on two quiet cores.
    EXPECT_LE(p95, 25.0);
    // After earlier passes, a photo whose computed step is nil gets the
    // settings it has and is counted as unchanged.
    EXPECT_EQ(e->ecrites + e->conservees + e->dejaAuRendu, kPhotos);
    if (kPassagesAvant == 0) {
        EXPECT_EQ(e->dejaAuRendu, 0);
    }
    // Its budget is 1 s on two quiet cores; 1.6 s was seen with every core busy.
    EXPECT_LE(preparation, 3000);
    EXPECT_LE(passage, 60000);
    // The budget of each is 200 ms on two quiet cores; the guard is for a
    // loaded machine.
    EXPECT_LE(sauvegarde, 2000);
    EXPECT_LE(construction + application, 2000);
    EXPECT_LE(constructionSeule, 1000);
    EXPECT_LE(lectureEntiere, 10000);
    installerOuvrierAuto(nullptr);
    PanneauAuto::imposerNombreFils(0);
}

TEST(PassageLotMesures, APassAndItsJournalOnFiveHundredPhotos) { passageEtJournal(500, 2); }

TEST(PassageLotMesures, DISABLED_TenThousandPhotosStayWithinTheirBudgets) {
    passageEtJournal(10000, kPassagesGardes);
}

// Half the earlier passes: a smaller journal, read back from the disk and
// from the page cache.
TEST(PassageLotMesures, DISABLED_TenThousandPhotosWithTenEarlierPasses) { passageEtJournal(10000, 10); }

}  // namespace
}  // namespace vantorel::essaismesures

namespace vantorel::essaismesures {
namespace {

// Undo of a thousand-photo retouching pass beside the same thousand
// single-row updates, one transaction each, by the sqlite3 shell on a copy.
void annulationDuPassage(const int kPhotos) {
    essaispanneau::preparer();
    auto ouvrier = std::make_shared<essaispanneau::OuvrierDouble>();
    installerOuvrierAuto(ouvrier);
    PanneauAuto::imposerNombreFils(2);
    testsupport::TempDir dossier;
    const std::string chemin = dossier.path().string() + "/mille.vtcat";
    std::string erreur;
    ASSERT_TRUE(essaispanneau::genererCatalogue(chemin, kPhotos, &erreur)) << erreur;
    essaispanneau::Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(chemin, &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    QList<qint64> ids;
    for (qint64 i = 1; i <= kPhotos; ++i) ids.append(i);
    PanneauAuto p(c.fabriquer(), nullptr);
    p.choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p.appliquerA(ids));
    QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 120000);
    ASSERT_EQ(p.ecrituresPassage().size(), kPhotos);
    p.attendreParcours();

    const QString copie = QString::fromStdString(dossier.path().string()) + "/copie.vtcat";
    QProcess sauvegarde;
    sauvegarde.start("sqlite3", {QString::fromStdString(chemin), ".backup '" + copie + "'"});
    if (!sauvegarde.waitForStarted()) GTEST_SKIP() << "no sqlite3";
    ASSERT_TRUE(sauvegarde.waitForFinished(60000));

    QElapsedTimer horloge;
    horloge.start();
    ASSERT_TRUE(p.annulerDernierPassage());
    const qint64 annulation = horloge.elapsed();
    EXPECT_TRUE(p.libelleDuPassage().contains(QString::number(kPhotos) + " photos rendues"))
        << p.libelleDuPassage().toStdString();

    QByteArray script;
    for (qint64 id : ids) script += "UPDATE photos SET develop_params='{}' WHERE id=" + QByteArray::number(id) + ";\n";
    QProcess shell;
    horloge.restart();
    shell.start("sqlite3", {copie});
    ASSERT_TRUE(shell.waitForStarted());
    shell.write(script);
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(120000));
    const qint64 pair = horloge.elapsed();
    std::printf("undo of %d photos %lld ms; sqlite3 shell, %d single-row transactions %lld ms\n", kPhotos,
                static_cast<long long>(annulation), kPhotos, static_cast<long long>(pair));
    EXPECT_LE(annulation, 2000);
    installerOuvrierAuto(nullptr);
    PanneauAuto::imposerNombreFils(0);
}

TEST(PassageLotMesures, UndoOfAHundredPhotos) { annulationDuPassage(100); }

TEST(PassageLotMesures, DISABLED_UndoOfAThousandPhotos) { annulationDuPassage(1000); }

}  // namespace
}  // namespace vantorel::essaismesures

namespace vantorel::essaismesures {
namespace {

// The undo of a 10,000-photo culling pass is one compare-and-set of every
// flag it gave (budget 300 ms on two quiet cores).
void annulationDuTri(const int kPhotos) {
    testsupport::TempDir dossier;
    const std::string chemin = dossier.path().string() + "/dix-mille.vtcat";
    std::string erreur;
    ASSERT_TRUE(essaispanneau::genererCatalogue(chemin, kPhotos, &erreur)) << erreur;
    const std::unique_ptr<Catalog> catalogue(Catalog::open(chemin, &erreur));
    ASSERT_TRUE(catalogue) << erreur;
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 1; i <= kPhotos; ++i) ids.push_back(i);
    const std::vector<PhotoRecord> avant = catalogue->photosByIds(ids);
    ASSERT_EQ(avant.size(), size_t(kPhotos));
    // What the pass gave: a reject for every photo.
    ASSERT_TRUE(catalogue->setFlagOfPhotos(ids, -1));
    std::vector<Catalog::FlagChange> retour;
    for (const PhotoRecord& r : avant) retour.push_back({r.id, -1, r.flag});
    QElapsedTimer horloge;
    horloge.start();
    ASSERT_TRUE(catalogue->setFlagsIfUnchanged(retour));
    const qint64 ms = horloge.elapsed();
    std::printf("culling undo of %d flags in one compare-and-set: %lld ms\n", kPhotos, static_cast<long long>(ms));
    std::unordered_map<std::int64_t, int> attendus;
    for (const PhotoRecord& r : avant) attendus[r.id] = r.flag;
    int remis = 0;
    for (const PhotoRecord& r : catalogue->photosByIds(ids)) {
        ASSERT_EQ(r.flag, attendus.at(r.id)) << r.id;
        ++remis;
    }
    EXPECT_EQ(remis, kPhotos);
    // A loaded machine's guard.
    EXPECT_LE(ms, 1500);
}

TEST(PassageLotMesures, CullingUndoOfAThousandFlags) { annulationDuTri(1000); }

TEST(PassageLotMesures, DISABLED_CullingUndoOfTenThousandFlags) { annulationDuTri(10000); }

}  // namespace
}  // namespace vantorel::essaismesures
