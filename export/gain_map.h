#pragma once
// HDR gain-map JPEG: an exported SDR JPEG made HDR-capable by appending a
// grey JPEG (the gain map) that tells an HDR display how much brighter each
// area may be shown. Three conventions at once, so that readers of any of
// them find the map: the CIPA Multi-Picture Format index (MPF), the XMP
// container directory with the Adobe gain-map properties (hdrgm:), and the
// ISO/TS 21496-1 gain-map metadata. And the reader that reports what such a
// file holds. Reentrant; any thread.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <string_view>

namespace vantorel::exporter {

namespace detail {
class Assemblage;
}

namespace gainmap {

// Gain-map parameters in the units of the Adobe gain-map specification:
// gains and capacities are base-2 logarithms.
struct Metadonnees {
    float gainMapMin = 0;        // log2 of the smallest gain encoded
    float gainMapMax = 0;        // log2 of the largest gain encoded
    float gamma = 1;             // gamma of the encoding
    float offsetSdr = 0;         // offset added to SDR values
    float offsetHdr = 0;         // offset added to HDR values
    float hdrCapacityMin = 0;    // log2 headroom where the map starts to apply
    float hdrCapacityMax = 0;    // log2 headroom where it applies fully
    bool baseRenditionIsHdr = false;  // the primary is the HDR rendition (never for exports)
};

// What analyserConteneur found.
struct InfoConteneur {
    bool indexMpf = false;       // the primary has an "MPF" APP2
    bool isoPrimaire = false;    // the primary has an ISO 21496-1 APP2
    bool isoGainMap = false;     // the gain map's ISO metadata were read into `metadonnees`
    bool repertoireXmp = false;  // the primary's XMP holds a container directory
    bool xmpGainMap = false;     // the gain map's XMP holds hdrgm: properties
    int64_t taillePrimaire = 0;  // bytes, from the MPF index
    int64_t positionGainMap = 0; // byte position of the gain map in the file
    int64_t tailleGainMap = 0;   // bytes
    int largeurPrimaire = 0, hauteurPrimaire = 0;
    int largeurGainMap = 0, hauteurGainMap = 0;
    Metadonnees metadonnees{0, 0, 1, 0, 0, 0, 0, false};
};

// Rewrites the JPEG file at `path` as a gain-map container, with `gainMap`
// encoded as a grey JPEG at `quality` (1..100). The new file is written
// beside it and renamed over it: after any failure the file is the SDR JPEG
// it was. False with a French message in `error` (may be null).
bool ecrireGainMapDansJpeg(const QString& path, const QImage& gainMap, const Metadonnees& metadonnees, int quality,
                           QString* error);

// The container bytes of two complete JPEG files. When the primary already
// has an XMP APP1, the container directory and hdrgm:Version go into that
// packet (one packet in the primary); otherwise a packet of their own goes
// after SOI and the leading JFIF and Exif segments. False at once, without a
// message, when `out` is null.
bool assemblerConteneur(const QByteArray& primary, const QByteArray& gainMapJpeg, const Metadonnees& metadonnees,
                        QByteArray* out, QString* error);

// Reads a container. False at once, without a message, when `info` is null.
bool analyserConteneur(const QByteArray& file, InfoConteneur* info, QString* error);

namespace detail {
// assemblerConteneur on views: `sortie` gets pieces that point into
// `primaire` and `carte` (which must outlive it).
bool assemblerConteneurVues(std::string_view primaire, std::string_view carte, const Metadonnees& metadonnees,
                            exporter::detail::Assemblage& sortie, QString* error);
}  // namespace detail

}  // namespace gainmap
}  // namespace vantorel::exporter
