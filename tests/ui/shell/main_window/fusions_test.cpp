// Merges, offscreen, with a double of the merge service: the output names
// (taken when the merge starts, created exclusively, so that two merges from
// one first photo never share one), the import of the merged file stacked
// with its sources, failures, and a merge that ends after a catalogue switch.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_sorties.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "ui/shell/service_fusions.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <atomic>
#include <mutex>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;
using testsfenetre::RepondeurModal;

// The dialog answers with a fixed mode; the merge writes a marker file, or
// fails, and may wait until released.
class FusionsDouble : public ServiceFusions {
public:
    std::optional<ModeFusion> modeChoisi;  // the dialog's final mode; empty: as asked
    bool annuler = false;
    bool echouer = false;
    // Atomic, like the counters: the test's thread sets it while merges poll it from their own
    // threads.
    std::atomic<bool> retenir{false};
    // Merges now inside fusionner, held ones included; tests wait on it to know that a merge has
    // really begun.
    std::atomic<int> enCours{0};
    // Gives each written file its own number, so that two outputs never have the same content.
    std::atomic<int> numero{0};
    // Guards chemins, which merges running at once append to.
    std::mutex verrou;
    QStringList chemins;  // where each merge was asked to write

    // Only the number of photos travels in demande. fusionner takes it back with any_cast<int>, so
    // it has to be stored as exactly an int.
    std::optional<ChoixFusion> choisirFusion(const QList<PhotoRecord>& photos, ModeFusion mode, QWidget*) override {
        if (annuler) return std::nullopt;
        ChoixFusion c;
        c.demande = int(photos.size());
        c.mode = modeChoisi.value_or(mode);
        return c;
    }
    // Runs off the test's thread: it counts itself in, waits while retenir is set, notes its path,
    // then fails or writes. The path is noted even for a merge that fails.
    bool fusionner(const ChoixFusion& choix, const std::string& chemin, std::string* erreur) override {
        ++enCours;
        while (retenir.load()) QThread::msleep(2);
        {
            std::lock_guard lock(verrou);
            chemins << QString::fromStdString(chemin);
        }
        // erreur is left untouched, so the text shown for such a failure comes from the caller.
        if (echouer) {
            --enCours;
            return false;
        }
        QFile sortie(QString::fromStdString(chemin));
        // The first merge of two photos writes "fusion 1 de 2". The number is drawn only if the
        // file opened, since && stops at the first failure.
        const bool ok = sortie.open(QIODevice::WriteOnly) &&
                        sortie.write(QByteArray("fusion ") + QByteArray::number(++numero) + " de " +
                                     QByteArray::number(std::any_cast<int>(choix.demande))) > 0;
        if (!ok && erreur != nullptr) *erreur = "écriture refusée";
        // Lowered before sortie is closed by its destructor: a count of zero does not yet mean
        // that the output is complete, so tests wait for the final file as well.
        --enCours;
        return ok;
    }
    // Calls faite directly, before returning. Without parPaires it reports one ready file with the
    // first two photos as its sources, whatever the selection's size.
    void fusionnerSeriesHdr(const QList<PhotoRecord>& photos, QWidget*, FusionFaite faite) override {
        if (!parPaires) {
            faite(seriePrete, photos.mid(0, 2));
            return;
        }
        // An odd last photo is left out: five photos give the pairs 0-1 and 2-3. Each file is
        // named after the first of its pair, A.NEF giving A-HDR.dng beside it.
        for (int i = 0; i + 1 < photos.size(); i += 2) {
            const QFileInfo premiere(QString::fromStdString(photos[i].file_path.str()));
            QFile sortie(premiere.absolutePath() + QLatin1Char('/') + premiere.completeBaseName() +
                         QStringLiteral("-HDR.dng"));
            // Written and closed before faite, so the import finds the content on disk.
            if (sortie.open(QIODevice::WriteOnly)) sortie.write("serie");
            sortie.close();
            faite(sortie.fileName(), photos.mid(i, 2));
        }
    }
    bool parPaires = false;  // the series dialog merges the photos two by two
    void fusionnerMiseAuPoint(const QList<PhotoRecord>& photos, QWidget*, FusionFaite faite) override {
        faite(seriePrete, photos);
    }
    // Path reported as the merged file. The double does not create it; a test that uses it writes
    // the file first.
    QString seriePrete;
};

// Adds real files on disk to the shared fixture, since output names depend on what the photos'
// folder already holds, and puts the double in the window's services.
class FusionsTest : public testsfusions::FenetreCatalogue {
protected:
    // A catalogue of the named files (created, a few bytes each) in
    // dossier/photos, with capture times a minute apart.
    void ouvrirFichiers(const QStringList& noms, const QString& nomCatalogue = QStringLiteral("fusions.vtcat")) {
        QDir().mkpath(dossier.filePath(QStringLiteral("photos")));
        std::vector<PhotoRecord> records;
        for (int i = 0; i < noms.size(); ++i) {
            const QString p = dossier.filePath(QStringLiteral("photos/") + noms[i]);
            QFile fichier(p);
            ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
            fichier.write("brut");
            PhotoRecord r;
            r.file_path = p.toStdString();
            r.file_name = noms[i].toStdString();
            // The last extension only, with its case kept: trip.day1.ARW gives ARW.
            r.ext = QFileInfo(p).suffix().toStdString();
            // The index is the minute, padded to two digits: the fourth file gets
            // 2024-05-01T10:03:00. Valid times therefore stop at sixty files.
            r.captured_at = QStringLiteral("2024-05-01T10:%1:00").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            records.push_back(r);
        }
        chemin = dossier.filePath(nomCatalogue);
        {
            std::string erreur;
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            ASSERT_TRUE(c->addPhotosBatch(records, &erreur).ok) << erreur;
        }
        // The double has to be in services before the window is built. A later call keeps both the
        // window and its double.
        if (!f) {
            double_ = std::make_shared<FusionsDouble>();
            services.fusions = double_;
            f = std::make_unique<MainWindow>(services);
            f->resize(1100, 700);
            f->show();
        }
        ASSERT_TRUE(f->openCatalogPath(chemin));
        attendreLignes(int(noms.size()));
    }
    // Gives -1 for a photo without a row, which includes a source folded under its merged file.
    int ligneDe(const QString& nom) {
        for (int l = 0; l < f->modele()->rowCount(); ++l)
            if (ligne(l).file_name.str() == nom.toStdString()) return l;
        return -1;
    }
    // The names are selected one by one, in the order given: the first names the output, and the
    // order is that of the sources in the stack. Each name needs a row in the present listing.
    void choisirNoms(const QStringList& noms) {
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (const QString& n : noms) sel->select(f->modele()->index(ligneDe(n)), QItemSelectionModel::Select);
    }
    QString photoDir(const QString& nom) const { return dossier.filePath(QStringLiteral("photos/") + nom); }
    // The stored photo of that path, if any, in catalogue c.
    std::optional<PhotoRecord> photoDe(Catalog& c, const QString& p) {
        // Reads the catalogue and not the window's model, so it also works on a catalogue that the
        // window no longer shows.
        PhotoFilter tout;
        for (const PhotoRecord& r : c.listPhotos(tout))
            if (r.file_path.str() == p.toStdString()) return r;
        return std::nullopt;
    }
    // Looks in both places for the exact text. A text already shown passes at once, so successive
    // waits need different texts.
    bool attendreEtat(const QString& texte) {
        return arl_attente::attendreQue([&] { return FA::etat(*f) == texte || FA::bulle(*f) == texte; }, 5000);
    }

    // Shared with services. The test's own reference keeps the double alive when the window is
    // rebuilt without it or destroyed during a merge.
    std::shared_ptr<FusionsDouble> double_;
};

// The three cases take a number past two used names, keep the inner dot of trip.day1, and follow
// the mode the dialog returned instead of the one asked for.
TEST_F(FusionsTest, OutputNamesFollowTheFirstPhotoTheFinalModeAndTheFreeNumber) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF"), QStringLiteral("trip.day1.ARW"),
                    QStringLiteral("C.ARW"), QStringLiteral("D.ARW"), QStringLiteral("E.NEF")});
    // These files are on disk but not in the catalogue: a name counts as taken because of the
    // folder, which leads the first case to number 3.
    for (const char* existant : {"A-HDR.dng", "A-HDR-2.dng"}) {
        QFile e(photoDir(QString::fromLatin1(existant)));
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write("ancien");
    }
    struct Cas {
        QStringList selection;
        ModeFusion demande;
        std::optional<ModeFusion> finale;
        const char* attendu;
    } cas[] = {
        {{QStringLiteral("A.NEF"), QStringLiteral("B.NEF")}, ModeFusion::Hdr, {}, "A-HDR-3.dng"},
        {{QStringLiteral("trip.day1.ARW"), QStringLiteral("C.ARW")}, ModeFusion::Panorama, {}, "trip.day1-Pano.dng"},
        {{QStringLiteral("D.ARW"), QStringLiteral("E.NEF")}, ModeFusion::Panorama, ModeFusion::HdrPanorama,
         "D-HDR-Pano.dng"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.attendu);
        choisirNoms(k.selection);
        // Assigned in every case, so an empty value also clears the mode left by the case before.
        double_->modeChoisi = k.finale;
        f->sorties().mergePhotos(k.demande);
        const QString nom = QString::fromLatin1(k.attendu);
        ASSERT_TRUE(attendreEtat(QStringLiteral("Fusion importée\u00a0: %1 (empilée avec 2 sources)").arg(nom)))
            << FA::etat(*f).toStdString();
        EXPECT_TRUE(QFile::exists(photoDir(nom)));
        const auto fusion = photoDe(cat(), photoDir(nom));
        ASSERT_TRUE(fusion);
        EXPECT_EQ(fusion->ext, "dng");
        // Merged first, then the sources in selection order; the merged file covers.
        const auto membres = cat().stackMembers(fusion->stack_id);
        // Three members: the merged file and its two sources.
        ASSERT_EQ(membres.size(), 3u);
        EXPECT_EQ(membres[0].id, fusion->id);
        EXPECT_EQ(membres[1].file_name.str(), k.selection[0].toStdString());
        EXPECT_EQ(membres[2].file_name.str(), k.selection[1].toStdString());
        // Unreadable metadata: the first source's capture time.
        EXPECT_EQ(fusion->captured_at.str(), membres[1].captured_at.str());
        // The sources fold under the merged file: the next case finds its rows.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return ligneDe(k.selection[1]) < 0; }, 5000));
    }
    // The old output still has its own content, so numbering went past it without overwriting.
    QFile ancien(photoDir(QStringLiteral("A-HDR.dng")));
    ASSERT_TRUE(ancien.open(QIODevice::ReadOnly));
    EXPECT_EQ(ancien.readAll(), QByteArray("ancien"));
}

TEST_F(FusionsTest, TwoMergesFromTheSameFirstPhotoWriteTwoFiles) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF"), QStringLiteral("C.NEF")});
    // Holds the first merge open, so the second picks its name while the first is still
    // unfinished.
    double_->retenir = true;
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    f->sorties().mergePhotos(ModeFusion::Hdr);
    // The same first photo gives the same base name, while three sources instead of two let the
    // contents be told apart.
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("C.NEF"), QStringLiteral("B.NEF")});
    f->sorties().mergePhotos(ModeFusion::Hdr);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->enCours.load() == 2; }, 5000)) << "both merges run at once";
    double_->retenir = false;
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] { return photoDe(cat(), photoDir(QStringLiteral("A-HDR.dng"))) && photoDe(cat(), photoDir(QStringLiteral("A-HDR-2.dng"))); },
        5000));
    // Each file holds its own merge: two sources in one, three in the other.
    QSet<QByteArray> fins;
    // Which merge gets which name is left open, hence a set. The last four bytes, "de 2" or "de
    // 3", give the source count and skip the number, which depends on the threads' order.
    for (const char* nom : {"A-HDR.dng", "A-HDR-2.dng"}) {
        QFile e(photoDir(QString::fromLatin1(nom)));
        ASSERT_TRUE(e.open(QIODevice::ReadOnly));
        fins << e.readAll().right(4);
    }
    EXPECT_EQ(fins, QSet<QByteArray>({QByteArray("de 2"), QByteArray("de 3")}));
    EXPECT_FALSE(QFile::exists(photoDir(QStringLiteral("A-HDR-3.dng"))));
    // The merges wrote temporary files, never the final names directly.
    for (const QString& c : double_->chemins) EXPECT_TRUE(c.endsWith(QStringLiteral(".arl-tmp"))) << c.toStdString();
}

TEST_F(FusionsTest, FailedMergeWarnsLeavesNoFileAndImportsNothing) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    double_->echouer = true;
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    // The answer is queued before the merge starts, since the warning can open as soon as events
    // run.
    RepondeurModal repondeur;
    QString avertissement;
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        if (boite == nullptr) return false;
        // Title and text are joined, so that one comparison checks both.
        avertissement = boite->windowTitle() + QLatin1Char('|') + boite->text();
        boite->accept();
        return true;
    });
    f->sorties().mergePhotos(ModeFusion::Hdr);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return repondeur.toutRepondu(); }, 5000));
    EXPECT_EQ(avertissement, QStringLiteral("Fusion|échec de la fusion"));
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Fusion\u00a0: échec"));
    EXPECT_EQ(cat().photoCount(), 2);
    // An empty name gives the photos folder itself. The two files left are the sources, so both
    // the temporary file and the reserved name are gone.
    EXPECT_EQ(QDir(photoDir(QString())).entryList(QDir::Files).size(), 2) << "no output nor temporary file left";
}

TEST_F(FusionsTest, GuardsCancelAndTheDisabledEntries) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    // Empty services: without a merge service the merge entries are greyed out.
    refaire({});
    for (QAction* a : FA::fusions(*f)) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    Services avecFusions;
    avecFusions.fusions = double_;
    refaire(avecFusions);
    for (QAction* a : FA::fusions(*f)) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    // One photo is too few for all three commands.
    choisirNoms({QStringLiteral("A.NEF")});
    struct Cas {
        std::function<void()> commande;
        const char* texte;
    } cas[] = {
        {[&] { f->sorties().mergePhotos(ModeFusion::Panorama); }, "Fusion\u00a0: sélectionnez au moins deux photos"},
        {[&] { f->sorties().mergeHdrSeries(); }, "Séries HDR\u00a0: sélectionnez les photos des bracketings"},
        {[&] { f->sorties().mergeFocusStack(); }, "Fusion de mise au point\u00a0: sélectionnez de 2 à 30 vues de la même scène"},
    };
    for (const Cas& k : cas) {
        // The text is read straight after the command, with no wait: refusals are immediate.
        k.commande();
        EXPECT_EQ(FA::etat(*f), QString::fromUtf8(k.texte));
    }
    // Two photos pass the guard, so only the cancelled dialog can stop this merge.
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    double_->annuler = true;
    f->sorties().mergePhotos(ModeFusion::Hdr);
    // An absence cannot be awaited: this leaves a merge started by mistake the time to show
    // itself.
    QTest::qWait(50);
    EXPECT_TRUE(double_->chemins.isEmpty());
    EXPECT_EQ(QDir(photoDir(QString())).entryList(QDir::Files).size(), 2) << "a cancelled dialog reserves no name";
}

TEST_F(FusionsTest, SeriesAndFocusStacksImportEachMergedFile) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF"), QStringLiteral("C.NEF")});
    // The test writes this file itself, because the double only reports its path.
    QFile serie(photoDir(QStringLiteral("A-HDR.dng")));
    ASSERT_TRUE(serie.open(QIODevice::WriteOnly));
    serie.write("serie");
    serie.close();
    double_->seriePrete = serie.fileName();
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF"), QStringLiteral("C.NEF")});
    f->sorties().mergeFocusStack();
    ASSERT_TRUE(attendreEtat(QStringLiteral("Fusion importée\u00a0: A-HDR.dng (empilée avec 3 sources)")))
        << FA::etat(*f).toStdString();
    const auto fusion = photoDe(cat(), serie.fileName());
    ASSERT_TRUE(fusion);
    // Four members: the merged file and three sources.
    EXPECT_EQ(cat().stackMembers(fusion->stack_id).size(), 4u);
    attendreLignes(1);  // the folded stack shows its cover, the merged file
}

TEST_F(FusionsTest, ABatchOfThreeSeriesImportsThreeMergesEachStackedWithItsSources) {
    const QStringList noms{QStringLiteral("A.NEF"), QStringLiteral("B.NEF"), QStringLiteral("C.NEF"),
                           QStringLiteral("D.NEF"), QStringLiteral("E.NEF"), QStringLiteral("F.NEF")};
    ouvrirFichiers(noms);
    double_->parPaires = true;
    choisirNoms(noms);
    // One command brings three calls of faite in a row, so the imports have to cope with several
    // merged files at once.
    f->sorties().mergeHdrSeries();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->tachesEnCours().isEmpty(); }, 5000));
    // Six sources and three merged files.
    EXPECT_EQ(cat().photoCount(), 9);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Steps of two letters give A, C and E, the first photo of each pair; the sources are then
        // noms[2i] and noms[2i + 1], E and F for the last.
        const auto fusion = photoDe(cat(), photoDir(QStringLiteral("%1-HDR.dng").arg(QChar(u'A' + 2 * i))));
        ASSERT_TRUE(fusion);
        const auto membres = cat().stackMembers(fusion->stack_id);
        ASSERT_EQ(membres.size(), 3u);
        EXPECT_EQ(membres[0].id, fusion->id);
        EXPECT_EQ(membres[1].file_name.str(), noms[2 * i].toStdString());
        EXPECT_EQ(membres[2].file_name.str(), noms[2 * i + 1].toStdString());
    }
    attendreLignes(3);  // three folded stacks, each shown by its merged file
}

TEST_F(FusionsTest, AMergeEndingAfterItsWindowIsGoneCallsNothingBack) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    double_->retenir = true;
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    f->sorties().mergePhotos(ModeFusion::Hdr);
    // The merge has to be inside the double before the window goes, or the test would not cover a
    // running one.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->enCours.load() == 1; }, 5000));
    // The merge is still held here and released only afterwards: a destructor that waited for it
    // would never return.
    f.reset();
    double_->retenir = false;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->enCours.load() == 0; }, 5000));
    // The job renames its output once the merge returns, then finds no window.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return QFile::exists(photoDir(QStringLiteral("A-HDR.dng"))); }, 5000))
        << "the merged file stays on disk";
    // Delivers whatever the job posted, so a callback aimed at the destroyed window would run
    // here, within the test.
    QCoreApplication::sendPostedEvents();
}

TEST_F(FusionsTest, AMergeEndingAfterACatalogueSwitchLandsInItsOwnCatalogue) {
    ouvrirFichiers({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    // Kept because ouvrir puts the new catalogue's path in chemin.
    const QString premier = chemin;
    double_->retenir = true;
    choisirNoms({QStringLiteral("A.NEF"), QStringLiteral("B.NEF")});
    f->sorties().mergePhotos(ModeFusion::Hdr);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return double_->enCours.load() == 1; }, 5000));
    EXPECT_EQ(f->tachesEnCours(), QStringList{QStringLiteral("Fusion")}) << "a running merge is a task of the window";

    // The window exists already, so this switches its catalogue while the merge is held; releasing
    // it only afterwards makes it end under the other one.
    ouvrir(3, QStringLiteral("autre.vtcat"));
    double_->retenir = false;
    // The text names the catalogue the merge went into and the file's whole path.
    ASSERT_TRUE(attendreEtat(QStringLiteral("Fusion importée dans fusions.vtcat\u00a0: %1 (empilée avec 2 sources)")
                                 .arg(photoDir(QStringLiteral("A-HDR.dng")))))
        << FA::etat(*f).toStdString();
    EXPECT_TRUE(arl_attente::attendreQue([&] { return f->tachesEnCours().isEmpty(); }, 5000)) << f->tachesEnCours().join(',').toStdString();
    // Leaves time for a stray import or refresh to reach the catalogue now shown.
    QTest::qWait(50);
    EXPECT_EQ(f->modele()->rowCount(), 3);
    EXPECT_EQ(cat().photoCount(), 3) << "the catalogue opened meanwhile is untouched";
    std::string erreur;
    auto ancien = Catalog::open(premier.toStdString(), &erreur);
    ASSERT_TRUE(ancien) << erreur;
    // Two sources and the merged file. The other catalogue also holds three photos, so the lookup
    // by path below is what tells them apart.
    EXPECT_EQ(ancien->photoCount(), 3);
    EXPECT_TRUE(photoDe(*ancien, photoDir(QStringLiteral("A-HDR.dng"))));
}

}  // namespace
}  // namespace vantorel
