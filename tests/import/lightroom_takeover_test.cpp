// The Lightroom settings taken over at import: where they are found (the
// RAW+JPEG pair sharing one sidecar), the completion under the import's
// render version, the life of a photo taken over when new and imported
// again, and the worded summary.
#include "import/lightroom_takeover.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "import/import_worker.h"
#include "metadata/embedded_xmp.h"
#include "tests/import/worker_support.h"

using namespace vantorel;
using namespace arl_import;

namespace {

// A no-break space (U+00A0), which the messages put before a colon or semicolon. An ordinary space
// looks the same on screen but makes the comparisons fail.
const QString kNb = QString(QChar(0x00A0));

// In place, one photo per call, the way the worker hands it over.
struct Atelier {
    // Has to stay above catalogue: the catalogue is created inside this folder, and members are
    // destroyed in reverse order, so it is released before the folder is deleted.
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue = nouveauCatalogue(dossier);

    // Doubles as a lookup: for a path already in the catalogue addPhoto reports it through deja
    // and gives the id of the known photo. The tests rely on this to get the id after an import.
    qint64 inserer(const QString& chemin, bool* existait = nullptr) {
        PhotoRecord r;
        r.file_path = chemin.toStdString();
        r.file_name = QFileInfo(chemin).fileName().toStdString();
        r.ext = QFileInfo(chemin).suffix().toLower().toStdString();
        r.width = 3000;
        r.height = 2000;
        bool deja = false;
        const std::optional<std::int64_t> id = catalogue->addPhoto(r, nullptr, &deja);
        EXPECT_TRUE(id);
        if (existait) *existait = deja;
        // A failed insertion is recorded by the EXPECT above; -1 lets the helper return without
        // reading an empty optional.
        return id.value_or(-1);
    }

    // One import of the file: new photos get their extras, known ones the
    // takeover of existing photos.
    BilanReglagesLightroom importer(const QString& chemin, bool reprendre = true) {
        ImportOptions o;
        o.reprendreLightroom = reprendre;
        // A new worker for each call, so the returned summary counts this one import and nothing
        // from earlier ones.
        ImportWorker w(catalogue, o);
        bool existait = false;
        // The insertion comes first because both routes need an id and a stored record; whether
        // the path was already known then picks the route.
        const qint64 id = inserer(chemin, &existait);
        const std::optional<PhotoRecord> r = catalogue->photoById(id);
        QList<QString> erreurs;
        if (existait)
            w.reprendreLightroomSurPhotoExistante(id, chemin, *r);
        else
            w.applyNewPhotoExtras(id, chemin, chemin, *r, erreurs);
        // The list is passed on the new-photo route alone, so for a known photo this check holds
        // by itself.
        EXPECT_TRUE(erreurs.isEmpty());
        return w.bilanLightroom;
    }
};

}  // namespace

// A sidecar that is a FIFO, a link to a device or larger than its bound is
// passed over at once: the import goes on with the file's own packet.
TEST(LightroomTakeover, ASidecarThatIsNoRegularFileWithinItsBoundIsPassedOver) {
    if (!donneesPresentes("sidecars/IMG_5910.jpg")) GTEST_SKIP() << "test data missing";
    application();
    QTemporaryDir d;
    std::string e;
    // A wrong read would hang here more than fail: opening a FIFO for reading waits until someone
    // writes to it, and /dev/zero has no end. The third case is an ordinary file that is just too
    // large.
    const struct {
        const char* nom;
        std::function<bool(const QString&)> faire;
    } cas[] = {
        {"tube", [](const QString& x) { return ::mkfifo(QFile::encodeName(x).constData(), 0600) == 0; }},
        {"zero", [](const QString& x) { return ::symlink("/dev/zero", QFile::encodeName(x).constData()) == 0; }},
        {"geant",
         [](const QString& x) {
             QFile f(x);
             // 17 << 20 is 17,825,792 bytes, one MiB above the bound of 16,777,216. Growing the
             // file with resize avoids writing that much data.
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(17) << 20);  // sparse, beyond 16 MiB
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case has its own folder, named after it, so its p.xmp cannot be taken for the
        // sidecar of another case's p.jpg.
        const QString photo = copierDonnee("sidecars/IMG_5910.jpg", d.filePath(QStringLiteral("%1/p.jpg").arg(c.nom)));
        ASSERT_TRUE(c.faire(d.filePath(QStringLiteral("%1/p.xmp").arg(c.nom))));
        // The expected text is the packet read straight from the copied JPEG, which shows that
        // nothing of the sidecar got through.
        EXPECT_EQ(xmpLightroomPour(photo), metadata::readEmbeddedXmpPacket(photo.toStdString(), &e));
    }
}

TEST(LightroomTakeover, FindsTheBlockThatBelongsToTheFile) {
    if (!donneesPresentes("sidecars/IMG_5910.jpg") || !donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG"))
        GTEST_SKIP() << "test data missing";
    application();
    QTemporaryDir d;
    // A sidecar without Camera Raw settings does not hide the packet inside
    // the JPEG.
    const QString exporte = copierDonnee("sidecars/IMG_5910.jpg", d.filePath(QStringLiteral("a/IMG_5910.jpg")));
    // This sidecar holds a rating and nothing in the Camera Raw namespace, so the search must go
    // on to the packet in the JPEG.
    ecrireTexte(d.filePath(QStringLiteral("a/IMG_5910.xmp")),
                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\"/>"
                "</rdf:RDF></x:xmpmeta>");
    std::string e;
    EXPECT_EQ(xmpLightroomPour(exporte), metadata::readEmbeddedXmpPacket(exporte.toStdString(), &e));
    // The equality above would also hold if both sides were empty; this shows that a real Camera
    // Raw block was found.
    EXPECT_NE(xmpLightroomPour(exporte).find("camera-raw-settings"), std::string::npos);

    // A PNG and a HEIC are never searched inside; a file without anything
    // gives nothing.
    const QString png = copierDonnee("sidecars/IMG_5910.jpg", d.filePath(QStringLiteral("b/x.png")));
    const QString heic = copierDonnee("sidecars/IMG_5910.jpg", d.filePath(QStringLiteral("b/y.heic")));
    // This JPEG has no Camera Raw settings of its own, which is why the tests below can use it
    // with a sidecar, or with none, and know where a block came from.
    const QString nu = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", d.filePath(QStringLiteral("b/z.jpg")));
    EXPECT_EQ(xmpLightroomPour(png), "");
    EXPECT_EQ(xmpLightroomPour(heic), "");
    EXPECT_EQ(xmpLightroomPour(nu), "");

    // A RAW+JPEG pair shares pair.xmp; a block that names its RAW file is the
    // RAW's only, in attribute and in element form.
    const struct {
        // Put into the block as an attribute. When it is empty the block names no file, and both
        // halves of the pair may use it.
        QByteArray nomme;
        bool pourJpeg, pourRaw;
    } cas[] = {
        {"crs:RawFileName=\"pair.dng\"", false, true},
        {"crs:RawFileName=\"pair.jpg\"", true, false},
        {"", true, true},
    };
    const QString jpeg = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", d.filePath(QStringLiteral("c/pair.jpg")));
    const QString raw = d.filePath(QStringLiteral("c/pair.dng"));
    // Text in place of a RAW image: the block has to come from the sidecar, without the RAW file
    // being decoded.
    ecrireTexte(raw, "not read");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nomme.toStdString());
        // Overwrites the same pair.xmp for each case, so the name inside the block is all that
        // changes.
        ecrireTexte(d.filePath(QStringLiteral("c/pair.xmp")), xmpCameraRaw(c.nomme));
        EXPECT_EQ(!xmpLightroomPour(jpeg).empty(), c.pourJpeg);
        EXPECT_EQ(!xmpLightroomPour(raw).empty(), c.pourRaw);
    }
    QByteArray element = xmpCameraRaw();
    // Opens the self-closed Description to give it a child element. The pattern must match the end
    // of xmpCameraRaw() exactly: otherwise replace changes nothing, the block names no file, and
    // the JPEG check below fails because the JPEG gets it too.
    element.replace("/>\n </rdf:RDF>", "><crs:RawFileName>pair.dng</crs:RawFileName></rdf:Description>\n </rdf:RDF>");
    ecrireTexte(d.filePath(QStringLiteral("c/pair.xmp")), element);
    EXPECT_EQ(xmpLightroomPour(jpeg), "");
    EXPECT_NE(xmpLightroomPour(raw), "");
}

// Starts from translated settings and an import version, and checks which render version is stored
// and whether a reason is given when the wanted rendering cannot be had.
TEST(LightroomTakeover, CompletionUnderTheImportsRenderVersion) {
    if (!donneesPresentes("raw/colorchart.dng")) GTEST_SKIP() << "test data missing";
    application();
    const QString dng = donneesTest("raw/colorchart.dng");
    const QString jpeg = donneesTest("sidecars/IMG_5910.jpg");
    // Carries version 13 and a look id, and the import asks for 13 as well; the result must still
    // be 9, which shows that the look outweighs both.
    engine::DevelopParams look;
    look.renderVersion = 13;
    look.profilLookId = "look-sha256:abc";
    engine::DevelopParams standard;
    standard.renderVersion = 10;
    // versionImport is what the import options ask for and versionAttendue what the stored text
    // must say. They differ in the look case and for the refused JPEG (13 to 9) and agree in the
    // other two (10 and 11).
    struct Cas {
        const char* nom;
        engine::DevelopParams params;
        int versionImport;
        QString chemin;
        int versionAttendue;
        bool messageAttendu;
    };
    const Cas cas[] = {
        // A look of its own keeps the program's rendering, without camera rendering.
        {"look", look, 13, dng, 9, false},
        // Camera rendering refused for a JPEG: version 9 and the reason.
        {"boitier refuse", engine::DevelopParams{}, 13, jpeg, 9, true},
        // Lightroom's rendering needs the camera's Adobe Standard profile,
        // which this machine does not have: the version stays, the reason is told.
        {"sans profil Adobe", standard, 10, dng, 10, true},
        {"version reprise", engine::DevelopParams{}, 11, dng, 11, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ImportOptions o;
        o.versionRendu = c.versionImport;
        // A recognisable choice that must show up in all four results, whatever becomes of the
        // render version.
        o.dematricage = QStringLiteral("vng");
        std::string message;
        const std::string json = finaliserReglagesLightroom(c.params, o, c.chemin, &message);
        engine::DevelopParams lu;
        // Reads the settings back from the JSON text, since that is what gets stored, and not from
        // the parameters passed in.
        ASSERT_TRUE(engine::fromJson(json, &lu, nullptr));
        EXPECT_EQ(lu.renderVersion, c.versionAttendue);
        EXPECT_EQ(lu.demosaic, "vng");
        // Neither camera profile field may be filled in any case, even where version 10 or 11 is
        // kept.
        EXPECT_TRUE(lu.cameraProfile.boitierTramevoile.empty());
        EXPECT_TRUE(lu.cameraProfile.dcp.empty());
        // Checks here just whether there is a reason; the wording of two of them is checked after
        // the loop.
        EXPECT_EQ(!message.empty(), c.messageAttendu) << message;
    }
    std::string message;
    // Depends on the machine: the Adobe Standard profile for this camera must not be installed.
    EXPECT_FALSE(contexteCouleurAdobe(dng.toStdString(), &message));
    EXPECT_NE(message.find("introuvable sur cette machine"), std::string::npos) << message;
    // rfind with position 0 tests for a prefix. The camera's name that follows is left open.
    EXPECT_EQ(message.rfind("profil Adobe Standard du ", 0), 0u) << message;
    // The JPEG fails earlier than the DNG did: its colour context cannot be read at all, so the
    // message starts differently.
    EXPECT_FALSE(contexteCouleurAdobe(jpeg.toStdString(), &message));
    EXPECT_EQ(message.rfind("contexte couleur illisible (", 0), 0u) << message;
}

// A photo taken over when new is recognised by the next import of its file
// and left alone without being counted; an edit here makes it count as
// already edited.
TEST(LightroomTakeover, NewPhotoTakenOverThenImportedAgain) {
    if (!donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG")) GTEST_SKIP() << "test data missing";
    application();
    Atelier a;
    const QString f = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", a.dossier.filePath(QStringLiteral("p/DSC_0010.JPG")));
    // The sidecar is paired by base name: DSC_0010.xmp belongs to DSC_0010.JPG.
    ecrireTexte(a.dossier.filePath(QStringLiteral("p/DSC_0010.xmp")), xmpCameraRaw());

    const BilanReglagesLightroom premier = a.importer(f);
    EXPECT_EQ(premier.reprises, 1);
    // The photo was new, so it counts among the takeovers but not among those of photos already in
    // the catalogue.
    EXPECT_EQ(premier.reprisesExistantes, 0);
    const qint64 id = a.inserer(f);
    const std::vector<Catalog::DevelopHistoryEntry> h = a.catalogue->developHistory(id, -1);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_TRUE(estLibelleRepriseLightroom(h[0].label));
    // The history entry and the photo must hold the same text, so that the entry describes the
    // photo's present state.
    EXPECT_EQ(h[0].params_json, a.catalogue->photoById(id)->develop_params.str());
    engine::DevelopParams repris;
    ASSERT_TRUE(engine::fromJson(h[0].params_json, &repris, nullptr));
    // An exposure of 0.5 is what the sidecar's block gives once translated; it shows that the
    // settings came through and not just the label.
    EXPECT_NEAR(repris.exposure, 0.5, 1e-9);

    const BilanReglagesLightroom second = a.importer(f);
    // An empty summary means that no counter with a sentence of its own went up, "already edited"
    // included.
    EXPECT_EQ(texteBilanReglagesLightroom(second), QString());
    EXPECT_TRUE(second.details.isEmpty());

    engine::DevelopParams edite = repris;
    edite.exposure = 1.5;
    const std::string jsonEdite = engine::toJson(edite);
    // An edit made in the program touches two places, the settings and the history; the test
    // writes both before importing again.
    ASSERT_TRUE(a.catalogue->setDevelopParams(id, jsonEdite));
    ASSERT_TRUE(a.catalogue->appendDevelopHistory(id, jsonEdite, "Exposition"));
    const BilanReglagesLightroom troisieme = a.importer(f);
    EXPECT_EQ(troisieme.dejaRetouchees, 1);
    EXPECT_EQ(troisieme.details, QList<QString>{QStringLiteral("DSC_0010.JPG") + kNb +
                                                QStringLiteral(": déjà retouchée dans Ardelune, laissée telle quelle")});
    // The third import must leave the edited text as it was, byte for byte, with exposure 1.5 and
    // not 0.5.
    EXPECT_EQ(a.catalogue->photoById(id)->develop_params.str(), jsonEdite);
}

TEST(LightroomTakeover, ExistingPhotos) {
    if (!donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG")) GTEST_SKIP() << "test data missing";
    application();
    struct Cas {
        // Each row sets up a photo already in the catalogue, imports it once, and gives the
        // counters expected afterwards.
        const char* nom;
        std::string reglages;  // the photo's develop text before the import
        // baseline records the settings as the ones an import gave, instantane adds a snapshot,
        // reprendre is the import option, and avecXmp writes the sidecar.
        bool baseline, instantane, reprendre, avecXmp;
        int reprises, dejaRetouchees, optionDecochee;
    };
    // The same exposure of 0.3 is used with and without a baseline. With it the settings count as
    // the import's defaults and are replaced; without it they count as the user's work and are
    // kept.
    engine::DevelopParams p;
    p.exposure = 0.3;
    const std::string importe = engine::toJson(p);
    const Cas cas[] = {
        {"vierge", "{}", false, false, true, true, 1, 0, 0},
        {"defauts de l'import", importe, true, false, true, true, 1, 0, 0},
        {"sans baseline", importe, false, false, true, true, 0, 1, 0},
        {"un instantane", "{}", false, true, true, true, 0, 1, 0},
        {"option decochee", "{}", false, false, false, true, 0, 0, 1},
        {"sans reglages Lightroom", "{}", false, false, false, false, 0, 0, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Atelier a;
        const QString f =
            copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", a.dossier.filePath(QStringLiteral("p/DSC_0010.JPG")));
        // Inserting the photo here makes the later import find it known, which sends it down the
        // route for existing photos.
        const qint64 id = a.inserer(f);
        ASSERT_TRUE(a.catalogue->setDevelopParams(id, c.reglages));
        if (c.baseline) {
            ASSERT_TRUE(a.catalogue->recordImportDevelopBaseline(id, c.reglages));
        }
        if (c.instantane) {
            ASSERT_TRUE(a.catalogue->createSnapshot(id, "avant", c.reglages));
        }
        // With no sidecar there is nothing to take over, so the last case must not count a photo
        // as set aside by the unchecked option.
        if (c.avecXmp) ecrireTexte(a.dossier.filePath(QStringLiteral("p/DSC_0010.xmp")), xmpCameraRaw());
        const BilanReglagesLightroom b = a.importer(f, c.reprendre);
        EXPECT_EQ(b.reprises, c.reprises);
        // All these photos were known beforehand, so both counters have to be equal.
        EXPECT_EQ(b.reprisesExistantes, c.reprises);
        EXPECT_EQ(b.dejaRetouchees, c.dejaRetouchees);
        EXPECT_EQ(b.optionDecochee, c.optionDecochee);
        const std::string apres = a.catalogue->photoById(id)->develop_params.str();
        if (c.reprises > 0) {
            // A takeover must change the text and leave one labelled history entry; the other
            // cases must not alter the text at all.
            EXPECT_NE(apres, c.reglages);
            const auto h = a.catalogue->developHistory(id, -1);
            ASSERT_EQ(h.size(), 1u);
            EXPECT_TRUE(estLibelleRepriseLightroom(h[0].label));
        } else {
            EXPECT_EQ(apres, c.reglages);
        }
    }
}

TEST(LightroomTakeover, RefusedTranslationIsCountedWithItsReason) {
    if (!donneesPresentes("sidecars/IMG_5910.jpg")) GTEST_SKIP() << "test data missing";
    application();
    Atelier a;
    const QString f = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", a.dossier.filePath(QStringLiteral("p/x.jpg")));
    // Such settings are already in the pixels of an exported file, and applying them again would
    // double their effect. The photo is counted as not translated, with the reason in the details.
    ecrireTexte(a.dossier.filePath(QStringLiteral("p/x.xmp")), xmpCameraRaw("crs:AlreadyApplied=\"True\""));
    const BilanReglagesLightroom b = a.importer(f);
    EXPECT_EQ(b.reprises, 0);
    EXPECT_EQ(b.xmpNonTraduits, 1);
    ASSERT_EQ(b.details.size(), 1);
    EXPECT_EQ(b.details[0], QStringLiteral("x.jpg") + kNb +
                                QStringLiteral(": réglages déjà appliqués aux pixels par Lightroom (fichier exporté)"));
    // The photo still has the empty settings it was inserted with; inserer serves here just to
    // find its id.
    EXPECT_EQ(a.catalogue->photoById(a.inserer(f))->develop_params.str(), "{}");
}

TEST(LightroomTakeover, SummaryText) {
    application();
    const QString nb = kNb;
    BilanReglagesLightroom trois;
    trois.reprises = 3;
    trois.reprisesExistantes = 1;
    trois.avecIgnores = 1;
    BilanReglagesLightroom option;
    option.optionDecochee = 1;
    BilanReglagesLightroom profil;
    // Alone, this counter gives no sentence: the missing profile is mentioned when settings were
    // in fact taken over, as repriseSansProfil below shows with one of each.
    profil.sansProfilAdobe = 2;
    BilanReglagesLightroom retouchees;
    retouchees.dejaRetouchees = 2;
    retouchees.xmpNonTraduits = 1;
    BilanReglagesLightroom repriseSansProfil;
    repriseSansProfil.reprises = 1;
    repriseSansProfil.sansProfilAdobe = 1;
    const struct {
        // Points at the summaries above, which therefore have to outlive the table. Between them
        // the rows cover singular and plural, and two sentences joined by a space.
        const BilanReglagesLightroom* bilan;
        QString texte;
    } cas[] = {
        {&trois, QStringLiteral("Réglages Lightroom repris sur 3 photos, dont 1 déjà au catalogue. "
                                "1 photo avec des réglages ignorés.")},
        {&option, QStringLiteral("1 photo avec des réglages Lightroom laissés de côté (option décochée).")},
        {&profil, QString()},
        {&retouchees, QStringLiteral("2 photos déjà retouchées dans Ardelune") + nb +
                          QStringLiteral(": réglages Lightroom non repris. 1 photo avec un XMP Lightroom non traduit.")},
        {&repriseSansProfil, QStringLiteral("Réglages Lightroom repris sur 1 photo. 1 photo sans profil Adobe Standard "
                                            "sur cette machine") +
                                 nb + QStringLiteral(": rendu Ardelune au lieu du rendu de Lightroom.")},
    };
    for (const auto& c : cas) EXPECT_EQ(texteBilanReglagesLightroom(*c.bilan), c.texte);

    lrcat::DevelopTranslation t;
    // The two lists are worded differently in the detail line: faithful settings are counted ("2
    // fidèles"), approximated ones are named. Nothing is ignored, so no part about that appears
    // and avecIgnores stays 0.
    t.mapped = {"Exposure2012", "Contrast2012"};
    t.approximated = {"Clarity2012", "Dehaze"};
    BilanReglagesLightroom b;
    // The last argument says that the photo was already in the catalogue, which is why reprises
    // and reprisesExistantes both go up by one.
    noterRepriseLightroom(b, QStringLiteral("a.nef"), t, true);
    EXPECT_EQ(b.reprises, 1);
    EXPECT_EQ(b.reprisesExistantes, 1);
    // Counts photos and not settings: two approximated settings still add one.
    EXPECT_EQ(b.avecApproximations, 1);
    EXPECT_EQ(b.avecIgnores, 0);
    EXPECT_EQ(b.details, QList<QString>{QStringLiteral("a.nef") + nb + QStringLiteral(": 2 fidèles") + nb +
                                        QStringLiteral("; approchés") + nb + QStringLiteral(": Clarity2012, Dehaze")});
}
