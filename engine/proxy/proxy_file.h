#pragma once
// Proxy files (".arpx"): a reduced, lossless copy of a photo's decoded linear
// image with a JSON header, kept beside the catalogue so that the photo can be
// developed while its original is offline. Samples are predicted from their
// neighbours (median edge predictor), the residuals folded to unsigned values,
// split into a high-byte and a low-byte plane and deflated per band of rows.
// No shared state; any thread. Coding and decoding run their bands on at most
// 8 participants of the row pool.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/image_buffer.h"

namespace vantorel::proxy {

// Longest side a proxy file may hold, in pixels.
inline constexpr int32_t kCoteMaxProxy = 16384;
inline constexpr const char* kCodecProxy = "median-zigzag-plans-zlib";

// The header of a proxy file. Texts are UTF-8.
struct EnteteProxy {
    int32_t versionFormat = 0;      // files are written with 1
    int32_t versionRecette = 0;     // building recipe; the store builds with 1
    int64_t photoId = -1;           // catalogue id of the photo
    std::string empreinte;          // fingerprint of the original (see empreinteOriginal)
    std::string cheminOriginal;     // path of the original when the proxy was built
    int32_t largeur = 0;            // size of the stored image
    int32_t hauteur = 0;
    int32_t canaux = 3;
    ImageBuffer::ColorState etatCouleur = ImageBuffer::LinearSRGB;
    int32_t largeurOrigine = 0;     // upright size of the original
    int32_t hauteurOrigine = 0;
    int32_t orientation = 1;        // EXIF orientation of the original
    int32_t versionRendu = 0;       // render version the proxy was built for
    std::string construitLe;        // UTC, "AAAA-MM-JJTHH:MM:SSZ"
    std::string chemin;             // the proxy file itself; set by the readers, never stored

    bool operator==(const EnteteProxy&) const = default;
};

// Writes `image` (3 channels, 1 to 16,384 pixels a side) with `entete`'s
// fields; "largeur", "hauteur", "canaux" and "etatCouleur" are the image's and
// "versionFormat" is 1. The folder is created when missing, closed to group
// and other writers; a previous file (or a link planted at the name, never
// followed) is replaced only when the new one is complete. False with a
// message on failure:
// "tampon vide ou non RVB", "image trop grande pour un aperçu (16384 pixels
// au plus par côté)", "écriture de l'aperçu impossible (%1)" or "écriture de
// l'aperçu impossible (disque plein ?)".
bool ecrireProxy(const std::string& chemin, const EnteteProxy& entete, const ImageBuffer& image,
                 std::string* erreur);

// The header alone, with `chemin` set. Messages: "aperçu illisible (%1)",
// "fichier d'aperçu non reconnu", "version d'aperçu non prise en charge",
// "en-tête d'aperçu incohérent", "aperçu tronqué", "en-tête d'aperçu illisible".
std::optional<EnteteProxy> lireEntete(const std::string& chemin, std::string* erreur);

// Header and image, or nothing (never a partial image). Besides the header's
// messages: "aperçu tronqué" and "aperçu corrompu (décompression)". The
// declared sizes are checked against the file before anything is allocated.
std::optional<ImageBuffer> lireProxy(const std::string& chemin, EnteteProxy* entete, std::string* erreur);

namespace detail {
// The readers on a file already in memory (`chemin` is left empty).
std::optional<EnteteProxy> lireEnteteOctets(const uint8_t* octets, size_t taille, std::string* erreur);
std::optional<ImageBuffer> lireProxyOctets(const uint8_t* octets, size_t taille, EnteteProxy* entete,
                                           std::string* erreur);
// The whole file in memory; empty with a message when the image is refused.
std::vector<uint8_t> coderProxy(const EnteteProxy& entete, const ImageBuffer& image, std::string* erreur);
}  // namespace detail

}  // namespace vantorel::proxy
