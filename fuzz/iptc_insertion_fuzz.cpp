// Exported JPEG files given the IPTC block: the segment walk that finds
// where the block goes (or a Photoshop block already there), the block built
// from texts of any length, and the file-level insertion.

#include <cstdint>
#include <string>

#include "export/assemblage_octets.h"
#include "export/iptc_iim.h"
#include "export_seeds.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    for (int quality : {50, 95}) {
        const std::string jpeg = arl_fuzz::exportSeedEncode(arl_fuzz::exportSeedImage(9, 5, false), "jpeg", quality);
        arl_fuzz::seed("qt_jpeg_q" + std::to_string(quality), jpeg);
        // One with its block already in place.
        vantorel::exporter::detail::Assemblage a;
        if (vantorel::exporter::detail::insererIptcJpeg(jpeg, vantorel::exporter::blocIptcPhotoshop("T", "D", "R", "C"), a,
                                                        nullptr) == vantorel::exporter::detail::InsertionIptc::Inseree)
            arl_fuzz::seed("iptc_q" + std::to_string(quality), a.enChaine());
    }
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::exporter;
    const std::string jpeg(reinterpret_cast<const char*>(data), size);
    // The texts: four slices of the input, so that long and odd values come too.
    const std::size_t q = size / 4;
    const std::string bloc = blocIptcPhotoshop(jpeg.substr(0, q), jpeg.substr(q, q), jpeg.substr(2 * q, q), jpeg.substr(3 * q));
    if (bloc.size() > kChargeSegmentJpegMax || bloc.size() % 2 != 0) __builtin_trap();
    const std::string petit = blocIptcPhotoshop("Titre", "", "", "");
    detail::Assemblage sortie;
    std::string message;
    if (detail::insererIptcJpeg(jpeg, petit, sortie, &message) == detail::InsertionIptc::Inseree) {
        // The file grows by the segment alone and keeps its start.
        const std::string nouveau = sortie.enChaine();
        if (nouveau.size() != jpeg.size() + 4 + petit.size() || nouveau.compare(0, 2, jpeg, 0, 2) != 0) __builtin_trap();
        // A second insertion finds the block.
        detail::Assemblage encore;
        if (detail::insererIptcJpeg(nouveau, petit, encore, &message) == detail::InsertionIptc::Inseree) __builtin_trap();
    }
    const std::string chemin = (arl_fuzz::scratchDir() / "iptc.jpg").string();
    if (arl_fuzz::writeFile(chemin, data, size)) incrusterIptcJpeg(chemin, bloc, &message);
    return 0;
}
