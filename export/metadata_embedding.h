#pragma once
// The photo's metadata written into an exported file that the image writer
// has finished: what its original holds (EXIF, IPTC and XMP), the
// catalogue's title, caption, rights and creator, the export's pixel size
// and resolution, and the digital-source-type mention of generative
// retouching; plus the IPTC-IIM block of JPEG files and the XMP chunk of
// WebP files. The file's pixels are never re-encoded.
//
// A failure never fails an export: it becomes one French warning, and the
// exported image stays as the writer made it. Several export tasks call
// these at once on different files; the read-ahead is per thread.

#include <QByteArray>
#include <QString>

#include <future>
#include <memory>
#include <string>

#include "catalog/photo_record.h"
#include "export/export_settings.h"
#include "metadata/embedding.h"

namespace vantorel::exporter {

// IPTC digital source type written for a photo with generative retouching.
inline constexpr const char* kSourceGenerative =
    "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia";

// For callers outside the export pipeline (galleries, the render mode):
// completes the written file at `chemin` with the photo's metadata. The
// warning, or empty when all went well or nothing was to be done.
QString incrusterMetadonnees(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                             int largeur, int hauteur);

// The embedding backend of a kind: the platform's for ImageIO, else null.
const metadata::EmbedBackend* dorsaleMetadonneesPour(metadata::BackendKind kind);

// The warning of an AVIF file that lost some of the metadata of `paquetXmp`
// ("Métadonnées non appliquées dans le fichier AVIF : %1."), else empty.
QString avertissementMetadonneesAvif(const QByteArray& paquetXmp, const QString& chemin);

// The UTF-8 text at an XMP path ("dc:title"): a simple value, the default
// language of an alternative, or the first item of a list; empty when absent.
std::string texteXmp(const Exiv2::XmpData& arbre, std::string_view chemin);

// Sets "Métadonnées non recopiées : <raison>." into `erreur` when not null.
void noterEchecMetadonnees(std::string* erreur, const std::string& raison);

namespace detail {

// Completes the file unless `metadata` is 0 without generative retouching
// (then nothing is done). Empty when all went well, else the warnings: what
// was left out of the original's metadata, the failure.
QString incrusterMetadonneesDansFichier(const PhotoRecord& photo, const ExportSettings& reglages,
                                        const QString& chemin, int largeur, int hauteur, bool retoucheGenerative);

// incrusterMetadonneesDansFichier on the bytes of the file at `chemin`
// before they are written (any format but WebP): the same tree, rewrite and
// warnings; `octets` become the completed file, or stay as the writer made
// them on failure.
QString incrusterMetadonneesEnMemoire(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                                      int largeur, int hauteur, bool retoucheGenerative, std::string& octets);

// The metadata block of a 16-bit TIFF written in one pass (tiff_writer.h):
// the same tree and warnings as incrusterMetadonneesEnMemoire, as
// metadata::tiffMetadataBlock gives it; `bloc` stays empty when there is
// nothing to write or on failure.
QString blocMetadonneesTiff(const PhotoRecord& photo, const ExportSettings& reglages, const QString& chemin,
                            int largeur, int hauteur, bool retoucheGenerative, std::string& bloc);

// The MIME type of a file written in an export format (a format outside the
// known ones is written as JPEG).
std::string typeMimeDeSortie(ExportSettings::Format format);

// The embedding job of a photo for the file at `chemin`.
metadata::EmbedRequest demandeIncrustation(const PhotoRecord& photo, const ExportSettings& reglages,
                                           const QString& chemin, int largeur, int hauteur);

// The original file as a source of metadata, read on first need.
struct SourceOriginal {
    std::string chemin;
};

// The original's metadata: libexiv2's reading, or for a RAW file it cannot
// open the capture data LibRaw reads. Null when neither reads it.
std::shared_ptr<const metadata::OriginalMetadata> lireMetadonneesOriginal(const std::string& chemin);
// The capture data LibRaw reads in a RAW file; null when it cannot.
std::shared_ptr<const metadata::OriginalMetadata> metadonneesRaw(const std::string& chemin);

// The tree to embed: empty with `noMetadata` or without a source, else the
// original's (from this thread's read-ahead when it reads that file),
// completed from the request. Null with the reason in `message`. The notice
// of an original whose XMP was set aside goes into `avis` (a sentence), else
// it is left empty. Waits for the read-ahead before it takes libexiv2 (see
// metadata/embedding.h).
std::unique_ptr<metadata::MetadataTree> composerMetadonnees(const metadata::EmbedRequest& demande,
                                                             const SourceOriginal* source, QString* message,
                                                             QString* avis = nullptr);

// The XMP packet an AVIF encoder stores for the request; empty with the
// reason in `message` when none can be made. `avis` as composerMetadonnees.
QByteArray paquetXmpAvif(const metadata::EmbedRequest& demande, QString* message, QString* avis = nullptr);

// Reads the original's metadata on a second thread for as long as it lives,
// for composerMetadonnees on this thread. Does nothing when not `active`,
// without a path, or when this thread already has a read-ahead (which then
// stays in force).
class LectureAnticipeeMetadonnees {
public:
    LectureAnticipeeMetadonnees(std::string cheminOriginal, bool active);
    ~LectureAnticipeeMetadonnees();
    LectureAnticipeeMetadonnees(const LectureAnticipeeMetadonnees&) = delete;
    LectureAnticipeeMetadonnees& operator=(const LectureAnticipeeMetadonnees&) = delete;

private:
    bool proprietaire_ = false;
};

}  // namespace detail

}  // namespace vantorel::exporter
