/*
 * Checks the A/B bench of presets from its small functions up to the whole program. Slugs, colour
 * conversion, comparison, verdicts and report text are called directly on made-up values and
 * images. The program tests then build a temporary folder with photos, a preset store and a home
 * of its own, launch the application on it and read the exit code, the console text and the files
 * left behind. Tests that need real camera files skip themselves when the test data is absent,
 * while the refusals use a text file named like a photo.
 */
#include "app/ab_bench.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "presets/preset_store.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

namespace ab = abbench;
using testdecode::TempFolder;

TEST(AbBench, PresetSlugs) {
    // Letters are lowered, and each run of other bytes becomes one dash, dropped at both ends: " &
    // " is three bytes but gives the single dash of "noir-blanc". When nothing is left, the slug
    // is "preset".
    const struct {
        const char* nom;
        const char* slug;
    } cases[] = {
        {"Noir & Blanc", "noir-blanc"},
        {"  Portrait  doux ", "portrait-doux"},
        {"Été", "t"},  // both bytes of each accented letter separate
        {"&&!?", "preset"},
        {"", "preset"},
        {"Kodak Portra 400", "kodak-portra-400"},
    };
    for (const auto& c : cases) EXPECT_EQ(ab::slugPreset(c.nom), c.slug) << c.nom;
}

TEST(AbBench, SrgbToLab) {
    // The last row stays below the thresholds of both curves: 0.01 / 12.92 = 0.000774 in linear
    // light, times 903.3 gives a lightness of about 0.699. Inputs outside 0 to 1 are brought back
    // into the range before the conversion.
    const struct {
        double r, g, b;
        double l, a, bb;
        double tolerance;
    } cases[] = {
        {1, 1, 1, 100, 0, 0, 1e-3},
        {0, 0, 0, 0, 0, 0, 1e-9},
        {0.5, 0.5, 0.5, 53.389, 0, 0, 1e-3},
        {1, 0, 0, 53.2408, 80.0925, 67.2032, 1e-3},
        {2, -1, 0, 53.2408, 80.0925, 67.2032, 1e-3},  // clamped to red
        {0.01, 0.01, 0.01, 0.6995, 0, 0, 1e-3},      // linear part of both curves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        const ab::Lab lab = ab::srgbVersLab(c.r, c.g, c.b);
        EXPECT_NEAR(lab.l, c.l, c.tolerance);
        EXPECT_NEAR(lab.a, c.a, c.tolerance);
        EXPECT_NEAR(lab.b, c.bb, c.tolerance);
    }
}

TEST(AbBench, HtmlEscapingComparisonSizeAndVerdicts) {
    // The ampersands that the escaping adds are not escaped again, but an entity already in the
    // text is: "&lt;" becomes "&amp;lt;". Quotes stay as they are.
    EXPECT_EQ(ab::echapperHtml("a & <b> \"c\" 'd' &lt;"), "a &amp; &lt;b&gt; \"c\" 'd' &amp;lt;");

    // The long side is brought down to 1024 and the other follows, rounded: 2000 * 1024 / 3000 =
    // 682.7 gives 683. Smaller images are not enlarged, and a side that would round to 0, as in
    // 5000 x 1, is held at 1.
    const struct {
        QSize rendu, attendu;
    } tailles[] = {{{3000, 2000}, {1024, 683}}, {{600, 400}, {600, 400}}, {{2000, 3000}, {683, 1024}},
                   {{1024, 768}, {1024, 768}}, {{5000, 1}, {1024, 1}}};
    for (const auto& t : tailles) EXPECT_EQ(ab::tailleComparaison(t.rendu), t.attendu) << t.rendu.width();

    // Each limit belongs to the worse class: exactly 3 is already "moyen" and exactly 6 "à
    // revoir". Without a comparison the figure is ignored, so its 0 does not count as good.
    const struct {
        bool compare;
        double m;
        const char* mot;
        const char* classe;
    } verdicts[] = {{false, 0, "référence manquante", "v-none"}, {true, 0, "bon", "v-good"},
                    {true, 2.999, "bon", "v-good"},            {true, 3, "moyen", "v-fair"},
                    {true, 5.999, "moyen", "v-fair"},          {true, 6, "à revoir", "v-bad"}};
    for (const auto& v : verdicts) {
        const ab::Verdict r = ab::verdict(v.compare, v.m);
        EXPECT_EQ(r.mot, QString::fromUtf8(v.mot)) << v.m;
        EXPECT_EQ(r.classe, QString::fromUtf8(v.classe)) << v.m;
    }
}

QImage abTestUni(int w, int h, QColor couleur) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(couleur);
    return image;
}

// For two greys the a and b of Lab practically vanish, so their colour distance comes down to the
// difference in lightness. This gives the expected values below without copying figures.
double abTestEcartGris(int a, int b) {
    return std::abs(ab::srgbVersLab(a / 255.0, a / 255.0, a / 255.0).l - ab::srgbVersLab(b / 255.0, b / 255.0, b / 255.0).l);
}

TEST(AbBench, ComparisonOfARenderingWithItsReference) {
    // Identical images.
    const QImage photo = abTestUni(600, 400, QColor(90, 140, 200));
    ab::Comparaison c = ab::comparer(photo, photo);
    EXPECT_EQ(c.deltaEMoyen, 0);
    EXPECT_EQ(c.deltaEP95, 0);
    // Without any error the PSNR would be infinite; 99 is the value given in its place.
    EXPECT_EQ(c.psnr, 99);
    EXPECT_EQ(c.ecartHistogramme, 0);
    EXPECT_EQ(ab::verdict(true, c.deltaEMoyen).mot, "bon");

    // A uniform offset of 10 grey levels.
    c = ab::comparer(abTestUni(480, 240, QColor(128, 128, 128)), abTestUni(480, 240, QColor(138, 138, 138)));
    // Every pixel has the same distance, so the mean and the 95th percentile coincide.
    EXPECT_NEAR(c.deltaEMoyen, abTestEcartGris(128, 138), 1e-6);
    EXPECT_NEAR(c.deltaEP95, abTestEcartGris(128, 138), 1e-6);
    // An offset of 10 on each channel is a mean square error of 100, and 65025 is 255 squared:
    // about 28.1 dB.
    EXPECT_NEAR(c.psnr, 10 * std::log10(65025.0 / 100), 1e-9);
    // Bins are four levels wide: 128 / 4 = 32 and 138 / 4 = 34. All pixels change bin, hence 100
    // %.
    EXPECT_NEAR(c.ecartHistogramme, 100, 1e-9);  // bins 32 and 34

    // A reference of another aspect ratio is stretched, not cropped: the red
    // quarter of each lines up.
    QImage rendu = abTestUni(400, 200, Qt::blue);
    QImage reference = abTestUni(800, 200, Qt::blue);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 100; ++x) rendu.setPixelColor(x, y, Qt::red);
        for (int x = 0; x < 200; ++x) reference.setPixelColor(x, y, Qt::red);
    }
    c = ab::comparer(rendu, reference);
    // Not exactly 0, because resampling the reference may blend the columns along the red edge.
    EXPECT_LT(c.deltaEMoyen, 0.5);
    EXPECT_GT(c.psnr, 40);

    // The 95th percentile of 576 blocks is the 548th smallest: 29 changed
    // 10 x 10 blocks leave it at 0, 30 raise it.
    for (int changes : {29, 30}) {
        SCOPED_TRACE(changes);
        const QImage a = abTestUni(240, 240, QColor(100, 100, 100));
        // The two images share their pixels until the first setPixelColor, which gives b a copy of
        // its own; a stays uniform.
        QImage b = a;
        // Blocks fill rows of 24: block 23 ends the first row and block 24 starts the second, at
        // (0, 10).
        for (int k = 0; k < changes; ++k)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) b.setPixelColor((k % 24) * 10 + x, (k / 24) * 10 + y, QColor(150, 150, 150));
        c = ab::comparer(a, b);
        const double d = abTestEcartGris(100, 150);
        // The unchanged blocks count as 0 in the mean, so 30 changed ones give 30 / 576 of the
        // distance.
        EXPECT_NEAR(c.deltaEMoyen, changes * d / 576, 1e-9);
        // With 29 changed blocks 547 remain at 0 and the percentile reads 0. With 30 only 546
        // remain and it reads the full distance, without interpolation between the two.
        EXPECT_NEAR(c.deltaEP95, changes == 30 ? d : 0, 1e-9);
        // Each block holds 100 of the 57,600 pixels, so 30 blocks move 5.2 % of them to another
        // bin.
        EXPECT_NEAR(c.ecartHistogramme, 100.0 * changes * 100 / 57600, 1e-9);  // bins 25 and 37
    }

    // Large renderings are compared at 1024 pixels on their long side.
    c = ab::comparer(abTestUni(3000, 2000, Qt::gray), abTestUni(300, 200, Qt::gray));
    // The two sizes differ tenfold, but scaling a uniform grey leaves no difference.
    EXPECT_EQ(c.psnr, 99);
}

TEST(AbBench, JpegDataUrl) {
    QImage image = abTestUni(64, 48, QColor(10, 200, 30));
    const QString url = ab::urlDonneesJpeg(image);
    ASSERT_TRUE(url.startsWith("data:image/jpeg;base64,"));
    // The prefix is 23 characters long; the Base64 text starts right after its comma.
    const QByteArray octets = QByteArray::fromBase64(url.mid(23).toLatin1());
    // fromBase64 skips characters that it does not know, so the decoding alone would not notice a
    // line break. Encoding the bytes again and comparing does.
    EXPECT_EQ(octets.toBase64(), url.mid(23).toLatin1());  // standard Base64, no line breaks
    QImage relue;
    ASSERT_TRUE(relue.loadFromData(octets, "JPEG"));
    EXPECT_EQ(relue.size(), image.size());
    // JPEG loses a little, even on a uniform image, hence the tolerance of 3 levels.
    EXPECT_NEAR(relue.pixelColor(32, 24).green(), 200, 3);
}

std::vector<ab::Paire> abTestPaires() {
    // Three pairs for three paths of the report. The first is compared and has names that need
    // escaping, the second shares its preset and slug but has another group and no reference, and
    // the third could not be rendered and has no group.
    ab::Paire p1;
    p1.photo = "IMG<1>";
    p1.preset = "Doux & co";
    p1.groupe = "A";
    p1.slug = "doux-co";
    p1.nomVignette = "IMG<1>__doux-co.jpg";
    p1.donneesVignette = "data:image/jpeg;base64,AAA";
    p1.donneesReference = "data:image/jpeg;base64,BBB";
    p1.compare = true;
    p1.deltaEMoyen = 2.5;
    p1.deltaEP95 = 4.25;
    p1.psnr = 31.04;
    p1.ecartHistogramme = 1.5;
    // Copied with its figures, which must not count once compare is false: the summary expects one
    // compared pair for this slug.
    ab::Paire p2 = p1;
    p2.photo = "IMG_2";
    p2.groupe = "B";
    p2.nomVignette = "IMG_2__doux-co.jpg";
    p2.donneesReference.clear();
    p2.compare = false;
    ab::Paire p3;
    p3.photo = "IMG_3";
    p3.preset = "Noir";
    p3.slug = "noir";
    p3.nomVignette = "IMG_3__noir.jpg";
    // The only pair that moves rendu off its default; the detail then shows a warning in place of
    // the images.
    p3.rendu = false;
    return {p1, p2, p3};
}

TEST(AbBench, ReportFragments) {
    const std::vector<ab::Paire> paires = abTestPaires();
    const std::string h = ab::rapportHtml(paires, "arw & co", "", "/out", 2, 3).toStdString();
    // rfind from position 0 finds only a match at the very start, so this checks the first bytes
    // of the report.
    EXPECT_EQ(h.rfind("<!doctype html>\n<html lang=\"fr\">\n", 0), 0u);
    EXPECT_NE(h.find("<title>Banc A/B des presets, Ardelune vs Lightroom</title>"), std::string::npos);
    EXPECT_NE(h.find("</head>\n<body>\n<div class=\"wrap\">\n<h1>Banc A/B des presets, Ardelune vs Lightroom</h1>\n"),
              std::string::npos);
    // The date and the time change from run to run, so only their shape is checked.
    EXPECT_TRUE(QRegularExpression("<p class=\"sub\">Rendus côte à côte pour arbitrer la fidélité des 2 presets sur 3 "
                                   "photos\\. Généré le \\d\\d/\\d\\d/\\d{4} à \\d\\dh\\d\\d\\.</p>\n<div class=\"card meta\">")
                    .match(QString::fromStdString(h))
                    .hasMatch());
    // Each fragment is looked for on its own: the order of this list proves nothing, but the text
    // within a fragment must follow without a gap. Figures show how they are rounded, 2.5 as
    // "2.50" and a PSNR of 31.04 as "31.0".
    const char* fragments[] = {
        // The meta card's fragments follow each other without line feeds.
        "<div class=\"card meta\">Dossier ARW&#160;: <code>arw &amp; co</code><br>Dossier de références&#160;: "
        "<code>aucun dossier fourni</code><br>Dossier de sortie&#160;: <code>/out</code></div>\n",
        "importez les mêmes fichiers ARW que ceux du dossier <code>arw &amp; co</code>.</li>\n",
        "<h3>Noms de fichiers de référence attendus</h3>\n<table>\n<tr><th>Photo</th><th>Preset</th><th>Fichier de "
        "référence attendu</th></tr>\n<tr><td>IMG&lt;1&gt;</td><td>Doux &amp; co</td><td><code>IMG&lt;1&gt;__doux-co.jpg"
        "</code></td></tr>\n",
        "<tr><td>IMG_3</td><td>Noir</td><td><code>IMG_3__noir.jpg</code></td></tr>\n</table>\n</div>\n<div class=\"card "
        "legend\">\n<h3>Lecture des verdicts</h3>\n",
        // Summary: the group of the last pair of a slug, the mean of its compared pairs.
        "<tr><td>Doux &amp; co</td><td>B</td><td class=\"num\">1</td><td class=\"num\">2.50</td><td><span class=\"pill "
        "v-good\">bon</span></td></tr>\n<tr><td>Noir</td><td>-</td><td class=\"num\">0</td><td class=\"num\">-</td><td>"
        "<span class=\"pill v-none\">référence manquante</span></td></tr>\n</table>\n",
        // Detail: the group of the first pair of a slug.
        "<h2>Détail par preset et par photo</h2>\n<h3>Doux &amp; co <small class=\"meta\">- A</small></h3>\n<div "
        "class=\"pairgrid\">\n<div class=\"pair\">\n<p class=\"name\">IMG&lt;1&gt; <small>IMG&lt;1&gt;__doux-co.jpg</small>"
        "</p>\n<div class=\"imgs\">\n<figure><img src=\"data:image/jpeg;base64,AAA\" alt=\"rendu Ardelune\"><figcaption>"
        "Ardelune</figcaption></figure>\n<figure><img src=\"data:image/jpeg;base64,BBB\" alt=\"référence Lightroom\">"
        "<figcaption>Lightroom (référence)</figcaption></figure>\n</div>\n<div class=\"m\">deltaE moyen&#160;: <b>2.50</b> "
        "· deltaE p95&#160;: <b>4.25</b><br>PSNR&#160;: <b>31.0 dB</b> · écart histogramme&#160;: <b>1.50&#160;%</b><br>"
        "<span class=\"pill v-good\">bon</span></div>\n</div>\n",
        "min-height:120px\">Référence Lightroom absente</figure>\n</div>\n<div class=\"m\"><span class=\"pill "
        "v-none\">référence manquante</span></div>\n</div>\n</div>\n",
        "<h3>Noir <small class=\"meta\">- sans groupe</small></h3>\n<div class=\"pairgrid\">\n<div class=\"pair\">\n<p "
        "class=\"name\">IMG_3 <small>IMG_3__noir.jpg</small></p>\n<p class=\"warn\">Décodage ou rendu impossible pour "
        "cette photo.</p>\n</div>\n</div>\n<p class=\"foot\">",
    };
    for (const char* f : fragments) EXPECT_NE(h.find(f), std::string::npos) << f;
    EXPECT_EQ(h.find("Aucune référence trouvée"), std::string::npos);  // one pair was compared
    // Names must appear only in escaped form, wherever the report repeats them: titles, tables and
    // file names.
    EXPECT_EQ(h.find("IMG<1>"), std::string::npos);
    EXPECT_EQ(h.find("Doux & co"), std::string::npos);
    const std::string fin = "Aucun fichier ARW ni preset n'a été modifié.</p>\n</div>\n</body>\n</html>\n";
    // Compares the last bytes, so nothing may follow the closing tag but its line feed.
    EXPECT_EQ(h.substr(h.size() - fin.size()), fin);

    // Nothing compared: the warning, and the references folder shown.
    std::vector<ab::Paire> sansReference = paires;
    // The first pair was the only one compared, so clearing its flag leaves none.
    sansReference[0].compare = false;
    // The counts in the sentence come from the last two arguments and not from the pairs: 1 and 1
    // are shown although three pairs are given.
    const std::string h2 = ab::rapportHtml(sansReference, "arw", "refs", "/out", 1, 1).toStdString();
    EXPECT_NE(h2.find("<h2>Mode d'emploi, générer les références Lightroom</h2>\n<p class=\"warn\">Aucune référence "
                      "trouvée pour l'instant&#160;:"),
              std::string::npos);
    EXPECT_NE(h2.find("Dossier de références&#160;: <code>refs</code><br>"), std::string::npos);
    EXPECT_NE(h2.find("des 1 presets sur 1 photo. Généré"), std::string::npos);
    EXPECT_NE(h2.find("<td class=\"num\">0</td><td class=\"num\">-</td><td><span class=\"pill v-none\">référence "
                      "manquante</span></td></tr>\n<tr><td>Noir</td>"),
              std::string::npos);
}

// An ARW folder of two small camera files (and a sidecar that is no RAW),
// a preset store of two presets, home and temporary folders.
struct AbTestBanc {
    // Declared first, so it is built before the paths that depend on it.
    TempFolder racine;
    testbanc::Dossiers d;
    std::filesystem::path arw, magasin;
    // With photos at false, the only ARW is a text file that cannot be decoded. That is enough to
    // get past the search for photos, and the camera file is not copied.
    explicit AbTestBanc(bool photos = true) {
        d = {racine.path() / "home", racine.path() / "tmp", racine.path()};
        arw = racine.path() / "arw";
        magasin = racine.path() / "magasin";
        for (const auto& p : {d.home, d.tmp, arw, magasin}) std::filesystem::create_directories(p);
        const std::filesystem::path petit = testdecode::testdata() / "raw/Kodak_DC50_DC0008L.KDC";
        if (photos) {
            testbanc::copier(petit, arw / "IMG_1.ARW");
            // The lower-case extension must be found like the upper-case one. Both names hold the
            // same camera file.
            testbanc::copier(petit, arw / "img_2.arw");
        } else {
            testbanc::ecrire(arw / "IMG_1.ARW", "pas une photo");
        }
        // ".ARW" stands inside this name but is not its extension, so the file must not count as a
        // photo.
        testbanc::ecrire(arw / "IMG_3.ARW.xmp", "<x/>");
        const presets::PresetStore store(magasin);
        presets::LightroomPreset nb;
        nb.name = "Noir & Blanc";
        nb.group = "N&B";
        nb.params.renderVersion = 6;
        nb.params.contrast = 30;
        presets::LightroomPreset doux;
        doux.name = "Portrait doux";
        doux.params.renderVersion = 6;
        doux.params.vibrance = 20;
        // A constructor cannot use ASSERT, which returns from the function, so a failed save is
        // reported and the test goes on.
        EXPECT_TRUE(store.save(nb) && store.save(doux));
    }
    // Points the program at the store built here, in place of the one in the user's data folder.
    QString env() const { return QStringLiteral("ARL_PRESETS_DIR=") + QString::fromStdString(magasin.string()); }
    QString chemin(const std::filesystem::path& p) const { return QString::fromStdString(p.string()); }
};

// Gives an empty string when the file cannot be opened.
std::string abTestLire(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(AbBench, ProgramRefusesUnusableInputs) {
    AbTestBanc b(false);
    // A plain file: no folder can be created beneath it, which makes the output path in the third
    // case unusable.
    testbanc::ecrire(b.racine.path() / "fichier", "x");
    std::filesystem::create_directories(b.racine.path() / "sans-arw");
    testbanc::ecrire(b.racine.path() / "sans-arw/IMG_3.ARW.xmp", "<x/>");
    std::filesystem::create_directories(b.racine.path() / "magasin-vide");
    testbanc::ecrire(b.racine.path() / "magasin-mauvais/mauvais.json", "{pas du json");
    const std::string r = b.racine.path().string();
    const std::string donnees = b.d.home.string() + "/.local/share/Ardelune/Ardelune Studio/presets";
    struct Case {
        QStringList args;
        QString env;
        // Looked for inside the error output, not compared with it whole. The last case stops
        // before the reader's own words about the bad JSON.
        std::string err;
    };
    // One case for each reason to stop before any rendering: no folder, no photo in it, no way to
    // create the output, an empty store, and a store whose only file cannot be read. All of them
    // exit with 2 and print nothing on the standard output.
    const Case cases[] = {
        {{"--ab-presets", b.chemin(b.racine.path() / "absent")}, b.env(),
         "--ab-presets : dossier ARW introuvable : " + r + "/absent\n"},
        {{"--ab-presets", b.chemin(b.racine.path() / "sans-arw")}, b.env(),
         "--ab-presets : aucun ARW dans " + r + "/sans-arw\n"},
        {{"--ab-presets", b.chemin(b.arw), "--out", b.chemin(b.racine.path() / "fichier/sortie")}, b.env(),
         "--ab-presets : dossier de sortie non creable : " + r + "/fichier/sortie\n"},
        {{"--ab-presets", b.chemin(b.arw), "--out", b.chemin(b.racine.path() / "sortie")},
         "ARL_PRESETS_DIR=" + b.chemin(b.racine.path() / "magasin-vide"),
         "--ab-presets : aucun preset dans le magasin (" + r + "/magasin-vide)\n"},
        {{"--ab-presets", b.chemin(b.arw), "--out", b.chemin(b.racine.path() / "sortie")},
         "ARL_PRESETS_DIR=" + b.chemin(b.racine.path() / "magasin-mauvais"),
         "--ab-presets : aucun preset dans le magasin (" + r + "/magasin-mauvais), mauvais.json : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testbanc::Execution e = testbanc::lancer(c.args, b.d, c.env.isEmpty() ? QStringList() : QStringList{c.env});
        EXPECT_EQ(e.code, 2) << e.err;
        EXPECT_NE(e.err.find(c.err), std::string::npos) << e.err;
        EXPECT_EQ(e.out, "");
    }

    // Without ARL_PRESETS_DIR: the store of the user's data folder, where
    // start-up has just delivered the classic presets.
    {
        const testbanc::Execution e =
            testbanc::lancer({"--ab-presets", b.chemin(b.arw), "--out", b.chemin(b.racine.path() / "sortie-classics")},
                             b.d, {});
        EXPECT_NE(e.out.find("# presets : 31 ;"), std::string::npos) << e.out << e.err;
        // The marker lies in the data folder beneath the home given to this run, which shows that
        // the program used that home.
        EXPECT_TRUE(std::filesystem::exists(donnees + "/.classics-livres"));
    }

    // A report that cannot be written: exit 1 after the lines.
    std::filesystem::create_directories(b.racine.path() / "bloquee/rapport.html/occupe");
    // A folder that is not empty stands at the path of the report, so no file can take its place.
    const testbanc::Execution e =
        testbanc::lancer({"--ab-presets", b.chemin(b.arw), "--out", b.chemin(b.racine.path() / "bloquee")}, b.d, {b.env()});
    EXPECT_EQ(e.code, 1);
    // A photo that cannot be decoded does not stop the run: it is named on the error output, and
    // the program still reaches the report.
    EXPECT_NE(e.err.find("# decodage demi-taille echoue : IMG_1 ("), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("--ab-presets : ecriture du rapport impossible : " + r + "/bloquee/rapport.html\n"),
              std::string::npos)
        << e.err;
    // The sidecar is not counted, but the undecodable photo is.
    EXPECT_NE(e.out.find("# presets : 2 ; photos : 1\n"), std::string::npos) << e.out;
}

TEST(AbBench, ProgramRendersComparesAndReports) {
    ARL_REQUIRE_TESTDATA();
    AbTestBanc b;
    const std::filesystem::path sortie = b.racine.path() / "sortie";
    // This path exists but is no folder. The program then runs as if no references had been given,
    // and does not refuse.
    testbanc::ecrire(b.racine.path() / "pas-un-dossier", "x");
    // References naming a file: none are used.
    testbanc::Execution e = testbanc::lancer({"--ab-presets", b.chemin(b.arw), "--out", b.chemin(sortie), "--references",
                                              b.chemin(b.racine.path() / "pas-un-dossier")},
                                             b.d, {b.env()});
    ASSERT_EQ(e.code, 0) << e.err;
    const std::string s = sortie.string();
    // The store lists the group-less preset first; "&" stays as it is on the console.
    EXPECT_EQ(e.out, "# Ardelune, banc A/B des presets\n# dossier ARW : " + b.arw.string() +
                         "\n# references : aucune\n# presets : 2 ; photos : 2\n"
                         "photo=IMG_1 preset=\"Portrait doux\" slug=portrait-doux vignette=IMG_1__portrait-doux.jpg "
                         "ref=non verdict=reference-manquante\n"
                         "photo=IMG_1 preset=\"Noir & Blanc\" slug=noir-blanc vignette=IMG_1__noir-blanc.jpg "
                         "ref=non verdict=reference-manquante\n"
                         "photo=img_2 preset=\"Portrait doux\" slug=portrait-doux vignette=img_2__portrait-doux.jpg "
                         "ref=non verdict=reference-manquante\n"
                         "photo=img_2 preset=\"Noir & Blanc\" slug=noir-blanc vignette=img_2__noir-blanc.jpg "
                         "ref=non verdict=reference-manquante\n"
                         "# vignettes : 4 ecrites dans " + s + "\n# rapport : " + s + "/rapport.html\n");
    QImage vignette;
    ASSERT_TRUE(vignette.load(QString::fromStdString(s + "/IMG_1__noir-blanc.jpg"), "JPEG"));
    // The thumbnails on disk have a long side of 640 pixels.
    EXPECT_EQ(std::max(vignette.width(), vignette.height()), 640);
    std::string rapport = abTestLire(sortie / "rapport.html");
    EXPECT_NE(rapport.find("<code>aucun dossier fourni</code>"), std::string::npos);
    EXPECT_NE(rapport.find("<p class=\"warn\">Aucune référence trouvée"), std::string::npos);
    EXPECT_NE(rapport.find("<h3>Noir &amp; Blanc <small class=\"meta\">- N&amp;B</small></h3>"), std::string::npos);
    // IMG_3 exists only as a sidecar, so it must not appear anywhere in the report.
    EXPECT_EQ(rapport.find("IMG_3"), std::string::npos);

    // With a reference for one pair: compared, and a verdict.
    testbanc::copier(sortie / "IMG_1__noir-blanc.jpg", b.racine.path() / "refs/IMG_1__noir-blanc.jpg");
    // The output folder still holds the files of the first run. The names come out the same, so
    // suffixes depend on the names given within one run and not on the files already there.
    e = testbanc::lancer({"--ab-presets", b.chemin(b.arw), "--out", b.chemin(sortie), "--references",
                          b.chemin(b.racine.path() / "refs")},
                         b.d, {b.env()});
    ASSERT_EQ(e.code, 0) << e.err;
    // The figures are left open, since JPEG and scaling make them small but not certain; their
    // number of decimals and the verdict are fixed.
    EXPECT_TRUE(QRegularExpression("\nphoto=IMG_1 preset=\"Noir & Blanc\" slug=noir-blanc vignette=IMG_1__noir-blanc\\.jpg "
                                   "ref=oui deltaE_moy=\\d+\\.\\d\\d deltaE_p95=\\d+\\.\\d\\d psnr=\\d+\\.\\d "
                                   "hist=\\d+\\.\\d\\dpct verdict=bon\n")
                    .match(QString::fromStdString(e.out))
                    .hasMatch())
        << e.out;
    rapport = abTestLire(sortie / "rapport.html");
    EXPECT_EQ(rapport.find("Aucune référence trouvée"), std::string::npos);
    EXPECT_NE(rapport.find("alt=\"référence Lightroom\""), std::string::npos);
    EXPECT_NE(rapport.find("<td>N&amp;B</td><td class=\"num\">1</td>"), std::string::npos);
}

// Presets whose names give the same slug, and photos whose names differ only
// in case, keep files of their own, also on a case-insensitive file system;
// the count said is the count of files on disk.
TEST(AbBench, NamesThatCollideGetTheirOwnFiles) {
    // "vivid!" finds "vivid" and "vivid-2" taken and gets -3. "Vivid 2" has "vivid-2" as its own
    // slug, also taken, and becomes "vivid-2-2".
    EXPECT_EQ(ab::slugsPresets({"Vivid", "VIVID", "vivid!", "Vivid 2", "Doux"}),
              (std::vector<std::string>{"vivid", "vivid-2", "vivid-3", "vivid-2-2", "doux"}));
    // The names taken so far. The same set must serve every call for one folder, because each call
    // adds to it and looks for collisions in it.
    std::set<QString> pris;
    std::vector<QString> noms;
    for (const char* base : {"IMG_1__vivid", "img_1__vivid", "IMG_1__VIVID", "IMG_1__vivid-2", "img_2__vivid"})
        noms.push_back(ab::nomVignetteLibre(QString::fromUtf8(base), pris));
    // The comparison ignores case but the result keeps it: "IMG_1__VIVID" collides with "vivid"
    // and "vivid-2" and becomes "IMG_1__VIVID-3". "img_2__vivid" is still free and stays as it is.
    EXPECT_EQ(noms, (std::vector<QString>{"IMG_1__vivid.jpg", "img_1__vivid-2.jpg", "IMG_1__VIVID-3.jpg",
                                          "IMG_1__vivid-2-2.jpg", "img_2__vivid.jpg"}));

    // Placed after the checks on names, which need no photo and so run without the test data.
    ARL_REQUIRE_TESTDATA();
    AbTestBanc b;
    // Differs from IMG_1.ARW only in case, which makes three photos.
    testbanc::copier(testdecode::testdata() / "raw/Kodak_DC50_DC0008L.KDC", b.arw / "img_1.arw");
    presets::LightroomPreset autre;
    // Gives the slug "noir-blanc" again, so one of the two presets must get a suffix.
    autre.name = "NOIR & BLANC";
    autre.params.renderVersion = 6;
    ASSERT_TRUE(presets::PresetStore(b.magasin).save(autre));
    const std::filesystem::path sortie = b.racine.path() / "sortie";
    const testbanc::Execution e = testbanc::lancer({"--ab-presets", b.chemin(b.arw), "--out", b.chemin(sortie)}, b.d,
                                                   {b.env()});
    ASSERT_EQ(e.code, 0) << e.err;
    std::set<std::string> vignettes;
    for (const auto& f : std::filesystem::directory_iterator(sortie))
        if (f.path().extension() == ".jpg") {
            std::string nom = f.path().filename().string();
            // tolower needs a value that fits an unsigned char, hence the type of the parameter; a
            // negative char would be undefined. Lowering the names before they enter the set
            // merges two that a case-insensitive file system would merge.
            std::transform(nom.begin(), nom.end(), nom.begin(), [](unsigned char c) { return std::tolower(c); });
            vignettes.insert(nom);
        }
    EXPECT_EQ(vignettes.size(), 9u) << "three photos by three presets, distinct without regard to case";
    EXPECT_NE(e.out.find("# vignettes : 9 ecrites dans "), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("slug=noir-blanc-2 vignette=IMG_1__noir-blanc-2.jpg"), std::string::npos) << e.out;
    // IMG_1 comes first and keeps the plain name, so img_1 receives the suffix even though its own
    // spelling was not used yet.
    EXPECT_NE(e.out.find("photo=img_1 preset=\"Portrait doux\" slug=portrait-doux vignette=img_1__portrait-doux-2.jpg"),
              std::string::npos)
        << e.out;
}

// Without --out the bench writes into the user's cache folder, and replaces
// links planted under its file names instead of writing through them.
TEST(AbBench, ProgramWritesIntoTheUsersCacheWithoutFollowingLinks) {
    ARL_REQUIRE_TESTDATA();
    AbTestBanc b;
    const std::filesystem::path sortie = b.d.home / ".cache/Ardelune/Ardelune Studio/ab-presets";
    std::filesystem::create_directories(sortie);
    // The targets lie outside the output folder, and their content tells whether a write went
    // through a link.
    testbanc::ecrire(b.racine.path() / "victime-vignette", "a garder");
    testbanc::ecrire(b.racine.path() / "victime-rapport", "a garder");
    // One link for each way of writing, a thumbnail and the report, under the exact names that
    // this run will produce.
    std::filesystem::create_symlink(b.racine.path() / "victime-vignette", sortie / "IMG_1__portrait-doux.jpg");
    std::filesystem::create_symlink(b.racine.path() / "victime-rapport", sortie / "rapport.html");

    const testbanc::Execution e = testbanc::lancer({"--ab-presets", b.chemin(b.arw)}, b.d, {b.env()});
    ASSERT_EQ(e.code, 0) << e.err;
    EXPECT_NE(e.out.find("# vignettes : 4 ecrites dans " + sortie.string() + "\n"), std::string::npos) << e.out;
    // Unchanged targets alone could also mean that nothing was written; the checks below ask for
    // regular files in place of the links.
    EXPECT_EQ(abTestLire(b.racine.path() / "victime-vignette"), "a garder");
    EXPECT_EQ(abTestLire(b.racine.path() / "victime-rapport"), "a garder");
    for (const char* nom : {"IMG_1__portrait-doux.jpg", "rapport.html"}) {
        EXPECT_FALSE(std::filesystem::is_symlink(sortie / nom)) << nom;
        EXPECT_TRUE(std::filesystem::is_regular_file(sortie / nom)) << nom;
    }
    // The file under the old link name is the new report and not a copy of the target.
    EXPECT_EQ(abTestLire(sortie / "rapport.html").rfind("<!doctype html>", 0), 0u);
}

}  // namespace
}  // namespace vantorel
