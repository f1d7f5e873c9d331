// The control handler's figures beside its peers, through the socket of a
// window on a catalogue built in code: render_preview of a 24 MP DNG beside
// the exporter alone and vipsthumbnail of the program's full-size TIFF,
// export of JPEGs beside the command-line export of the same photos,
// export_status while an export runs, and undo_last of a 200-photo pass.
// The figures are printed; the bounds are loose enough for a loaded machine.
// The default suite runs the same on a small DNG and few photos; the figures
// at full size are a disabled test, run with GTEST_ALSO_RUN_DISABLED_TESTS=1
// (--gtest_filter='PilotageFigures.*'); ARL_FIGURES_DNG names another DNG.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/pilotage_local.h"

#include "automation/control_protocol.h"
#include "automation/preset_resolution.h"
#include "catalog/catalog.h"
#include "export/recipes_export.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/dng_make_dng.h"
#include "tests/ui/shell/main_window/client_pilotage.h"
#include "ui/library/library_model.h"
#include "ui/library/prechargement_vignettes.h"
#include "tests/support/attente_evenements.h"
#include "tests/support/chemin_construction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel {
namespace figurespilotage {

using ClientFigures = testspilotage::ClientChronometre;

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The size of a run: the DNG's (make-dng's --size), the tries of each timed
// step, the JPEG copies exported at once and those also exported one by one
// (through the socket, then by the command line).
struct Echelle {
    const char* dng;
    int essais;
    int jpegs;
    int uneParUne;
};

void figures(const Echelle& ech) {
    testsfenetre::application();
    QSettings().clear();
    QTemporaryDir racine(QStringLiteral("/tmp/arlfig-XXXXXX"));
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(racine.path() + "/support"));
    controle::poserPilotageAutorise(true);
    controle::poserLectureSeule(false);
    // ARL_FIGURES_DNG names a DNG of one's own instead of make-dng's.
    const QString donne = qEnvironmentVariable("ARL_FIGURES_DNG");
    const std::filesystem::path dng =
        !donne.isEmpty() ? std::filesystem::path(QFile::encodeName(donne).toStdString())
                         : testsupport::ecrireDngMakeDng(
                               std::filesystem::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D3100_DSC_0007.JPG", ech.dng,
                               std::string("pilotage-") + ech.dng);
    if (dng.empty()) GTEST_SKIP() << "make-dng or the Nikon photo absent";
    const QDir jpegs(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    const QStringList noms = jpegs.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    ASSERT_GE(noms.size(), 5);

    // The DNG, the JPEG copies, 200 photos without files.
    const QString photos = racine.path() + "/photos";
    QDir().mkpath(photos);
    std::vector<PhotoRecord> records = testsupport::syntheticPhotoRecords(1 + ech.jpegs + 200, 0, "/nulle", 9);
    records[0].file_path = dng.string();
    records[0].file_name = dng.filename().string();
    records[0].ext = std::string("dng");
    for (int i = 0; i < ech.jpegs; ++i) {
        const QString nom = QStringLiteral("j%1-").arg(i, 2, 10, QLatin1Char('0')) + noms[i % noms.size()];
        ASSERT_TRUE(QFile::copy(jpegs.filePath(noms[i % noms.size()]), photos + "/" + nom));
        records[size_t(1 + i)].file_path = (photos + "/" + nom).toStdString();
        records[size_t(1 + i)].file_name = nom.toStdString();
        records[size_t(1 + i)].ext = std::string("jpg");
    }
    for (PhotoRecord& r : records) r.develop_params = std::string("{}");
    const QString chemin = racine.path() + "/figures.vtcat";
    std::vector<qint64> ids;
    {
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        const auto r = c->addPhotosBatch(records, &erreur);
        ASSERT_TRUE(r.ok) << erreur;
        for (const auto& item : r.items) ids.push_back(item.id);
    }
    auto f = std::make_unique<MainWindow>();
    f->resize(1000, 700);
    f->show();
    ASSERT_TRUE(f->openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == int(ids.size()); }, 30000));
    // The figures are taken on a quiet window: the thumbnails' preload of
    // the new catalogue first runs to its end.
    auto* prechargement = f->modele()->findChild<PrechargementVignettes*>(QString(), Qt::FindDirectChildrenOnly);
    if (prechargement != nullptr)
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !prechargement->enMarche(); }, 120000));
    ClientFigures c;
    ASSERT_TRUE(c.connecte());
    QElapsedTimer t;

    // render_preview at 1024 beside the exporter alone with the same recipe,
    // in turns, so that the window's first thumbnails weigh on neither alone.
    const PhotoRecord dngRecord = *f->catalogue()->photoById(ids[0]);
    const exporter::ExportRecipe recette = PilotageLocal::recetteApercu(1024);
    const QString seul = racine.path() + "/seul";
    QDir().mkpath(seul);
    double apercu = 1e12;
    double exporteurSeul = 1e12;
    for (int essai = 0; essai < ech.essais; ++essai) {
        t.start();
        const auto e = exporter::exportPhotoRecipes(dngRecord, {recette}, seul, true, false, nullptr, nullptr);
        exporteurSeul = std::min(exporteurSeul, ms(t));
        ASSERT_TRUE(!e.isEmpty() && e.first().ok);
        t.start();
        const QJsonObject r = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 1024}});
        apercu = std::min(apercu, ms(t));
        ASSERT_TRUE(r.value("ok").toBool()) << r.value("erreur").toString().toStdString();
    }
    // The program's full-size 16-bit TIFF, then vipsthumbnail of it.
    exporter::ExportRecipe tiff;
    QString erreur;
    ASSERT_TRUE(controle::trouverRecette(QStringLiteral("TIFF 16 bits (archive)"), &tiff, &erreur)) << erreur.toStdString();
    tiff.subfolder.clear();
    t.start();
    const auto rt = exporter::exportPhotoRecipes(dngRecord, {tiff}, seul, true, false, nullptr, nullptr);
    const double rendu16 = ms(t);
    ASSERT_TRUE(!rt.isEmpty() && rt.first().ok);
    double vips = -1;
    if (!QStandardPaths::findExecutable("vipsthumbnail").isEmpty()) {
        vips = 1e12;
        for (int essai = 0; essai < std::min(2, ech.essais); ++essai) {
            QProcess p;
            t.start();
            p.start("vipsthumbnail", {rt.first().outputPath, "-s", "1024", "-o", seul + "/vips.png"});
            ASSERT_TRUE(p.waitForFinished(120000));
            vips = std::min(vips, ms(t));
        }
    }

    // export of a few JPEGs with the default recipe, beside the command line once for each.
    QJsonArray cinq;
    for (int i = 1; i <= ech.uneParUne; ++i) cinq.append(ids[size_t(i)]);
    t.start();
    QJsonObject r = c.envoyer("export", {{"output_dir", photos + "/cinq"}, {"photo_ids", cinq}, {"wait_seconds", 300}});
    const double export5 = ms(t);
    ASSERT_EQ(r.value("resultat").toObject().value("state").toString(), "done");
    double ligne5 = -1;
#ifdef ARL_APP_BINARY
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ARL_PREFS_ISOLEES", "1");
        t.start();
        for (int i = 1; i <= ech.uneParUne; ++i) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(
                vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
                {"export", QString::fromStdString(records[size_t(i)].file_path.str()), "--sortie", photos + "/ligne"});
            ASSERT_TRUE(p.waitForFinished(120000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
        ligne5 = ms(t);
    }
#endif

    // export of every copy, export_status while it runs.
    QJsonArray trente;
    for (int i = 1; i <= ech.jpegs; ++i) trente.append(ids[size_t(i)]);
    t.start();
    r = c.envoyer("export", {{"output_dir", photos + "/trente"}, {"photo_ids", trente}});
    const QString tache = r.value("resultat").toObject().value("task_id").toString();
    std::vector<double> statuts;
    QString etat = QStringLiteral("running");
    while (etat == QLatin1String("running")) {
        QElapsedTimer un;
        un.start();
        etat = c.envoyer("export_status", {{"task_id", tache}}).value("resultat").toObject().value("state").toString();
        statuts.push_back(ms(un));
    }
    const double export30 = ms(t);
    EXPECT_EQ(etat, "done");
    std::sort(statuts.begin(), statuts.end());

    // undo_last of a 200-photo pass.
    QJsonArray deuxCents;
    for (int i = 1 + ech.jpegs; i < 1 + ech.jpegs + 200; ++i) deuxCents.append(ids[size_t(i)]);
    r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}}, {"photo_ids", deuxCents}});
    ASSERT_EQ(r.value("resultat").toObject().value("written").toInt(), 200);
    t.start();
    r = c.envoyer("undo_last");
    const double annulation = ms(t);
    EXPECT_EQ(r.value("resultat").toObject().value("restored").toInt(), 200);

    std::printf("[pilotage] render_preview 1024 of the %s DNG: %.0f ms; the exporter alone: %.0f ms (overhead %.0f ms)\n",
                ech.dng, apercu, exporteurSeul, apercu - exporteurSeul);
    std::printf("[pilotage] full-size 16-bit TIFF render: %.0f ms; vipsthumbnail -s 1024 of it: %.0f ms; "
                "ours / vips %.2fx; ours / (vips + our render) %.2fx\n",
                rendu16, vips, vips > 0 ? apercu / vips : 0.0, vips > 0 ? apercu / (vips + rendu16) : 0.0);
    std::printf("[pilotage] export of %d JPEGs: %.0f ms; the command line once for each: %.0f ms (%.2fx)\n",
                ech.uneParUne, export5, ligne5, ligne5 > 0 ? export5 / ligne5 : 0.0);
    std::printf("[pilotage] export of %d JPEGs: %.0f ms; export_status while it ran: median %.2f ms, worst %.2f ms (%zu)\n",
                ech.jpegs, export30, statuts[statuts.size() / 2], statuts.back(), statuts.size());
    std::printf("[pilotage] undo_last of a 200-photo pass: %.0f ms\n", annulation);
    EXPECT_LE(apercu - exporteurSeul, 3000.0);
    EXPECT_LE(statuts[statuts.size() / 2], 50.0);
    EXPECT_LE(annulation, 5000.0);
    f.reset();
    qunsetenv("ARL_CONTROLE_DOSSIER");
}

TEST(PilotageFigures, PreviewExportAndUndoOnASmallDng) { figures({"1500x1000", 1, 2, 1}); }

TEST(PilotageFigures, DISABLED_PreviewExportAndUndoBesideTheirPeers) { figures({"6000x4000", 4, 30, 5}); }

}  // namespace figurespilotage
}  // namespace vantorel
