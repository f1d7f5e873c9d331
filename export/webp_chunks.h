#pragma once
// WebP container edits: EXIF, XMP and ICC chunks added to a finished WebP
// file without touching its compressed image data (VP8 and VP8L chunks),
// and the ICC profile read back. Every reading message starts with
// "WebP illisible : ". No shared state: any thread, one file per call.

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::exporter {

// One chunk: its FourCC (4 bytes, "VP8 " and "XMP " with their space) and
// its payload without the padding byte.
struct ChunkWebP {
    std::string fourcc;
    std::string donnees;
};

// True when the first 12 bytes of the file are "RIFF", a size and "WEBP".
bool estUnWebP(const std::string& chemin);

// Rewrites the WebP file at `chemin` with `xmp` as its "XMP " chunk and
// `exif` as its "EXIF" chunk (an empty one writes no chunk of that kind;
// old ones are dropped), through "<chemin>.webpmeta" renamed over it. True
// when replaced, or at once when both are empty. On failure the file is
// left as it was.
bool injecterMetadonneesWebP(const std::string& chemin, const std::string& xmp, const std::string& exif,
                             std::string* erreur);

// Payload of the first "ICCP" chunk of WebP bytes; empty when there is none
// or the container does not read.
std::string profilIccWebP(std::string_view donnees);

// Rebuilds the WebP bytes in `donnees` with `profil` as their ICC profile;
// `donnees` changes only on success. Animated files are refused.
bool poserProfilIccWebP(std::string& donnees, const std::string& profil, std::string* erreur);

// The chunks of a RIFF/WEBP container, in file order (bytes after the
// container are ignored).
bool lireChunksWebP(std::string_view octets, std::vector<ChunkWebP>& chunks, std::string* erreur);

// Picture size from the first "VP8 " or "VP8L" chunk.
bool dimensionsWebP(const std::vector<ChunkWebP>& chunks, int& largeur, int& hauteur, std::string* erreur);

// Appends one chunk with its padding byte when the payload length is odd.
void ecrireChunkWebP(std::string& sortie, std::string_view fourcc, std::string_view donnees);

namespace detail {
class Assemblage;
// The profile rebuild on a view of the bytes: fills `sortie` with pieces
// that point into `donnees` (which must outlive it).
bool assemblerProfilIccWebP(std::string_view donnees, const std::string& profil, Assemblage& sortie,
                            std::string* erreur);
}  // namespace detail

}  // namespace vantorel::exporter
