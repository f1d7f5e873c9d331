#pragma once
// The preset fidelity A/B bench (--ab-presets): every RAW file of a folder
// rendered with every preset of the store, a small JPEG of each rendering,
// a comparison with the reference export of the same photo and preset when
// one is supplied, one line per pair on standard output and a self-contained
// HTML report. Nothing in the RAW folder, the store or a catalogue changes.
// Interface thread.

#include <QImage>
#include <QSize>
#include <QString>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vantorel::abbench {

struct Options {
    QString dossierArw;         // RAW files to render
    QString dossierReferences;  // reference JPEGs, empty for none
    QString dossierSortie;      // thumbnails and report
};

// One (photo, preset), in creation order: photos in folder order, presets in
// store order.
struct Paire {
    QString photo;        // file name without folder and last extension
    QString preset;       // preset name
    QString groupe;       // preset group, may be empty
    QString slug;         // the preset's slug among slugsPresets
    QString nomVignette;  // nomVignetteLibre of photo + "__" + slug
    bool rendu = true;    // decoded and rendered
    QString donneesVignette;   // data URL of the rendering's thumbnail, or empty
    QString donneesReference;  // data URL of the reference's thumbnail, or empty
    bool compare = false;      // a reference was found and compared
    double deltaEMoyen = 0;    // mean block colour difference (CIE 1976)
    double deltaEP95 = 0;      // 95th-percentile block colour difference
    double psnr = 0;           // dB
    double ecartHistogramme = 0;  // luminance histogram difference, percent
};

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

struct Comparaison {
    double deltaEMoyen = 0;
    double deltaEP95 = 0;
    double psnr = 0;
    double ecartHistogramme = 0;
};

struct Verdict {
    QString mot;     // "bon", "moyen", "à revoir", "référence manquante"
    QString classe;  // "v-good", "v-fair", "v-bad", "v-none"
};

// The default output folder: the user's cache folder + "/ab-presets".
QString dossierSortieParDefaut();

// Exit code: 0 report written, 1 report not writable, 2 unusable inputs.
int run(const Options& options);
int run(const Options& options, std::ostream& out, std::ostream& err);

// Lower-case ASCII letters and digits of the name; every run of other bytes
// (multi-byte UTF-8 characters included) one "-", none leading or trailing;
// "preset" when nothing is left.
std::string slugPreset(const std::string& nom);

// The slugs of presets in store order: slugPreset of each name, a slug
// already given taking "-2", "-3"... (the first one free), so that presets
// whose names differ only in case or punctuation keep their own files.
std::vector<std::string> slugsPresets(const std::vector<std::string>& noms);

// `base` + ".jpg", or when a name in `pris` already equals it without regard
// to case (as on a case-insensitive file system) `base` + "-2.jpg", "-3.jpg"...
// The name returned joins `pris`, which holds case-folded names.
QString nomVignetteLibre(const QString& base, std::set<QString>& pris);

// "data:image/jpeg;base64," and the Base64 of the image as a JPEG of quality 92.
QString urlDonneesJpeg(const QImage& image);

// Display sRGB (components clamped to 0..1) to CIE L*a*b* (D65).
Lab srgbVersLab(double r, double g, double b);

// "&", then "<", then ">" replaced by their entities; quotes kept.
QString echapperHtml(const QString& texte);

// The size both images are compared at: the rendering's, its long side
// brought down to 1024 when longer.
QSize tailleComparaison(QSize rendu);

// The rendering against its reference, both scaled to tailleComparaison of
// the rendering (aspect ignored): 24 x 24 block colour differences, PSNR and
// luminance histogram gap.
Comparaison comparer(const QImage& rendu, const QImage& reference);

// Verdict of a mean colour difference; "référence manquante" when not compared.
Verdict verdict(bool compare, double deltaEMoyen);

// The whole report; `dossierReferences` empty when no references are used.
QString rapportHtml(const std::vector<Paire>& paires, const QString& dossierArw, const QString& dossierReferences,
                    const QString& dossierSortie, int nombrePresets, int nombrePhotos);

}  // namespace vantorel::abbench
