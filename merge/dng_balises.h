#pragma once
// What the DNG writers share on an open libtiff handle: the tag extender
// that registers the DNG tags, the identity and EXIF record of a DNG, numeric
// tags set in whatever type libtiff registered, the EXIF sub-directory and
// the identity tags of the main directory. No state but the process-wide
// extender: several threads may write different files at once.

#include <cstdint>
#include <string>
#include <vector>

typedef struct tiff TIFF;

namespace vantorel::merge {

// Identity and capture data of a DNG. A number <= 0 or an empty text is
// absent and not written. Texts are UTF-8.
struct DngExif {
    std::string marque;            // Make
    std::string modele;            // Model
    bool avecMetadonnees = false;  // write the EXIF directory, Artist and Copyright
    std::string objectif;          // LensModel
    double tempsPose = 0;          // ExposureTime, seconds
    double ouverture = 0;          // FNumber
    double focale = 0;             // FocalLength, mm
    int32_t iso = 0;               // ISOSpeedRatings (capped at 65535)
    std::string dateOriginale;     // "YYYY:MM:DD HH:MM:SS"; written only with exactly 19 characters
    std::string auteur;            // Artist
    std::string droitAuteur;       // Copyright
    std::string typeSource;        // IPTC digital source type for the XMP packet; empty for none
};

// Installs, once per process (safe when two writers start together), the
// libtiff tag extender that registers the nine DNG tags the writers set;
// an extender installed before it still runs after it.
void installerExtensionDng();

// Sets a numeric tag of the current directory from `valeurs`, in the type
// and count form libtiff registered for it (rounded half away from zero for
// integer fields). False when libtiff knows no such tag, the list is empty,
// the field's storage size is unusual or libtiff refuses the value.
bool poserBaliseNumerique(TIFF* tif, uint32_t balise, const std::vector<double>& valeurs);

// Writes the EXIF sub-directory when there is something to write, then
// starts the main directory; `offset` is 0, or the directory's position.
bool ecrireExifDng(TIFF* tif, const DngExif& exif, uint64_t* offset);

// The identity tags of the main directory: NewSubfileType 0, DNG versions
// 1.4 / 1.3, UniqueCameraModel, Make, Model, Software, Artist and Copyright
// (with the EXIF flag), the EXIF link, and the XMP packet of the digital
// source type.
bool ecrireBalisesCommunes(TIFF* tif, const DngExif& exif, const std::string& modeleUnique,
                           const std::string& logiciel, uint64_t offsetExif);

// The XMP packet ecrireBalisesCommunes stores for a digital source type.
std::string paquetXmpTypeSource(const std::string& typeSource);

}  // namespace vantorel::merge
