// Follows the ColorChecker's patches through the default road of a RAW file:
// the sensor values (black and white scaled), the white balance and the
// camera matrix as LibRaw reads them, the decoder's picture, then the
// picture after each active stage of the render. For each step: neutral 5
// (D04) in linear light, its EV against the source photo, and the mean C*
// of the 18 chromatic patches against the source's.
//
//   arl_trace_neutre --mire nikon|colorchart|g2 RAW [--source PHOTO [--tournee N]]
//                    [--pair PICTURE]...
//
// --pair adds the same figures for other renders (a peer's JPEG).

#include <libraw/libraw.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/pipeline.h"
#include "engine/render/stages.h"
#include "tests/engine/support/mire_rendu.h"

using namespace vantorel;
using namespace vantorel::testmire;

namespace {

// Prints one line of chart figures per step of the RAW road, so that the step where neutral 5 or
// the chroma drifts can be spotted. `main` reads the arguments, fixes the reference from the
// source photo or a constant, then goes through the peer pictures, the sensor values, the
// decoder's picture and the render stages. The lines printed by `ligne` are measured against that
// one `Reference`, so it must be set before the first of them. The same chart geometry serves for
// each picture. The stage loop works in place on a single float image, so a stage's figures
// include the effect of the active stages before it.
constexpr double kRec2020VersSrgb[9] = {1.660491,     -0.5876411, -0.07284986, -0.12455048, 1.1328999,
                                        -0.008349423, -0.018150764, -0.1005789, 1.1187297};

std::array<double, 3> versSrgb(const std::array<double, 3>& r) {
    const double* m = kRec2020VersSrgb;
    return {m[0] * r[0] + m[1] * r[1] + m[2] * r[2], m[3] * r[0] + m[4] * r[1] + m[5] * r[2],
            m[6] * r[0] + m[7] * r[1] + m[8] * r[2]};
}

// Patches that could not be measured are left out of both the sum and the count, so they do not
// pull the mean down. With none measured the result is 0 rather than a division by zero.
double chromaMoyen(const std::array<Patch, kPatches>& p) {
    double s = 0;
    int n = 0;
    for (int i = 0; i < 18; ++i) {
        if (!p[i].mesure) continue;
        s += labD50(p[i].rvb).chroma();
        ++n;
    }
    return n ? s / n : 0;
}

// `y` is the divisor of the EV figure in `ligne`, so the default 0 is a placeholder that `main`
// replaces before printing.
struct Reference {
    double y = 0, chroma = 0;
};

void ligne(const char* nom, const std::array<double, 3>& srgbLineaire, double chroma, const Reference& ref,
           const char* note = "") {
    // The EV is the base-2 logarithm of the ratio to the reference: 0.09209 against 0.18418 prints
    // -1.00. The floor of 1e-9 keeps the logarithm finite when a step yields a zero or negative
    // luminance.
    const double y = luminance(srgbLineaire);
    std::printf("%-34s  D04 R %.4f G %.4f B %.4f  Y %.4f  %+.2f EV  | C* moyen %5.1f (%+5.1f)  %s\n", nom,
                srgbLineaire[0], srgbLineaire[1], srgbLineaire[2], y, std::log2(std::max(y, 1e-9) / ref.y), chroma,
                chroma - ref.chroma, note);
}

// The float working image as linear sRGB patches: stages before the display
// hold linear Rec. 2020, those from it sRGB-encoded values.
std::array<Patch, kPatches> patchesEtape(const engine::ImageF32& im, bool affichage, const GeometrieMire& g) {
    ImageLineaire l;
    l.largeur = im.width;
    l.hauteur = im.height;
    l.rvb.resize(std::size_t(im.width) * im.height * 3);
    for (int y = 0; y < im.height; ++y) {
        const float* r = im.row(y);
        for (int x = 0; x < im.width; ++x) {
            std::array<double, 3> v{r[3 * x], r[3 * x + 1], r[3 * x + 2]};
            // Display values are clamped before the sRGB curve is undone, so an overshoot counts
            // as plain white. Linear values keep their overshoots and negatives.
            if (affichage)
                for (double& c : v) c = srgbVersLineaire(std::clamp(c, 0.0, 1.0));
            else
                v = versSrgb(v);
            for (int c = 0; c < 3; ++c) l.rvb[(std::size_t(y) * im.width + x) * 3 + c] = float(v[c]);
        }
    }
    return mesurerPatches(l, g);
}

// Sensor values of D04 as LibRaw reads them: mean per colour over the
// patch's middle third (black subtracted, divided by white minus black),
// then the as-shot balance (green 1), then LibRaw's camera matrix.
void etapesCapteur(const std::string& chemin, const GeometrieMire& g, const Reference& ref) {
    auto raw = std::make_unique<LibRaw>(0);
    // The tests run in this order because unpacking needs an opened file and the pointer is filled
    // by unpacking. It stays null for files that hold no mosaic, such as a linear DNG; the caller
    // then goes on with the later steps.
    if (raw->open_file(chemin.c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS ||
        raw->imgdata.rawdata.raw_image == nullptr) {
        std::printf("(capteur illisible par LibRaw en mosaïque)\n");
        return;
    }
    const libraw_data_t& d = raw->imgdata;
    const int w = d.sizes.width, h = d.sizes.height;
    // D04 lies three of the five column steps from A01 towards A06, shifted by the vector from A01
    // to D01, which also follows a tilted chart. With a01x 0.2, a06x 0.7 and d01x 0.2 the result
    // is 0.5 of the width.
    const double fx = g.a01x + (g.a06x - g.a01x) * 3 / 5.0 + (g.d01x - g.a01x);
    const double fy = g.a01y + (g.a06y - g.a01y) * 3 / 5.0 + (g.d01y - g.a01y);
    // A sixth of the patch side on either side of the centre covers its middle third: a side of
    // 0.06 on a width of 3000 gives 30, thus a window of 61 pixels.
    const int cx = int(fx * w), cy = int(fy * h), demi = int(g.cote * w / 6);
    double s[4] = {0, 0, 0, 0};
    int n[4] = {0, 0, 0, 0};
    for (int y = cy - demi; y <= cy + demi; ++y) {
        for (int x = cx - demi; x <= cx + demi; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const int c = raw->COLOR(y, x);
            // `raw_image` includes the masked margins while x and y count from the visible area,
            // hence the two margin offsets and the stride of `raw_width`.
            const unsigned v =
                d.rawdata.raw_image[std::size_t(y + d.sizes.top_margin) * d.sizes.raw_width + x + d.sizes.left_margin];
            // The common black and the channel's own are added. With a total of 1000 and a maximum
            // of 5000, a reading of 1800 becomes 0.2. Readings under black stay negative, so noise
            // averages out instead of lifting the mean.
            const double noir = d.color.black + d.color.cblack[c];
            s[c] += (v - noir) / (d.color.maximum - noir);
            ++n[c];
        }
    }
    std::array<double, 3> cam{};
    for (int c = 0; c < 3; ++c) cam[c] = n[c] ? s[c] / n[c] : 0;
    // LibRaw may number the second green of the mosaic 3. Both greens are merged by sample count:
    // sums of 10 and 12 over 100 samples each give 0.11.
    if (n[3]) cam[1] = (s[1] + s[3]) / (n[1] + n[3]);
    std::printf("%-34s  D04 R %.4f G %.4f B %.4f  (mosaique, noir %u, blanc %u)\n", "capteur (noir/blanc)", cam[0],
                cam[1], cam[2], d.color.black, d.color.maximum);
    // Dividing by the green multiplier leaves green unchanged: 2000, 1000, 1500 become 2, 1, 1.5.
    // A green multiplier that is not positive is replaced by 1, which avoids dividing by zero.
    const double g1 = d.color.cam_mul[1] > 0 ? d.color.cam_mul[1] : 1;
    std::array<double, 3> bal{cam[0] * d.color.cam_mul[0] / g1, cam[1], cam[2] * d.color.cam_mul[2] / g1};
    std::printf("%-34s  D04 R %.4f G %.4f B %.4f  (multiplicateurs %.3f %.3f %.3f)\n", "balance telle que prise",
                bal[0], bal[1], bal[2], d.color.cam_mul[0] / g1, 1.0, d.color.cam_mul[2] / g1);
    std::array<double, 3> srgb{};
    for (int i = 0; i < 3; ++i)
        srgb[i] = d.color.rgb_cam[i][0] * bal[0] + d.color.rgb_cam[i][1] * bal[1] + d.color.rgb_cam[i][2] * bal[2];
    // A single patch has no mean chroma, so 0 is passed and the printed difference is merely minus
    // the reference; the note tells the reader.
    ligne("matrice boitier (sRGB lineaire)", srgb, 0, ref, "(sans chroma : un patch)");
}

}  // namespace

int main(int argc, char** argv) {
    GeometrieMire g = kMireNikonD3100;
    std::string chemin, source;
    int tournee = 1;
    std::vector<std::string> paires;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances `i` past the value so that the loop does not take it for the RAW path. An
        // option given last, without a value, yields an empty string.
        auto suivant = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--mire") {
            g = mireNommee(suivant()).value_or(kMireNikonD3100);
        } else if (a == "--source") source = suivant();
        else if (a == "--tournee") tournee = std::atoi(suivant().c_str());
        else if (a == "--pair") paires.push_back(suivant());
        else chemin = a;
    }
    if (chemin.empty()) {
        std::fprintf(stderr, "usage : arl_trace_neutre --mire nikon|colorchart|g2 RAW [--source PHOTO [--tournee N]] "
                             "[--pair IMAGE]...\n");
        return 2;
    }
    std::string erreur;
    Reference ref{0.18418, 0};  // L* 50.87 when there is no source photo
    // An unreadable source photo ends the run, since the later figures would lack their reference;
    // an unreadable `--pair` picture is just left out.
    if (!source.empty()) {
        auto im = lireImage(source, &erreur, tournee);
        if (!im) {
            std::fprintf(stderr, "%s : %s\n", source.c_str(), erreur.c_str());
            return 1;
        }
        const auto p = mesurerPatches(*im, g);
        ref = {luminance(p[kNeutre5].rvb), chromaMoyen(p)};
        ligne("photo source", p[kNeutre5].rvb, ref.chroma, ref);
    }
    for (const std::string& f : paires) {
        if (auto im = lireImage(f, &erreur)) {
            const auto p = mesurerPatches(*im, g);
            ligne(f.substr(f.find_last_of('/') + 1).c_str(), p[kNeutre5].rvb, chromaMoyen(p), ref);
        }
    }
    etapesCapteur(chemin, g, ref);

    std::string refus;
    const engine::DevelopParams reglages = reglagesParDefaut(chemin, &refus);
    if (!refus.empty()) std::printf("rendu boitier refuse : %s\n", refus.c_str());
    const std::optional<ImageBuffer> decode = decoderCommeLExport(chemin, reglages, false, &erreur);
    if (!decode) {
        std::fprintf(stderr, "%s : %s\n", chemin.c_str(), erreur.c_str());
        return 1;
    }
    {
        const auto p = mesurerPatches(depuisLineaire16(decode->width, decode->height, decode->pixels.data()), g);
        ligne("decodeur (sRGB lineaire 16 bits)", p[kNeutre5].rvb, chromaMoyen(p), ref);
    }
    engine::ContexteRendu contexte;
    if (!engine::contexteEtages(reglages, engine::PrimairesSortie::Srgb, nullptr, contexte, &erreur)) {
        std::fprintf(stderr, "contexte : %s\n", erreur.c_str());
        return 1;
    }
    std::printf("version de rendu %d, look \"%s\" a %.0f, exposition %.2f\n", contexte.effective->renderVersion,
                reglages.profilLookId.c_str(), reglages.profilLookIntensite, contexte.effective->exposure);
    engine::ImageF32 image = engine::toFloat(*decode, reglages);
    for (int s = 0; s < engine::kNombreEtages; ++s) {
        const auto& d = engine::descripteurEtage(s);
        if (!d.actif(*contexte.effective, contexte.traits)) continue;
        // The plan covers the half-open range from s to s + 1, a single stage, and `image` carries
        // its result to the next turn.
        engine::PlanRendu plan{.contexte = contexte, .firstStage = s, .endStage = s + 1};
        if (!engine::runStages(image, plan, &erreur)) {
            std::fprintf(stderr, "etage %s : %s\n", d.nom, erreur.c_str());
            return 1;
        }
        // Stages from index 12 on are read as sRGB-encoded, earlier ones as linear Rec. 2020.
        // Inserting a stage before that point means moving this limit too.
        const auto p = patchesEtape(image, s >= 12, g);
        ligne((std::to_string(s) + " " + d.nom).c_str(), p[kNeutre5].rvb, chromaMoyen(p), ref);
    }
    return 0;
}
