// Measures rendered pictures of a ColorChecker: against the source photo
// (CIEDE2000 per patch, neutral 5 in EV), against the chart's reference
// colours after matching neutral 5's L*, the grey patches' chroma, and the
// mean luminance in EV against another picture (a camera's own JPEG).
//
//   arl_mesure_mire --mire nikon|colorchart|g2 [--source PHOTO [--tournee N]]
//                   [--reference CSV] [--contre JPEG|RAW] [--patches] [--dessiner DIR] [--vue]
//                   [--neutraliser] PICTURE|RAW...
//
// A RAW picture is rendered through the default road (from the develop
// view's half-size base with --vue); a RAW given to --contre stands for its
// embedded JPEG. --tournee undoes the EXIF orientation N that the reader
// applies to the source photo. --dessiner writes each picture with its
// measured squares into DIR. --neutraliser gives each picture the channel
// gains in linear light that make its neutral 5 neutral before measuring.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/decode/png_writer.h"
#include "tests/engine/support/mire_rendu.h"

using namespace vantorel;
using namespace vantorel::testmire;

namespace {

bool gCommeLaVue = false;
bool gNeutraliser = false;

// A picture, a RAW rendered (or its embedded JPEG with `embarque`).
std::optional<ImageLineaire> lire(const std::string& chemin, bool embarque = false, int tournee = 1) {
    std::string erreur;
    std::optional<ImageLineaire> im;
    if (RawDecoder::isRawFile(chemin))
        im = embarque ? jpegEmbarque(chemin, &erreur) : rendreParDefaut(chemin, &erreur, gCommeLaVue);
    else
        im = lireImage(chemin, &erreur, tournee);
    if (!im) std::fprintf(stderr, "%s : %s\n", chemin.c_str(), erreur.c_str());
    return im;
}

int octet(double lineaire) { return int(lineaireVersSrgb(lineaire) * 255 + 0.5); }

// The picture with the measured squares outlined in white, as a PNG.
void dessiner(const ImageLineaire& im, const std::array<Patch, kPatches>& patches, const std::string& chemin) {
    std::vector<std::uint8_t> octets(im.rvb.size());
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = std::uint8_t(octet(im.rvb[i]));
    for (const Patch& p : patches) {
        if (!p.mesure) continue;
        const int x0 = int(p.cx - p.demi), x1 = int(p.cx + p.demi), y0 = int(p.cy - p.demi), y1 = int(p.cy + p.demi);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if ((x == x0 || x == x1 || y == y0 || y == y1) && x >= 0 && y >= 0 && x < im.largeur && y < im.hauteur)
                    for (int c = 0; c < 3; ++c) octets[(std::size_t(y) * im.largeur + x) * 3 + c] = 255;
    }
    engine::PngPixels px;
    px.data = octets.data();
    px.width = im.largeur;
    px.height = im.hauteur;
    const std::vector<std::uint8_t> png = engine::encodePng(px);
    if (FILE* f = std::fopen(chemin.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    GeometrieMire g = kMireNikonD3100;
    std::string source, reference, contre, dossierDessins;
    bool detail = false;
    int tournee = 1;
    std::vector<std::string> fichiers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto suivant = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--mire") {
            const std::string m = suivant();
            const auto nommee = mireNommee(m);
            if (!nommee) {
                std::fprintf(stderr, "mire inconnue : %s\n", m.c_str());
                return 2;
            }
            g = *nommee;
        } else if (a == "--source") source = suivant();
        else if (a == "--tournee") tournee = std::atoi(suivant().c_str());
        else if (a == "--reference") reference = suivant();
        else if (a == "--contre") contre = suivant();
        else if (a == "--patches") detail = true;
        else if (a == "--vue") gCommeLaVue = true;
        else if (a == "--neutraliser") gNeutraliser = true;
        else if (a == "--dessiner") dossierDessins = suivant();
        else fichiers.push_back(a);
    }
    if (fichiers.empty()) {
        std::fprintf(stderr, "usage : arl_mesure_mire --mire nikon|colorchart|g2 [--source PHOTO [--tournee N]] "
                             "[--reference CSV] [--contre JPEG|RAW] [--patches] [--dessiner DOSSIER] [--vue] [--neutraliser] "
                             "IMAGE|RAW...\n");
        return 2;
    }
    std::optional<std::array<Patch, kPatches>> patchesSource;
    std::array<Lab, kPatches> labSource{};
    if (!source.empty()) {
        auto im = lire(source, false, tournee);
        if (!im) return 1;
        patchesSource = mesurerPatches(*im, g);
        labSource = labs(*patchesSource);
    }
    std::optional<std::array<Lab, kPatches>> labReference;
    if (!reference.empty() && !(labReference = lireReferenceLab(reference))) {
        std::fprintf(stderr, "%s : table illisible\n", reference.c_str());
        return 1;
    }
    std::optional<ImageLineaire> imContre;
    if (!contre.empty() && !(imContre = lire(contre, true))) return 1;

    for (const std::string& f : fichiers) {
        auto im = lire(f);
        if (!im) return 1;
        auto patches = mesurerPatches(*im, g);
        if (gNeutraliser && patches[kNeutre5].mesure) {
            // Per-channel gains in linear light that make neutral 5 neutral.
            const auto n = patches[kNeutre5].rvb;
            const double y = luminance(n);
            for (Patch& p : patches)
                for (int c = 0; c < 3; ++c) p.rvb[c] *= y / n[c];
        }
        std::printf("%s (%dx%d)\n", f.c_str(), im->largeur, im->hauteur);
        if (!dossierDessins.empty())
            dessiner(*im, patches, dossierDessins + "/" + f.substr(f.find_last_of('/') + 1) + (gCommeLaVue ? ".vue" : "") + ".png");
        double flou = 0;
        for (const Patch& p : patches) flou = std::max(flou, p.mesure ? p.ecartType : 0.0);
        std::printf("  plus grand ecart-type relatif d'un patch : %.3f\n", flou);
        if (patchesSource) {
            const auto l = labs(patches);
            const Ecarts e = ecarts(labSource, l, patches);
            const double ev = std::log2(luminance(patches[kNeutre5].rvb) / luminance((*patchesSource)[kNeutre5].rvb));
            std::printf("  contre la source : dE00 moyen %.2f max %.2f ; neutre 5 %+.2f EV ; blanc %d contre %d ; "
                        "jaune (%d,%d,%d) contre (%d,%d,%d)\n",
                        e.moyenne, e.maximum, ev, octet(patches[kBlanc].rvb[1]), octet((*patchesSource)[kBlanc].rvb[1]),
                        octet(patches[15].rvb[0]), octet(patches[15].rvb[1]), octet(patches[15].rvb[2]),
                        octet((*patchesSource)[15].rvb[0]), octet((*patchesSource)[15].rvb[1]),
                        octet((*patchesSource)[15].rvb[2]));
            if (detail)
                for (int p = 0; p < kPatches; ++p)
                    std::printf("    %s L %.1f a %.1f b %.1f | source L %.1f a %.1f b %.1f | dE %.2f\n", kNomsPatches[p],
                                l[p].L, l[p].a, l[p].b, labSource[p].L, labSource[p].a, labSource[p].b, e.de[p]);
        }
        if (labReference) {
            const double gain = gainPourL(patches[kNeutre5], (*labReference)[kNeutre5].L);
            const auto l = labs(patches, gain);
            const Ecarts e = ecarts(*labReference, l, patches);
            std::printf("  contre la reference (neutre 5 a L* %.2f, gain %.3f) : dE00 moyen %.2f max %.2f sur %d ; "
                        "C* gris max %.2f (%.2f sans gain)\n",
                        (*labReference)[kNeutre5].L, gain, e.moyenne, e.maximum, e.mesures, chromaGrisMax(l, patches),
                        chromaGrisMax(labs(patches), patches));
            if (detail)
                for (int p = 0; p < kPatches; ++p)
                    if (patches[p].mesure)
                        std::printf("    %s L %.1f a %.1f b %.1f | ref L %.1f a %.1f b %.1f | dE %.2f\n", kNomsPatches[p],
                                    l[p].L, l[p].a, l[p].b, (*labReference)[p].L, (*labReference)[p].a,
                                    (*labReference)[p].b, e.de[p]);
        }
        if (imContre) std::printf("  luminance moyenne contre %s : %+.2f EV\n", contre.c_str(), ecartEv(*im, *imContre));
    }
    return 0;
}
