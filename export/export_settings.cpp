/*
 * Turns export recipes into compact JSON text and back, and supplies the format table and the
 * built-in recipes. Writing goes from recipesToJson to settingsToJson for each recipe; reading
 * goes from recipesFromJson to settingsFromJson, where small typed readers put a default in place
 * of a missing or wrongly typed value. The two settings functions must agree on the key names, and
 * the reader's defaults stand in for the keys that the writer leaves out.
 */
#include "export/export_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace vantorel::exporter {

namespace {

// Indexed by the value of ExportSettings::Format, so the rows must keep the enum's order: Png is 2
// and finds the third row. The two DNG rows differ only in their label.
constexpr InfoFormat kInfosFormats[] = {
    {"JPEG", "jpeg", "jpg"},         {"TIFF", "tiff", "tif"},
    {"PNG", "png", "png"},           {"WebP", "webp", "webp"},
    {"AVIF", "avif", "avif"},        {"DNG linéaire", "dng", "dng"},
    {"DNG mosaïque", "dng", "dng"},
};

// An integer key keeps its default unless the value is a JSON number with an
// integral value that fits 32 bits.
int32_t recipeInt(const QJsonObject& o, const char* cle, int32_t defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    if (!v.isDouble()) return defaut;
    const double d = v.toDouble();
    // The range test comes before the cast because converting an out-of-range double to int32_t is
    // undefined. 90.0 gives 90, while 90.5 and 3000000000 give the default.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        return defaut;
    return static_cast<int32_t>(d);
}

// A missing key yields an undefined value, which is not a string, so absent and wrongly typed
// entries both come back empty.
QString recipeString(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isString() ? v.toString() : QString();
}

// Only a JSON true or false counts: the number 1 leaves the default in place.
bool recipeBool(const QJsonObject& o, const char* cle, bool defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isBool() ? v.toBool() : defaut;
}

// A new setting needs a line here and one in settingsFromJson, or it falls back to its default
// when the recipe is read again.
QJsonObject settingsToJson(const ExportSettings& s) {
    QJsonObject o;
    o.insert(QStringLiteral("format"), int(s.format));
    o.insert(QStringLiteral("quality"), s.quality);
    o.insert(QStringLiteral("depth"), s.depth);
    o.insert(QStringLiteral("resizeMode"), s.resizeMode);
    o.insert(QStringLiteral("resizeEdge"), s.resizeEdge);
    o.insert(QStringLiteral("resizeWidth"), s.resizeWidth);
    o.insert(QStringLiteral("resizeHeight"), s.resizeHeight);
    o.insert(QStringLiteral("maxMegaPixels"), s.maxMegaPixels);
    o.insert(QStringLiteral("longEdge"), s.longEdge);
    o.insert(QStringLiteral("resolutionPpp"), s.resolutionPpp);
    o.insert(QStringLiteral("profile"), s.profile);
    // The ICC file and its intent are stored only with profile 4; after a round trip under another
    // profile they are empty and 0.
    if (s.profile == 4) {
        o.insert(QStringLiteral("fichierIcc"), s.fichierIcc);
        o.insert(QStringLiteral("intentionRendu"), s.intentionRendu);
    }
    o.insert(QStringLiteral("suffix"), s.suffix);
    o.insert(QStringLiteral("outputSharpening"), s.outputSharpening);
    o.insert(QStringLiteral("watermarkText"), s.watermarkText);
    o.insert(QStringLiteral("watermarkOpacity"), s.watermarkOpacity);
    o.insert(QStringLiteral("watermarkAnchor"), s.watermarkAnchor);
    o.insert(QStringLiteral("watermarkSize"), s.watermarkSize);
    if (s.watermarkKind == 1) o.insert(QStringLiteral("watermarkKind"), 1);
    if (!s.watermarkImage.isEmpty()) o.insert(QStringLiteral("watermarkImage"), s.watermarkImage);
    // A negative margin means automatic and is expressed by leaving the key out, which reads back
    // as -1.
    if (s.watermarkMargin >= 0) o.insert(QStringLiteral("watermarkMargin"), s.watermarkMargin);
    if (s.borderWidth > 0) {
        o.insert(QStringLiteral("borderWidth"), s.borderWidth);
        // HexRgb gives "#rrggbb", so white is stored as "#ffffff" and an alpha value is not kept.
        o.insert(QStringLiteral("borderColor"), s.borderColor.name(QColor::HexRgb));
    }
    o.insert(QStringLiteral("metadata"), s.metadata);
    o.insert(QStringLiteral("hdrGainMap"), s.hdrGainMap);
    if (s.fondTransparent) o.insert(QStringLiteral("fondTransparent"), true);
    // The upscale is part of a recipe: without it a x2 recipe would come back as none.
    if (s.agrandissementIA != 0) o.insert(QStringLiteral("agrandissementIA"), s.agrandissementIA);
    return o;
}

// Each default repeats the one in ExportSettings, so an empty object gives the same values as a
// default-constructed ExportSettings. Keep the two in step when a default changes.
ExportSettings settingsFromJson(const QJsonObject& o) {
    ExportSettings s;
    // The number is not limited to 0..6 here; infoFormat copes with a value that has no row.
    s.format = static_cast<ExportSettings::Format>(recipeInt(o, "format", 0));
    s.quality = recipeInt(o, "quality", 90);
    s.depth = recipeInt(o, "depth", 8);
    s.resizeMode = recipeInt(o, "resizeMode", 0);
    s.resizeEdge = recipeInt(o, "resizeEdge", 0);
    s.resizeWidth = recipeInt(o, "resizeWidth", 0);
    s.resizeHeight = recipeInt(o, "resizeHeight", 0);
    // Read as a double and not through recipeInt, since a limit such as 2.5 megapixels must keep
    // its fraction.
    const QJsonValue mp = o.value(QLatin1String("maxMegaPixels"));
    s.maxMegaPixels = mp.isDouble() ? mp.toDouble() : 0.0;
    s.longEdge = recipeInt(o, "longEdge", 0);
    s.resolutionPpp = recipeInt(o, "resolutionPpp", 300);
    s.profile = recipeInt(o, "profile", 0);
    s.fichierIcc = recipeString(o, "fichierIcc");
    s.intentionRendu = recipeInt(o, "intentionRendu", 0);
    s.suffix = recipeString(o, "suffix");
    s.outputSharpening = recipeInt(o, "outputSharpening", 0);
    s.watermarkText = recipeString(o, "watermarkText");
    s.watermarkOpacity = recipeInt(o, "watermarkOpacity", 50);
    s.watermarkAnchor = recipeInt(o, "watermarkAnchor", 8);
    s.watermarkSize = recipeInt(o, "watermarkSize", -1);
    s.watermarkKind = recipeInt(o, "watermarkKind", 0) == 1 ? 1 : 0;
    s.watermarkImage = recipeString(o, "watermarkImage");
    const int32_t marge = recipeInt(o, "watermarkMargin", -1);
    // Clamped to 0..25, with negative values folded into -1: 40 becomes 25 and -7 becomes -1.
    s.watermarkMargin = marge < 0 ? -1 : (marge > 25 ? 25 : marge);
    const int32_t cadre = recipeInt(o, "borderWidth", 0);
    s.borderWidth = cadre < 0 ? 0 : cadre;
    // A missing or unreadable colour name makes an invalid QColor, which the next line replaces by
    // white.
    const QColor couleur(recipeString(o, "borderColor"));
    s.borderColor = couleur.isValid() ? couleur : QColor(255, 255, 255);
    s.metadata = recipeInt(o, "metadata", 1);
    s.hdrGainMap = recipeBool(o, "hdrGainMap", false);
    s.fondTransparent = recipeBool(o, "fondTransparent", false);
    const int32_t ia = recipeInt(o, "agrandissementIA", 0);
    // An unknown factor means no upscale rather than the nearest one: 4 gives 0, not 3.
    s.agrandissementIA = ia >= 1 && ia <= 3 ? ia : 0;
    return s;
}

}  // namespace

InfoFormat infoFormat(ExportSettings::Format format) {
    const int i = static_cast<int>(format);
    // The enum may carry any number read from JSON, so the index is checked at both ends before it
    // reaches the table.
    if (i < 0 || i >= int(std::size(kInfosFormats))) return {"", "jpeg", "jpg"};
    return kInfosFormats[i];
}

QString recipesToJson(const QList<ExportRecipe>& recipes) {
    QJsonArray liste;
    for (const ExportRecipe& r : recipes) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), r.name);
        o.insert(QStringLiteral("subfolder"), r.subfolder);
        o.insert(QStringLiteral("enabled"), r.enabled);
        o.insert(QStringLiteral("settings"), settingsToJson(r.settings));
        liste.append(o);
    }
    return QString::fromUtf8(QJsonDocument(liste).toJson(QJsonDocument::Compact));
}

QList<ExportRecipe> recipesFromJson(const QString& json) {
    QList<ExportRecipe> recettes;
    const QString texte = json.trimmed();
    if (texte.isEmpty()) return recettes;
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &erreur);
    // A syntax error loses the whole list; past this point an unusable element costs only itself.
    if (erreur.error != QJsonParseError::NoError || !doc.isArray()) return recettes;
    const QJsonArray liste = doc.array();
    for (const QJsonValue& element : liste) {
        if (!element.isObject()) continue;
        const QJsonObject o = element.toObject();
        ExportRecipe r;
        r.name = recipeString(o, "name");
        r.subfolder = recipeString(o, "subfolder");
        r.enabled = recipeBool(o, "enabled", false);
        const QJsonValue reglages = o.value(QLatin1String("settings"));
        // Settings that are missing or not an object become an empty object, so the recipe
        // survives with default settings.
        r.settings = settingsFromJson(reglages.isObject() ? reglages.toObject() : QJsonObject());
        if (!r.name.isEmpty()) recettes.append(r);
    }
    return recettes;
}

QList<ExportRecipe> defaultRecipes() {
    // The numbers after the format are quality, depth, resize mode and resize edge: 80, 8, 1, 2048
    // means quality 80, 8 bits and a long edge of 2048 pixels. enabled is not set, so it keeps the
    // struct's false.
    auto recette = [](const char* nom, const char* dossier, ExportSettings::Format format, int quality, int depth,
                      int resizeMode, int resizeEdge, const char* suffix, int profile) {
        ExportRecipe r;
        r.name = QString::fromUtf8(nom);
        r.subfolder = QString::fromUtf8(dossier);
        r.settings.format = format;
        r.settings.quality = quality;
        r.settings.depth = depth;
        r.settings.resizeMode = resizeMode;
        r.settings.resizeEdge = resizeEdge;
        r.settings.suffix = QString::fromUtf8(suffix);
        r.settings.resolutionPpp = 300;
        r.settings.profile = profile;
        return r;
    };
    return {
        recette("JPEG pleine résolution", "JPEG", ExportSettings::Jpeg, 90, 8, 0, 0, "", 0),
        recette("JPEG 2048 px (web)", "Web", ExportSettings::Jpeg, 80, 8, 1, 2048, "-web", 0),
        recette("TIFF 16 bits (archive)", "Archives", ExportSettings::Tiff, 90, 16, 0, 0, "", 2),
    };
}

}  // namespace vantorel::exporter
