/*
 * Builds, finds and deletes the reduced copies of a catalogue's photos, and fingerprints the
 * originals they come from. construire hashes the original, reuses a matching copy or decodes,
 * shrinks and writes a new one, then clears older ones through the index. Lookups work on that
 * in-memory list of headers, reread when a flag or the folder's modification time says it is out
 * of date. The index is used under its store's mutex, which is not recursive, so a method holding
 * it must not call another that locks. A process-wide registry with its own mutex hands out one
 * store per folder and remembers the active one.
 */
#include "engine/proxy/proxy_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "engine/model/file_access.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/compute/row_pool.h"

namespace vantorel::proxy {

namespace fs = std::filesystem;

namespace {

// Size in bytes of the head and of the largest tail that empreinteOriginal reads. Changing it
// changes the fingerprint of larger files, so their existing proxies would no longer match.
constexpr int64_t kMoEmpreinte = 1048576;

// Returns false so that a caller can report and fail in one statement; a null `erreur` drops the
// message.
bool msEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Modification time of a folder in milliseconds since the epoch; -1 when it
// does not exist.
int64_t msHorodatageDossier(const std::string& dossier) {
    struct stat st {};
    if (::stat(dossier.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000 + int64_t(st.st_mtim.tv_nsec) / 1000000;
}

// The fields have a fixed width and run from year to second, so comparing two of these texts
// orders them by time. entreesDe and trouverParChemin rely on this to find the newest proxy.
std::string msMaintenantUtc() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char texte[32];
    std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return texte;
}

// Fills the whole buffer or fails. pread may return fewer bytes than asked, so the loop continues
// from `lu`, and an interrupted call is retried. Reaching the end of the file early (0 returned)
// is a failure too; n = 0 succeeds without reading.
bool msLireA(int fd, unsigned char* buf, size_t n, int64_t offset) {
    size_t lu = 0;
    while (lu < n) {
        const ssize_t r = ::pread(fd, buf + lu, n - lu, off_t(offset) + off_t(lu));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        lu += size_t(r);
    }
    return true;
}

// Lets a unique_ptr own the digest context, which is then freed on every return path of
// empreinteOriginal.
struct MsLibererEvp {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// `verrou` guards the map and `actif`, not the contents of the stores, which have their own mutex.
// `actif` is null while no catalogue is active.
struct MsRegistre {
    std::mutex verrou;
    std::map<std::string, std::shared_ptr<MagasinProxys>> magasins;
    std::shared_ptr<MagasinProxys> actif;
};

MsRegistre& msRegistre() {
    static MsRegistre r;
    return r;
}

// For each of n outputs over m inputs: its first input and the weights of
// the inputs it covers.
struct MsPoids {
    int premier = 0;
    std::vector<float> w;
};

// Each output covers an interval of s = m / n inputs, and an input weighs the share of that
// interval it fills, so the weights of one output add up to about 1. With m = 5 and n = 2, s is
// 2.5: output 0 starts at input 0 with weights 0.4, 0.4, 0.2, and output 1 starts at input 2 with
// 0.2, 0.4, 0.4. Input 2 is shared between them.
std::vector<MsPoids> msTablePoids(int m, int n) {
    std::vector<MsPoids> t(static_cast<size_t>(n));
    const double s = double(m) / double(n);
    for (int i = 0; i < n; ++i) {
        const double debut = i * s;
        // The bounds on `fin` and `j1` keep rounding in the last interval from reaching an input
        // past m - 1.
        const double fin = std::min((i + 1) * s, double(m));
        const int j0 = int(std::floor(debut));
        const int j1 = std::min(int(std::ceil(fin)), m);
        t[size_t(i)].premier = j0;
        for (int j = j0; j < j1; ++j)
            t[size_t(i)].w.push_back(float((std::min(fin, double(j + 1)) - std::max(debut, double(j))) / s));
    }
    return t;
}

}  // namespace

MagasinProxys::MagasinProxys(std::string dossierProxys) : dossier(std::move(dossierProxys)) {}

// A changed original gets a new name, so its proxy is written beside the old one instead of over
// it. The name holds just part of the fingerprint; construire compares the full one from the
// header before reusing a file.
std::string MagasinProxys::cheminProxy(long long photoId, const std::string& empreinte) const {
    return (fs::path(dossier) / (std::to_string(photoId) + "-" + empreinte.substr(0, 16) + ".arpx")).string();
}

void MagasinProxys::rafraichirIndexSiBesoin() const {
    // Taken before the scan, so that a change made during it can still show as a newer time at the
    // next call. A missing folder gives -1 with an empty index, which stays valid until the folder
    // appears.
    const int64_t t = msHorodatageDossier(dossier);
    if (indexValide_ && t == horodatageIndex_) return;
    index_.clear();
    if (t >= 0) {
        std::error_code ec;
        // The error_code forms end the scan on a folder error instead of throwing while the caller
        // holds the lock.
        for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
            std::error_code ec2;
            if (!it->is_regular_file(ec2) || it->path().extension() != ".arpx") continue;
            if (auto e = lireEntete(it->path().string(), nullptr)) index_.push_back(std::move(*e));
        }
    }
    indexValide_ = true;
    horodatageIndex_ = t;
}

// Returns copies, so callers may delete files or invalidate the index while walking the result.
// Headers with the same build time keep their index order.
std::vector<EnteteProxy> MagasinProxys::entreesDe(long long photoId) const {
    rafraichirIndexSiBesoin();
    std::vector<EnteteProxy> out;
    for (const auto& e : index_)
        if (e.photoId == photoId) out.push_back(e);
    std::stable_sort(out.begin(), out.end(),
                     [](const EnteteProxy& a, const EnteteProxy& b) { return a.construitLe > b.construitLe; });
    return out;
}

// Versions are not checked here, unlike in trouverParChemin: a proxy of another recipe is still
// returned.
std::optional<EnteteProxy> MagasinProxys::trouverParId(long long photoId) const {
    std::lock_guard<std::mutex> lock(verrou);
    auto entrees = entreesDe(photoId);
    if (entrees.empty()) return std::nullopt;
    return std::move(entrees.front());
}

std::optional<EnteteProxy> MagasinProxys::trouverParChemin(const std::string& cheminOriginal) const {
    std::lock_guard<std::mutex> lock(verrou);
    rafraichirIndexSiBesoin();
    // Points into `index_`, which stays unchanged while the lock is held; the header is copied on
    // return.
    const EnteteProxy* meilleur = nullptr;
    for (const auto& e : index_) {
        // Paths are compared as exact text, so another spelling of the same file does not match.
        if (e.cheminOriginal != cheminOriginal || e.versionFormat != 1 || e.versionRecette != 1) continue;
        if (meilleur == nullptr || e.construitLe > meilleur->construitLe) meilleur = &e;
    }
    if (meilleur == nullptr) return std::nullopt;
    return *meilleur;
}

// trouverParId takes and releases the lock itself, and the original is hashed before the lock is
// taken again, so slow reading does not block other lookups. A photo whose proxies all have
// another fingerprint or version gives Perime, not Absent.
EtatProxy MagasinProxys::etat(long long photoId, const std::string& cheminOriginal) const {
    if (!trouverParId(photoId)) return EtatProxy::Absent;
    std::error_code ec;
    if (!fs::exists(cheminOriginal, ec)) return EtatProxy::OriginalAbsent;
    const std::string empreinte = empreinteOriginal(cheminOriginal, nullptr);
    if (empreinte.empty()) return EtatProxy::OriginalAbsent;
    std::lock_guard<std::mutex> lock(verrou);
    for (const auto& e : entreesDe(photoId))
        if (e.empreinte == empreinte && e.versionRecette == 1 && e.versionFormat == 1) return EtatProxy::AJour;
    return EtatProxy::Perime;
}

int MagasinProxys::retirer(long long photoId) {
    std::lock_guard<std::mutex> lock(verrou);
    int n = 0;
    for (const auto& e : entreesDe(photoId)) {
        std::error_code ec;
        if (fs::remove(e.chemin, ec)) ++n;
    }
    invaliderIndex();
    return n;
}

int MagasinProxys::retirer(const std::vector<long long>& photoIds) {
    std::lock_guard<std::mutex> lock(verrou);
    rafraichirIndexSiBesoin();
    const std::unordered_set<long long> cibles(photoIds.begin(), photoIds.end());
    int n = 0;
    // fs::remove also returns false, without an error, when the file is already gone. That is
    // neither counted nor treated as a failure.
    bool echec = false;
    for (const auto& e : index_) {
        if (cibles.count(e.photoId) == 0) continue;
        std::error_code ec;
        if (fs::remove(e.chemin, ec))
            ++n;
        else if (ec)
            echec = true;
    }
    if (n == 0 && !echec) return 0;
    // The index stays valid without the removed entries: a writer of this
    // process invalidates it after writing, so nothing written meanwhile is
    // missed, and the next lookup does not reread every header.
    if (echec) {
        invaliderIndex();
    } else {
        index_.erase(std::remove_if(index_.begin(), index_.end(),
                                    [&](const EnteteProxy& e) { return cibles.count(e.photoId) != 0; }),
                     index_.end());
        // The deletions changed the folder's modification time; storing the new one spares the
        // next lookup a full rescan.
        horodatageIndex_ = msHorodatageDossier(dossier);
    }
    return n;
}

// The lock is taken just for the work on the index, so hashing, decoding and writing do not hold
// up lookups. `mesure` may be null and is filled on success only.
bool MagasinProxys::construire(long long photoId, const std::string& cheminOriginal, int versionRendu,
                               std::string* erreur, MesureConstruction* mesure, int grandCote) {
    using Horloge = std::chrono::steady_clock;
    const auto debut = Horloge::now();
    auto ms = [](Horloge::duration d) { return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
    const std::string empreinte = empreinteOriginal(cheminOriginal, erreur);
    if (empreinte.empty()) return false;
    const std::string P = cheminProxy(photoId, empreinte);

    // An existing proxy of this fingerprint is kept only when it reads whole:
    // a damaged one is rebuilt rather than reported as an offline copy.
    if (auto entete = lireEntete(P, nullptr); entete && entete->empreinte == empreinte && entete->versionRecette == 1) {
        EnteteProxy lu;
        if (auto image = lireProxy(P, &lu, nullptr)) {
            // Same content under another path: the original was moved or copied. trouverParChemin
            // matches the stored path, so without this rewrite the proxy would not be found from
            // the new one.
            if (lu.cheminOriginal != cheminOriginal) {
                lu.cheminOriginal = cheminOriginal;
                if (!ecrireProxy(P, lu, *image, erreur)) return false;
                std::lock_guard<std::mutex> lock(verrou);
                invaliderIndex();
            }
            if (mesure != nullptr) {
                std::error_code ec;
                const auto taille = fs::file_size(P, ec);
                *mesure = MesureConstruction{0, 0, 0, ec ? 0 : int64_t(taille), false};
            }
            return true;
        }
    }

    EnteteProxy e;
    e.versionFormat = 0;
    e.versionRecette = 1;
    e.photoId = photoId;
    e.empreinte = empreinte;
    e.cheminOriginal = cheminOriginal;
    e.versionRendu = versionRendu;
    e.canaux = 3;
    e.orientation = 1;

    std::optional<ImageBuffer> image;
    // reduireAuGrandCote never enlarges, so the size decoded here is the upper limit for the
    // proxy, whatever `grandCote` asks.
    if (RawDecoder::isRawFile(cheminOriginal)) {
        DecodeOptions o;
        o.halfSize = true;
        o.useCameraWb = true;
        o.demosaic = DecodeOptions::Auto;
        o.primaries = DecodeOptions::SRGB;
        o.highlightRecovery = true;
        o.lateralCa = false;
        image = RawDecoder::decode(cheminOriginal, o, erreur);
        if (!image) return false;
        if (auto meta = RawDecoder::readMetadata(cheminOriginal, nullptr)) {
            e.orientation = meta->orientation;
            // Orientations 5 to 8 include a quarter turn, so width and height swap: 6000 x 4000
            // with orientation 6 is recorded as 4000 x 6000.
            const bool tourne = meta->orientation >= 5 && meta->orientation <= 8;
            e.largeurOrigine = tourne ? meta->height : meta->width;
            e.hauteurOrigine = tourne ? meta->width : meta->height;
        }
    } else {
        auto rendue = decoderImageRendue(cheminOriginal, engine::PrimairesSortie::Srgb, erreur);
        if (!rendue) return false;
        image = std::move(rendue->image);
    }
    // Checks that the buffer really holds width x height x channels samples before the reduction
    // indexes it. A negative channel count is taken as 0 rather than wrapping to a huge size. A
    // message already set by the decoder is kept.
    if (image->width < 1 || image->height < 1 ||
        image->pixels.size() != size_t(image->width) * size_t(image->height) * size_t(std::max(image->channels, 0))) {
        if (erreur != nullptr && erreur->empty()) *erreur = "décodage impossible";
        return false;
    }
    if (e.largeurOrigine < 1 || e.hauteurOrigine < 1) {
        e.largeurOrigine = image->width;
        e.hauteurOrigine = image->height;
    }

    const auto tDecodage = Horloge::now();
    const ImageBuffer reduite = reduireAuGrandCote(*image, grandCote);
    // The reduced image is a separate buffer, so the full one is released before coding to lower
    // peak memory.
    image.reset();
    const auto tReduction = Horloge::now();
    e.construitLe = msMaintenantUtc();
    // Written before the older proxies are deleted, so a failed write leaves them in place.
    if (!ecrireProxy(P, e, reduite, erreur)) return false;
    const auto tEcriture = Horloge::now();
    std::error_code ec;
    const auto taille = fs::file_size(P, ec);
    {
        std::lock_guard<std::mutex> lock(verrou);
        // Forces entreesDe to reread the folder, even if its time in milliseconds looks unchanged.
        // The second call below is needed because the loop deletes files that the fresh index
        // lists.
        invaliderIndex();
        for (const auto& ancien : entreesDe(photoId)) {
            std::error_code ec2;
            // Compares the files themselves rather than the path texts, so the new proxy is spared
            // even if the two paths are spelled differently.
            if (!fs::equivalent(ancien.chemin, P, ec2)) fs::remove(ancien.chemin, ec2);
        }
        invaliderIndex();
    }
    if (mesure != nullptr)
        *mesure = MesureConstruction{ms(tDecodage - debut), ms(tReduction - tDecodage), ms(tEcriture - tReduction),
                                     ec ? 0 : int64_t(taille), true};
    return true;
}

std::string empreinteOriginal(const std::string& chemin, std::string* erreur) {
    // A regular file only: a FIFO or a device under a photo's name is
    // refused at once. Only a bounded part of it is read.
    std::string raison;
    const engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin, UINT64_MAX, nullptr, &raison);
    if (!f.ouvert()) {
        msEchec(erreur, "original illisible (" + raison + ")");
        return {};
    }
    const int fd = f.descripteur();
    const int64_t taille = int64_t(f.taille());
    std::unique_ptr<EVP_MD_CTX, MsLibererEvp> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        msEchec(erreur, "original illisible (empreinte)");
        return {};
    }
    unsigned char octetsTaille[8];
    // Least significant byte first whatever the processor, so a size of 258 gives 2, 1, then six
    // zeros.
    for (int i = 0; i < 8; ++i) octetsTaille[i] = uint8_t(uint64_t(taille) >> (8 * i));
    EVP_DigestUpdate(ctx.get(), octetsTaille, 8);
    // An empty original gives an empty buffer and a successful read; its fingerprint then covers
    // the eight size bytes alone.
    std::vector<unsigned char> buf(size_t(std::min(taille, kMoEmpreinte)));
    if (!msLireA(fd, buf.data(), buf.size(), 0)) {
        msEchec(erreur, std::string("original illisible (") + std::strerror(errno ? errno : EIO) + ")");
        return {};
    }
    EVP_DigestUpdate(ctx.get(), buf.data(), buf.size());
    if (taille > kMoEmpreinte) {
        // The tail never overlaps the head. For 1.5 MiB it starts at 1 MiB and holds 0.5 MiB; for
        // 5 MiB it starts at 4 MiB and holds 1 MiB.
        const int64_t depuis = std::max(kMoEmpreinte, taille - kMoEmpreinte);
        buf.resize(size_t(taille - depuis));
        if (!msLireA(fd, buf.data(), buf.size(), depuis)) {
            msEchec(erreur, "original illisible (lecture de la fin)");
            return {};
        }
        EVP_DigestUpdate(ctx.get(), buf.data(), buf.size());
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) {
        msEchec(erreur, "original illisible (empreinte)");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first: the byte 0xA7 becomes "a7", and the 32 bytes of the digest give 64
        // characters.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

std::string dossierPourCatalogue(const std::string& catalogue) {
    if (catalogue.empty()) return {};
    std::error_code ec;
    // The result is also the registry key, so relative and absolute spellings of one catalogue
    // share a store: "/a/b/../c.db" gives "/a/c.db.proxys". Symbolic links are not resolved.
    fs::path p = fs::absolute(fs::path(catalogue), ec);
    if (ec) p = fs::path(catalogue);
    return p.lexically_normal().string() + ".proxys";
}

// Reduces in two passes, columns then rows, with weights from msTablePoids. Sums stay in float
// until the final rounding, so samples are rounded once.
ImageBuffer reduireAuGrandCote(const ImageBuffer& image, int grandCote) {
    const int W = image.width, H = image.height, C = image.channels;
    if (W < 1 || H < 1 || C < 1 || grandCote < 1 || image.pixels.size() != size_t(W) * size_t(H) * size_t(C) ||
        grandCote >= std::max(W, H))
        return image;
    int W2, H2;
    if (W >= H) {
        W2 = grandCote;
        // Computed in double, which avoids integer overflow. 6000 x 4000 reduced to 2048 gives a
        // height of 1365; a very thin image, where this rounds to 0, keeps one row.
        H2 = std::max(1, int(std::round(double(grandCote) * H / W)));
    } else {
        H2 = grandCote;
        W2 = std::max(1, int(std::round(double(grandCote) * W / H)));
    }
    const std::vector<MsPoids> px = msTablePoids(W, W2);
    const std::vector<MsPoids> py = msTablePoids(H, H2);
    const size_t ligne = size_t(W2) * size_t(C);

    ImageBuffer out;
    out.width = W2;
    out.height = H2;
    out.channels = C;
    out.colorState = image.colorState;
    out.pixels.resize(ligne * size_t(H2));

    auto horizontale = [&](int y, float* dst) {
        const uint16_t* src = image.pixels.data() + size_t(y) * size_t(W) * size_t(C);
        for (int x = 0; x < W2; ++x) {
            const MsPoids& p = px[size_t(x)];
            for (int c = 0; c < C; ++c) {
                float s = 0;
                for (size_t k = 0; k < p.w.size(); ++k) s += p.w[k] * float(src[(size_t(p.premier) + k) * C + c]);
                dst[size_t(x) * C + c] = s;
            }
        }
    };
    // Rows of the horizontal pass are made once per band and kept while the
    // next output row still covers them (consecutive outputs share at most
    // their boundary input row).
    engine::parallelForRows(H2, [&](int i0, int i1) {
        // Buffers belong to one band, so participants share nothing but read-only input and write
        // separate output rows. A band starts with no kept row and recomputes its first one.
        std::vector<float> acc(ligne), courant(ligne), garde(ligne);
        int ligneGardee = -1;
        for (int i = i0; i < i1; ++i) {
            const MsPoids& p = py[size_t(i)];
            std::fill(acc.begin(), acc.end(), 0.0f);
            const int dernier = p.premier + int(p.w.size()) - 1;
            for (size_t k = 0; k < p.w.size(); ++k) {
                const int j = p.premier + int(k);
                const float* h;
                if (j == ligneGardee) {
                    h = garde.data();
                } else {
                    horizontale(j, courant.data());
                    if (j == dernier) {
                        // The last input row of this output may be the first of the next, so it is
                        // kept. In the reduction from 5 rows to 2, row 2 is computed for output 0
                        // and reused for output 1. `h` must be taken after the swap, since the
                        // fresh row is then in `garde`.
                        std::swap(courant, garde);
                        ligneGardee = j;
                        h = garde.data();
                    } else {
                        h = courant.data();
                    }
                }
                const float w = p.w[k];
                for (size_t q = 0; q < ligne; ++q) acc[q] += w * h[q];
            }
            uint16_t* dst = out.pixels.data() + size_t(i) * ligne;
            // Float weights may add up to slightly more than 1, and converting a value above 65535
            // to uint16_t would be undefined, hence the clamp.
            for (size_t q = 0; q < ligne; ++q) dst[q] = uint16_t(std::clamp(std::round(acc[q]), 0.0f, 65535.0f));
        }
    }, {.maxThreads = 8});
    return out;
}

std::shared_ptr<MagasinProxys> magasinPourCatalogue(const std::string& catalogue) {
    const std::string dossier = dossierPourCatalogue(catalogue);
    if (dossier.empty()) return nullptr;
    MsRegistre& r = msRegistre();
    std::lock_guard<std::mutex> lock(r.verrou);
    // Indexing inserts a null pointer for a new folder, filled just below under the same lock, so
    // concurrent first requests get the same store.
    auto& m = r.magasins[dossier];
    if (!m) m = std::make_shared<MagasinProxys>(dossier);
    return m;
}

void definirMagasinActif(const std::string& catalogue) {
    // Called before the lock is taken, because it locks the same registry mutex. An empty path
    // yields null, which clears the active store.
    auto magasin = magasinPourCatalogue(catalogue);
    MsRegistre& r = msRegistre();
    std::lock_guard<std::mutex> lock(r.verrou);
    r.actif = std::move(magasin);
}

std::shared_ptr<MagasinProxys> magasinActif() {
    MsRegistre& r = msRegistre();
    std::lock_guard<std::mutex> lock(r.verrou);
    return r.actif;
}

// Gives the header, whose `chemin` tells the caller which proxy file to read. If the existence
// check itself fails, the original counts as missing and the lookup goes ahead.
std::optional<EnteteProxy> apercuPourOriginalAbsent(const std::string& chemin) {
    if (chemin.empty()) return std::nullopt;
    std::error_code ec;
    if (fs::exists(chemin, ec)) return std::nullopt;
    const auto magasin = magasinActif();
    if (!magasin) return std::nullopt;
    return magasin->trouverParChemin(chemin);
}

}  // namespace vantorel::proxy
