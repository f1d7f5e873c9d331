#pragma once
// The image sources and finishing steps of printed pages: the developed photo
// at print size through the export pipeline, the faithful preview of a
// contact-sheet cell guarded by the catalogue resources, print sharpening and
// the conversion to a printer's ICC profile (Little CMS). Free functions
// without shared state: any thread, several at once; cancel tokens are only
// read (null: never cancelled).

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/print_settings.h"

namespace vantorel::print {

// The developed photo as the export makes it for a PNG file (8 bits, sRGB,
// 300 ppi, no sharpening or metadata), handed over in memory: the pixels,
// colour space and resolution that the file would give back (RGB32). Its
// long side is reduced to `longEdge` when larger (0 or less: full size;
// never enlarged). Null on failure with the export's message ("Export
// annulé." when cancelled).
QImage renderDevelopedFullRes(const PhotoRecord& photo, int longEdge, QString* error, const CancelToken* cancel);

namespace detail {
// The same through a PNG file that the export writes into a temporary folder
// removed on return, read back; besides the export's messages,
// "Dossier temporaire indisponible pour le rendu d'impression." or "Relecture
// du rendu impossible pour %1." (file name). The reference of the road in
// memory.
QImage renderDevelopedParPng(const PhotoRecord& photo, int longEdge, QString* error, const CancelToken* cancel);
}  // namespace detail

// Unsharp mask on luminance for a print at `dpi`: radius round(dpi / 300)
// clamped to 1..3, amount min(strength, 100) / 100 x 1.2; strength below 1,
// or an image not larger than twice the radius, leaves it untouched. In
// single precision: L = 0.299 R + 0.587 G + 0.114 B, a box of 2r + 1 taps
// along rows then columns (each tap weighted 1 / (2r + 1), summed first to
// last, edges repeated), each of R, G, B plus a (L - blur), clamped to
// 0..255 and truncated; alpha and the image's format kept.
void sharpenForPrint(QImage& image, int strength, int dpi);

// A printer or paper profile read for conversions: its bytes when valid.
struct ProfilImpression {
    std::vector<uint8_t> octets;
    bool valide() const { return !octets.empty(); }
};

// Why a profile cannot be used.
enum class RefusProfil { Aucun, Illisible, NonPrisEnCharge };

// Reads an RGB display or output profile (Little CMS, LUT-based printer
// profiles included) at `chemin`; an invalid profile and the reason on
// failure.
ProfilImpression lireProfilImpression(const QString& chemin, RefusProfil* refus);

// Converts the image to the profile (relative colorimetric with black-point
// compensation), from its own colour space or, without a valid one, sRGB;
// format, alpha and dots per metre kept. Nothing happens for a null image or
// an invalid profile; false when the conversion could not be built.
bool convertirVersProfilImpression(QImage& image, const ProfilImpression& profil);

// True at once for an empty path; else converts the image to the profile.
// False with "Profil ICC illisible (fichier introuvable ou inaccessible) :
// %1" (the full path) or "Profil ICC non pris en charge : un profil
// d'impression RGB est attendu (%1). Impression en sRGB." (the file name),
// the image untouched.
bool applyIccProfile(QImage& image, const QString& path, QString* error);

// The faithful preview of a contact-sheet cell: the resolver's picture when
// it gives one, else the photo decoded and developed at half size (RAW
// files; rendered files bound to catalogue resources, with their prepared
// look) or read as it is (other files). Null when cancelled, when the
// photo's resources are not or no longer valid, or on any failure.
QImage apercuFidelePlanche(const PhotoRecord& photo, int size, const ResolveurApercu& resolveur,
                           const CancelToken* cancel);

}  // namespace vantorel::print
