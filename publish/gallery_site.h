#pragma once
// The static client-proofing site of a gallery: its options, its photos, the
// slug rule, the two presets, and the page files that `generate` returns
// (the caller writes them, with the images it renders).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace vantorel::gallery {

// A named list the client fills; a quota of 0 or less means none. A name
// blank after trimming is ignored by the site.
struct SelectionList {
    QString name;
    int quota = 0;
};

struct GalleryConfig {
    QString title;
    QString subtitle;
    QString studioName;
    QString contactEmail;         // empty: the client can only save or copy the selection
    QString slug;                 // empty: slugify(title)
    bool showCaptions = false;
    int downloadMode = 0;         // 0 none, 1 the large image, 2 the full-resolution copy
    bool zipAll = false;          // offer "gallery.zip"
    bool showBadge = true;
    QString badgeLabel;
    QString badgeUrl;
    bool watermarkEnabled = false;
    QString watermarkText;
    int watermarkOpacity = 45;    // percent, 0..100
    int watermarkPosition = 8;    // anchor 0..8
    int watermarkSize = 28;       // percent, 0..100, relative to the image width
    QList<SelectionList> selectionLists;
    bool allowComments = true;
    bool allowReject = true;
    bool passwordEnabled = false;
    QString passwordUser;         // "client" when empty
    QString password;             // in clear, only ever hashed into ".htpasswd"
    QString passwordSalt;
    QString serverPath;           // absolute folder of the gallery on the web server
};

// One published photo, in gallery order.
struct GalleryPhoto {
    QString largeName;     // under large/; the photo's key in the page
    QString thumbName;     // under thumbs/
    QString originalName;  // under originals/, used when downloadMode is 2
    QString caption;
    int width = 0;         // pixels of the large image
    int height = 0;
    std::int64_t photoId = 0;
    int proofNumber = 0;   // 0: none
};

// 0 protected proofs, 1 delivery; any other value changes nothing.
using GalleryPreset = int;
inline constexpr GalleryPreset ProtectedProofs = 0;
inline constexpr GalleryPreset Delivery = 1;

struct SiteFile {
    QString path;     // relative to the gallery folder, "/" separators
    QByteArray data;
};

struct GeneratedSite {
    QList<SiteFile> files;  // empty when error is set
    QString error;
};

// Lower-case ASCII letters and digits separated by single "-", accents
// dropped; "galerie" when nothing is left.
QString slugify(const QString& text);

// Long edge in pixels of the large images: 1600 for protected proofs, else 2048.
int presetLargeEdge(GalleryPreset preset);

// Sets the preset's options on *config; nothing for a null config or another value.
void applyPreset(GalleryPreset preset, GalleryConfig* config);

// "&", "<", ">" and the double quote as entities; single quotes kept.
QString escapeHtml(const QString& text);

// The page files of the gallery, in writing order; touches no file. Either
// font argument may be empty, but a font needs its licence.
GeneratedSite generate(const GalleryConfig& config, const QList<GalleryPhoto>& photos,
                       const QByteArray& fontBytes, const QByteArray& fontLicence);

}  // namespace vantorel::gallery
