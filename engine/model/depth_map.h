#pragma once
// Depth maps: the engine's prepared map, the AI tools' map, the reader of the
// stored 8/16-bit grey PNG form, and the names and fingerprints of map files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::engine::ops {

// A photo's depth map, immutable once built and shared as
// std::shared_ptr<const CarteFlou>. Usable only when largeur > 0, hauteur > 0
// and profondeurs holds largeur * hauteur values.
struct CarteFlou {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<float> profondeurs;  // rows from the top; 0 nearest .. 1 farthest
    float mediane = 0.5f;            // medianeProfondeur of the values
    std::string empreinte;           // FNV-1a 64 of the PNG bytes, 16 lower-case hex digits
};

}  // namespace vantorel::engine::ops

namespace vantorel::ai {

// A depth map as the AI tools exchange it: one value per pixel, rows from the
// top, 0 nearest to 1 farthest.
struct CarteProfondeur {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<float> valeurs;
};

// Decodes the bytes of a grey PNG depth map (colour type 0, bit depth 8 or 16,
// no interlace, sides 1..16384); samples become s / 255 or s / 65535.
// On failure the map is emptied and erreur (when not null) receives
// "carte illisible (<reason>) : contenu contrôlé". A null map returns false
// without a message. Any thread.
bool lireCarteProfondeurPngOctets(const std::string& octets, CarteProfondeur* carte,
                                  std::string* erreur);

// Reads a depth-map file and decodes it as lireCarteProfondeurPngOctets.
// Only a regular file is read, opened without blocking (a FIFO or a device
// named by a setting is refused at once) and at most
// kCarteProfondeurOctetsMax bytes long. On failure erreur receives
// "carte introuvable : <path>" when the file cannot be opened as a regular
// file, else the decoder's "carte illisible (...)" text.
bool lireCarteProfondeurPng(const std::string& chemin, CarteProfondeur* carte, std::string* erreur);

// Largest depth-map file read: a 16384 x 16384 16-bit map stored without
// compression, with room for its chunks.
inline constexpr std::size_t kCarteProfondeurOctetsMax = std::size_t(600) << 20;

// The bytes of a depth-map file, with the size and modification time of the
// file they were read from (nanoseconds since the epoch). Same rules as
// lireCarteProfondeurPng; false when the file cannot be read whole.
struct FichierCarteProfondeur {
    std::string octets;
    int64_t taille = 0;
    int64_t modification = 0;
};
bool lireFichierCarteProfondeur(const std::string& chemin, FichierCarteProfondeur* fichier);

// FNV-1a 64 of the bytes as 16 lower-case hex digits.
std::string empreinteCarteProfondeurOctets(const std::string& octets);

// Upper median of the values (index min(n - 1, floor((n - 1) / 2 + 1/2)) in
// ascending order); 0.5 for a map whose sizes or value count are inconsistent.
float medianeProfondeur(const CarteProfondeur& carte);

// "<catalogue>.profondeur": the folder of a catalogue's maps.
std::string dossierCartesProfondeur(const std::string& catalogue);

// "<catalogue>.profondeur/<idPhoto>-<empreinte>.png".
std::string cheminCarteProfondeur(const std::string& catalogue, int64_t idPhoto,
                                  const std::string& empreinte);

// FNV-1a 64 of every byte of the file, as 16 lower-case hex digits; empty
// when the file cannot be read under the rules of lireCarteProfondeurPng.
std::string empreinteCarteProfondeur(const std::string& cheminCarte);

// FNV-1a 64 over the original's size (8 bytes, least significant first), its
// modification time (nanoseconds since the epoch, 8 bytes likewise) and the
// path's bytes, as 16 lower-case hex digits; empty when the file's size or
// time cannot be read. A changed, replaced or moved original gets a new one.
std::string empreintePhotoProfondeur(const std::string& cheminOriginal);

// Writes the map as a 16-bit grey PNG: IHDR, one IDAT (rows Sub-filtered,
// zlib level 6), IEND; samples round(clamp(v, 0, 1) * 65535), NaN as 0.
// Exclusive: the file is created (mode 0600, never through a link) and must
// not exist; the file and its folder are synced, and the path must still name
// the file written. Otherwise the missing folders are made and the bytes go
// to "<chemin>.ecriture", synced, then renamed over the path. False with a
// message in *erreur (when not null) on any failure. Any thread.
bool ecrireCarteProfondeurPng(const std::string& chemin, const CarteProfondeur& carte, std::string* erreur,
                              bool exclusif);

// The bytes ecrireCarteProfondeurPng writes; empty for an invalid map or a
// compression failure.
std::string encoderCarteProfondeurPng(const CarteProfondeur& carte);

}  // namespace vantorel::ai
