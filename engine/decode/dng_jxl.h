#pragma once
// DNG files whose linear (demosaiced, three-channel) image is compressed as
// JPEG XL: the tiles are decoded with libjxl, levelled, passed through their
// MapPolynomial opcodes and appended to an in-memory copy of the file as
// plain 16-bit samples, so that LibRaw opens the copy as an uncompressed DNG.
//
// Every function here works on its own data: calls on different files may
// run on different threads at once. One LibRaw object must not be shared
// while ouvrirDngJxlBoitier runs on it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

class LibRaw;

namespace vantorel::engine::ops {

// One 12-byte IFD entry. `position` is where the value lies in the file
// buffer: the entry's own value field when the data fit in 4 bytes, else the
// offset that field holds.
struct EntreeIfd {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t compte = 0;
    uint64_t position = 0;
    uint64_t positionEntree = 0;  // the entry itself
};

// Tag number -> entry; for a tag given twice the first entry counts.
using IfdDng = std::map<uint16_t, EntreeIfd>;

// A DNG MapPolynomial opcode kept for application to the samples: samples
// of rows [top, bottom), columns [left, right) and planes [plane, plane +
// planes) become c0 + c1 v + ... + cN v^N (N at most 8).
struct OpcodePolynome {
    uint32_t top = 0, left = 0, bottom = 0, right = 0;
    uint32_t plane = 0, planes = 0;
    uint32_t rowPitch = 1, colPitch = 1;
    std::vector<double> coefficients;
};

// Memory given to libjxl for one tile: every allocation is counted against
// `limite` (in bytes) and refused beyond it.
struct BudgetJxl {
    std::size_t enUsage = 0;
    std::size_t limite = 0;
};
void* allouerBudgetJxl(void* budget, std::size_t taille);
void libererBudgetJxl(void* budget, void* adresse);

// Memory of the rewritten file: mapped pages (zero until written, large
// pages where the system allows) and elements left as they are on resize,
// so that growing the buffer neither copies nor clears it.
void* reserverPagesDng(std::size_t octets);
void libererPagesDng(void* adresse, std::size_t octets);
// Gives back the pages of [debut, fin) of a block of reserverPagesDng that
// lie wholly inside it; they read as zeros afterwards.
void rendrePagesDng(void* adresse, std::size_t debut, std::size_t fin);

template <class T>
struct AllocateurPagesDng {
    using value_type = T;
    AllocateurPagesDng() = default;
    template <class U>
    AllocateurPagesDng(const AllocateurPagesDng<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(reserverPagesDng(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { libererPagesDng(p, n * sizeof(T)); }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        if constexpr (sizeof...(A) == 0) ::new (static_cast<void*>(p)) U;
        else ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const AllocateurPagesDng<U>&) const { return true; }
};

// The rewritten file's bytes.
using TamponDng = std::vector<uint8_t, AllocateurPagesDng<uint8_t>>;

// Size of one element of a TIFF field type (1, 2, 4 or 8; unknown types 1).
uint32_t tailleTypeTiff(uint16_t type);

// Reads the IFD at `position`. `grandBoutiste` is true for "MM" files.
// Throws std::runtime_error ("borne", "IFD trop grand", "champ trop grand",
// "champ hors fichier") when it does not lie inside the buffer.
IfdDng lireIfd(std::span<const uint8_t> fichier, bool grandBoutiste, uint64_t position);

// The values of a SHORT or LONG entry; throws "type/compte" for any other
// type or more than 1,000,000 values, "borne" when they leave the buffer.
std::vector<uint32_t> lireValeursTag(std::span<const uint8_t> fichier, bool grandBoutiste,
                                     const EntreeIfd& entree);

// The rewritten file: the JPEG XL tiles of the largest linear-raw IFD
// decoded into plain 16-bit samples at the end of the copy, the tags patched
// to describe an uncompressed DNG. With `demiTaille` the copy holds the image
// at half its width and height (each pixel the mean of the 2 x 2 it covers,
// the geometry tags halved), unless a half side would be under 22 pixels.
// Throws std::runtime_error with a short French text on any refusal
// (limits: 512 MiB in, 1 GiB out, 256 MiB of decoder memory per tile,
// 128,000,000 pixels, 65,536 IFD entries in IFD0 and its SubIFDs together,
// each IFD read once).
TamponDng reecrireDngJxl(const std::string& chemin, bool demiTaille = false);

// Rewrites the file and opens the copy with `raw.open_buffer`. On success
// the copy is moved into `tampon`, which must outlive LibRaw's use of it; on
// failure returns false, fills *erreur (when not null) and leaves `tampon`.
bool ouvrirDngJxlBoitier(LibRaw& raw, const std::string& chemin, TamponDng& tampon,
                         std::string* erreur, bool demiTaille = false);

}  // namespace vantorel::engine::ops
