#pragma once
// The output ICC profile's exact bytes in an exported file: patched into the
// container of an encoded JPEG, TIFF, PNG or WebP (never re-encoding pixels),
// read back from those and from AVIF, and the check that a profile can be
// embedded in a format. No state: several export tasks call these at once
// on different files.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

#include "export/export_settings.h"

namespace vantorel::exporter {

// Writes `profil` into the complete image file of `format` at `chemin`
// (JPEG APP2 pieces after the leading APP0/APP1 segments, a new TIFF IFD0
// with tag 34675, a PNG iCCP chunk after IHDR, a WebP ICCP chunk). False with
// a French message in `erreur` (when not null); the file is untouched unless
// the final write itself fails. AVIF and any later format are refused at once.
bool incorporerProfilIcc(const QString& chemin, ExportSettings::Format format, const QByteArray& profil,
                         QString* erreur);

// The ICC profile embedded in the file; empty when there is none, the file
// does not read or is not recognised, or the format is a DNG one.
QByteArray profilIccIncorpore(const QString& chemin, ExportSettings::Format format);

// Empty when `profil` can be embedded in `format`, else the refusal shown
// before an export (AVIF takes any profile Qt builds a colour space from).
QString refusProfilIccPourFormat(ExportSettings::Format format, const QByteArray& profil);

// TIFF header: byte order, offset of IFD0 and its entry count. False unless
// the file starts "II" or "MM" with 42 and holds the whole IFD0 (so a
// BigTIFF, magic 43, is refused).
enum class OrdreOctets { PetitBoutiste, GrandBoutiste };
bool lireEnteteTiff(const QByteArray& octets, OrdreOctets* ordre, uint32_t* offsetIfd0, uint32_t* nombreEntrees);

// ISO base media boxes between `debut` and `fin` (clamped to the bytes):
// type, payload start and end. Any box too small for its header or running
// past `fin` makes the whole list empty; a tail under 8 bytes is ignored.
struct BoiteIsobmff {
    QByteArray type;
    int64_t debutCharge = 0;
    int64_t fin = 0;
};
QList<BoiteIsobmff> boitesIsobmff(const QByteArray& octets, int64_t debut, int64_t fin);

namespace detail {
// The same on bytes in memory: the rebuilt content in `sortie`.
bool incorporerProfilIccOctets(const QByteArray& fichier, ExportSettings::Format format, const QByteArray& profil,
                               QByteArray* sortie, QString* erreur);
QByteArray profilIccDepuisOctets(const QByteArray& fichier, ExportSettings::Format format);
// Largest profile the PNG reader inflates; a bigger stream reads as no profile.
inline constexpr int64_t kPngProfilMax = 64LL << 20;
}  // namespace detail

}  // namespace vantorel::exporter
