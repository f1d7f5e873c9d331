/*
 * Tells whether a source can be imported, by suffix for rendered images and by content for a file
 * on disk. statutImageRendue checks a suffix against a reader list such as the one
 * formatsLecteurImport builds. examinerSourcePhoto passes the first bytes to debutDePhoto and asks
 * the RAW decoder only when no signature matches.
 */
#include "import/import_formats.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/file_access.h"
#include "metadata/rendered_formats.h"

namespace vantorel {

namespace formats {

int statutImageRendue(const QString& suffixe, const QList<QByteArray>& formatsLecteur) {
    const QString s = suffixe.toLower();
    // 1 means not a rendered image, 2 one the reader list lacks. Only the suffix is lowered, so
    // formatsLecteur must hold lower-case names.
    if (!extensionsImagesRenduesEnsemble().contains(s)) return 1;
    return formatsLecteur.contains(s.toLatin1()) ? 0 : 2;
}

QList<QByteArray> formatsLecteurImport() {
    QList<QByteArray> f = QImageReader::supportedImageFormats();
    // Added even when Qt lists no plugin for them, so that statutImageRendue does not answer 2 for
    // want of one.
    for (const char* heif : {"heic", "heif"})
        if (!f.contains(heif)) f << heif;
    return f;
}

bool debutDePhoto(const unsigned char* o, std::size_t n) {
    struct Signature {
        std::size_t position;
        const char* octets;
        // Kept explicitly because signatures contain zero bytes: strlen would give 3 for "II*\0"
        // and 0 for "\0MRM".
        std::size_t longueur;
    };
    static constexpr Signature kSignatures[] = {
        {0, "\xFF\xD8\xFF", 3},          {0, "\x89PNG\r\n\x1a\n", 8},
        // TIFF and BigTIFF, and the RAW files built on them (DNG, NEF, CR2, ARW...)
        {0, "II*\0", 4},                 {0, "MM\0*", 4},
        {0, "II+\0", 4},                 {0, "MM\0+", 4},
        {0, "IIRO", 4},                  {0, "IIRS", 4},
        {0, "MMOR", 4},                  {0, "IIU\0", 4},
        {0, "FOVb", 4},                  {0, "\0MRM", 4},
        {0, "FUJIFILM", 8},              {4, "ftyp", 4},  // HEIF, AVIF, CR3
        {0, "II\x1a\0\0\0HEAPCCDR", 14}, {8, "WEBP", 4},  // after "RIFF" and a size
    };
    for (const Signature& s : kSignatures) {
        // The length test comes first, so memcmp stays within the n bytes given.
        if (n < s.position + s.longueur || std::memcmp(o + s.position, s.octets, s.longueur) != 0) continue;
        if (s.position == 8 && std::memcmp(o, "RIFF", 4) != 0) continue;
        return true;
    }
    return false;
}

SourcePhoto examinerSourcePhoto(const QString& chemin) {
    // Any size: only the first bytes are read here.
    const engine::FichierRegulier f = engine::ouvrirFichierRegulier(QFile::encodeName(chemin).toStdString(),
                                                                    std::numeric_limits<std::uint64_t>::max());
    if (!f.ouvert()) {
        // Told apart from a missing file: something is there, but no file.
        struct ::stat st {};
        // A regular file that cannot be opened, or a failing stat, counts as illisible.
        return ::stat(QFile::encodeName(chemin).constData(), &st) == 0 && !S_ISREG(st.st_mode)
                   ? SourcePhoto::pasUnFichier
                   : SourcePhoto::illisible;
    }
    // The longest signature ends at byte 14; one ending past 16 would never match here.
    unsigned char tete[16] = {};
    ssize_t n = 0;
    do {
        n = ::pread(f.descripteur(), tete, sizeof tete, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return SourcePhoto::illisible;
    if (debutDePhoto(tete, std::size_t(n))) return SourcePhoto::photo;
    return RawDecoder::identifiesAsRaw(QFile::encodeName(chemin).toStdString()) ? SourcePhoto::photo
                                                                                : SourcePhoto::pasUnePhoto;
}

}  // namespace formats

}  // namespace vantorel
