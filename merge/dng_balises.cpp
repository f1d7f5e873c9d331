/*
 * Gives the DNG writers their common steps on an open libtiff handle. The extender must be
 * installed before the handle is opened, since libtiff runs it while setting up a directory. The
 * EXIF directory is written next, because that step ends by starting a new main directory and
 * would discard tags set earlier. The identity tags then go into that main directory, together
 * with the EXIF offset and an optional XMP packet.
 */
#include "merge/dng_balises.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vantorel::merge {

namespace {

// Written once, inside the call_once below; null when no extender was installed before.
TIFFExtendProc extensionPrecedente = nullptr;

// These names are writable arrays because TIFFFieldInfo takes a non-const char pointer, and static
// because libtiff keeps referring to them.
char kNomDngVersion[] = "DNGVersion";
char kNomDngBackward[] = "DNGBackwardVersion";
char kNomUnique[] = "UniqueCameraModel";
char kNomMatrice[] = "ColorMatrix1";
char kNomNeutre[] = "AsShotNeutral";
char kNomExposition[] = "BaselineExposure";
char kNomIlluminant[] = "CalibrationIlluminant1";
char kNomNoir[] = "BlackLevel";
char kNomBlanc[] = "WhiteLevel";

// The last number of each entry tells whether TIFFSetField takes a count before the pointer. The
// two version tags have a fixed length of 4 and the camera name ends at its null character, so
// they take none.
const TIFFFieldInfo kChampsDng[] = {
    {50706, 4, 4, TIFF_BYTE, FIELD_CUSTOM, 1, 0, kNomDngVersion},
    {50707, 4, 4, TIFF_BYTE, FIELD_CUSTOM, 1, 0, kNomDngBackward},
    {50708, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kNomUnique},
    {50721, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SRATIONAL, FIELD_CUSTOM, 1, 1, kNomMatrice},
    {50728, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_RATIONAL, FIELD_CUSTOM, 1, 1, kNomNeutre},
    {50730, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SRATIONAL, FIELD_CUSTOM, 1, 1, kNomExposition},
    {50778, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kNomIlluminant},
    {50714, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_RATIONAL, FIELD_CUSTOM, 1, 1, kNomNoir},
    {50717, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_LONG, FIELD_CUSTOM, 1, 1, kNomBlanc},
};

// libtiff calls this whenever it sets up a directory's fields (libtiff
// knows these tags itself since 4.0; the merge keeps its definitions).
void etendreBalisesDng(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kChampsDng, sizeof kChampsDng / sizeof kChampsDng[0]);
    if (extensionPrecedente != nullptr) extensionPrecedente(tif);
}

bool dngEstReel(TIFFDataType t) {
    return t == TIFF_RATIONAL || t == TIFF_SRATIONAL || t == TIFF_FLOAT || t == TIFF_DOUBLE;
}

template <typename T>
std::vector<T> dngArrondis(const std::vector<double>& v) {
    std::vector<T> out;
    out.reserve(v.size());
    // Rounds 2.5 to 3 and -2.5 to -3. The cast does not clamp, so callers pass values that fit T.
    for (double x : v) out.push_back(static_cast<T>(std::lround(x)));
    return out;
}

template <typename T>
int dngPoserTableau(TIFF* tif, uint32_t balise, bool compte, const std::vector<T>& v) {
    // TIFFSetField is variadic and checks no types: a count given to a field that expects none, or
    // left out of one that needs it, would make libtiff misread the arguments.
    return compte ? TIFFSetField(tif, balise, static_cast<uint32_t>(v.size()), v.data())
                  : TIFFSetField(tif, balise, v.data());
}

// Apostrophes may stay as they are because the result is placed in a double-quoted attribute.
std::string dngEchapperXml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

void installerExtensionDng() {
    static std::once_flag une;
    // A second installation would return etendreBalisesDng itself as the previous extender, and it
    // would then call itself without end.
    std::call_once(une, [] { extensionPrecedente = TIFFSetTagExtender(etendreBalisesDng); });
}

bool poserBaliseNumerique(TIFF* tif, uint32_t balise, const std::vector<double>& valeurs) {
    // The lookup uses the fields of the current directory, so EXIF tags are found only while the
    // EXIF directory is the current one.
    const TIFFField* champ = TIFFFindField(tif, balise, TIFF_ANY);
    if (champ == nullptr || valeurs.empty()) return false;
    const bool reel = dngEstReel(TIFFFieldDataType(champ));
    const bool compte = TIFFFieldPassCount(champ) != 0;
    // Size in bytes of the C element libtiff expects, which can differ from the size stored in the
    // file: a rational is passed as float or double.
    const int taille = TIFFFieldSetGetSize(champ);
    // A single value without a count is passed directly, not through a pointer; any further
    // entries of `valeurs` are ignored.
    if (!compte && TIFFFieldReadCount(champ) == 1) {
        if (reel) return TIFFSetField(tif, balise, valeurs[0]) == 1;
        // Variadic arguments must have the exact width libtiff reads: 64-bit fields need a
        // uint64_t, while smaller integers are promoted to int.
        if (taille == 8) return TIFFSetField(tif, balise, static_cast<uint64_t>(std::llround(valeurs[0]))) == 1;
        return TIFFSetField(tif, balise, static_cast<int>(std::lround(valeurs[0]))) == 1;
    }
    // Arrays are read through a pointer, so the element type must match the field's. A 2-byte
    // field with a count receives {21} as one uint16_t and a count of 1.
    if (!reel) {
        switch (taille) {
            case 4: return dngPoserTableau(tif, balise, compte, dngArrondis<uint32_t>(valeurs)) == 1;
            case 2: return dngPoserTableau(tif, balise, compte, dngArrondis<uint16_t>(valeurs)) == 1;
            case 1: return dngPoserTableau(tif, balise, compte, dngArrondis<uint8_t>(valeurs)) == 1;
            default: return false;
        }
    }
    if (taille == 8) return dngPoserTableau(tif, balise, compte, valeurs) == 1;
    return dngPoserTableau(tif, balise, compte, std::vector<float>(valeurs.begin(), valeurs.end())) == 1;
}

bool ecrireExifDng(TIFF* tif, const DngExif& e, uint64_t* offset) {
    *offset = 0;
    if (!e.avecMetadonnees) return true;
    // With nothing to record, the handle keeps its current directory and the offset stays 0, which
    // later means no EXIF link.
    if (e.tempsPose <= 0 && e.ouverture <= 0 && e.focale <= 0 && e.iso < 1 && e.objectif.empty() &&
        e.dateOriginale.empty())
        return true;
    // Success is 0 here, whereas TIFFSetField returns 1.
    if (TIFFCreateEXIFDirectory(tif) != 0) return false;
    if (TIFFSetField(tif, EXIFTAG_EXIFVERSION, "0231") != 1) return false;
    if (e.tempsPose > 0 && !poserBaliseNumerique(tif, EXIFTAG_EXPOSURETIME, {e.tempsPose})) return false;
    if (e.ouverture > 0 && !poserBaliseNumerique(tif, EXIFTAG_FNUMBER, {e.ouverture})) return false;
    // The cap keeps the value within 16 bits: ISO 102400 is written as 65535.
    if (e.iso >= 1 && !poserBaliseNumerique(tif, EXIFTAG_ISOSPEEDRATINGS, {double(std::min(e.iso, 65535))}))
        return false;
    if (e.focale > 0 && !poserBaliseNumerique(tif, EXIFTAG_FOCALLENGTH, {e.focale})) return false;
    if (e.dateOriginale.size() == 19 && TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, e.dateOriginale.c_str()) != 1)
        return false;
    if (!e.objectif.empty() && TIFFSetField(tif, EXIFTAG_LENSMODEL, e.objectif.c_str()) != 1) return false;
    // Writes the directory into the file and stores its position in `offset`, for the main
    // directory to point to.
    if (!TIFFWriteCustomDirectory(tif, offset)) return false;
    // The main directory, with its own fields, starts afresh.
    TIFFFreeDirectory(tif);
    return TIFFCreateDirectory(tif) == 0;
}

// The begin attribute holds the UTF-8 byte order mark, which tells a packet scanner the encoding.
// The source type is escaped because it lands inside an attribute.
std::string paquetXmpTypeSource(const std::string& typeSource) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" "
           "Iptc4xmpExt:DigitalSourceType=\"" +
           dngEchapperXml(typeSource) + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

bool ecrireBalisesCommunes(TIFF* tif, const DngExif& e, const std::string& modeleUnique, const std::string& logiciel,
                           uint64_t offsetExif) {
    // libtiff reads exactly four bytes from each of these arrays, as no count is passed.
    static const uint8_t kVersion[4] = {1, 4, 0, 0};
    static const uint8_t kVersionMin[4] = {1, 3, 0, 0};
    if (TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) != 1) return false;
    if (TIFFSetField(tif, TIFFTAG_DNGVERSION, kVersion) != 1) return false;
    if (TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, kVersionMin) != 1) return false;
    if (!modeleUnique.empty() && TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, modeleUnique.c_str()) != 1) return false;
    if (!e.marque.empty() && TIFFSetField(tif, TIFFTAG_MAKE, e.marque.c_str()) != 1) return false;
    if (!e.modele.empty() && TIFFSetField(tif, TIFFTAG_MODEL, e.modele.c_str()) != 1) return false;
    if (!logiciel.empty() && TIFFSetField(tif, TIFFTAG_SOFTWARE, logiciel.c_str()) != 1) return false;
    if (e.avecMetadonnees) {
        if (!e.auteur.empty() && TIFFSetField(tif, TIFFTAG_ARTIST, e.auteur.c_str()) != 1) return false;
        if (!e.droitAuteur.empty() && TIFFSetField(tif, TIFFTAG_COPYRIGHT, e.droitAuteur.c_str()) != 1) return false;
    }
    if (offsetExif != 0 && TIFFSetField(tif, TIFFTAG_EXIFIFD, offsetExif) != 1) return false;
    if (!e.typeSource.empty()) {
        const std::string paquet = paquetXmpTypeSource(e.typeSource);
        // The packet is passed as counted bytes; libtiff keeps its own copy, so the local string
        // may go out of scope.
        if (TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<uint32_t>(paquet.size()), paquet.data()) != 1)
            return false;
    }
    return true;
}

}  // namespace vantorel::merge
