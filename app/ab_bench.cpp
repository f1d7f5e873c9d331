/*
 * Measures how closely the engine's preset renderings match reference JPEGs, and writes the
 * results as thumbnails, log lines and an HTML page. run checks its inputs, decodes a photo once,
 * then renders it with each preset and builds one Paire per combination. The slug and thumbnail
 * name given to a Paire drive everything after it: the file written, the reference looked up and
 * the grouping in the report. comparer puts both images at one size before it measures, and
 * verdict turns its mean colour difference into a word and a CSS class. rapportHtml runs last,
 * because its summaries need the complete list of pairs.
 */
#include "app/ab_bench.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "app/format_c.h"
#include "app/options_programme.h"
#include "engine/compute/colour.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/render.h"
#include "presets/preset_store.h"
#include "metadata/formulation_comptes.h"

namespace vantorel::abbench {

namespace {

using demarrage::ecrireC;

constexpr int kAbCote = 1024;        // longest side of a comparison
constexpr int kAbBlocs = 24;         // blocks per side for the colour differences
constexpr int kAbVignette = 640;     // thumbnails fit in this square
constexpr int kAbQualiteJpeg = 92;

QByteArray abJpeg(const QImage& image) {
    QByteArray octets;
    QBuffer tampon(&octets);
    // The buffer must be open for writing before QImage::save can use it as a device; the bytes
    // land in octets, which outlives the buffer object.
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "JPEG", kAbQualiteJpeg);
    return octets;
}

QString abUrl(const QByteArray& jpeg) {
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

// Fits the longer side to 640 and keeps the aspect ratio. Smaller images are enlarged as well: 320
// x 160 becomes 640 x 320, so a rendering and its reference show at like sizes in the report.
QImage abVignette(const QImage& image) {
    return image.scaled(kAbVignette, kAbVignette, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Written under a temporary name beside the file, then renamed over it.
// rename(2) replaces a link planted under the final name instead of writing
// through it, which QSaveFile would do.
bool abEcrire(const QString& chemin, const QByteArray& octets) {
    // The temporary file sits in the destination folder because rename cannot move a file from one
    // file system to another. Qt replaces the XXXXXX part with a unique string.
    QTemporaryFile temporaire(QFileInfo(chemin).absolutePath() + QStringLiteral("/.arl-ab-XXXXXX.tmp"));
    // QFile buffers its writes, so a full count from write does not prove that the bytes reached
    // the system; flush brings out a late error while the old file is still intact. Each early
    // return lets the destructor delete the temporary file.
    if (!temporaire.open() || temporaire.write(octets) != octets.size() || !temporaire.flush()) return false;
    // QTemporaryFile creates its file readable by the owner only. The mode is widened before the
    // rename, so the final name appears with its permissions already set.
    temporaire.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(temporaire.fileName()).constData(), QFile::encodeName(chemin).constData()) != 0)
        return false;  // the temporary file goes with its object
    // After the rename the temporary name no longer exists, so the destructor has nothing left to
    // remove.
    temporaire.setAutoRemove(false);
    return true;
}

// Gives both images of a comparison the same size and the same three-byte layout, which lets
// comparer walk them with one set of offsets. Scaling comes before the conversion to RGB888, and
// transparency, if present, is kept until that last step.
QImage abEnRgb888(const QImage& image, QSize taille) {
    QImage source = image;
    // Qt's smooth scaling works on 32-bit pixels.
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (source.size() != taille)
        source = source.scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return source.convertToFormat(QImage::Format_RGB888);
}

// Rounds 12.5 to 13 and 12.4 to 12. Block edges, the percentile index and the comparison size all
// go through it, so they share one rounding rule.
long abArrondi(double v) { return std::lround(v); }  // half away from zero

std::string abUtf8(const QString& s) { return s.toUtf8().toStdString(); }

QString abFixe(double v, int decimales) { return QString::number(v, 'f', decimales); }

// "%1", "%2"... of a fragment filled in order.
QString abFragment(const char* modele, std::initializer_list<QString> valeurs) {
    QString texte = QString::fromUtf8(modele);
    for (const QString& v : valeurs) texte = texte.arg(v);
    return texte;
}

// Opens the body and the wrap block, which the last fragment of rapportHtml closes. The v-good,
// v-fair, v-bad and v-none rules must keep the names that verdict returns in Verdict::classe, or
// the pills lose their colour.
const char kAbTete[] = R"(<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Banc A/B des presets, Ardelune vs Lightroom</title>
<style>
:root{--bg:#c9c9c9;--panel:#ffffff;--ink:#1c1c1c;--muted:#5a5a5a;--line:#b0b0b0;--proof:#b8b8b8;--accent:#8a6a2f;--good:#2f7d55;--fair:#b8860b;--bad:#b23b3b;--none:#7a7a7a}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--ink);font:15px/1.55 -apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,Helvetica,Arial,sans-serif}
.wrap{max-width:1180px;margin:0 auto;padding:28px 22px 80px}
h1{font-size:26px;margin:0 0 4px;letter-spacing:-.01em}
h2{font-size:19px;margin:34px 0 12px;letter-spacing:-.01em}
h3{font-size:16px;margin:22px 0 8px}
.sub{color:var(--muted);margin:0 0 18px}
.card{background:var(--panel);border:1px solid var(--line);border-radius:12px;padding:20px 22px;margin:0 0 20px}
.meta{color:var(--muted);font-size:13px}
.meta code{background:#efefef;border:1px solid var(--line);border-radius:5px;padding:1px 6px;font-size:12px}
ol{margin:8px 0 8px 4px;padding-left:20px}
ol li{margin:6px 0}
table{border-collapse:collapse;width:100%;background:var(--panel);border:1px solid var(--line);border-radius:10px;overflow:hidden}
th,td{padding:9px 12px;border-bottom:1px solid var(--line);text-align:left;vertical-align:middle;font-size:13.5px}
th{background:#f2f2f2;font-weight:600}
tr:last-child th,tr:last-child td{border-bottom:none}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
.pill{display:inline-block;padding:2px 10px;border-radius:999px;color:#fff;font-size:12px;font-weight:600;white-space:nowrap}
.v-good{background:var(--good)}
.v-fair{background:var(--fair)}
.v-bad{background:var(--bad)}
.v-none{background:var(--none)}
.pairgrid{display:grid;grid-template-columns:repeat(auto-fill,minmax(300px,1fr));gap:16px}
.pair{background:var(--proof);border:1px solid var(--line);border-radius:10px;padding:12px}
.pair .imgs{display:flex;gap:10px}
.pair figure{margin:0;flex:1;min-width:0}
.pair img{width:100%;height:auto;display:block;border-radius:6px;border:1px solid #9a9a9a;background:#fff}
.pair figcaption{font-size:11px;color:#333;margin-top:5px;text-align:center}
.pair .name{font-size:13px;font-weight:600;margin:0 0 8px}
.pair .name small{font-weight:400;color:#444}
.pair .m{font-size:12px;color:#222;margin-top:9px;line-height:1.5}
.pair .m b{font-variant-numeric:tabular-nums}
.legend span{display:inline-block;margin-right:14px;font-size:13px}
.warn{color:var(--bad);font-weight:600}
.foot{color:var(--muted);font-size:12px;margin-top:40px;border-top:1px solid var(--line);padding-top:14px}
</style>
</head>
<body>
<div class="wrap">
)";

// The limits 3 and 6 are written out here as text and tested separately in verdict; a change to
// one needs the same change in the other.
const char kAbLegende[] = R"(<div class="card legend">
<h3>Lecture des verdicts</h3>
<p>Verdict fondé sur le deltaE76 moyen (écart de couleur perçu, plus petit = plus fidèle)&#160;:</p>
<span><span class="pill v-good">bon</span> deltaE moyen &lt; 3</span>
<span><span class="pill v-fair">moyen</span> deltaE moyen &lt; 6</span>
<span><span class="pill v-bad">à revoir</span> deltaE moyen &#8805; 6</span>
<span><span class="pill v-none">référence manquante</span> pas d'export Lightroom fourni</span>
<p class="meta">deltaE p95&#160;: 95<sup>e</sup> centile des blocs (pire coin). PSNR&#160;: rapport signal/bruit en dB, plus grand = plus proche. Écart d'histogramme&#160;: différence des distributions de luminance (0&#160;% = identiques).</p>
</div>
)";

// Slugs in order of first appearance.
std::vector<QString> abSlugs(const std::vector<Paire>& paires) {
    std::vector<QString> slugs;
    std::set<QString> vus;
    for (const Paire& p : paires)
        if (vus.insert(p.slug).second) slugs.push_back(p.slug);
    return slugs;
}

}  // namespace

QString dossierSortieParDefaut() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ab-presets");
}

// A separator is only remembered when met, and written once a further letter or digit arrives;
// that is what prevents leading, trailing and doubled dashes. For "Été d'Or 2" the bytes of É set
// the flag while the slug is still empty, so no dash is written, and the result is "t-d-or-2".
std::string slugPreset(const std::string& nom) {
    std::string slug;
    bool separateur = false;
    for (unsigned char c : nom) {
        // Case folding uses plain ASCII ranges rather than tolower, so the slug, and with it the
        // file names, does not change with the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (separateur && !slug.empty()) slug += '-';
            slug += static_cast<char>(c);
            separateur = false;
        } else {
            separateur = true;
        }
    }
    return slug.empty() ? std::string("preset") : slug;
}

// Numbered slugs join the taken set too, so a later preset whose own name gives such a slug is
// moved on in turn. "A b", "a-b" and "A b 2" become "a-b", "a-b-2" and "a-b-2-2". The result has
// one entry per name, at the same index, which run relies on.
std::vector<std::string> slugsPresets(const std::vector<std::string>& noms) {
    std::vector<std::string> slugs;
    std::set<std::string> pris;
    for (const std::string& nom : noms) {
        const std::string base = slugPreset(nom);
        std::string slug = base;
        for (int n = 2; pris.count(slug) != 0; ++n) slug = base + "-" + std::to_string(n);
        pris.insert(slug);
        slugs.push_back(std::move(slug));
    }
    return slugs;
}

// The caller must pass the same set for all names bound for one folder. If "DSC1__noir.jpg" is
// taken, the base "dsc1__noir" gives "dsc1__noir-2.jpg": the comparison is on folded names, but
// the returned name keeps its own case.
QString nomVignetteLibre(const QString& base, std::set<QString>& pris) {
    QString nom = base + QStringLiteral(".jpg");
    for (int n = 2; pris.count(nom.toCaseFolded()) != 0; ++n)
        nom = base + QStringLiteral("-%1.jpg").arg(n);
    pris.insert(nom.toCaseFolded());
    return nom;
}

QString urlDonneesJpeg(const QImage& image) { return abUrl(abJpeg(image)); }

// Undoes the sRGB transfer curve, goes to XYZ relative to the white point, then to L*a*b*. Inputs
// are fractions, so byte values must be divided by 255 first, as comparer does.
Lab srgbVersLab(double r, double g, double b) {
    const auto lineaire = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return engine::couleur::decodeSrgb(c);
    };
    const double rl = lineaire(r), gl = lineaire(g), bl = lineaire(b);
    // The three coefficients add up to the divisor 0.95047, so white gives x = 1; the z line works
    // the same way with 1.08883. Changing a coefficient without its divisor would tint neutral
    // greys.
    const double x = (0.4124564 * rl + 0.3575761 * gl + 0.1804375 * bl) / 0.95047;
    const double y = engine::couleur::lumaXyz(rl, gl, bl);
    const double z = (0.0193339 * rl + 0.119192 * gl + 0.9503041 * bl) / 1.08883;
    // A cube root with a straight segment near zero, where the root would be too steep. Both
    // branches give about 0.2069 at the threshold, so there is no jump, and t = 0 gives 0.1379...,
    // which makes L* zero for black.
    const auto f = [](double t) {
        return t > 0.008856451679035631 ? std::cbrt(t) : t / 0.12841854934601665 + 0.13793103448275862;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The ampersand has to go first: done last, it would turn the "&lt;" just produced into
// "&amp;lt;". As quotes are kept, the result suits element text, which is where rapportHtml puts
// it, and not attribute values.
QString echapperHtml(const QString& texte) {
    QString s = texte;
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

// A 6000 x 4000 rendering gives 1024 x 683, since 4000 * 1024 / 6000 is 682.67. A very thin image
// keeps at least one pixel on its short side: 10000 x 2 would round to 0 and gets 1. Renderings
// already within the limit are not enlarged.
QSize tailleComparaison(QSize rendu) {
    const int longueur = std::max(rendu.width(), rendu.height());
    if (longueur <= kAbCote) return rendu;
    const auto autre = [&](int cote) { return std::max(1, int(abArrondi(double(cote) * kAbCote / longueur))); };
    return rendu.width() >= rendu.height() ? QSize(kAbCote, autre(rendu.height())) : QSize(autre(rendu.width()), kAbCote);
}

// The rendering alone sets the size, and the reference is stretched to it, so a reference with
// another crop or aspect ratio is measured against shifted content. An empty size leaves all four
// results at zero.
Comparaison comparer(const QImage& rendu, const QImage& reference) {
    const QSize taille = tailleComparaison(rendu.size());
    const QImage a = abEnRgb888(rendu, taille);
    const QImage b = abEnRgb888(reference, taille);
    const int largeur = a.width(), hauteur = a.height();
    Comparaison c;

    // Colour differences of the 24 x 24 blocks.
    std::vector<double> ecarts;
    ecarts.reserve(kAbBlocs * kAbBlocs);
    for (int r = 0; r < kAbBlocs; ++r) {
        // A block's end uses the same formula as the next block's start, so rows are neither
        // skipped nor counted twice. With a height of 100 the first edges are 0, 4, 8 and 13. The
        // columns are cut in the same way.
        const int y0 = int(abArrondi(double(hauteur) * r / kAbBlocs));
        const int y1 = int(abArrondi(double(hauteur) * (r + 1) / kAbBlocs));
        for (int col = 0; col < kAbBlocs; ++col) {
            const int x0 = int(abArrondi(double(largeur) * col / kAbBlocs));
            const int x1 = int(abArrondi(double(largeur) * (col + 1) / kAbBlocs));
            // Below 24 pixels on a side some blocks are empty: with a height of 10 the first runs
            // from row 0 to row 0. They are left out, which also avoids a division by zero further
            // down.
            if (y1 <= y0 || x1 <= x0) continue;
            uint64_t sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                // Rows are fetched one at a time because QImage pads each scan line to a multiple
                // of four bytes, so the pixels are not contiguous across rows.
                const uchar* la = a.constScanLine(y) + 3 * x0;
                const uchar* lb = b.constScanLine(y) + 3 * x0;
                for (int i = 0; i < 3 * (x1 - x0); i += 3)
                    for (int k = 0; k < 3; ++k) {
                        sa[k] += la[i + k];
                        sb[k] += lb[i + k];
                    }
            }
            // The pixel count times 255 turns the byte sums straight into means between 0 and 1.
            // The averaging is done on encoded sRGB values; srgbVersLab linearises only the mean
            // of the block.
            const double n = double(y1 - y0) * (x1 - x0) * 255.0;
            const Lab la = srgbVersLab(sa[0] / n, sa[1] / n, sa[2] / n);
            const Lab lb = srgbVersLab(sb[0] / n, sb[1] / n, sb[2] / n);
            // Plain Euclidean distance in L*a*b*, one value per block. Working on block means lets
            // fine noise and small misalignments cancel out, while the PSNR below still sees them.
            ecarts.push_back(std::sqrt((la.l - lb.l) * (la.l - lb.l) + (la.a - lb.a) * (la.a - lb.a) +
                                       (la.b - lb.b) * (la.b - lb.b)));
        }
    }
    if (!ecarts.empty()) {
        double somme = 0;
        for (double e : ecarts) somme += e;
        c.deltaEMoyen = somme / double(ecarts.size());
        std::sort(ecarts.begin(), ecarts.end());
        const size_t n = ecarts.size();
        // Nearest rank on the sorted values, without interpolation. With all 576 blocks, 0.95 *
        // 575 = 546.25 selects index 546, so 29 blocks are larger or equal. A single block gives
        // index 0.
        c.deltaEP95 = ecarts[std::min(n - 1, size_t(abArrondi(0.95 * double(n - 1))))];
    }

    // Squared differences and luminance histograms over every pixel.
    uint64_t carres = 0;
    std::vector<int64_t> ha(64, 0), hb(64, 0);
    const auto bac = [](const uchar* p) {
        const double y = engine::couleur::lumaD(p[0], p[1], p[2]);
        // Each bin covers four luminance levels, so 130 falls in bin 32. The clamp keeps the index
        // inside the 64 entries even if rounding pushes the luminance slightly past its ends.
        return std::clamp(int(y * 64 / 256), 0, 63);
    };
    for (int y = 0; y < hauteur; ++y) {
        const uchar* la = a.constScanLine(y);
        const uchar* lb = b.constScanLine(y);
        for (int i = 0; i < 3 * largeur; i += 3) {
            for (int k = 0; k < 3; ++k) {
                const int d = int(la[i + k]) - int(lb[i + k]);
                carres += uint64_t(d * d);
            }
            ++ha[size_t(bac(la + i))];
            ++hb[size_t(bac(lb + i))];
        }
    }
    const double pixels = double(largeur) * hauteur;
    if (pixels >= 1) {
        const double mse = double(carres) / (3 * pixels);
        // 65025 is the square of the peak value 255, so a mean squared error of 65.025 gives 30
        // dB. Identical images would divide by zero and get 99 instead; at this comparison size,
        // one byte off by one already gives an error well above 1e-9.
        c.psnr = mse <= 1e-9 ? 99.0 : 10 * std::log10(65025.0 / mse);
        double ecart = 0;
        for (int k = 0; k < 64; ++k) ecart += std::abs(double(ha[size_t(k)]) / pixels - double(hb[size_t(k)]) / pixels);
        // A pixel that changes bin counts twice in the sum, once where it is missing and once
        // where it is extra, hence the half. If half the pixels move to another bin, the sum is 1
        // and the gap 50 percent; histograms with no bin in common give 100.
        c.ecartHistogramme = 0.5 * ecart * 100;
    }
    return c;
}

// Limits are exclusive: 2.99 is "bon", 3 is "moyen" and 6 is "à revoir". The flag is tested first
// because a pair that was not compared carries a mean of 0, which would otherwise earn the best
// verdict.
Verdict verdict(bool compare, double m) {
    if (!compare) return {QStringLiteral("référence manquante"), QStringLiteral("v-none")};
    if (m < 3) return {QStringLiteral("bon"), QStringLiteral("v-good")};
    if (m < 6) return {QStringLiteral("moyen"), QStringLiteral("v-fair")};
    return {QStringLiteral("à revoir"), QStringLiteral("v-bad")};
}

// Builds the page in one string from top to bottom: folders, instructions with the expected file
// names, legend, summary by preset, then the pairs. Images are embedded as data URLs, so the page
// can be moved without the thumbnails.
QString rapportHtml(const std::vector<Paire>& paires, const QString& dossierArw, const QString& dossierReferences,
                    const QString& dossierSortie, int nombrePresets, int nombrePhotos) {
    QString h;
    // Room for about a million characters up front saves many reallocations while the embedded
    // images are appended; the string still grows when the report is longer.
    h.reserve(1048576);
    const QString arw = echapperHtml(dossierArw);
    h += QString::fromUtf8(kAbTete);
    h += QStringLiteral("<h1>Banc A/B des presets, Ardelune vs Lightroom</h1>\n");
    const QDateTime maintenant = QDateTime::currentDateTime();
    h += abFragment("<p class=\"sub\">Rendus côte à côte pour arbitrer la fidélité des %1 presets sur %2. Généré le "
                    "%3.</p>\n",
                    {QString::number(nombrePresets), compteEtNom(nombrePhotos, QStringLiteral("photo")),
                     maintenant.toString(QStringLiteral("dd/MM/yyyy")) + QString::fromUtf8(" à ") +
                         maintenant.toString(QStringLiteral("HH'h'mm"))});

    h += QStringLiteral("<div class=\"card meta\">");
    h += abFragment("Dossier ARW&#160;: <code>%1</code><br>", {arw});
    h += abFragment("Dossier de références&#160;: <code>%1</code><br>",
                    {dossierReferences.isEmpty() ? QStringLiteral("aucun dossier fourni") : echapperHtml(dossierReferences)});
    h += abFragment("Dossier de sortie&#160;: <code>%1</code>", {echapperHtml(dossierSortie)});
    h += QStringLiteral("</div>\n");

    // Also true for an empty list. One compared pair is enough to hide the warning that no
    // reference was found.
    const bool aucuneComparee =
        std::none_of(paires.begin(), paires.end(), [](const Paire& p) { return p.compare; });
    h += QStringLiteral("<div class=\"card\">\n");
    h += QString::fromUtf8("<h2>Mode d'emploi, générer les références Lightroom</h2>\n");
    if (aucuneComparee)
        h += QString::fromUtf8(
            "<p class=\"warn\">Aucune référence trouvée pour l'instant&#160;: le banc affiche les rendus Ardelune "
            "seuls. Suivez les étapes ci-dessous pour produire les références, puis relancez.</p>\n");
    h += QString::fromUtf8(
        "<p>Le banc compare, preset par preset, le rendu de Ardelune à un export de référence produit par Lightroom "
        "sur la même photo. Pour chaque paire preset&#160;/&#160;photo&#160;:</p>\n");
    h += QStringLiteral("<ol>\n");
    h += abFragment("<li>Dans Lightroom Classic, importez les mêmes fichiers ARW que ceux du dossier "
                    "<code>%1</code>.</li>\n",
                    {arw});
    h += QString::fromUtf8(
        "<li>Appliquez le preset correspondant (mêmes 12 presets que dans Ardelune), sans autre retouche.</li>\n");
    h += QString::fromUtf8(
        "<li>Exportez en JPEG, espace colorimétrique <b>sRGB</b>, qualité <b>100</b>. Dimension&#160;: demi-taille ou "
        "pleine, le banc redimensionne de toute façon les deux images à une résolution de comparaison commune. Ne "
        "réappliquez ni netteté de sortie forte ni filigrane (ils fausseraient les métriques).</li>\n");
    h += QString::fromUtf8(
        "<li>Nommez chaque fichier selon la convention "
        "<code>&lt;nom-arw-sans-extension&gt;__&lt;slug-du-preset&gt;.jpg</code> (deux tirets bas entre les deux). "
        "Le plus simple&#160;: reprenez exactement le nom de la vignette Ardelune correspondante, écrite dans le "
        "dossier de sortie, elle porte déjà ce nom.</li>\n");
    h += QString::fromUtf8(
        "<li>Déposez tous ces JPEG dans un dossier de références, puis relancez le banc en le pointant dessus.</li>\n");
    h += QStringLiteral("</ol>\n");
    h += abFragment("<p class=\"meta\">Relancer&#160;: <code>scripts/ab-presets.sh %1 &lt;dossier-references&gt;</code> "
                    "(le script utilise par défaut <code>test-assets/local/references-lightroom</code> si ce dossier "
                    "existe). Le slug d'un preset&#160;: minuscules, tout caractère hors a–z&#160;/&#160;0–9 remplacé "
                    "par un tiret unique.</p>\n",
                    {arw});
    h += QString::fromUtf8("<h3>Noms de fichiers de référence attendus</h3>\n");
    h += QString::fromUtf8(
        "<table>\n<tr><th>Photo</th><th>Preset</th><th>Fichier de référence attendu</th></tr>\n");
    // The names shown are those run looked up, numbered suffix included, so a reference saved
    // under the listed name is found on the next run.
    for (const Paire& p : paires)
        h += abFragment("<tr><td>%1</td><td>%2</td><td><code>%3</code></td></tr>\n",
                        {echapperHtml(p.photo), echapperHtml(p.preset), echapperHtml(p.nomVignette)});
    h += QStringLiteral("</table>\n</div>\n");

    h += QString::fromUtf8(kAbLegende);

    const std::vector<QString> slugs = abSlugs(paires);
    h += QString::fromUtf8("<h2>Synthèse par preset</h2>\n");
    h += QString::fromUtf8(
        "<table><tr><th>Preset</th><th>Groupe</th><th class=\"num\">Photos comparées</th><th class=\"num\">deltaE "
        "moyen</th><th>Verdict</th></tr>\n");
    for (const QString& slug : slugs) {
        // Cannot stay null: the slugs come from this same list, so at least one pair matches. Any
        // of the matches would do, as pairs with the same slug carry the same preset name and
        // group.
        const Paire* derniere = nullptr;
        int comparees = 0;
        double somme = 0;
        for (const Paire& p : paires) {
            if (p.slug != slug) continue;
            derniere = &p;
            if (p.compare) {
                ++comparees;
                somme += p.deltaEMoyen;
            }
        }
        // The mean covers compared pairs only, and each photo weighs the same. Two photos at 2.0
        // and 5.0 give 3.5, which is "moyen". With none compared the 0 is a placeholder: the cell
        // shows a dash and the flag passed to verdict decides the word.
        const double moyenne = comparees > 0 ? somme / comparees : 0;
        const Verdict v = verdict(comparees > 0, moyenne);
        h += abFragment("<tr><td>%1</td><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td><td><span "
                        "class=\"pill %5\">%6</span></td></tr>\n",
                        {echapperHtml(derniere->preset),
                         derniere->groupe.isEmpty() ? QStringLiteral("-") : echapperHtml(derniere->groupe),
                         QString::number(comparees), comparees > 0 ? abFixe(moyenne, 2) : QStringLiteral("-"),
                         v.classe, v.mot});
    }
    h += QStringLiteral("</table>\n");

    h += QString::fromUtf8("<h2>Détail par preset et par photo</h2>\n");
    for (const QString& slug : slugs) {
        const auto premiere =
            std::find_if(paires.begin(), paires.end(), [&](const Paire& p) { return p.slug == slug; });
        h += abFragment("<h3>%1 <small class=\"meta\">- %2</small></h3>\n",
                        {echapperHtml(premiere->preset),
                         premiere->groupe.isEmpty() ? QStringLiteral("sans groupe") : echapperHtml(premiere->groupe)});
        h += QStringLiteral("<div class=\"pairgrid\">\n");
        for (const Paire& p : paires) {
            if (p.slug != slug) continue;
            h += QStringLiteral("<div class=\"pair\">\n");
            h += abFragment("<p class=\"name\">%1 <small>%2</small></p>\n",
                            {echapperHtml(p.photo), echapperHtml(p.nomVignette)});
            // A pair that failed keeps its card, so the gap is visible, but it has no images or
            // figures to show. The card's block must be closed here before moving on.
            if (!p.rendu) {
                h += QString::fromUtf8("<p class=\"warn\">Décodage ou rendu impossible pour cette photo.</p>\n");
                h += QStringLiteral("</div>\n");
                continue;
            }
            h += QStringLiteral("<div class=\"imgs\">\n");
            h += abFragment("<figure><img src=\"%1\" alt=\"rendu Ardelune\"><figcaption>Ardelune</figcaption></figure>\n",
                            {p.donneesVignette});
            if (!p.donneesReference.isEmpty())
                h += abFragment("<figure><img src=\"%1\" alt=\"référence Lightroom\"><figcaption>Lightroom "
                                "(référence)</figcaption></figure>\n",
                                {p.donneesReference});
            else
                h += QString::fromUtf8(
                    "<figure style=\"display:flex;align-items:center;justify-content:center;color:#555;font-size:12px;"
                    "text-align:center;border:1px dashed #9a9a9a;border-radius:6px;min-height:120px\">Référence "
                    "Lightroom absente</figure>\n");
            h += QStringLiteral("</div>\n");
            if (p.compare) {
                const Verdict v = verdict(true, p.deltaEMoyen);
                // The percent sign after %4 is literal: no digit follows it, so arg does not take
                // it for a marker.
                h += abFragment("<div class=\"m\">deltaE moyen&#160;: <b>%1</b> · deltaE p95&#160;: <b>%2</b><br>PSNR&#160;: "
                                "<b>%3 dB</b> · écart histogramme&#160;: <b>%4&#160;%</b><br><span class=\"pill "
                                "%5\">%6</span></div>\n",
                                {abFixe(p.deltaEMoyen, 2), abFixe(p.deltaEP95, 2), abFixe(p.psnr, 1),
                                 abFixe(p.ecartHistogramme, 2), v.classe, v.mot});
            } else {
                h += QString::fromUtf8("<div class=\"m\"><span class=\"pill v-none\">référence manquante</span></div>\n");
            }
            h += QStringLiteral("</div>\n");
        }
        h += QStringLiteral("</div>\n");
    }
    h += QString::fromUtf8(
        "<p class=\"foot\">Ardelune Studio, banc A/B des presets. Les métriques sont indicatives&#160;: le verdict "
        "final reste esthétique et revient à vous. Aucun fichier ARW ni preset n'a été modifié.</p>\n</div>\n</body>\n"
        "</html>\n");
    return h;
}

int run(const Options& options) { return run(options, std::cout, std::cerr); }

// Inputs are checked before anything is rendered, and each failure returns 2 with a message on
// err. Later failures on one photo or preset do not stop the run; they leave a pair marked as not
// rendered or not compared. Progress goes to out, one line for each pair that was rendered.
int run(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string arwTexte = abUtf8(options.dossierArw);
    if (!QFileInfo(options.dossierArw).isDir()) {
        ecrireC(err, "--ab-presets : dossier ARW introuvable : %s\n", arwTexte.c_str());
        return 2;
    }
    QStringList fichiers;
    // Sorting by name fixes the order of the log and report, and decides which photo gets the
    // plain name when two thumbnail names collide. The extension is compared without case, so
    // ".ARW" files are found too.
    for (const QFileInfo& f : QDir(options.dossierArw).entryInfoList(QDir::Files, QDir::Name))
        if (f.suffix().compare(QLatin1String("arw"), Qt::CaseInsensitive) == 0) fichiers << f.absoluteFilePath();
    if (fichiers.isEmpty()) {
        ecrireC(err, "--ab-presets : aucun ARW dans %s\n", arwTexte.c_str());
        return 2;
    }
    const std::string sortieTexte = abUtf8(options.dossierSortie);
    // mkpath also succeeds when the folder already exists, so earlier output is no obstacle; files
    // with the same names are replaced.
    if (options.dossierSortie.isEmpty() || !QDir().mkpath(options.dossierSortie)) {
        ecrireC(err, "--ab-presets : dossier de sortie non creable : %s\n", sortieTexte.c_str());
        return 2;
    }

    const QString& variable = demarrage::optionsProgramme().magasinPresets;
    // A store path given in the program options takes precedence over the default one in the
    // user's application data folder.
    const QString racine = !variable.isEmpty()
                               ? variable
                               : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                     QStringLiteral("/presets");
    const presets::PresetStore magasin{std::filesystem::path(QFile::encodeName(racine).toStdString())};
    std::string erreursChargement;
    const std::vector<presets::LightroomPreset> liste = magasin.loadAll(&erreursChargement);
    if (liste.empty()) {
        ecrireC(err, "--ab-presets : aucun preset dans le magasin (%s)%s%s\n", abUtf8(racine).c_str(),
                erreursChargement.empty() ? "" : ", ", erreursChargement.c_str());
        return 2;
    }

    // A reference folder that does not exist is treated like none at all: the run goes on with
    // renderings only, and the report receives an empty path.
    const bool avecReferences = !options.dossierReferences.isEmpty() && QFileInfo(options.dossierReferences).isDir();
    ecrireC(out, "# Ardelune, banc A/B des presets\n");
    ecrireC(out, "# dossier ARW : %s\n", arwTexte.c_str());
    ecrireC(out, "# references : %s\n", avecReferences ? abUtf8(options.dossierReferences).c_str() : "aucune");
    ecrireC(out, "# presets : %zu ; photos : %d\n", liste.size(), int(fichiers.size()));

    std::vector<std::string> noms;
    for (const presets::LightroomPreset& preset : liste) noms.push_back(preset.name);
    const std::vector<std::string> slugs = slugsPresets(noms);
    // Declared outside the photo loop because all thumbnails share one folder. Two files such as
    // "IMG.arw" and "IMG.ARW" have the same base name and must not overwrite each other's results.
    std::set<QString> vignettesPrises;
    std::vector<Paire> paires;
    int vignettes = 0;
    for (const QString& fichier : fichiers) {
        const QString photo = QFileInfo(fichier).completeBaseName();
        std::string erreur;
        DecodeOptions decodage;
        decodage.halfSize = true;
        // Decoded once per photo and reused for all presets. Half size is enough here, as the
        // comparison works at 1024 pixels at most.
        std::optional<ImageBuffer> image = RawDecoder::decode(QFile::encodeName(fichier).toStdString(), decodage, &erreur);
        // The buffer must hold exactly the number of values its dimensions announce before it is
        // passed to the renderer. The test on image comes first, so the optional is not read when
        // decoding failed.
        const bool decode = image && image->width >= 1 && image->height >= 1 &&
                            image->pixels.size() == size_t(image->width) * size_t(image->height) * size_t(image->channels);
        if (!decode)
            ecrireC(err, "# decodage demi-taille echoue : %s (%s)\n", abUtf8(photo).c_str(), erreur.c_str());

        for (std::size_t i = 0; i < liste.size(); ++i) {
            const presets::LightroomPreset& preset = liste[i];
            Paire paire;
            paire.photo = photo;
            paire.preset = QString::fromStdString(preset.name);
            paire.groupe = QString::fromStdString(preset.group);
            paire.slug = QString::fromStdString(slugs[i]);
            // The name is taken before the decode test, so a failed photo still uses up its names.
            // The numbering, and so the reference each pair expects, does not depend on which
            // files could be decoded.
            paire.nomVignette = nomVignetteLibre(photo + QStringLiteral("__") + paire.slug, vignettesPrises);
            if (!decode) {
                paire.rendu = false;
                paires.push_back(std::move(paire));
                continue;
            }
            engine::RenderOutput rendu;
            try {
                // Output is requested in sRGB because comparer reads the bytes as sRGB, and the
                // instructions in the report ask for references in that space.
                rendu = engine::render(*image, preset.params, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false,
                                       nullptr, nullptr);
            } catch (const std::exception&) {
                rendu = engine::RenderOutput();  // not rendered, like any other failed render
            }
            if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
                rendu.rgb.size() != size_t(rendu.width) * size_t(rendu.height) * 3) {
                paire.rendu = false;
                paires.push_back(std::move(paire));
                continue;
            }
            // This QImage constructor only borrows the buffer, so copy is needed before rendu is
            // cleared on the next line. The row length is passed explicitly because the renderer's
            // rows are packed: 1001 pixels take 3003 bytes, where QImage would otherwise assume
            // 3004.
            const QImage rgb =
                QImage(rendu.rgb.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888).copy();
            // Releases the renderer's pixels early, so that they are not held in memory next to
            // the copy during encoding and comparison.
            rendu = engine::RenderOutput();
            const QByteArray jpeg = abJpeg(abVignette(rgb));
            // The same bytes go to the file and into the report. A thumbnail that cannot be
            // written is left out of the count, but the pair goes on, since the report embeds its
            // own copy.
            if (abEcrire(QDir(options.dossierSortie).filePath(paire.nomVignette), jpeg)) ++vignettes;
            paire.donneesVignette = abUrl(jpeg);

            // Stays as it is when there is no reference folder, or when the expected file is
            // absent or cannot be loaded as an image.
            QString resume = QStringLiteral("ref=non verdict=reference-manquante");
            if (avecReferences) {
                const QString chemin = QDir(options.dossierReferences).filePath(paire.nomVignette);
                QImage reference;
                if (QFileInfo(chemin).isFile() && reference.load(chemin) && !reference.isNull()) {
                    // The comparison uses the full rendering and the reference as loaded. The
                    // 640-pixel thumbnails are for display only, so their JPEG compression does
                    // not affect the figures.
                    const Comparaison c = comparer(rgb, reference);
                    paire.compare = true;
                    paire.deltaEMoyen = c.deltaEMoyen;
                    paire.deltaEP95 = c.deltaEP95;
                    paire.psnr = c.psnr;
                    paire.ecartHistogramme = c.ecartHistogramme;
                    paire.donneesReference = urlDonneesJpeg(abVignette(reference));
                    resume = QStringLiteral("ref=oui deltaE_moy=%1 deltaE_p95=%2 psnr=%3 hist=%4pct verdict=%5")
                                 .arg(abFixe(c.deltaEMoyen, 2), abFixe(c.deltaEP95, 2), abFixe(c.psnr, 1),
                                      abFixe(c.ecartHistogramme, 2), verdict(true, c.deltaEMoyen).mot);
                }
            }
            ecrireC(out, "photo=%s preset=\"%s\" slug=%s vignette=%s %s\n", abUtf8(photo).c_str(), preset.name.c_str(),
                    abUtf8(paire.slug).c_str(), abUtf8(paire.nomVignette).c_str(), abUtf8(resume).c_str());
            // The move comes last because the log line above still reads the slug and thumbnail
            // name from paire.
            paires.push_back(std::move(paire));
        }
    }

    const QString rapport = QDir(options.dossierSortie).filePath(QStringLiteral("rapport.html"));
    const QString html = rapportHtml(paires, options.dossierArw, avecReferences ? options.dossierReferences : QString(),
                                     options.dossierSortie, int(liste.size()), int(fichiers.size()));
    // The report is the one output whose failure changes the exit code; thumbnails already written
    // stay in the folder.
    if (!abEcrire(rapport, html.toUtf8())) {
        ecrireC(err, "--ab-presets : ecriture du rapport impossible : %s\n", abUtf8(rapport).c_str());
        return 1;
    }
    ecrireC(out, "# vignettes : %d ecrites dans %s\n", vignettes, sortieTexte.c_str());
    ecrireC(out, "# rapport : %s\n", abUtf8(rapport).c_str());
    return 0;
}

}  // namespace vantorel::abbench
