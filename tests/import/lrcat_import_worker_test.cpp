/*
 * Runs Lightroom imports synchronously through LrcatImportWorker::run() and checks the outcome in
 * the worker's report, its signals, the saved text reports and the settings stored in the
 * catalogue. The base fixture opens a fresh catalogue in a temporary folder where the text reports
 * also land, so counting files there tells how many were saved. PasseMasques builds on it with a
 * photo that has three unfilled raster components, and calls calculerMasquesIAEnAttente directly
 * with stub models instead of going through a worker. Two tests redirect TMPDIR to a folder of
 * their own, so that private copies left behind can be counted. When sample data is absent, the
 * tests that need it skip or leave out the cases concerned.
 */
#include "import/lrcat_import_worker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/import/import_test_support.h"
#include "tests/import/lightroom/cloud_fixture.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using lrcat::MasqueIAACalculer;

const fs::path kLrcat = fs::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat";
const fs::path kJpeg = fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D90_DSC_0010.JPG";

class TravailLightroom : public testing::Test {
protected:
    void SetUp() override {
        arl_import::application();
        // Checked before the catalogue is opened, because its file is created inside this folder.
        ASSERT_TRUE(dossier.isValid());
        std::string erreur;
        catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.filePath("cible.vtcat").toStdString(), &erreur));
        ASSERT_TRUE(catalogue) << erreur;
    }
    // The count covers the whole life of the test, so a test with several runs must compare it
    // with a running total, not with one.
    int rapportsTextes() const {
        return int(QDir(dossier.path()).entryList({QStringLiteral("Rapport Lightroom *.txt")}, QDir::Files).size());
    }
    QTemporaryDir dossier;
    // Declared after dossier on purpose to keep: members are destroyed in reverse order, so this
    // handle is released before the folder holding its file is deleted.
    std::shared_ptr<Catalog> catalogue;
};

TEST_F(TravailLightroom, FinishedOnceOnEveryPath) {
    // erreur is the expected start of the report's error, not the whole text.
    const struct {
        QString source;
        bool ok;
        const char* erreur;
    } cas[] = {
        {QString::fromStdString(kLrcat.string()), true, ""},
        {dossier.filePath("absent.lrcat"), false, "Catalogue Lightroom introuvable : "},
        // Without the replacement nothing is read: both run the cloud import
        // over no photo.
        {QStringLiteral("/x/Bibliotheque.MCAT"), true, ""},
        {QStringLiteral("::base-v8"), true, ""},
    };
    int rapports = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.source.toStdString());
        // The skip comes before the counter is raised, so the expected number of reports stays in
        // step with the runs that really took place. Without the sample, the absent.lrcat case
        // still runs.
        if (c.ok && !fs::exists(kLrcat)) continue;
        LrcatImportWorker w(catalogue, c.source, {});
        // Both spies must be attached before run(): a spy records just the signals emitted after
        // its creation, and run() works on this thread and returns when the import has ended.
        QSignalSpy fini(&w, &LrcatImportWorker::finished);
        QSignalSpy avance(&w, &LrcatImportWorker::progress);
        w.run();
        EXPECT_EQ(fini.count(), 1);
        EXPECT_EQ(w.report.ok, c.ok) << w.report.error;
        // rfind with position 0 is a prefix test. An empty prefix matches at 0 whatever the error
        // holds, so for the successful cases the ok flag above is what decides.
        EXPECT_EQ(w.report.error.rfind(c.erreur, 0), 0u) << w.report.error;
        // Saved once, by the worker, on every path.
        EXPECT_FALSE(w.report.textReportPath.empty());
        // Reports pile up in the same folder, hence the pre-increment: the first run expects 1,
        // the second 2, and so on. A second save by one run, or none, breaks the equality.
        EXPECT_EQ(rapportsTextes(), ++rapports);
        // The two cloud cases stop here, as they have no photo to count.
        if (c.ok && c.source.endsWith(QLatin1String(".lrcat"))) {
            EXPECT_EQ(w.report.photosAdded, 4);
            EXPECT_FALSE(w.catalogVersion.isEmpty());
            ASSERT_FALSE(avance.isEmpty());
            EXPECT_EQ(avance.last().at(2).toString(), QStringLiteral("Terminé"));
        }
    }
}

// TMPDIR pointed at a folder of the test for its duration.
class TmpdirDuTest {
public:
    // The old value is copied into a string before setenv, since the pointer from getenv may no
    // longer be valid once the variable changes. No value leaves avant_ empty, which the
    // destructor tells apart from an empty TMPDIR.
    explicit TmpdirDuTest(const QString& dossier) {
        if (const char* t = std::getenv("TMPDIR")) avant_ = t;
        ::setenv("TMPDIR", dossier.toLocal8Bit().constData(), 1);
    }
    // An unset variable is unset again rather than restored as an empty string, so later tests in
    // the process see the environment they would have had.
    ~TmpdirDuTest() {
        if (avant_) ::setenv("TMPDIR", avant_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> avant_;
};

// Counts folders by name pattern directly under the given folder, hidden ones included; it does
// not look into subfolders.
int copiesPrivees(const QString& dossier) {
    return int(QDir(dossier).entryList({QStringLiteral("arl-lrcat-*")}, QDir::Dirs | QDir::Hidden).size());
}

// A catalogue whose 64 develop texts each inflate to 64 MiB: every text is
// refused by its declared length, reported, and the photos imported.
TEST_F(TravailLightroom, ZlibBombTextsAreRefusedOneByOneAndReported) {
    const fs::path hostile = fs::path(ARL_TESTDATA_DIR) / "hostile" / "lrcat_develop_texts_zlib_bombs.lrcat";
    if (!fs::exists(hostile)) GTEST_SKIP() << "catalogue hostile absent : " << hostile;
    QTemporaryDir tmp;
    // Declared after tmp, so it is destroyed first: TMPDIR has its former value again before the
    // folder it pointed to disappears.
    TmpdirDuTest t(tmp.path());
    lrcat::LrImportOptions o;
    o.archiveDir = dossier.filePath("archives").toStdString();
    LrcatImportWorker w(catalogue, QString::fromStdString(hostile.string()), o);
    w.run();
    ASSERT_TRUE(w.report.ok) << w.report.error;
    EXPECT_EQ(w.report.photosAdded, 4);
    // The 64 texts split into 4 refusals carried by the photos themselves and 60 warnings: 4 + 60
    // = 64, so no text goes unreported. The photos still count as added, because a refused text
    // costs the settings and not the photo.
    EXPECT_EQ(w.report.refusedOrFailed, 4);
    // Adds one per photo whose error quotes both the declared size and the limit, so a photo
    // refused for another reason would leave the sum below 4.
    int refusees = 0;
    for (const auto& p : w.report.photos)
        refusees += p.error.find("texte de 64 Mo, au-delà de la borne de 16 Mo") != std::string::npos;
    EXPECT_EQ(refusees, 4);
    ASSERT_EQ(w.report.warnings.size(), 60u);
    EXPECT_NE(w.report.warnings[0].find("étape d'historique « step"), std::string::npos) << w.report.warnings[0];
    EXPECT_EQ(copiesPrivees(tmp.path()), 0);
}

// An import that runs out of memory ends with its reason in the report,
// and its private copy is removed: the worker catches the failure.
TEST_F(TravailLightroom, OutOfMemoryEndsTheImportWithItsReasonAndNoCopyLeft) {
    if (!fs::exists(kLrcat)) GTEST_SKIP() << "catalogue Lightroom absent";
    // One develop text within its bounds whose table takes about 200 MB.
    std::string grand = "s = {";
    // 999999 entries of 4 characters, plus 5 to open and 1 to close, make 4,000,002 characters.
    // That is well under the 16 MB limit quoted in the test above, so the text is accepted and
    // memory runs out later, while its table is built.
    for (int i = 0; i < 999999; ++i) grand += "a=1,";
    grand += "}";
    const QString lrcat = dossier.filePath("grand.lrcat");
    ASSERT_TRUE(lrcat::testlr::fabriquerCatalogue(
        lrcat.toStdString(), lrcat::testlr::photoSql(1, "/r/", "", "un", "jpg") +
                                 "INSERT INTO Adobe_imageDevelopSettings(id_local, image, text) VALUES(1, 1, " +
                                 lrcat::testlr::blobSql(lrcat::testlr::blobCompresse(grand)) + ");"));
    QTemporaryDir tmp;
    TmpdirDuTest t(tmp.path());
    lrcat::LrImportOptions o;
    o.recoveryArchive = false;
    // The limit is set in a child process because it would otherwise bind the rest of the test
    // program. The child answers through its exit code, as its memory, and with it any gtest
    // failure, is not shared with the parent. It leaves by _exit on every branch, which skips
    // destructors and exit handlers; otherwise it would delete the temporary folders the parent
    // still uses.
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        // The address space this process has, and 64 MB more.
        std::ifstream etat("/proc/self/status");
        std::string ligne;
        rlim_t vm = 0;
        // The value follows the 7 characters of "VmSize:" and is in kB; stoull skips the blanks
        // and stops at the unit. A line giving 300000 kB yields 300000 x 1024 = 307,200,000 bytes.
        while (std::getline(etat, ligne))
            if (ligne.rfind("VmSize:", 0) == 0) vm = rlim_t(std::stoull(ligne.substr(7))) * 1024;
        // Soft and hard limits are equal. With the figure above the ceiling is 307,200,000 +
        // 67,108,864 = 374,308,864 bytes, too little for a table of about 200 MB.
        const rlimit borne{vm + (rlim_t(64) << 20), vm + (rlim_t(64) << 20)};
        // A size still at 0 means the line was not found, and the limit would then lie below what
        // the process already uses. Code 10 keeps such a setup failure apart from an import
        // failure.
        if (vm == 0 || ::setrlimit(RLIMIT_AS, &borne) != 0) ::_exit(10);
        LrcatImportWorker w(catalogue, lrcat, o);
        w.run();
        if (w.report.ok) ::_exit(11);
        if (w.report.error.rfind("mémoire insuffisante", 0) != 0) ::_exit(12);
        ::_exit(copiesPrivees(tmp.path()) == 0 ? 0 : 13);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
    // An uncaught allocation failure would abort the child and show up here.
    ASSERT_TRUE(WIFEXITED(statut)) << "signal " << (WIFSIGNALED(statut) ? WTERMSIG(statut) : 0);
    EXPECT_EQ(WEXITSTATUS(statut), 0);  // 11: imported, 12: another error, 13: a copy left
}

// A cloud library whose one photo is the catalogue's: the replacement runs
// on a second connection under the catalogue's write suspension, and is
// refused while another import holds it.
TEST_F(TravailLightroom, CloudLibraryReplacesTheProvenPhotoUnderTheSuspension) {
    if (!fs::exists(kJpeg)) GTEST_SKIP() << "JPEG absent";
    const fs::path originaux = fs::path(dossier.path().toStdString()) / "originaux";
    fs::create_directories(originaux);
    fs::copy_file(kJpeg, originaux / "DSC_0010.JPG");
    PhotoRecord r;
    // The record and the cloud asset written below share the file name and the capture time,
    // written 2021-06-25T10:35:42 here and 2021:06:25 10:35:42 in the asset. Changing one without
    // the other breaks the match the test relies on.
    r.file_path = SharedText((originaux / "DSC_0010.JPG").string());
    r.file_name = SharedText("DSC_0010.JPG");
    r.captured_at = SharedText("2021-06-25T10:35:42");
    std::string erreur;
    const auto id = catalogue->addPhoto(r, &erreur);
    ASSERT_TRUE(id) << erreur;
    // Kept as a string of its own, to compare with the catalogue after the refused run.
    const std::string avant = catalogue->photoById(*id)->develop_params.str();
    const fs::path mcat = lrcat::testcloud::ecrireBibliotheque(
        fs::path(dossier.path().toStdString()) / "Bibliotheque.lrlibrary",
        {{"a1", "asset", "image",
          lrcat::testcloud::assetExif("DSC_0010.JPG", "2021:06:25 10:35:42", lrcat::testcloud::xmpNonApplique())}});
    lrcat::LrImportOptions options;
    options.replaceExistingSettings = true;
    options.archiveDir = dossier.filePath("archives").toStdString();

    {
        // Stands for another import in progress. The suspension lasts until the end of this block,
        // and the second run below depends on it being over.
        const auto autreImport = catalogue->suspendWritesForImport();
        LrcatImportWorker w(catalogue, QString::fromStdString(mcat.string()), options);
        QSignalSpy fini(&w, &LrcatImportWorker::finished);
        w.run();
        EXPECT_EQ(fini.count(), 1);
        EXPECT_FALSE(w.report.ok);
        EXPECT_EQ(w.report.error, "Catalogue en lecture seule, import refusé");
        EXPECT_FALSE(w.report.textReportPath.empty());
    }
    // A refusal must leave no trace in the catalogue: same settings, and no history entry for the
    // photo.
    EXPECT_EQ(catalogue->photoById(*id)->develop_params.str(), avant);
    EXPECT_TRUE(catalogue->developHistory(*id, 10).empty());

    // Same source and same options as the refused run; the suspension is the one thing that
    // changed, so the success shows it was the cause of the refusal.
    LrcatImportWorker w(catalogue, QString::fromStdString(mcat.string()), options);
    QSignalSpy avance(&w, &LrcatImportWorker::progress);
    w.run();
    ASSERT_TRUE(w.report.ok) << w.report.error;
    EXPECT_FALSE(catalogue->writesSuspended()) << "released when the run ends";
    ASSERT_EQ(w.report.photos.size(), 1u);
    EXPECT_EQ(w.report.photos[0].status, "applied");
    const auto h = catalogue->developHistory(*id, 10);
    // A single history entry for the whole replacement, so one step back covers it.
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].label, "Remplacer par les réglages Lightroom");
    EXPECT_FALSE(w.report.archive.empty());
    EXPECT_FALSE(w.report.textReportPath.empty());
    // The refusal's report, then the plan saved before the write and the outcome.
    EXPECT_EQ(rapportsTextes(), 3);
    // Argument 2 of the progress signal is the phase text. The checks below ask for presence and
    // not for order, so extra phases may come in between.
    QStringList phases;
    for (const auto& a : avance) phases << a.at(2).toString();
    EXPECT_TRUE(phases.contains(QStringLiteral("Vérification de la source Lightroom")));
    EXPECT_TRUE(phases.contains(QStringLiteral("Identification des originaux Lightroom")));
    EXPECT_TRUE(phases.contains(QStringLiteral("Application des réglages Lightroom")));
}

// A photo of the catalogue on a real JPEG whose settings hold a subject, a
// sky and a depth component waiting for their planes.
class PasseMasques : public TravailLightroom {
protected:
    void SetUp() override {
        // The base set-up comes first, since the photo is added to the catalogue it opens.
        TravailLightroom::SetUp();
        if (!fs::exists(kJpeg)) GTEST_SKIP() << "JPEG absent";
        PhotoRecord r;
        r.file_path = kJpeg.string();
        r.file_name = kJpeg.filename().string();
        r.ext = "jpg";
        const auto b = catalogue->addPhotosBatch({r});
        ASSERT_TRUE(b.ok);
        id = b.items[0].id;
        engine::DevelopParams p;
        // The components sit in the second mask while the first stays empty, so code that ignored
        // the offset given in attente would look in the wrong mask and find nothing.
        p.masks.resize(2);
        p.masks[1].components.resize(3);
        for (auto& k : p.masks[1].components) k.type = engine::LocalMask::Type::Raster;
        texte = engine::toJson(p);
        ASSERT_TRUE(catalogue->setDevelopParams(id, texte));
        attente.photoId = id;
        attente.path = kJpeg.string();
        attente.label = "DSC_0010.JPG";
        attente.decalage = 1;
        // The first three numbers are the mask, the component and the genre; 1, 2 and 3 come out
        // as Sujet, Ciel and Profondeur. Mask 0 plus decalage 1 gives masks[1], which the notes,
        // counting from one, call Masque 2.
        attente.masques = {{0, 0, 1, 0, 1, 0}, {0, 1, 2, 0, 1, 0}, {0, 2, 3, 0.2, 0.6, 0.1}};
        report.ok = true;
        report.pendingMasks = {attente};
    }
    // Stub models that fill their plane with one constant. They also check what the pass hands
    // over: three floats per pixel, and a longer side of at most 2048.
    static ModelesMasquesIA modelesPleins() {
        ModelesMasquesIA m;
        const auto plein = [](float v) {
            // v is captured by value because the closure is stored in the returned struct and
            // outlives the call that made it.
            return [v](const std::vector<float>& rgb, int l, int h, std::vector<float>* plan, std::string*) {
                EXPECT_EQ(rgb.size(), std::size_t(l) * std::size_t(h) * 3);
                EXPECT_LE(std::max(l, h), 2048);
                plan->assign(std::size_t(l) * std::size_t(h), v);
                return true;
            };
        };
        m.sujet = plein(0.9f);
        m.ciel = plein(0.8f);
        m.profondeur = plein(0.4f);
        return m;
    }
    std::int64_t id = -1;
    std::string texte;
    lrcat::MasquesIAEnAttente attente;
    lrcat::LrImportReport report;
};

TEST_F(PasseMasques, ModelsWriteTheirPlanesOnce) {
    std::vector<std::tuple<int, int, std::string>> pas;
    calculerMasquesIAEnAttente(*catalogue, report, modelesPleins(),
                               [&](int d, int t, const std::string& ph) { pas.emplace_back(d, t, ph); }, {});
    EXPECT_EQ(report.masksComputed,
              (std::vector<std::string>{"DSC_0010.JPG\u00a0: Masque 2\u00a0: Sujet (calculé)",
                                        "DSC_0010.JPG\u00a0: Masque 2\u00a0: Ciel (calculé)",
                                        "DSC_0010.JPG\u00a0: Masque 2\u00a0: Profondeur (calculé)"}));
    EXPECT_TRUE(report.masksNotComputed.empty());
    // Steps are counted in photos, not masks: three masks of one photo give (0, 1) at the start
    // and (1, 1) at the end.
    EXPECT_EQ(pas, (std::vector<std::tuple<int, int, std::string>>{{0, 1, "Masques Sujet et Ciel"},
                                                                   {1, 1, "Masques Sujet et Ciel"}}));
    // Read back from the catalogue, so the planes are known to be stored and not just listed in
    // the report.
    engine::DevelopParams stocke;
    ASSERT_TRUE(engine::fromJson(catalogue->photoById(id)->develop_params.str(), &stocke, nullptr));
    ASSERT_EQ(stocke.masks.size(), 2u);
    for (const auto& k : stocke.masks[1].components) {
        EXPECT_GT(k.raster.width, 0);
        EXPECT_EQ(k.raster.weights.size(), std::size_t(k.raster.width) * std::size_t(k.raster.height));
    }
    // 0.9 x 255 is 229.5, stored as 230; a conversion that truncates would give 229.
    EXPECT_EQ(stocke.masks[1].components[0].raster.weights[0], 230);  // 0.9 of 255
}

TEST_F(PasseMasques, FailuresAreNotedPerMask) {
    // No model, an empty subject, a small sky, a genre outside 1..3.
    ModelesMasquesIA vides;
    // Progress and cancellation callbacks may both be empty. This pass writes nothing, so the
    // components are still waiting for the second pass below.
    calculerMasquesIAEnAttente(*catalogue, report, vides, {}, {});
    ASSERT_EQ(report.masksNotComputed.size(), 3u);
    EXPECT_EQ(report.masksNotComputed[0], "DSC_0010.JPG\u00a0: Masque 2\u00a0: Sujet (modèle absent)");

    lrcat::LrImportReport r2;
    auto a = attente;
    // Genre 7 has no name of its own: its plane is still computed, and the note falls back to the
    // plain word Masque.
    a.masques = {{0, 0, 1, 0, 1, 0}, {0, 1, 2, 0, 1, 0}, {0, 2, 7, 0, 1, 0}};
    r2.pendingMasks = {a};
    ModelesMasquesIA m = modelesPleins();
    // The model succeeds, but a uniform 0.1 is too weak to count as a subject. The note therefore
    // says none was found, not that the model failed.
    m.sujet = [](const std::vector<float>&, int l, int h, std::vector<float>* p, std::string*) {
        p->assign(std::size_t(l) * std::size_t(h), 0.1f);
        return true;
    };
    // One lit pixel: in a plane of 1000 x 500 it would be 1 in 500,000, or 0.0002 %.
    m.ciel = [](const std::vector<float>&, int l, int h, std::vector<float>* p, std::string*) {
        p->assign(std::size_t(l) * std::size_t(h), 0.0f);
        (*p)[0] = 1;  // far below half a percent
        return true;
    };
    calculerMasquesIAEnAttente(*catalogue, r2, m, {}, {});
    EXPECT_EQ(r2.masksNotComputed, (std::vector<std::string>{"DSC_0010.JPG\u00a0: Masque 2\u00a0: Sujet (aucun sujet trouvé)",
                                                             "DSC_0010.JPG\u00a0: Masque 2\u00a0: Ciel (aucun ciel trouvé)"}));
    EXPECT_EQ(r2.masksComputed, std::vector<std::string>{"DSC_0010.JPG\u00a0: Masque 2\u00a0: Masque (calculé)"});
}

TEST_F(PasseMasques, AnEditDuringThePassIsKept) {
    // The user edits the photo while the models run: nothing is written.
    const std::string edite = engine::toJson(engine::DevelopParams{});
    ModelesMasquesIA m = modelesPleins();
    // The edit lands in the middle of the pass, after the request was made and before its result
    // is written. A pass that did not compare the stored settings again would overwrite it.
    m.profondeur = [&](const std::vector<float>&, int l, int h, std::vector<float>* p, std::string*) {
        EXPECT_TRUE(catalogue->setDevelopParams(id, edite));
        p->assign(std::size_t(l) * std::size_t(h), 0.4f);
        return true;
    };
    calculerMasquesIAEnAttente(*catalogue, report, m, {}, {});
    EXPECT_TRUE(report.masksComputed.empty());
    // The masks of a photo are given up together, including those whose models had nothing to do
    // with the edit.
    ASSERT_EQ(report.masksNotComputed.size(), 3u);
    for (const auto& l : report.masksNotComputed)
        EXPECT_NE(l.find("(réglages modifiés depuis l'import, rien écrit)"), std::string::npos) << l;
    EXPECT_EQ(catalogue->photoById(id)->develop_params.str(), edite);

    // The edited photo holds no such component any more: each mask is noted
    // at once. Cancellation notes every mask, one progress step per photo.
    lrcat::LrImportReport r2;
    auto absent = attente;
    // Its file does not exist, yet the notes must speak of cancellation: that is seen before the
    // photo is opened.
    absent.path = dossier.filePath("absent.jpg").toStdString();
    r2.pendingMasks = {attente, absent};
    int appels = 0;
    std::vector<int> pas;
    // The cancel callback answers no on its first call and yes from the second on. The first photo
    // is thus examined and the second cancelled; with 3 masks each, notes 0 to 2 carry the first
    // reason and 3 to 5 the second.
    calculerMasquesIAEnAttente(*catalogue, r2, modelesPleins(), [&](int d, int, const std::string&) { pas.push_back(d); },
                               [&] { return ++appels > 1; });
    EXPECT_EQ(pas, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(r2.masksNotComputed.size(), 6u);
    EXPECT_NE(r2.masksNotComputed[0].find("(réglages modifiés depuis l'import, rien écrit)"), std::string::npos)
        ;
    EXPECT_NE(r2.masksNotComputed[3].find("(import annulé avant le calcul)"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
