// What a new photo receives after its insertion: the real Lightroom sidecar
// of IMG_5910.jpg (metadata taken, its already-applied block refused, the
// import's keywords merged in with the block left intact), the develop
// defaults by file kind, keywords without duplicates, and a sidecar that
// cannot be written.
#include "import/import_worker.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_preparation.h"
#include "metadata/sidecar.h"
#include "tests/import/worker_support.h"

using namespace vantorel;
using namespace arl_import;

namespace {

// Drives ImportWorker::applyNewPhotoExtras on a catalogue row added by hand, then checks where its
// results land: the catalogue row, the sidecar on disk, the error list and the Lightroom tally.
// Each case builds its own Nouvelle, so rows and files from one never reach another. The photo is
// copied into that temporary folder, because the worker writes its sidecar beside the photo, and a
// starting sidecar must be in place before importer() runs. Tests skip when the test data they
// look for is absent.
bool contient(const std::vector<std::string>& l, const std::string& v) {
    return std::find(l.begin(), l.end(), v) != l.end();
}

// One import: folder, catalogue and the two reports the worker fills. Members are destroyed in
// reverse order, so this reference to the catalogue is dropped before the folder that holds its
// file is removed.
struct Nouvelle {
    QTemporaryDir dossier;
    // Initialised from dossier, so it must stay declared after it.
    std::shared_ptr<Catalog> catalogue = nouveauCatalogue(dossier);
    QList<QString> erreurs;
    BilanReglagesLightroom bilan;

    // Runs only the step that follows insertion: the row is added here with fixed camera and lens
    // values, and no scan or copy takes place. The local record keeps its values from before the
    // extras, so tests read the outcome back with photoById. An iso of 0 stands for a photo
    // without ISO.
    qint64 importer(const QString& chemin, const ImportOptions& o, float iso = 0) {
        PhotoRecord r;
        r.file_path = chemin.toStdString();
        r.file_name = QFileInfo(chemin).fileName().toStdString();
        // The suffix is lower-cased, so Nikon_D90_DSC_0010.JPG is recorded with the extension
        // "jpg".
        r.ext = QFileInfo(chemin).suffix().toLower().toStdString();
        r.camera_make = "Nikon";
        r.camera_model = "D90";
        r.lens = "18-105";
        r.focal_len = 35;
        r.aperture = 5.6f;
        r.iso = iso;
        const std::optional<std::int64_t> id = catalogue->addPhoto(r);
        EXPECT_TRUE(id);
        ImportWorker w(catalogue, o);
        w.applyNewPhotoExtras(*id, chemin, chemin, r, erreurs);
        // Copied out because the worker ends with this call; a second import in the same Nouvelle
        // would replace the tally.
        bilan = w.bilanLightroom;
        return *id;
    }
};

}  // namespace

TEST(NewPhotoExtras, RealLightroomSidecar) {
    if (!donneesPresentes("sidecars/IMG_5910.jpg")) GTEST_SKIP() << "test data missing";
    application();
    Nouvelle n;
    const QString jpeg = copierDonnee("sidecars/IMG_5910.jpg", n.dossier.filePath(QStringLiteral("s/IMG_5910.jpg")));
    // Same folder and base name as the JPEG, which is how the pair is matched. It has to exist
    // before the import below.
    const QString sidecar = copierDonnee("sidecars/IMG_5910.xmp", n.dossier.filePath(QStringLiteral("s/IMG_5910.xmp")));
    ImportOptions o;
    // One keyword with levels, separated by slashes, and one without. The second is also expected
    // exactly once in the sidecar at the end, so a merge that simply appended would show.
    o.keywords = {QStringLiteral("Lieux/USA/Berkeley"), QStringLiteral("Alvin the Squirrel")};
    o.creator = QStringLiteral("Camille Roux");
    o.copyright = QStringLiteral("© 2026 Camille Roux");
    const qint64 id = n.importer(jpeg, o);

    const std::optional<PhotoRecord> p = n.catalogue->photoById(id);
    ASSERT_TRUE(p);
    // importer() leaves rating, title and caption unset in the record, so these values can only
    // have arrived during the extras step.
    EXPECT_EQ(p->rating, 3);
    EXPECT_EQ(p->title.str(), "Squirrel at berkely");
    EXPECT_EQ(p->caption.str(), "Squirrel at berkely");
    // The import's identity wins over the sidecar's creator "Patrik".
    EXPECT_EQ(p->creator.str(), "Camille Roux");
    EXPECT_EQ(p->copyright.str(), "© 2026 Camille Roux");
    // The catalogue must hold both sources together: "Berkley" and "USA" are not among the
    // import's own keywords, while "Lieux/USA/Berkeley" is. The two spellings stay separate
    // keywords.
    const std::vector<std::string> mots = n.catalogue->keywordPathsForPhoto(id);
    for (const char* m : {"Alvin the Squirrel", "Berkley", "USA", "Lieux/USA/Berkeley"})
        EXPECT_TRUE(contient(mots, m)) << m;
    // The block was applied to the pixels by Lightroom: refused, counted,
    // and the photo keeps no develop settings and no baseline.
    EXPECT_EQ(n.bilan.reprises, 0);
    EXPECT_EQ(n.bilan.xmpNonTraduits, 1);
    // Stops the test here if the list is empty, since the next lines index its first entry.
    ASSERT_EQ(n.bilan.details.size(), 1);
    EXPECT_TRUE(n.bilan.details[0].startsWith(QStringLiteral("IMG_5910.jpg"))) << n.bilan.details[0].toStdString();
    EXPECT_TRUE(n.bilan.details[0].contains(QStringLiteral("déjà appliqués aux pixels")));
    // An empty JSON object is how a photo without develop settings reads back.
    EXPECT_EQ(p->develop_params.str(), "{}");
    EXPECT_FALSE(n.catalogue->importDevelopBaseline(id));
    EXPECT_TRUE(n.erreurs.isEmpty()) << n.erreurs.join(u'\n').toStdString();

    // The sidecar took the import's keywords once each and its identity,
    // and kept Lightroom's develop block as it was.
    std::string e;
    // Read again from disk, so what follows tests the file written and not the worker's memory.
    const std::optional<metadata::XmpData> x = metadata::readSidecar(sidecar.toStdString(), &e);
    ASSERT_TRUE(x) << e;
    EXPECT_EQ(std::count(x->keywords.begin(), x->keywords.end(), "Alvin the Squirrel"), 1);
    // A keyword with levels is written in two forms: its last level in the flat list, and the
    // whole path, with bars in place of slashes, in the hierarchical one.
    EXPECT_TRUE(contient(x->keywords, "Berkeley"));
    EXPECT_TRUE(contient(x->hierarchicalKeywords, "Lieux|USA|Berkeley"));
    EXPECT_EQ(x->creator, "Camille Roux");
    EXPECT_EQ(x->rights, "© 2026 Camille Roux");
    EXPECT_EQ(x->rating, 3);
    // The develop block is compared as raw text: a rewrite that kept the values but changed their
    // form, such as "+0.12" to "0.12", would fail.
    const QByteArray texte = lireTexte(sidecar);
    for (const char* crs : {"crs:Temperature=\"4300\"", "crs:Exposure2012=\"+0.12\"", "crs:AlreadyApplied=\"True\"",
                            "crs:RawFileName=\"IMG_5910.jpg\"", "crs:Highlights2012=\"-83\""})
        EXPECT_TRUE(texte.contains(crs)) << crs;
}

// Labels are matched whatever their case, in French or English: "ROUGE" gives red and "purple"
// gives purple. One with no known colour, "Orange", leaves the colour empty.
TEST(NewPhotoExtras, SidecarLabelAndKeywordChoice) {
    if (!donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG")) GTEST_SKIP() << "test data missing";
    application();
    const struct {
        const char* libelle;
        const char* note;
        const char* couleur;
    } cas[] = {
        {"ROUGE", "4", "red"}, {"Bleu", "0", "blue"}, {"Orange", "", ""}, {"purple", "-1", "purple"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.libelle);
        Nouvelle n;
        const QString f = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", n.dossier.filePath(QStringLiteral("k/a.jpg")));
        // An empty note leaves the attribute out altogether, which is a different case from a
        // rating of "0".
        QByteArray note = *c.note ? QByteArray(" xmp:Rating=\"") + c.note + "\"" : QByteArray();
        ecrireTexte(n.dossier.filePath(QStringLiteral("k/a.xmp")),
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\" "
                    "xmp:Label=\"" + QByteArray(c.libelle) + "\"" + note + ">"
                    "<dc:subject><rdf:Bag><rdf:li>plat</rdf:li></rdf:Bag></dc:subject>"
                    "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Haut|Bas</rdf:li></rdf:Bag></lr:hierarchicalSubject>"
                    "</rdf:Description></rdf:RDF></x:xmpmeta>");
        const qint64 id = n.importer(f, ImportOptions{});
        const std::optional<PhotoRecord> p = n.catalogue->photoById(id);
        EXPECT_EQ(p->color_label.str(), c.couleur);
        // Expected ratings are 4 for "4" and 0 for the three others: "0", no attribute, and "-1",
        // which is not stored as a negative number.
        EXPECT_EQ(p->rating, *c.note && c.note[0] != '-' ? std::atoi(c.note) : 0);
        // Only the hierarchical list counts when both are there.
        const std::vector<std::string> mots = n.catalogue->keywordPathsForPhoto(id);
        EXPECT_FALSE(contient(mots, "plat"));
        // Guards the check above, which would also pass if no keyword at all had been read.
        EXPECT_FALSE(mots.empty());
    }
}

// Each row imports one file with one set of options and compares the stored JSON with the expected
// values. The rows differ by file kind, render version, ISO and preset.
TEST(NewPhotoExtras, DevelopDefaultsByFileKind) {
    if (!donneesPresentes("raw/colorchart.dng") || !donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG"))
        GTEST_SKIP() << "test data missing";
    application();
    engine::DevelopParams preset;
    preset.vibrance = 10;
    const QString presetJson = QString::fromStdString(engine::toJson(preset));
    // The fields up to iso are the inputs; the rest is expected. reglages says whether settings
    // are stored at all, baseline whether they are also kept as the import's baseline.
    struct Cas {
        const char* nom;
        const char* fichier;
        int version;
        double exposition;
        bool objectif;
        QString preset;
        float iso;
        bool reglages, baseline;
        int versionAttendue;
        double netteteAttendue, bruitAttendu;
    };
    // A JPEG gets settings only when an option asks for some, and then at version 1 although 13
    // was requested; with a preset it takes the requested 10. At version 10 the raw file gets
    // sharpening 100 at ISO 100 but 50 at ISO 3200, with colour noise at 25 both times. Settings
    // that include a preset have no baseline.
    const Cas cas[] = {
        {"jpeg sans rien", "jpeg/Nikon_D90_DSC_0010.JPG", 13, 0, false, {}, 0, false, false, 0, 0, 0},
        {"jpeg exposition", "jpeg/Nikon_D90_DSC_0010.JPG", 13, 0.5, false, {}, 0, true, true, 1, 0, 0},
        {"jpeg objectif", "jpeg/Nikon_D90_DSC_0010.JPG", 13, 0, true, {}, 0, true, true, 1, 0, 0},
        {"raw iso 100", "raw/colorchart.dng", 10, 0, false, {}, 100, true, true, 10, 100, 25},
        {"raw iso 3200", "raw/colorchart.dng", 10, 0, false, {}, 3200, true, true, 10, 50, 25},
        {"raw sans iso", "raw/colorchart.dng", 1, 0, false, {}, 0, true, true, 1, 50, 25},
        {"raw avec preset", "raw/colorchart.dng", 10, 0, false, presetJson, 100, true, false, 10, 100, 25},
        {"jpeg avec preset", "jpeg/Nikon_D90_DSC_0010.JPG", 10, 0, false, presetJson, 100, true, false, 10, 0, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Nouvelle n;
        const QString f = copierDonnee(c.fichier, n.dossier.filePath(QStringLiteral("d/") + QFileInfo(c.fichier).fileName()));
        ImportOptions o;
        o.versionRendu = c.version;
        o.exposition = c.exposition;
        o.correctionsObjectif = c.objectif;
        o.presetParamsJson = c.preset;
        // Differs from the default "menon", so the check further down shows whether the option was
        // applied.
        o.dematricage = QStringLiteral("vng");
        const qint64 id = n.importer(f, o, c.iso);
        const std::string json = n.catalogue->photoById(id)->develop_params.str();
        if (!c.reglages) {
            EXPECT_EQ(json, "{}");
            EXPECT_FALSE(n.catalogue->importDevelopBaseline(id));
            // Nothing was stored, so there are no parameters to compare.
            continue;
        }
        engine::DevelopParams p;
        ASSERT_TRUE(engine::fromJson(json, &p, nullptr)) << json;
        EXPECT_EQ(p.renderVersion, c.versionAttendue);
        EXPECT_NEAR(p.exposure, c.exposition, 1e-9);
        EXPECT_EQ(p.captureSharpen.amount, c.netteteAttendue);
        EXPECT_EQ(p.detail.colorNoise, c.bruitAttendu);
        if (c.netteteAttendue > 0) {
            EXPECT_EQ(p.captureSharpenRadius, 1.0);
        }
        // No row ends at version 13, the one that carries prepared camera rendering, so this stays
        // empty throughout.
        EXPECT_TRUE(p.cameraProfile.boitierTramevoile.empty());
        // A rendered image without preset keeps the defaults' demosaicing.
        const bool rawOuPreset = QFileInfo(c.fichier).suffix() == u"dng" || !c.preset.isEmpty();
        EXPECT_EQ(p.demosaic, rawOuPreset ? "vng" : "menon");
        EXPECT_EQ(p.lens.enabled, c.objectif);
        // The lens identity comes from the record filled in importer(), not from the options.
        if (c.objectif) {
            EXPECT_EQ(p.lens.cameraModel, "D90");
            EXPECT_EQ(p.lens.lensModel, "18-105");
            EXPECT_EQ(p.lens.focalLen, 35);
        }
        if (!c.preset.isEmpty()) {
            EXPECT_EQ(p.vibrance, 10);
        }
        const std::optional<std::string> base = n.catalogue->importDevelopBaseline(id);
        EXPECT_EQ(bool(base), c.baseline);
        if (base) {
            // The baseline must be the very same text as the stored settings, not merely equal
            // parameters.
            EXPECT_EQ(*base, json);
        }
    }
}

// The RAW of the test data with the import's render version 13: camera
// rendering is prepared from the file, or, when the preparation refuses it,
// the photo falls back on version 9.
TEST(NewPhotoExtras, RawWithCameraRendering) {
    if (!donneesPresentes("raw/colorchart.dng")) GTEST_SKIP() << "test data missing";
    application();
    Nouvelle n;
    const QString f = copierDonnee("raw/colorchart.dng", n.dossier.filePath(QStringLiteral("r/colorchart.dng")));
    ImportOptions o;
    o.versionRendu = 13;
    const qint64 id = n.importer(f, o, 200);
    engine::DevelopParams p;
    ASSERT_TRUE(engine::fromJson(n.catalogue->photoById(id)->develop_params.str(), &p, nullptr));
    // Runs the same preparation on scratch parameters to learn which outcome applies to this file,
    // so the expected version follows it: 13 on success, 9 on refusal.
    engine::DevelopParams essai;
    std::string message;
    const bool prepare = engine::ops::poserRenduBoitier(&essai, f.toStdString(), &message);
    EXPECT_EQ(p.renderVersion, prepare ? 13 : 9) << message;
    EXPECT_EQ(!p.cameraProfile.boitierTramevoile.empty(), prepare);
    // Sharpening and colour noise do not depend on that outcome: ISO 200 gives 100 and 25 either
    // way.
    EXPECT_EQ(p.captureSharpen.amount, 100);
    EXPECT_EQ(p.detail.colorNoise, 25);
}

// Covers both sources of duplicates: a path given twice in the options, and a keyword the sidecar
// already has.
TEST(NewPhotoExtras, KeywordsOnceInTheSidecar) {
    if (!donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG")) GTEST_SKIP() << "test data missing";
    application();
    Nouvelle n;
    const QString f = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", n.dossier.filePath(QStringLiteral("k/b.jpg")));
    const std::string sidecar = metadata::sidecarPathFor(f.toStdString());
    metadata::XmpData avant;
    avant.keywords = {"Déjà"};
    avant.hierarchicalKeywords = {"Déjà"};
    std::string e;
    ASSERT_TRUE(metadata::writeSidecar(sidecar, avant, &e)) << e;
    ImportOptions o;
    o.keywords = {QStringLiteral("Voyage/Italie/Rome"), QStringLiteral("Voyage/Italie/Rome"), QStringLiteral("Déjà")};
    const qint64 id = n.importer(f, o);
    EXPECT_TRUE(contient(n.catalogue->keywordPathsForPhoto(id), "Voyage/Italie/Rome"));
    const std::optional<metadata::XmpData> x = metadata::readSidecar(sidecar, &e);
    ASSERT_TRUE(x) << e;
    // Existing entries stay first and new ones follow. Three keywords go in and one is added:
    // "Rome" in the flat list, its full path in the other.
    EXPECT_EQ(x->keywords, (std::vector<std::string>{"Déjà", "Rome"}));
    EXPECT_EQ(x->hierarchicalKeywords, (std::vector<std::string>{"Déjà", "Voyage|Italie|Rome"}));
}

// A failed sidecar write must not undo the import: the catalogue keeps the identity, and the
// failure is reported once for the photo, not once per field.
TEST(NewPhotoExtras, SidecarThatCannotBeWritten) {
    if (!donneesPresentes("jpeg/Nikon_D90_DSC_0010.JPG")) GTEST_SKIP() << "test data missing";
    application();
    Nouvelle n;
    const QString f = copierDonnee("jpeg/Nikon_D90_DSC_0010.JPG", n.dossier.filePath(QStringLiteral("w/c.jpg")));
    // A folder where the sidecar would go.
    ASSERT_TRUE(QDir().mkpath(n.dossier.filePath(QStringLiteral("w/c.xmp"))));
    ImportOptions o;
    o.copyright = QStringLiteral("© Studio");
    o.creator = QStringLiteral("Studio");
    const qint64 id = n.importer(f, o);
    EXPECT_EQ(n.catalogue->photoById(id)->copyright.str(), "© Studio");
    EXPECT_EQ(n.catalogue->photoById(id)->creator.str(), "Studio");
    ASSERT_EQ(n.erreurs.size(), 1);
    // The message starts with the file name alone, and a no-break space comes before the colon.
    // Only the start is compared, since the reason inside the parenthesis is left open.
    EXPECT_TRUE(n.erreurs[0].startsWith(QStringLiteral("c.jpg") + QChar(0x00A0) +
                                        QStringLiteral(": copyright/auteur/mots-clés non écrits dans le sidecar (")))
        << n.erreurs[0].toStdString();
}
