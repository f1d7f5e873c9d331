#pragma once
// The 16-bit RGB TIFF of an export, written in one pass with its metadata:
// the tags Qt's writer gives such a picture (uncompressed, chunky, one strip
// per libtiff default strip height, resolution, ICC profile), the metadata
// block of metadata::tiffMetadataBlock merged into the first directory, then
// the pixels, converted band by band on the row pool and written as they are
// converted. Little-endian classic TIFF; the directories come before the
// pixels. Internal to the export library.

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/compute/image_f32.h"

namespace vantorel::exporter::detail {

// What the file carries besides its pixels.
struct EnteteTiff16 {
    int largeur = 0, hauteur = 0;
    int dpmX = 0, dpmY = 0;        // QImage dots per metre
    std::string_view icc;          // ICC profile; empty for none
    std::string_view metadonnees;  // tiffMetadataBlock's block; empty for none
};

// Rows per strip as libtiff chooses them by default: 8 KiB strips, at least
// one row.
uint32_t lignesParBandeTiff(std::size_t octetsParLigne);

// Every byte of the file before its pixels (header, the metadata block's
// directories and values, the first directory and its values); the pixels
// follow at once, rows top down. The block's own tags win over the image's
// but for the image structure (sizes, samples, strips, compression, planar
// configuration, sample format, ICC profile). False with the French reason
// for a block that is not a little-endian classic TIFF, or a file beyond
// the 4 GiB of a classic TIFF.
bool entetesTiff16(const EnteteTiff16& e, std::string& sortie, std::string* raison);

// Writes a picture of Format_RGBX64 as that TIFF through `fd` (the padding
// channel left out), with `metadonnees` as above. False with the reason.
bool ecrireTiff16(int fd, const QImage& image, std::string_view metadonnees, QString* raison);
// The same for a picture whose pixels are not needed afterwards: when it
// alone holds them, the pages of the rows already written go back to the
// system as the writing goes (the file's page cache then takes them rather
// than fresh ones), and its pixels are spent afterwards (its size and
// metadata stay).
bool ecrireTiff16Consommant(int fd, QImage& image, std::string_view metadonnees, QString* raison);

// The TIFF of `e` from a float render of its size (R, G, B display-encoded
// samples), quantised band by band as it is written: engine::quantifierLigne16,
// then `table` (65,536 entries) when not null. The render's pages go back to
// the system as its rows are written; it is spent on return. False with the
// reason.
bool ecrireTiff16DepuisRendu(int fd, engine::ImageF32&& rendu, const uint16_t* table, const EnteteTiff16& e,
                             QString* raison);

}  // namespace vantorel::exporter::detail
