/*
 * Helpers that judge whether a RAW file's sensor data are really there, and small conversions
 * around LibRaw's strings, errors and multipliers. FluxSurveille passes reads through to LibRaw's
 * stream and, only while counting is on, totals the bytes delivered and the reads that fell short.
 * The free functions then take those totals, or the unpacked sensor rows, and answer whether the
 * file should be refused. Their figures mean something only once unpacking has run with counting
 * on.
 */
#include "engine/decode/raw/raw_guard.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vantorel::garde {

bool fichierOrdinaire(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// LibRaw's stream opens its file with fopen, which would wait on a FIFO: any
// other kind of file gets the empty name, an invalid stream.
FluxSurveille::FluxSurveille(const std::string& path)
    : LibRaw_bigfile_datastream(fichierOrdinaire(path) ? path.c_str() : "") {}

// The base read returns whole items, not bytes: 3 items delivered out of 4 asked, at 2 bytes each,
// add 6 bytes and one short read.
int FluxSurveille::read(void* ptr, size_t size, size_t nmemb) {
    const int lus = LibRaw_bigfile_datastream::read(ptr, size, nmemb);
    if (!comptage_) return lus;
    if (lus > 0) octetsLus_ += int64_t(lus) * int64_t(size);
    // A request for nothing is not a short read. The negative test must precede the cast, because
    // -1 as size_t would look like a full delivery.
    if (size != 0 && nmemb != 0 && (lus < 0 || static_cast<size_t>(lus) < nmemb)) ++lecturesAuDela_;
    return lus;
}

int FluxSurveille::get_char() {
    const int c = LibRaw_bigfile_datastream::get_char();
    if (!comptage_) return c;
    if (c == EOF)
        ++lecturesAuDela_;
    else
        ++octetsLus_;
    return c;
}

bool finCapteurConstante(const LibRaw& raw) { return finCapteurConstante(raw, raw.imgdata.rawdata.raw_image); }

// Looks for rows repeated at the bottom of the picture, as a decoder leaves them once its data run
// out. The four pairs need not touch each other; a run of five identical rows already makes four.
bool finCapteurConstante(const LibRaw& raw, const unsigned short* image) {
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    if (image == nullptr) return false;
    // LibRaw's raw_pitch is in bytes and the samples take two bytes each, hence the halving.
    const size_t stride = s.raw_pitch != 0 ? s.raw_pitch / 2 : s.raw_width;
    if (stride == 0) return false;
    // The visible area must fit the buffer in both directions, since the comparison below reads w
    // samples from each row without further checks.
    if (size_t(s.top_margin) + s.height > s.raw_height) return false;
    if (size_t(s.left_margin) + s.width > stride || size_t(s.left_margin) + s.width > s.raw_width)
        return false;
    const int h = s.height;
    const int w = s.width;
    if (w == 0 || h <= 40) return false;
    const int k = h * 95 / 100;
    if (k + 1 >= h) return false;

    // Samples above this sit in the decoders' white-level window: a row made
    // only of them is saturated sensor (sky, snow, a lamp), which repeats
    // legitimately.
    const double blanc = 0.75 * double(raw.imgdata.color.maximum);
    auto rangee = [&](int r) {
        return image + (size_t(s.top_margin) + size_t(r)) * stride + s.left_margin;
    };
    // With a maximum of 4000 the level is 3000, and one sample at 3000 or less makes the row count
    // as ordinary. A maximum of 0 gives no level, so no row is excused.
    auto saturee = [&](const unsigned short* row) {
        if (raw.imgdata.color.maximum == 0) return false;
        for (int x = 0; x < w; ++x)
            if (double(row[x]) <= blanc) return false;
        return true;
    };
    int paires = 0;
    // For 4000 visible rows, k is 3800 and r runs to 3998, the last row that still has a neighbour
    // below.
    for (int r = k; r <= h - 2; ++r) {
        const unsigned short* a = rangee(r);
        if (std::memcmp(a, rangee(r + 1), size_t(w) * sizeof(unsigned short)) != 0) continue;
        // Testing one row is enough, as the two were just found identical.
        if (saturee(a)) continue;
        if (++paires >= 4) return true;
    }
    return false;
}

// A 6000 x 4000 mosaic has 24,000,000 samples and so needs at least 46,875 bytes; three-channel
// data of that size need 140,625.
bool donneesCapteurAbsentes(const LibRaw& raw, int64_t octetsLus) {
    const auto& d = raw.imgdata.rawdata;
    const int64_t canaux = d.raw_image != nullptr || d.float_image != nullptr ? 1 : 3;
    const int64_t echantillons = int64_t(raw.imgdata.sizes.width) * raw.imgdata.sizes.height * canaux;
    return octetsLus < echantillons / 512;
}

bool refuserLectureAuDela(const std::string& path, int lecturesAuDela) {
    if (lecturesAuDela <= 0) return false;
    const std::string ext = detail::extensionMinuscule(path);
    if (ext == "arw" || ext == "raf" || ext == "cr2") return true;
    std::fprintf(stderr,
                 "[garde-troncature] lecture au-dela de la fin, format hors liste blanche, "
                 "fichier garde : %s\n",
                 path.c_str());
    return false;
}

}  // namespace vantorel::garde

namespace vantorel::detail {

std::string extensionMinuscule(const std::string& path) {
    const size_t point = path.find_last_of('.');
    if (point == std::string::npos) return {};
    std::string ext = path.substr(point + 1);
    // tolower is undefined for negative values other than EOF, which a plain char holding an
    // accented byte could be.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

namespace {
// Only ever raises the flag, so whoever owns it must clear it before using it for another file.
void rawGuardDataError(void* data, const char*, const int) {
    *static_cast<bool*>(data) = true;
}
}  // namespace

void installerRappelDonnees(LibRaw& raw, bool* drapeau) {
    raw.set_dataerror_handler(&rawGuardDataError, drapeau);
}

std::string messageLibRaw(int code) {
    const char* texte = libraw_strerror(code);
    return texte != nullptr ? texte : "";
}

// The fourth multiplier is not looked at. Not-a-number fails the first comparison and infinity the
// second.
bool balanceDuBoitierUtilisable(const float m[4]) {
    const auto utilisable = [](float v) { return v > 0 && std::isfinite(v); };
    return utilisable(m[0]) && utilisable(m[1]) && utilisable(m[2]);
}

// {2, 0, 1.5} passes with its green missing, while {1, 1, 1} is refused as unknown.
bool balanceDeJourConnue(const float m[4]) {
    const auto utilisable = [](float v) { return v > 0 && std::isfinite(v); };
    // A missing green counts as 1 where the multipliers are used.
    const bool vert = utilisable(m[1]) || m[1] == 0;
    return utilisable(m[0]) && vert && utilisable(m[2]) && !(m[0] == m[1] && m[1] == m[2]);
}

}  // namespace vantorel::detail
