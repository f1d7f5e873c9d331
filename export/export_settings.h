#pragma once
// One export's parameters (ExportSettings) and a named, stored set of them
// (ExportRecipe), with the recipes' JSON text kept under "export/recipes".
// Plain values: any thread may copy them; the functions keep no state.

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantorel::exporter {

struct ExportRecipe;

struct ExportSettings {
    // Output format. A value outside 0..6 is kept as it is (in memory and in
    // JSON); the export writes such a file as JPEG.
    enum Format : int32_t {
        Jpeg = 0,
        Tiff = 1,
        Png = 2,
        WebP = 3,
        Avif = 4,
        DngLineaire = 5,
        DngMosaique = 6,
    };

    Format format = Jpeg;
    int32_t quality = 90;          // 1..100 for JPEG, WebP and AVIF (clamped when written)
    int32_t depth = 8;             // 8 or 16 bits per channel; TIFF and PNG honour 16, DNG is always 16
    int32_t resizeMode = 0;        // 0 full size, 1 long edge, 2 short edge, 3 width, 4 height,
                                   // 5 fit inside width x height, 6 maximum megapixels; only ever reduces
    int32_t resizeEdge = 0;        // pixels, modes 1 and 2
    int32_t resizeWidth = 0;       // pixels, modes 3 and 5
    int32_t resizeHeight = 0;      // pixels, modes 4 and 5
    double maxMegaPixels = 0.0;    // millions of pixels, mode 6
    int32_t agrandissementIA = 0;  // AI upscale: 0 none, 1 x2, 2 x4, 3 x6
    int32_t ordreDebruitageIA = 0; // AI denoise: 0 in the render, 1 on the reduced output
    int32_t longEdge = 0;          // older long-edge size, used with resizeMode 0 when > 0
    int32_t resolutionPpp = 300;   // pixels per inch written into the file; <= 0 writes none
    int32_t profile = 0;           // 0 sRGB, 1 Display P3, 2 Adobe RGB, 3 ProPhoto RGB, 4 fichierIcc
    QString fichierIcc;            // ICC profile file, when profile is 4
    int32_t intentionRendu = 0;    // towards fichierIcc: 0 perceptual, 1 relative colorimetric + BPC
    QString destinationDir;
    QString suffix;                // added to the base name before the extension ("-web")
    bool overwrite = false;        // false: a taken name gets "-2", "-3"...
    int32_t outputSharpening = 0;  // 0..100, 0 none
    QString watermarkText;
    int32_t watermarkOpacity = 50; // percent
    int32_t watermarkAnchor = 8;   // 0 top left ... 4 centre ... 8 bottom right
    int32_t watermarkSize = -1;    // percent of the image width; -1 automatic
    int32_t watermarkKind = 0;     // 0 text, 1 PNG image
    QString watermarkImage;        // PNG logo when watermarkKind is 1
    int32_t watermarkMargin = -1;  // percent of the width, 0..25; -1 automatic
    int32_t borderWidth = 0;       // pixels, 0 none
    QColor borderColor = QColor(255, 255, 255);
    int32_t metadata = 1;          // 0 none, 1 all, 2 all but location
    bool reprise = false;          // resume: an existing planned output is skipped
    bool hdrGainMap = false;       // JPEG only
    bool fondTransparent = false;  // formats with alpha only
    QString auteur;                // used when the photo has none
    QString copyright;             // used when the photo has none
    std::vector<ExportRecipe> recipes;  // non-empty: one export per recipe instead
};

struct ExportRecipe {
    QString name;       // a recipe without a name is never read back from JSON
    QString subfolder;  // inside the destination; empty for the destination itself
    bool enabled = false;
    ExportSettings settings;  // destinationDir, overwrite, reprise and recipes are not stored
};

// What the dialog shows, the image writer's format name and the file
// extension of a format; a value outside 0..6 gives JPEG's writer name and
// extension (and an empty label).
struct InfoFormat {
    const char* libelle;
    const char* nomEcrivain;
    const char* extension;
};
InfoFormat infoFormat(ExportSettings::Format format);

// Compact JSON array of the recipes (an empty list gives "[]").
QString recipesToJson(const QList<ExportRecipe>& recipes);

// The recipes read from `json`; never fails: anything unusable gives an
// empty list, unusable values their defaults, nameless recipes are dropped.
QList<ExportRecipe> recipesFromJson(const QString& json);

// The three built-in recipes, all disabled: full-size JPEG, 2048 px web
// JPEG, 16-bit Adobe RGB TIFF.
QList<ExportRecipe> defaultRecipes();

}  // namespace vantorel::exporter
