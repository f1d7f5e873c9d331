// The zip reader on arbitrary archives: the listing, then every entry of a
// modest stated size extracted into a scratch file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ai/zip_lecture.h"
#include "fuzz_support.h"

namespace {

void u16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void u32(std::string& s, uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}

// One stored entry "a.txt" holding "bonjour", and the same archive with a
// central directory said to be almost 4 GiB long.
std::string petiteArchive(uint32_t tailleRepertoire) {
    std::string s;
    u32(s, 0x04034B50), u16(s, 20), u16(s, 0), u16(s, 0), u32(s, 0), u32(s, 0x8ad01e3f), u32(s, 7), u32(s, 7);
    u16(s, 5), u16(s, 0);
    s += "a.txtbonjour";
    const uint32_t debut = s.size();
    std::string rep;
    u32(rep, 0x02014B50), u16(rep, 20), u16(rep, 20), u16(rep, 0), u16(rep, 0), u32(rep, 0), u32(rep, 0x8ad01e3f);
    u32(rep, 7), u32(rep, 7), u16(rep, 5), u16(rep, 0), u16(rep, 0), u16(rep, 0), u16(rep, 0), u32(rep, 0), u32(rep, 0);
    rep += "a.txt";
    s += rep;
    u32(s, 0x06054B50), u16(s, 0), u16(s, 0), u16(s, 1), u16(s, 1);
    u32(s, tailleRepertoire ? tailleRepertoire : uint32_t(rep.size())), u32(s, debut), u16(s, 0);
    return s;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("stocke.zip", petiteArchive(0));
    arl_fuzz::seed("taille_forgee.zip", petiteArchive(0xFFFFFFF0u));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr) return 0;
    std::vector<vantorel::zip::Entree> entrees;
    std::string erreur;
    vantorel::zip::lireRepertoire(f, &entrees, &erreur);
    static const std::string cible = "/tmp/arl-fuzz-zip-" + std::to_string(::getpid());
    for (const vantorel::zip::Entree& e : entrees) {
        vantorel::zip::nomDEntreeSur(e.nom);
        if (e.tailleDecompressee > (1u << 22) || e.tailleCompressee > (1u << 22)) continue;
        int blocs = 0;
        vantorel::zip::extraireEntree(f, e, cible, [&] { return ++blocs > 64; }, &erreur);
    }
    std::remove(cible.c_str());
    std::fclose(f);
    return 0;
}
