#pragma once
// Uncompressed 16-bit little-endian DNG sensor data needs no decoder: it is
// read straight from the file by the row pool's participants, spans at a
// time, instead of by LibRaw's unpack, on one thread, sample by sample. The
// Bayer road and the camera preparation read it this way; the last read of a
// file can be left for the next reader of the same file to take.

#include <cstdint>
#include <memory>
#include <string>

class LibRaw;

namespace vantorel {

// The sensor rows of one file, raw width samples apart, as LibRaw's unpack
// would store them. (Read, not mapped: a file cut short by another program
// meanwhile is then a short read, not a fault.) Only where LibRaw's unpack
// would store exactly the file's values at the same places: its uncompressed
// DNG reader, one sample per site, untiled, no linearisation curve, no
// masked areas to measure black on, and every row in the file (a shorter
// file goes to LibRaw, which reports it as before).
class LectureCapteurDirecte {
public:
    // Bytes of sensor data to read from `*debut` of the file LibRaw has
    // opened (identified, not unpacked), or 0 when LibRaw must unpack it.
    static uint64_t applicable(LibRaw& raw, const std::string& path, uint64_t* debut);

    LectureCapteurDirecte() = default;
    // Reads the file when applicable() allows; image() is null otherwise,
    // or when the file could not be read whole.
    LectureCapteurDirecte(LibRaw& raw, const std::string& path);
    ~LectureCapteurDirecte();
    LectureCapteurDirecte(const LectureCapteurDirecte&) = delete;
    LectureCapteurDirecte& operator=(const LectureCapteurDirecte&) = delete;

    // The sensor rows, raw width samples apart; null when LibRaw unpacks.
    const unsigned short* image() const { return image_; }

private:
    friend struct LectureCapteurCle;
    char* bloc_ = nullptr;
    size_t longueur_ = 0;
    const unsigned short* image_ = nullptr;
    // The file read: path, size, modification time and where its data lay.
    std::string chemin_;
    int64_t taille_ = 0, modifNs_ = 0;
    uint64_t debut_ = 0;
};

// The file's sensor rows read directly (null when applicable() declines or
// the read falls short). With `reprendre`, the read laisserLectureCapteur
// left for this file (same path, size, modification time and data) is
// taken instead of reading again; a left read is given out once, and one of
// another file is dropped.
std::shared_ptr<const LectureCapteurDirecte> lireCapteurDirect(LibRaw& raw, const std::string& path,
                                                               bool reprendre);

// Leaves `lecture` for the next lireCapteurDirect(..., true) of its file,
// in place of any read left before; null leaves nothing.
void laisserLectureCapteur(std::shared_ptr<const LectureCapteurDirecte> lecture);

}  // namespace vantorel
