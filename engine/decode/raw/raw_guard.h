#pragma once
// Internal to decode/raw/: LibRaw helpers shared by the RAW readers (the decoder,
// the camera data readers): the watched file stream, the truncation guards
// and the data-error callback.

#include <libraw/libraw.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vantorel::garde {

// True for a path naming a regular file (after links). LibRaw opens its files
// by name with blocking calls: every open of an original asks this first, so
// a FIFO or a device named like a photo never stalls a reader.
bool fichierOrdinaire(const std::string& path);

// LibRaw's big-file stream on a path (invalid unless a regular file), counting the short reads that betray a
// file shorter than its header promises. Counting starts switched off.
class FluxSurveille : public LibRaw_bigfile_datastream {
public:
    explicit FluxSurveille(const std::string& path);

    int read(void* ptr, size_t size, size_t nmemb) override;
    int get_char() override;

    void compter(bool actif) { comptage_ = actif; }
    void remettreAZero() {
        lecturesAuDela_ = 0;
        octetsLus_ = 0;
    }
    int lecturesAuDela() const { return lecturesAuDela_; }
    // Bytes delivered while counting was on.
    int64_t octetsLus() const { return octetsLus_; }

private:
    bool comptage_ = false;
    int lecturesAuDela_ = 0;
    int64_t octetsLus_ = 0;
};

// A watched stream that a stop can end: every 16th read (every 64 KiB of
// single bytes) asks `annulation` and, on true, raises the linked LibRaw's
// cancel flag, which its row loops test. Reading the sensor data is one step
// of LibRaw's progress but its longest.
class FluxAnnulable : public FluxSurveille {
public:
    explicit FluxAnnulable(const std::string& path, const std::function<bool()>* annulation = nullptr)
        : FluxSurveille(path), annulation_(annulation) {}

    void lier(LibRaw* raw) { raw_ = raw; }
    void lier(LibRaw* raw, const std::function<bool()>* annulation) {
        raw_ = raw;
        annulation_ = annulation;
    }
    int read(void* ptr, size_t size, size_t nmemb) override {
        if ((++lectures_ & 15) == 0) demander();
        return FluxSurveille::read(ptr, size, nmemb);
    }
    int get_char() override {
        if ((++octets_ & 0xFFFF) == 0) demander();
        return FluxSurveille::get_char();
    }

private:
    void demander() {
        if (raw_ != nullptr && annulation_ != nullptr && *annulation_ && (*annulation_)()) raw_->setCancelFlag();
    }

    LibRaw* raw_ = nullptr;
    const std::function<bool()>* annulation_ = nullptr;
    unsigned lectures_ = 0;
    unsigned octets_ = 0;
};

// True when the last 5 % of the visible rows hold four or more pairs of
// identical neighbouring rows: a file whose sensor data stopped early. Rows
// whose every sample lies in the white-level window (above 0.75 x LibRaw's
// maximum) are a blown-out frame edge, not a truncation, and do not count.
// Applies only to a 16-bit raw mosaic of more than 40 visible rows that lies
// inside the raw buffer.
bool finCapteurConstante(const LibRaw& raw);
// The same on sensor rows laid out as LibRaw's raw buffer would hold them
// (raw pitch, or raw width samples apart before LibRaw sets a pitch).
bool finCapteurConstante(const LibRaw& raw, const unsigned short* image);

// After unpacking: false when the stream never read past the end. Otherwise
// true (refuse) for "arw", "raf" and "cr2"; for any other extension writes
// the "[garde-troncature]" line with the path to standard error and returns
// false.
// True when unpacking consumed less than one byte per 512 visible samples.
// LibRaw 0.20 leaves its sensor buffer uninitialised when a file carries the
// headers of a RAW but not its data (a metadata-only copy, a strip count of
// a few bytes), and would hand back stale memory as a photo. No codec stores
// sensor data that tightly: lossless ones spend a bit or more per sample,
// lossy JPEG tiles a few bits per 64-sample block.
bool donneesCapteurAbsentes(const LibRaw& raw, int64_t octetsLus);

bool refuserLectureAuDela(const std::string& path, int lecturesAuDela);

}  // namespace vantorel::garde

namespace vantorel::detail {

inline constexpr const char* kMessageFinConstante =
    "fichier RAW tronqué ou endommagé (fin des données capteur constante)";
inline constexpr const char* kMessageDonneesIncompletes =
    "fichier RAW tronqué ou endommagé (données capteur incomplètes)";

// The text after the last "." of the path, lower-cased; empty without a dot.
std::string extensionMinuscule(const std::string& path);

// Installs LibRaw's data-error callback so that it sets *drapeau (which must
// outlive the LibRaw object's use).
void installerRappelDonnees(LibRaw& raw, bool* drapeau);

// LibRaw's message for an error code.
std::string messageLibRaw(int code);

// LibRaw's as-shot multipliers (cam_mul) hold a usable red, green and blue:
// each above 0 and finite.
bool balanceDuBoitierUtilisable(const float camMul[4]);
// LibRaw's daylight multipliers (pre_mul) are known: red and blue usable as
// above, green usable or 0 (missing), and not all three equal, the value
// LibRaw leaves where it knows none.
bool balanceDeJourConnue(const float preMul[4]);

}  // namespace vantorel::detail
