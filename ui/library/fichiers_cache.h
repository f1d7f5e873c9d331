#pragma once
// Helpers shared by the preview pyramid and the thumbnail loader: the date
// text that enters cache names, the SHA-1 file names, refreshing a file's
// times, recognising the cache's own files, fitting an image. Any thread.

#include <QImage>
#include <QString>

#include <cstdint>

struct stat;

namespace vantorel::cache {

// The facts of a photo file that enter cache names.
struct FaitsFichier {
    bool existe = false;
    int64_t taille = 0;     // bytes; 0 when absent
    QString dateModif;      // local time, Qt::ISODateWithMs form; empty when absent
};

// stat() of the path (its own bytes); absent when stat fails.
FaitsFichier faitsFichier(const QString& chemin);

// The modification time of a stat result as Qt's ISO 8601 text with
// milliseconds, local time ("2024-05-01T10:22:31.120").
QString texteDateModif(const struct stat& st);

// folder + "/" + the 40 lowercase hex digits of SHA-1(UTF-8 of cle) + ".jpg".
QString cheminHache(const QString& dossier, const QString& cle);

// Sets the access and modification times to now, through the path's own
// bytes (the name the file was listed or opened under); a link is touched
// itself, never its target. False on failure.
bool toucher(const QString& chemin);

// Reads the cache JPEG at `chemin` into `image` and marks it used (its times
// set to now), through one descriptor: only a regular file of at most
// kMaxOctetsCache bytes, never through a link or a special file (a link
// planted at a cache name is a miss). False when absent or unreadable.
inline constexpr int64_t kMaxOctetsCache = int64_t(64) << 20;
bool lireDuCache(const QString& chemin, QImage* image);

// True for the temporaries ecrireJpegAtomique leaves when its process dies:
// a cache name followed by "." and six letters or digits.
bool estTemporaireDuCache(const char* nom);

// Removes from `dossier` the cache temporaries last changed more than
// `ageSecondes` ago (younger ones may be another process's write in
// progress). Never follows links. The number removed.
int retirerTemporairesPerimes(const QString& dossier, int64_t ageSecondes);

// True for the names the cache writes: 40 lowercase hexadecimal digits and
// ".jpg". Eviction counts and deletes only these.
bool estNomDuCache(const char* nom);

// Writes the image as a JPEG beside `chemin` and renames it into place: a
// reader sees the old file or the new one, never a part. Not synced to the
// disk (a cache file lost in a crash is made again). The size written, or
// -1 on failure (nothing left behind).
int64_t ecrireJpegAtomique(const QString& chemin, const QImage& image, int qualite);

// The image scaled down (smooth) to fit cote x cote, aspect kept and at
// least one pixel a side; unchanged when it already fits.
QImage ajusterDans(const QImage& image, int cote);

}  // namespace vantorel::cache
