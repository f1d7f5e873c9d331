/*
 * Reads plain 16-bit DNG sensor data straight from the file in parallel and keeps at most one
 * finished read for a later reader. LectureCapteurDirecte first asks applicable() where the
 * samples lie, then fills one block, and publishes image_ only when every byte has arrived, so a
 * null image always means that LibRaw has to unpack. lireCapteurDirect takes the kept read or
 * makes a new one, and laisserLectureCapteur replaces the kept one. That single slot is shared by
 * all threads under one mutex, and its samples stay in memory until they are taken or replaced.
 */
#include "engine/decode/raw/sensor_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libraw/libraw.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"

namespace vantorel {

namespace {

// Whole nanoseconds, so that two saves within the same second differ where the file system records
// it.
int64_t lectureModifNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

std::mutex& verrouLectureLaissee() {
    static auto* verrou = new std::mutex;  // outlives every reader thread
    return *verrou;
}

// The slot for the one read left behind. It must be touched only with verrouLectureLaissee() held.
std::shared_ptr<const LectureCapteurDirecte>& lectureLaissee() {
    static auto* lecture = new std::shared_ptr<const LectureCapteurDirecte>;
    return *lecture;
}

}  // namespace

// Who may compare a read with a file.
struct LectureCapteurCle {
    // The fields in memory are compared before stat, so the file system is asked only about a
    // likely match. A file that can no longer be examined counts as a different one.
    static bool memeFichier(const LectureCapteurDirecte& l, const std::string& path, uint64_t debut,
                            uint64_t octets) {
        struct stat st {};
        return l.image_ != nullptr && l.chemin_ == path && l.debut_ == debut && l.longueur_ == octets &&
               ::stat(path.c_str(), &st) == 0 && int64_t(st.st_size) == l.taille_ && lectureModifNs(st) == l.modifNs_;
    }
};

uint64_t LectureCapteurDirecte::applicable(LibRaw& raw, const std::string& path, uint64_t* debut) {
    // The bytes are used as samples without swapping, which needs a machine with the file's own
    // byte order.
    if constexpr (std::endian::native != std::endian::little) return 0;
    const libraw_internal_data_t* interne = raw.get_internal_data_pointer();
    const unpacker_data_t& u = interne->unpacker_data;
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    const char* lecteur = raw.unpack_function_name();
    if (lecteur == nullptr || std::strcmp(lecteur, "packed_dng_load_raw()") != 0) return 0;
    // 0x4949 is TIFF's "II" mark for little-endian data. A tile length below INT_MAX means the
    // data are tiled, and their rows would then not follow one another in the file.
    if (raw.imgdata.idata.dng_version == 0 || u.tiff_bps != 16 || u.tiff_samples != 1 || u.order != 0x4949 ||
        u.tile_length < unsigned(INT_MAX) || u.data_offset < 0)
        return 0;
    if (s.raw_width == 0 || s.raw_height == 0) return 0;
    for (const auto& zone : s.mask)
        for (int v : zone)
            if (v != 0) return 0;
    // LibRaw passes samples through this curve, so only the identity over all 65,536 values leaves
    // the file's numbers unchanged.
    const unsigned short* courbe = raw.imgdata.color.curve;
    for (int v = 0; v < 0x10000; ++v)
        if (courbe[v] != v) return 0;
    struct stat etat {};
    // Widened before multiplying: two 16-bit sides doubled can exceed 32 bits. A 6000 x 4000
    // sensor needs 48,000,000 bytes after the data offset.
    const uint64_t octets = uint64_t(s.raw_width) * s.raw_height * 2;
    if (::stat(path.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        uint64_t(etat.st_size) < uint64_t(u.data_offset) + octets)
        return 0;
    *debut = uint64_t(u.data_offset);
    return octets;
}

LectureCapteurDirecte::LectureCapteurDirecte(LibRaw& raw, const std::string& path) {
    uint64_t debut = 0;
    const uint64_t octets = applicable(raw, path, &debut);
    if (octets == 0) return;
    // The path may name something else since applicable() looked at it. O_NONBLOCK keeps the open
    // from waiting on a FIFO, and fstat then checks the very file that was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // Lack of memory is not an error here: image_ stays null and the caller can still go through
    // LibRaw.
    try {
        bloc_ = static_cast<char*>(engine::pageAlignedAlloc(size_t(octets), false));
        longueur_ = size_t(octets);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return;
    }
    constexpr size_t kTranche = size_t(4) << 20;
    // Slices of 4 MiB, rounded up: 48,000,000 bytes make 12 slices, the last one of 1,862,656
    // bytes.
    const int tranches = int((longueur_ + kTranche - 1) / kTranche);
    std::atomic<bool> court{false};
    engine::parallelForRows(tranches, [&](int a, int b) {
        for (int t = a; t < b && !court.load(std::memory_order_relaxed); ++t) {
            size_t lu = size_t(t) * kTranche;
            const size_t fin = std::min(longueur_, lu + kTranche);
            while (lu < fin) {
                // pread carries its own offset, so the participants share one descriptor without
                // moving a common position, and each slice fills its own part of the block.
                const ssize_t n = ::pread(fd, bloc_ + lu, fin - lu, off_t(debut + lu));
                if (n < 0 && errno == EINTR) continue;
                // Zero means the file ended early. The flag also stops the other participants
                // before their next slice.
                if (n <= 0) {
                    court = true;
                    break;
                }
                lu += size_t(n);
            }
        }
    });
    ::close(fd);
    // The partly filled block stays owned by the object and goes with it; it is never shown
    // through image().
    if (court) return;
    image_ = reinterpret_cast<const unsigned short*>(bloc_);
    chemin_ = path;
    taille_ = int64_t(st.st_size);
    modifNs_ = lectureModifNs(st);
    debut_ = debut;
}

LectureCapteurDirecte::~LectureCapteurDirecte() { engine::pageAlignedFree(bloc_, longueur_); }

std::shared_ptr<const LectureCapteurDirecte> lireCapteurDirect(LibRaw& raw, const std::string& path,
                                                               bool reprendre) {
    if (reprendre) {
        uint64_t debut = 0;
        const uint64_t octets = LectureCapteurDirecte::applicable(raw, path, &debut);
        std::shared_ptr<const LectureCapteurDirecte> laissee;
        {
            // Given out once; a read left for another file goes too, so that
            // no file's samples stay behind once reading has moved on.
            const std::lock_guard<std::mutex> verrou(verrouLectureLaissee());
            // Taken out under the lock but compared outside it, because the comparison calls stat.
            // A read that does not match is let go at the end of this branch, before the new block
            // is allocated.
            laissee = std::exchange(lectureLaissee(), nullptr);
        }
        if (laissee != nullptr && octets != 0 && LectureCapteurCle::memeFichier(*laissee, path, debut, octets))
            return laissee;
    }
    auto lecture = std::make_shared<const LectureCapteurDirecte>(raw, path);
    if (lecture->image() == nullptr) return nullptr;
    return lecture;
}

void laisserLectureCapteur(std::shared_ptr<const LectureCapteurDirecte> lecture) {
    // A read without samples is treated as null, so it empties the slot instead of occupying it.
    if (lecture != nullptr && lecture->image() == nullptr) lecture.reset();
    std::shared_ptr<const LectureCapteurDirecte> avant;
    {
        const std::lock_guard<std::mutex> verrou(verrouLectureLaissee());
        avant = std::exchange(lectureLaissee(), std::move(lecture));
    }
    // `avant` is freed here, outside the lock.
}

}  // namespace vantorel
