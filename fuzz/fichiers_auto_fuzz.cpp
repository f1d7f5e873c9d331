// The automatic editing's side files beside a catalogue, as any program may
// have left them: the reference photo and the record of the Auto's renders,
// read from a file. A valid reference always yields valid tones; a record
// written back reads back the same.

#include <cstdint>
#include <cstdlib>

#include "auto/reference_auto.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("reference", R"({"version":1,"photoId":4,"nomFichier":"a.dng","chemin":"/p/a.dng",)"
                                R"("reglages":{"v":1,"tone":{"exposure":0.4}},"medianeNeutre":0.42,)"
                                R"("exposition":0.4,"temperature":3,"tint":1})");
    arl_fuzz::seed("rendus", R"({"rendus":{"12":"0123456789abcdef0123456789abcdef01234567","x":"y","-3":4}})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel;
    const auto catalogue = arl_fuzz::scratchDir() / "c.vtcat";
    const QString chemin = QString::fromStdString(catalogue.string());
    if (!arl_fuzz::writeFile(arl_fuzz::scratchDir() / "c.vtcat.auto-reference.json", data, size)) return 0;
    if (!arl_fuzz::writeFile(arl_fuzz::scratchDir() / "c.vtcat.auto-rendus.json", data, size)) return 0;
    const ReferenceAuto ref = ReferenceAuto::charger(chemin);
    if (ref.valide && !ref.versTons().valide) std::abort();
    if (ref.valide && !(ref.medianeNeutre > 0 && ref.medianeNeutre < 1)) std::abort();
    const RendusAuto rendus = RendusAuto::charger(chemin);
    if (!rendus.enregistrer(chemin)) return 0;
    if (RendusAuto::charger(chemin).rendus != rendus.rendus) std::abort();
    return 0;
}
