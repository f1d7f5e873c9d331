#pragma once
// The AVIF plug-in's codec: what calls libavif lives in a library of its own
// (libarlavif.so in <plugins>/avif/, beside the plug-in's imageformats/
// folder), opened with dlopen the first time a handler reads, writes or
// measures an AVIF file, or Qt asks the plug-in what the platform offers for
// "avif". Qt loads every image plug-in to probe each format it meets, so the
// plug-in itself stays free of libavif and its codecs. Header-only classes
// and one C entry point, "arl_module_avif".

#include <QImageIOHandler>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <memory>

class QImage;

namespace vantorel::avifbridge {

// libavif's quantizer (0 best .. 63) for a quality, clamped to 1..100 first.
inline int avifQuantificateurPourQualite(int qualite) {
    const int q = std::clamp(qualite, 1, 100);
    return int(std::lround(63.0 * (100 - q) / 100.0));
}

// The decoding and encoding of one handler, reading its device when asked.
class CodecAvif {
public:
    virtual ~CodecAvif() = default;
    virtual bool lire(QImage* sortie) = 0;
    virtual bool ecrire(const QImage& image, int qualite) = 0;
    // The size from the file's header; empty when it cannot be parsed.
    virtual QSize taille() = 0;
};

// kVersionModuleAvif changes with any change of this header.
inline constexpr int kVersionModuleAvif = 1;
struct ModuleAvif {
    int version = 0;
    // CanRead when libavif has a decoder built in, CanWrite when it has an encoder.
    QImageIOPlugin::Capabilities (*capacites)() = nullptr;
    std::unique_ptr<CodecAvif> (*creer)(QImageIOHandler* gestionnaire) = nullptr;
};

// The codec: linked into this program (tests, fuzz targets), else opened
// beside the plug-in once and kept; null when it is missing.
const ModuleAvif* moduleAvif();

}  // namespace vantorel::avifbridge
