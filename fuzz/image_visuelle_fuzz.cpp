// The square the visual indexing hands the CLIP encoder, from outside files:
// any bytes as the photo's proxy (the original offline, the proxy store
// reading the folder) and as the original itself (a picture, or a RAW file's
// preview). A square that comes out is 224 x 224 x 3 in 0..1.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "fuzz_support.h"
#include "image_seeds.h"
#include "people/source_visuelle.h"

namespace {

void verifierCarre(const vantorel::ai::PlanF32& p) {
    if (p.width != 224 || p.height != 224 || p.channels != 3 || p.data.size() != 224 * 224 * 3) std::abort();
    for (float v : p.data)
        if (!(v >= 0.0f && v <= 1.0f)) std::abort();
}

std::string proxySeed(int w, int h, vantorel::ImageBuffer::ColorState etat) {
    vantorel::ImageBuffer image;
    image.width = w;
    image.height = h;
    image.channels = 3;
    image.colorState = etat;
    image.pixels.resize(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint16_t(i * 2654435761u);
    vantorel::proxy::EnteteProxy e;
    e.versionRecette = 1;
    e.photoId = 7;
    e.empreinte = std::string(64, 'a');
    e.cheminOriginal = "/absent/a.jpg";
    e.construitLe = "2026-01-02T03:04:05Z";
    std::string erreur;
    const std::vector<uint8_t> o = vantorel::proxy::detail::coderProxy(e, image, &erreur);
    return std::string(o.begin(), o.end());
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("proxy_lineaire.arpx", proxySeed(300, 200, vantorel::ImageBuffer::LinearSRGB));
    arl_fuzz::seed("proxy_affichage.arpx", proxySeed(40, 700, vantorel::ImageBuffer::DisplaySRGB));
    arl_fuzz::seed("proxy_grand.arpx", proxySeed(1000, 500, vantorel::ImageBuffer::DisplaySRGB));
    arl_fuzz::seed("proxy_rec2020.arpx", proxySeed(64, 64, vantorel::ImageBuffer::LinearRec2020));
    arl_fuzz::seed("proxy_pixel.arpx", proxySeed(1, 1, vantorel::ImageBuffer::LinearSRGB));
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("hostile", {".jpg", ".png", ".tif"});
    arl_fuzz::seedTestdata("raw", {".crw", ".kdc"}, 200 * 1024);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dossier = arl_fuzz::scratchDir() / "c.vtcat.proxys";
    std::error_code ec;
    fs::remove_all(dossier, ec);
    fs::create_directories(dossier, ec);
    std::string erreur, source;
    vantorel::ai::PlanF32 carre;
    // As the proxy of the photo its header names, the original offline.
    const auto entete = vantorel::proxy::detail::lireEnteteOctets(data, size, &erreur);
    if (entete) {
        const std::string nom = std::to_string(entete->photoId) + "-x.arpx";
        if (arl_fuzz::writeFile(dossier / nom, data, size)) {
            vantorel::proxy::MagasinProxys proxys(dossier.string());
            const vantorel::visuel::EntreeVisuelle e{entete->photoId, (arl_fuzz::scratchDir() / "absent.jpg").string()};
            vantorel::visuel::empreinteVisuelle(e, &proxys, &erreur);
            if (vantorel::visuel::chargerImageVisuelle(e, &proxys, &carre, &source, &erreur)) verifierCarre(carre);
        }
    }
    // As the original, without a proxy.
    for (const char* nom : {"input.jpg", "input.crw"}) {
        const fs::path chemin = arl_fuzz::scratchDir() / nom;
        if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
        if (vantorel::visuel::chargerImageVisuelle({1, chemin.string()}, nullptr, &carre, &source, &erreur))
            verifierCarre(carre);
    }
    return 0;
}
