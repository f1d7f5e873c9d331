#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/raw/linear_dng.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/decode_budget.h"
#include "engine/compute/colour.h"
#include "engine/compute/large_buffer.h"
#include "engine/compute/populated_buffer.h"
#include "engine/decode/raw/raw_guard.h"
#include "engine/decode/dng_jxl.h"
#include "engine/compute/diag_export.h"

namespace vantorel {

namespace {

bool rawDecoderFail(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Linear Rec.709 to linear Rec.2020 (ITU-R BT.2087), as the own Bayer road
// uses it.
constexpr float kRawDecoderRec709To2020[3][3] = {
    {0.6274039f, 0.32928303f, 0.043313067f},
    {0.06909729f, 0.9195404f, 0.011362316f},
    {0.01639144f, 0.088013306f, 0.89559525f}};

// Large enough for today's largest sensors and their pixel-shift composites,
// small enough to refuse a forged header asking for absurd buffers.
constexpr unsigned kRawDecoderMaxRawMemoryMb = 4096;

// LibRaw with two of its copy hooks made sequential in half-size mode (so
// that a pixel several sites map to always takes the last site in row-major
// order), and with a Rec.2020 output folded into its colour loop: LibRaw 0.20
// knows no Rec.2020 output space, so it is asked for sRGB and the loop gets
// the Rec.2020 matrix instead, keeping colours outside sRGB.
class LibRawCopieOrdonnee : public LibRaw {
public:
    LibRawCopieOrdonnee() : LibRaw(0) {}

    void sortieRec2020(bool actif) { versRec2020_ = actif; }
    // Asked between bands of rows of the half-size copy (empty: never).
    void annulation(const std::function<bool()>* a) { annulation_ = a; }

    // Once processed, only the processed image is read: the unpacked
    // samples (as large as the picture again) go before the output copy.
    void libererEchantillonsBruts() {
        if (imgdata.rawdata.raw_alloc != nullptr) free(imgdata.rawdata.raw_alloc);
        imgdata.rawdata.raw_alloc = nullptr;
        imgdata.rawdata.raw_image = nullptr;
        imgdata.rawdata.color4_image = nullptr;
        imgdata.rawdata.color3_image = nullptr;
        imgdata.rawdata.float_image = nullptr;
        imgdata.rawdata.float3_image = nullptr;
        imgdata.rawdata.float4_image = nullptr;
    }

protected:
    void copy_fuji_uncropped(unsigned short cblack[4], unsigned short* dmaxp) override {
        if (!libraw_internal_data.internal_output_params.shrink) {
            LibRaw::copy_fuji_uncropped(cblack, dmaxp);
            return;
        }
        if (imgdata.rawdata.raw_image == nullptr || imgdata.image == nullptr) return;
        const libraw_image_sizes_t& s = imgdata.sizes;
        const int shrink = libraw_internal_data.internal_output_params.shrink;
        const int fujiWidth = libraw_internal_data.internal_output_params.fuji_width;
        const unsigned layout = libraw_internal_data.unpacker_data.fuji_layout;
        unsigned short dmax = *dmaxp;
        for (int row = 0; row < int(s.raw_height) - int(s.top_margin) * 2; ++row) {
            for (int col = 0; col < (fujiWidth << !layout) && col + int(s.left_margin) < int(s.raw_width);
                 ++col) {
                unsigned r, c;
                if (layout) {
                    r = fujiWidth - 1 - col + (row >> 1);
                    c = col + ((row + 1) >> 1);
                } else {
                    r = fujiWidth - 1 + row - (col >> 1);
                    c = row + ((col + 1) >> 1);
                }
                if (r >= s.height || c >= s.width) continue;
                unsigned short val =
                    imgdata.rawdata.raw_image[size_t(row + s.top_margin) * (s.raw_pitch / 2) +
                                              size_t(col + s.left_margin)];
                const int cc = fcol(int(r), int(c));
                val = val > cblack[cc] ? static_cast<unsigned short>(val - cblack[cc]) : 0;
                if (val > dmax) dmax = val;
                imgdata.image[size_t(r >> shrink) * s.iwidth + (c >> shrink)][cc] = val;
            }
        }
        *dmaxp = dmax;
    }

    void copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) override {
        if (!libraw_internal_data.internal_output_params.shrink) {
            LibRaw::copy_bayer(cblack, dmaxp);
            return;
        }
        if (imgdata.rawdata.raw_image == nullptr || imgdata.image == nullptr) return;
        int couleurs[48][48];
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 48; ++c) couleurs[r][c] = fcol(r, c);
        bool blocsDistincts = true;
        for (int r = 0; r < 48 && blocsDistincts; r += 2)
            for (int c = 0; c < 48 && blocsDistincts; c += 2) {
                const int q[4] = {couleurs[r][c], couleurs[r][c + 1], couleurs[r + 1][c],
                                  couleurs[r + 1][c + 1]};
                for (int i = 0; i < 4; ++i) {
                    if (q[i] < 0 || q[i] > 3) blocsDistincts = false;
                    for (int j = i + 1; j < 4; ++j)
                        if (q[i] == q[j]) blocsDistincts = false;
                }
            }
        // With one site per channel and pixel (blocsDistincts) any order
        // gives LibRaw's copy; else the last site in row-major order wins.
        // The cancel test runs between bands of rows: the copy is the longest
        // step LibRaw reports nothing of.
        const libraw_image_sizes_t& s = imgdata.sizes;
        const int shrink = libraw_internal_data.internal_output_params.shrink;
        const int rows = std::min<int>(s.height, int(s.raw_height) - int(s.top_margin));
        const int cols = std::min<int>(s.width, int(s.raw_width) - int(s.left_margin));
        unsigned short dmax = *dmaxp;
        for (int row = 0; row < rows; ++row) {
            if ((row & 63) == 0 && annulation_ != nullptr && *annulation_ && (*annulation_)()) {
                setCancelFlag();
                checkCancel();
            }
            const unsigned short* src =
                imgdata.rawdata.raw_image + size_t(row + s.top_margin) * (s.raw_pitch / 2) + s.left_margin;
            const int* ligne = couleurs[row % 48];
            unsigned short (*dst)[4] = imgdata.image + size_t(row >> shrink) * s.iwidth;
            for (int col0 = 0; col0 < cols; col0 += 48) {
                const int n = std::min(48, cols - col0);
                for (int k = 0; k < n; ++k) {
                    const int col = col0 + k;
                    const int cc = ligne[k];
                    unsigned short val = src[col];
                    val = val > cblack[cc] ? static_cast<unsigned short>(val - cblack[cc]) : 0;
                    if (val > dmax) dmax = val;
                    dst[col >> shrink][cc] = val;
                }
            }
        }
        *dmaxp = dmax;
    }

    void convert_to_rgb_loop(float out_cam[3][4]) override {
        if (!versRec2020_) {
            LibRaw::convert_to_rgb_loop(out_cam);
            return;
        }
        // out_cam is camera to linear sRGB; cameras that LibRaw leaves in
        // camera colour are taken as sRGB, as its sRGB output would.
        unsigned& rawColor = libraw_internal_data.internal_output_params.raw_color;
        const unsigned rawColorGarde = rawColor;
        float versSrgb[3][4] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                versSrgb[i][j] = rawColorGarde ? (i == j ? 1.0f : 0.0f) : out_cam[i][j];
        float vers2020[3][4] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 3; ++k)
                    vers2020[i][j] += kRawDecoderRec709To2020[i][k] * versSrgb[k][j];
        rawColor = 0;
        LibRaw::convert_to_rgb_loop(vers2020);
        rawColor = rawColorGarde;
    }

private:
    bool versRec2020_ = false;
    const std::function<bool()>* annulation_ = nullptr;
};

int rawDecoderQualite(DecodeOptions::Demosaic d) {
    switch (d) {
        case DecodeOptions::Linear: return 0;
        case DecodeOptions::Vng: return 1;
        case DecodeOptions::Ppg: return 2;
        case DecodeOptions::Ahd: return 3;
        case DecodeOptions::Dcb: return 4;
        case DecodeOptions::Dht: return 11;
        case DecodeOptions::Aahd: return 12;
        case DecodeOptions::Menon: return 3;  // the own Bayer road's LibRaw fallback
        default: return -1;                   // auto: LibRaw's default
    }
}

// The program's own Bayer road up to `rendre` (the render, under a
// reservation of the decode budget, whose wait `annulation` ends); empty
// whenever it declines, fails or is cancelled, so that LibRaw's road runs
// instead (its message, or an exception from its threads, is dropped).
template <typename Rendu>
auto rawDecoderVoieBayer(const std::string& path, const DecodeOptions& options, const BayerPreparation& preparation,
                         const std::function<bool()>& annulation, const Rendu& rendre,
                         int octetsParPixel = engine::kOctetsDecodageParPixel)
    -> decltype(rendre(std::declval<BayerMosaic&>(), BayerRenderOptions{})) {
    try {
        std::optional<BayerMosaic> mosaique;
        {
            diag::ChronoEtape chrono("decodage.lecture_mosaique_libraw");
            mosaique = unpackBayerMosaic(path, nullptr, preparation);
        }
        if (!mosaique) return std::nullopt;
        diag::ChronoEtape attente("decodage.attente_budget_dematricage");
        const engine::ReservationDecodage reservation(
            engine::picDecodageEstime(mosaique->width, mosaique->height, octetsParPixel), annulation);
        attente.fin();
        if (!reservation.acquise()) return std::nullopt;
        diag::ChronoEtape chrono("decodage.voie_bayer_total");
        BayerRenderOptions o;
        o.highlightRecovery = options.highlightRecovery;
        o.lateralCa = options.lateralCa;
        o.symmetricClassifier = false;
        return rendre(*mosaique, o);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ImageBuffer> rawDecoderVoieBayer(const std::string& path, const DecodeOptions& options,
                                               const std::function<bool()>& annulation) {
    std::vector<uint16_t> sortie;
    return rawDecoderVoieBayer(path, options, {.inPlace = true, .planes = true, .output = &sortie}, annulation,
                               [&](const BayerMosaic& m, const BayerRenderOptions& o) {
                                   return renderBayerMosaic(m, o, options.primaries, nullptr, std::move(sortie));
                               });
}

// Rows of linear 16-bit sRGB to display bytes as they come: the table and
// rounding of the display conversion (engine::linearSrgbToDisplay8).
class RawDecoderAffichage : public BayerRowSink {
public:
    RawDecoderAffichage() : table_(engine::tableSrgb8DepuisLineaire16()) {}
    bool begin(int width, int height) override {
        image.width = width;
        image.height = height;
        image.bits = 8;
        detail::redimensionnerPeuple(image.rgb8, size_t(width) * size_t(height) * 3);
        return true;
    }
    void row(int y, const uint16_t* samples) override {
        const size_t n = size_t(image.width) * 3;
        uint8_t* dst = image.rgb8.data() + size_t(y) * n;
        for (size_t i = 0; i < n; ++i) dst[i] = table_[samples[i]];
    }

    ImageRgb image;

private:
    const uint8_t* table_;
};

constexpr const char kRawDecoderAnnule[] = "decodage annule";

// Whether the caller asked to stop; then error says so.
bool rawDecoderAnnule(const std::function<bool()>& annulation, std::string* error) {
    if (!annulation || !annulation()) return false;
    rawDecoderFail(error, kRawDecoderAnnule);
    return true;
}

// LibRaw's progress callback: a non-zero answer stops the decode.
int rawDecoderProgres(void* donnees, enum LibRaw_progress, int, int) {
    const auto* annulation = static_cast<const std::function<bool()>*>(donnees);
    return (*annulation)() ? 1 : 0;
}

// LibRaw's stream on an open descriptor of a regular file (refused
// otherwise), read with pread through a 64 KiB window; owns the descriptor.
class RawDecoderFluxDescripteur : public LibRaw_abstract_datastream {
public:
    explicit RawDecoderFluxDescripteur(int fd) : fd_(fd) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) taille_ = int64_t(st.st_size);
    }
    ~RawDecoderFluxDescripteur() override {
        if (fd_ >= 0) ::close(fd_);
    }
    RawDecoderFluxDescripteur(const RawDecoderFluxDescripteur&) = delete;
    RawDecoderFluxDescripteur& operator=(const RawDecoderFluxDescripteur&) = delete;

    int valid() override { return taille_ > 0 ? 1 : 0; }
    int read(void* ptr, size_t size, size_t nmemb) override {
        if (size == 0 || nmemb == 0 || valid() == 0) return 0;
        const int64_t voulu = int64_t(std::min<size_t>(size * nmemb, size_t(1) << 30));
        auto* d = static_cast<unsigned char*>(ptr);
        int64_t lus = 0;
        while (lus < voulu && pos_ < taille_) {
            if (!remplir()) break;
            const int64_t n = std::min(voulu - lus, debut_ + int64_t(fenetre_.size()) - pos_);
            std::memcpy(d + lus, fenetre_.data() + (pos_ - debut_), size_t(n));
            lus += n;
            pos_ += n;
        }
        return int(lus / int64_t(size));
    }
    int seek(INT64 o, int whence) override {
        int64_t cible = 0;
        switch (whence) {
            case SEEK_SET: cible = o; break;
            case SEEK_CUR: cible = pos_ + o; break;
            case SEEK_END: cible = taille_ + o; break;
            default: return -1;
        }
        pos_ = std::clamp<int64_t>(cible, 0, taille_);
        return 0;
    }
    INT64 tell() override { return pos_; }
    INT64 size() override { return taille_; }
    int get_char() override {
        if (pos_ >= taille_ || !remplir()) return -1;
        return fenetre_[size_t(pos_++ - debut_)];
    }
    char* gets(char* s, int n) override {
        if (n <= 0 || pos_ >= taille_) return nullptr;
        int i = 0;
        while (i < n - 1) {
            const int c = get_char();
            if (c < 0) break;
            s[i++] = char(c);
            if (c == '\n') break;
        }
        s[i] = '\0';
        return i > 0 ? s : nullptr;
    }
    int scanf_one(const char* fmt, void* val) override {
        char mot[32] = {};
        int c = get_char();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = get_char();
        int i = 0;
        while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0' && i < 30) {
            mot[i++] = char(c);
            c = get_char();
        }
        return i > 0 ? std::sscanf(mot, fmt, val) : EOF;
    }
    int eof() override { return pos_ >= taille_ ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    // Makes the window hold pos_.
    bool remplir() {
        if (pos_ >= debut_ && pos_ < debut_ + int64_t(fenetre_.size())) return true;
        fenetre_.resize(size_t(std::min<int64_t>(kFenetre, taille_ - pos_)));
        debut_ = pos_;
        const ssize_t n = ::pread(fd_, fenetre_.data(), fenetre_.size(), off_t(pos_));
        fenetre_.resize(n > 0 ? size_t(n) : 0);
        return !fenetre_.empty();
    }

    static constexpr int64_t kFenetre = 64 * 1024;
    int fd_ = -1;
    int64_t taille_ = 0;
    int64_t pos_ = 0;
    int64_t debut_ = 0;
    std::vector<unsigned char> fenetre_;
};

// The EXIF orientation of LibRaw's flip.
int rawDecoderOrientation(int flip) {
    switch (flip) {
        case 3: return 3;
        case 5: return 8;
        case 6: return 6;
        default: return 1;  // flip 4 and any other value included
    }
}

struct RawDecoderMemImage {
    libraw_processed_image_t* image = nullptr;
    ~RawDecoderMemImage() {
        if (image != nullptr) LibRaw::dcraw_clear_mem(image);
    }
};

}  // namespace

bool RawDecoder::hasRawExtension(const std::string& path) {
    static const char* const kExtensions[] = {"arw", "raf", "dng", "cr2", "cr3", "nef", "nrw",
                                              "orf", "rw2", "pef", "srw", "x3f", "srf", "sr2"};
    const std::string ext = detail::extensionMinuscule(path);
    if (ext.empty()) return false;
    for (const char* e : kExtensions)
        if (ext == e) return true;
    return false;
}

bool RawDecoder::identifiesAsRaw(const std::string& path) {
    // Regular files only, opened without blocking: a FIFO or a device named
    // like a photo never stalls the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    RawDecoderFluxDescripteur flux(fd);
    if (!flux.valid()) return false;
    unsigned char tete[8] = {};
    if (flux.read(tete, 1, sizeof tete) != int(sizeof tete)) return false;
    // LibRaw looks inside JPEG and PNG files for a camera's EXIF; they are
    // rendered pictures all the same.
    if ((tete[0] == 0xFF && tete[1] == 0xD8) || std::memcmp(tete, "\x89PNG", 4) == 0) return false;
    flux.seek(0, SEEK_SET);
    auto raw = std::make_unique<LibRaw>(0);
    raw->imgdata.params.max_raw_memory_mb = kRawDecoderMaxRawMemoryMb;
    if (raw->open_datastream(&flux) != LIBRAW_SUCCESS) return false;
    const libraw_iparams_t& id = raw->imgdata.idata;
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    // A camera named, sensor data to unpack, and a picture of some size.
    return id.make[0] != '\0' && id.raw_count > 0 && s.raw_width > 0 && s.raw_height > 0 && s.width > 0 &&
           s.height > 0;
}

bool RawDecoder::isRawFile(const std::string& path) {
    if (hasRawExtension(path)) return true;
    // The suffixes of rendered pictures: never a camera RAW, whatever LibRaw
    // finds in their EXIF.
    static const char* const kRendues[] = {"jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "webp", "avif"};
    const std::string ext = detail::extensionMinuscule(path);
    for (const char* e : kRendues)
        if (ext == e) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // LibRaw's answer per path, size and modification time: list views ask
    // for the same files again and again.
    struct Reponse {
        off_t taille;
        int64_t modifNs;
        bool raw;
    };
    static std::mutex verrou;
    static std::unordered_map<std::string, Reponse> reponses;
    const int64_t modifNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> garde(verrou);
        const auto it = reponses.find(path);
        if (it != reponses.end() && it->second.taille == st.st_size && it->second.modifNs == modifNs)
            return it->second.raw;
    }
    const bool raw = identifiesAsRaw(path);
    std::lock_guard<std::mutex> garde(verrou);
    if (reponses.size() >= 16384) reponses.clear();
    reponses[path] = Reponse{st.st_size, modifNs, raw};
    return raw;
}

std::optional<ImageBuffer> RawDecoder::decode(const std::string& path, const DecodeOptions& options,
                                              std::string* error) {
    return decode(path, options, error, {});
}

namespace {

// decode()'s road through LibRaw's own demosaic.
std::optional<ImageBuffer> rawDecoderLibRaw(const std::string& path, const DecodeOptions& options,
                                            std::string* error, const std::function<bool()>& annulation) {
    const auto annule = [&] { return rawDecoderAnnule(annulation, error); };
    garde::FluxAnnulable flux(path);
    auto raw = std::make_unique<LibRawCopieOrdonnee>();
    bool erreurDonnees = false;
    detail::installerRappelDonnees(*raw, &erreurDonnees);
    if (annulation) {
        raw->set_progress_handler(&rawDecoderProgres, const_cast<std::function<bool()>*>(&annulation));
        flux.lier(raw.get(), &annulation);
        raw->annulation(&annulation);
    }

    libraw_output_params_t& p = raw->imgdata.params;
    p.output_bps = 16;
    p.gamm[0] = 1.0;
    p.gamm[1] = 1.0;
    p.no_auto_bright = 1;
    p.output_color = 1;
    raw->sortieRec2020(options.primaries == DecodeOptions::Rec2020);
    p.use_camera_wb = options.useCameraWb ? 1 : 0;
    p.half_size = options.halfSize ? 1 : 0;
    p.max_raw_memory_mb = kRawDecoderMaxRawMemoryMb;
    const int qualite = rawDecoderQualite(options.demosaic);
    if (qualite >= 0) p.user_qual = qualite;

    if (!flux.valid()) {
        rawDecoderFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(LIBRAW_IO_ERROR));
        return std::nullopt;
    }
    // A DNG that LibRaw calls unsupported may hold JPEG XL tiles: it is then
    // opened from a rewritten copy in memory (at half size for a half-size
    // decode, which LibRaw does not do for three-channel images), kept until
    // LibRaw has unpacked it.
    engine::ops::TamponDng tamponJxl;
    bool avecJxl = false;
    const bool estDng = detail::extensionMinuscule(path) == "dng";
    auto ouvrirJxl = [&]() {
        std::string message;
        avecJxl = engine::ops::ouvrirDngJxlBoitier(*raw, path, tamponJxl, &message, options.halfSize);
        if (!avecJxl) rawDecoderFail(error, "DNG JPEG XL : " + message);
        return avecJxl;
    };
    int rc = raw->open_datastream(&flux);
    if (rc == LIBRAW_CANCELLED_BY_CALLBACK && annule()) return std::nullopt;
    if (rc == LIBRAW_FILE_UNSUPPORTED && estDng) {
        if (!ouvrirJxl()) return std::nullopt;
    } else if (rc != LIBRAW_SUCCESS) {
        rawDecoderFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    flux.remettreAZero();
    flux.compter(true);
    rc = raw->unpack();
    flux.compter(false);
    if (rc == LIBRAW_FILE_UNSUPPORTED && !avecJxl && estDng) {
        if (!ouvrirJxl()) return std::nullopt;
        rc = raw->unpack();
    }
    if (rc == LIBRAW_CANCELLED_BY_CALLBACK && annule()) return std::nullopt;
    if (rc != LIBRAW_SUCCESS) {
        rawDecoderFail(error, "lecture des donnees RAW impossible : " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    if (avecJxl) {  // the samples are LibRaw's own now
        raw->recycle_datastream();
        engine::ops::TamponDng().swap(tamponJxl);
    }
    if (!avecJxl && garde::donneesCapteurAbsentes(*raw, flux.octetsLus())) {
        rawDecoderFail(error, detail::kMessageDonneesIncompletes);
        return std::nullopt;
    }
    if (garde::finCapteurConstante(*raw) ||
        (!avecJxl && garde::refuserLectureAuDela(path, flux.lecturesAuDela()))) {
        rawDecoderFail(error, detail::kMessageFinConstante);
        return std::nullopt;
    }

    // Without as-shot multipliers: the daylight ones, as the program's own
    // Bayer road and the camera rendering's preparation take them, where
    // LibRaw knows them (it leaves them all equal when it does not); only
    // then the balance of the picture's own average.
    if (p.use_camera_wb != 0 && !detail::balanceDuBoitierUtilisable(raw->imgdata.color.cam_mul)) {
        p.use_camera_wb = 0;
        if (!detail::balanceDeJourConnue(raw->imgdata.color.pre_mul)) p.use_auto_wb = 1;
    }

    // Held to the end: the copies after the demosaic are part of the peak.
    std::optional<engine::ReservationDecodage> reservation;
    if (!options.halfSize) {
        diag::ChronoEtape attente("decodage.attente_budget_dematricage");
        reservation.emplace(engine::picDecodageEstime(raw->imgdata.sizes.width, raw->imgdata.sizes.height),
                            annulation);
        if (!reservation->acquise()) {
            rawDecoderFail(error, kRawDecoderAnnule);
            return std::nullopt;
        }
    }
    rc = raw->dcraw_process();
    if (annule()) return std::nullopt;
    if (rc != LIBRAW_SUCCESS) {
        rawDecoderFail(error, "dematricage impossible : " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    if (erreurDonnees) {
        rawDecoderFail(error, detail::kMessageDonneesIncompletes);
        return std::nullopt;
    }
    raw->libererEchantillonsBruts();

    RawDecoderMemImage mem;
    int code = LIBRAW_SUCCESS;
    mem.image = raw->dcraw_make_mem_image(&code);
    if (annule()) return std::nullopt;
    if (mem.image == nullptr) {
        rawDecoderFail(error, "rendu memoire impossible : " + detail::messageLibRaw(code));
        return std::nullopt;
    }
    const libraw_processed_image_t& m = *mem.image;
    if (m.type != LIBRAW_IMAGE_BITMAP || m.colors != 3 || (m.bits != 8 && m.bits != 16) ||
        m.width == 0 || m.height == 0) {
        rawDecoderFail(error, "format de sortie LibRaw inattendu");
        return std::nullopt;
    }
    raw.reset();  // the processed copy is all that is left to read

    ImageBuffer out;
    out.width = m.width;
    out.height = m.height;
    out.channels = 3;
    out.colorState = options.primaries == DecodeOptions::Rec2020 ? ImageBuffer::LinearRec2020
                                                                  : ImageBuffer::LinearSRGB;
    const size_t n = size_t(m.width) * m.height * 3;
    detail::redimensionnerGrand(out.pixels, n);
    if (m.bits == 16) {
        std::memcpy(out.pixels.data(), m.data, n * sizeof(uint16_t));
    } else {
        const unsigned char* src = m.data;
        for (size_t i = 0; i < n; ++i) out.pixels[i] = static_cast<uint16_t>(src[i] << 8);
    }
    return out;
}

}  // namespace

std::optional<ImageBuffer> RawDecoder::decode(const std::string& path, const DecodeOptions& options,
                                              std::string* error, const std::function<bool()>& annulation) {
    const auto annule = [&] { return rawDecoderAnnule(annulation, error); };
    if (annule()) return std::nullopt;
    if (!options.halfSize && options.demosaic == DecodeOptions::Menon) {
        if (auto image = rawDecoderVoieBayer(path, options, annulation)) return image;
        if (annule()) return std::nullopt;
    }
    std::optional<ImageBuffer> image = rawDecoderLibRaw(path, options, error, annulation);
    // LinearRaw DNGs LibRaw refuses (float samples among them) through libtiff;
    // LibRaw's reason stays when that road declines too.
    if (!image && !annule() && detail::extensionMinuscule(path) == "dng") {
        if (std::optional<ImageBuffer> lineaire = lireDngLineaire(path, options, nullptr)) return lineaire;
    }
    return image;
}

bool RawDecoder::decodeRows(const std::string& path, const DecodeOptions& options, BayerRowSink& sink,
                            std::optional<ImageBuffer>* image, std::string* error,
                            const std::function<bool()>& annulation) {
    *image = std::nullopt;
    const auto annule = [&] { return rawDecoderAnnule(annulation, error); };
    if (annule()) return false;
    if (!options.halfSize && options.demosaic == DecodeOptions::Menon) {
        const std::optional<bool> rendu = rawDecoderVoieBayer(
            path, options, {.inPlace = true, .planes = true}, annulation,
            [&](BayerMosaic& m, const BayerRenderOptions& o) -> std::optional<bool> {
                // The samples' block goes back to the engine once demosaiced:
                // the sink's rows are then made partly of its pages.
                BayerRenderOptions liberant = o;
                liberant.apresDematricage = [&m] {
                    m.inPlace.reset();
                    decltype(m.data)().swap(m.data);
                };
                if (!renderBayerMosaicRows(m, liberant, options.primaries, nullptr, sink)) return std::nullopt;
                return true;
            },
            engine::kOctetsDecodageBaseParPixel);
        if (rendu) return true;
        if (annule()) return false;
    }
    *image = rawDecoderLibRaw(path, options, error, annulation);
    return false;
}

std::optional<ImageRgb> RawDecoder::decodeDisplay8(const std::string& path, const DecodeOptions& options) {
    if (options.halfSize || options.demosaic != DecodeOptions::Menon || options.primaries != DecodeOptions::SRGB)
        return std::nullopt;
    return rawDecoderVoieBayer(path, options, {.inPlace = true, .planes = true}, {},
                               [&](const BayerMosaic& m, const BayerRenderOptions& o) -> std::optional<ImageRgb> {
                                   RawDecoderAffichage affichage;
                                   if (!renderBayerMosaicRows(m, o, options.primaries, nullptr, affichage))
                                       return std::nullopt;
                                   return std::move(affichage.image);
                               });
}

std::optional<ImageRgb> RawDecoder::quickDisplay(const std::string& path, int cote) {
    try {
        const std::optional<BayerMosaic> mosaique =
            unpackBayerMosaic(path, nullptr, {.directRead = true, .inPlace = true});
        if (!mosaique) return std::nullopt;
        ImageRgb image = apercuBinneBayer(*mosaique, cote);
        if (image.isNull()) return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> RawDecoder::extractEmbeddedJpeg(const std::string& path,
                                                                    std::string* error) {
    return extractEmbeddedJpeg(path, error, nullptr);
}

std::optional<std::vector<uint8_t>> RawDecoder::extractEmbeddedJpeg(const std::string& path,
                                                                    std::string* error, int* orientation) {
    auto raw = std::make_unique<LibRaw>(0);
    int rc = garde::fichierOrdinaire(path) ? raw->open_file(path.c_str()) : LIBRAW_IO_ERROR;
    if (rc != LIBRAW_SUCCESS) {
        rawDecoderFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    rc = raw->unpack_thumb();
    if (rc != LIBRAW_SUCCESS) {
        rawDecoderFail(error, "pas d'apercu integre : " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || t.thumb == nullptr || t.tlength == 0) {
        rawDecoderFail(error, "apercu integre non JPEG");
        return std::nullopt;
    }
    if (orientation != nullptr) *orientation = rawDecoderOrientation(raw->imgdata.sizes.flip);
    const auto* octets = reinterpret_cast<const uint8_t*>(t.thumb);
    return std::vector<uint8_t>(octets, octets + t.tlength);
}

std::optional<RawMetadata> RawDecoder::readMetadata(const std::string& path, std::string* error) {
    auto raw = std::make_unique<LibRaw>(0);
    const int rc = garde::fichierOrdinaire(path) ? raw->open_file(path.c_str()) : LIBRAW_IO_ERROR;
    if (rc != LIBRAW_SUCCESS) {
        if (detail::extensionMinuscule(path) == "dng") {
            if (std::optional<RawMetadata> lineaire = lireMetadonneesDngLineaire(path, nullptr)) return lineaire;
        }
        rawDecoderFail(error, "ouverture impossible\u00a0: " + detail::messageLibRaw(rc));
        return std::nullopt;
    }
    const auto& d = raw->imgdata;
    RawMetadata meta;
    meta.make = d.idata.make;
    meta.model = d.idata.model;
    meta.lens = d.lens.Lens;
    meta.iso = d.other.iso_speed;
    meta.aperture = d.other.aperture;
    meta.shutter = d.other.shutter;
    meta.focalLength = d.other.focal_len;
    if (d.other.timestamp > 0) {
        const std::time_t t = d.other.timestamp;
        std::tm local{};
        char texte[32];
        if (localtime_r(&t, &local) != nullptr &&
            std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%S", &local) > 0)
            meta.captureTime = texte;
    }
    meta.pixelAspect = d.sizes.pixel_aspect > 0 && std::isfinite(d.sizes.pixel_aspect) ? d.sizes.pixel_aspect : 1.0;
    meta.width = d.sizes.width;
    meta.height = d.sizes.height;
    // LibRaw's stretch of non-square pixels, on the full-size picture (its
    // sizes are 16-bit: a file's absurd aspect gives no larger size).
    const auto etire = [](double cote) { return int32_t(std::clamp(cote + 0.5, 1.0, 65535.0)); };
    if (meta.pixelAspect > 1 && d.sizes.width > 0) meta.width = etire(double(d.sizes.width) * meta.pixelAspect);
    if (meta.pixelAspect < 1 && d.sizes.height > 0) meta.height = etire(double(d.sizes.height) / meta.pixelAspect);
    meta.orientation = rawDecoderOrientation(d.sizes.flip);
    meta.cameraWbMissing = d.color.cam_mul[0] == -1;
    return meta;
}

}  // namespace vantorel
