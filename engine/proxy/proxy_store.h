#pragma once
// The proxy files of one catalogue, in one folder beside the catalogue file:
// building and rebuilding them, finding them by photo id or original path,
// and whether a photo's proxy is current. One shared store per catalogue
// folder; the store of the catalogue open in the develop view is the active
// one, through which any loader falls back to a proxy for a missing original.
// Any thread. Paths and messages are UTF-8.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/image_buffer.h"
#include "engine/proxy/proxy_file.h"

namespace vantorel::proxy {

// Filled by construire.
struct MesureConstruction {
    int64_t msDecodage = 0;   // from the start of the call to the end of decoding, fingerprint included
    int64_t msReduction = 0;  // downsizing
    int64_t msEcriture = 0;   // writing
    int64_t octets = 0;       // size of the proxy file
    bool construit = false;   // a file was written by this call
};

enum class EtatProxy : int32_t {
    Absent = 0,          // no proxy for this photo
    AJour = 1,           // a proxy matches the original's fingerprint, versions 1
    Perime = 2,          // proxies exist but none is current
    OriginalAbsent = 3,  // proxies exist but the original is missing or unreadable
};

class MagasinProxys {
public:
    // Creates nothing on disk.
    explicit MagasinProxys(std::string dossierProxys);
    MagasinProxys(const MagasinProxys&) = delete;
    MagasinProxys& operator=(const MagasinProxys&) = delete;

    // "<photoId>-<first 16 characters of the fingerprint>.arpx" in the folder.
    std::string cheminProxy(long long photoId, const std::string& empreinte) const;

    // Rereads the headers of the folder's "*.arpx" files when the index is
    // invalid or the folder's modification time changed. Unreadable files
    // are left out. The caller holds `verrou`.
    void rafraichirIndexSiBesoin() const;
    // The photo's indexed headers, newest first. The caller holds `verrou`.
    std::vector<EnteteProxy> entreesDe(long long photoId) const;

    std::optional<EnteteProxy> trouverParId(long long photoId) const;
    // The newest header of versions 1 built for exactly that original path.
    std::optional<EnteteProxy> trouverParChemin(const std::string& cheminOriginal) const;
    EtatProxy etat(long long photoId, const std::string& cheminOriginal) const;
    // Deletes the photo's proxy files; the number deleted.
    int retirer(long long photoId);
    // The same for many photos, the folder's index read once.
    int retirer(const std::vector<long long>& photoIds);

    // Makes the photo's proxy current: reuses an existing proxy of the same
    // fingerprint that reads whole (rewriting its header when the original
    // moved), else decodes the original, reduces it to `grandCote` and writes
    // it, then deletes the photo's other proxies. False with a message.
    bool construire(long long photoId, const std::string& cheminOriginal, int versionRendu, std::string* erreur,
                    MesureConstruction* mesure, int grandCote);

    const std::string dossier;    // the proxy folder
    mutable std::mutex verrou;    // guards the index

private:
    void invaliderIndex() const { indexValide_ = false; }

    mutable bool indexValide_ = false;
    mutable int64_t horodatageIndex_ = -1;  // folder mtime (ms since the epoch) when read
    mutable std::vector<EnteteProxy> index_;
};

// SHA-256 over the file size (8 bytes little-endian), its first MiB and, for
// larger files, the bytes from max(1 MiB, size - 1 MiB) to the end; 64
// lower-case hexadecimal characters. Empty with "original illisible (%1)" or
// "original illisible (lecture de la fin)".
std::string empreinteOriginal(const std::string& chemin, std::string* erreur);

// The catalogue file's absolute path followed by ".proxys"; empty for "".
std::string dossierPourCatalogue(const std::string& catalogue);

// Area-averaged reduction so that the longer side is grandCote (the other at
// least 1); a copy when the image is invalid or already small enough.
ImageBuffer reduireAuGrandCote(const ImageBuffer& image, int grandCote);

// The shared store of that catalogue's folder, created on first request;
// null for an empty path. Stores live until the end of the process.
std::shared_ptr<MagasinProxys> magasinPourCatalogue(const std::string& catalogue);
// The active store becomes that catalogue's (none for an empty path).
void definirMagasinActif(const std::string& catalogue);
std::shared_ptr<MagasinProxys> magasinActif();

// The active store's current proxy of an original that is missing: nothing
// for an empty path, a path at which a file exists, or without active store.
std::optional<EnteteProxy> apercuPourOriginalAbsent(const std::string& chemin);

}  // namespace vantorel::proxy
