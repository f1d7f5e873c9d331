// The landscape analysis of the panoptic graph's outputs: the kept
// detections, the class maps and the segments, on the engine's vector lanes.

#include "ai/runtime/analyse_paysage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "ai/par_bandes.h"
#include "engine/compute/exp_negatif.h"
#include "engine/compute/simd.h"

namespace vantorel::ai {

namespace fastmath = engine::fastmath;

// The caller must size the inputs: logits is indexed as requetes rows of 251 floats, and masques
// as requetes planes of largeurMasques x hauteurMasques floats, with no length passed to check
// against. The result maps stay on the mask grid; largeur and hauteur are only recorded.
void remplirAnalyseSemantique(const float* logits, const float* masques, int requetes, int largeurMasques,
                              int hauteurMasques, int largeur, int hauteur, AnalyseSemantique* analyse) {
    if (analyse == nullptr) return;
    // Saved before the reset on the next line, which would otherwise wipe the timing the caller
    // may have stored.
    const double duree = analyse->dureeMs;
    *analyse = AnalyseSemantique{};
    analyse->dureeMs = duree;
    constexpr int kClasses = 251, kRien = 250;
    struct Detection {
        int requete, categorie, classe;  // classe -1: in no scene class
        float p;
    };
    std::vector<Detection> gardees;
    for (int q = 0; q < requetes; ++q) {
        const float* l = logits + std::size_t(q) * kClasses;
        int c = 0;
        for (int i = 1; i < kClasses; ++i)
            if (l[i] > l[c]) c = i;
        if (c == kRien) continue;
        // Subtracting the best logit makes every exponent zero or negative, so the sum cannot
        // overflow. With a best logit of 5 and the 250 others at -3, somme is 1 + 250 * e^-8,
        // about 1.084, and p is about 0.92: kept. With the others at -2, p falls to about 0.81 and
        // the query is dropped.
        const double m = l[c];
        double somme = 0;
        for (int i = 0; i < kClasses; ++i) somme += std::exp(double(l[i]) - m);
        const float p = float(std::exp(double(l[c]) - m) / somme);
        // Written as a negated comparison so that a NaN probability is dropped too.
        if (!(p > 0.85f)) continue;
        ClasseSemantique classe{};
        // A category outside the scene classes is still kept: it competes for segments and weighs
        // in the denominator, but feeds no class map or score.
        gardees.push_back({q, c, classeDeCategorie(c, &classe) ? int(classe) : -1, p});
    }
    const std::size_t K = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    analyse->largeur = largeur, analyse->hauteur = hauteur;
    analyse->largeurMasques = largeurMasques, analyse->hauteurMasques = hauteurMasques;
    analyse->nombreDetections = int32_t(gardees.size());
    // Maps and segments get their full size before the early return below, so an image without
    // detections yields all-zero maps and segments of -1, not empty vectors.
    for (auto& p : analyse->probabilites) p.assign(K, 0.0f);
    analyse->segments.assign(K, int16_t(-1));
    for (const Detection& d : gardees) {
        analyse->instances.push_back({d.categorie, d.p});
        const float* l = masques + std::size_t(d.requete) * K;
        // instances and logitsInstances grow in the order of gardees; the loops below rely on
        // index d meaning the same detection in each.
        analyse->logitsInstances.emplace_back(l, l + K);
        if (d.classe >= 0) {
            float& s = analyse->scores[std::size_t(d.classe)];
            s = std::max(s, d.p);
        }
    }
    if (gardees.empty()) return;
    // Detection by detection over bands of the grid: the largest logit (and
    // 0), the winner, then the softmax's denominator and each class's share.
    // The weights e^(l - M) from expNegatif.
    std::vector<float> maxi(K, 0.0f), meilleur(K, -std::numeric_limits<float>::infinity());
    std::vector<int16_t> gagnant(K, int16_t(-1));
    std::vector<double> denominateur(K + 1);
    const std::size_t D = gardees.size();
    namespace simd = engine::simd;
    const bool voies = simd::niveau() >= simd::Niveau::sse;
    std::array<std::vector<double>, kNombreClassesSemantiques> sommesClasses;
    // Only classes with a detection get a sum buffer. An empty one later means "leave this map at
    // zero".
    for (const Detection& d : gardees)
        if (d.classe >= 0) sommesClasses[std::size_t(d.classe)].assign(K + 1, 0.0);
    // Bands run over pixel indices and each writes only its own range of the shared vectors, which
    // are all sized beforehand, so no lock is needed.
    parBandes(int(K), 4096, [&](int debutBande, int finBande) {
        const std::size_t b0 = std::size_t(debutBande), b1 = std::size_t(finBande);
        for (std::size_t d = 0; d < D; ++d) {
            const float* l = analyse->logitsInstances[d].data();
            const int16_t c = int16_t(gardees[d].categorie);
            for (std::size_t k = b0; k < b1; ++k) {
                const float v = l[k];
                // The strict comparison gives a tie to the earlier query. meilleur starts at minus
                // infinity while maxi starts at 0, the background's logit.
                const bool plus = v > meilleur[k];
                maxi[k] = std::max(maxi[k], v);
                meilleur[k] = plus ? v : meilleur[k];
                gagnant[k] = plus ? c : gagnant[k];
            }
        }
        for (std::size_t k = b0; k < b1; ++k) {
            // The background's weight e^(0 - M) opens the denominator. This needs the final
            // maximum, hence a separate pass after the loop over detections. With two detections
            // at 2 and 0, fond is 0.135, the weights are 1 and 0.135, and the shares come out near
            // 0.79 and 0.11.
            const double fond = std::exp(-double(maxi[k]));
            denominateur[k] = fond;
            // The winner's weight is e^0 = 1 when its logit is the maximum.
            if (maxi[k] > 0.0f && 1.0 > fond) analyse->segments[k] = gagnant[k];
        }
        // Each class's weights summed beside the denominator, then divided
        // once; two pixels at a time on the vector levels, the same bits.
        for (std::size_t d = 0; d < D; ++d) {
            const float* l = analyse->logitsInstances[d].data();
            double* classe = gardees[d].classe >= 0 ? sommesClasses[std::size_t(gardees[d].classe)].data() : nullptr;
            std::size_t k = b0;
            if (voies)
                for (; k + 1 < b1; k += 2) {
                    // maxi is at least every logit of the pixel, so the argument never rises above
                    // zero.
                    const simd::D2 e = fastmath::expNegatif(simd::D2{double(l[k]), double(l[k + 1])} -
                                                            simd::D2{double(maxi[k]), double(maxi[k + 1])});
                    denominateur[k] += e[0];
                    denominateur[k + 1] += e[1];
                    if (classe != nullptr) {
                        classe[k] += e[0];
                        classe[k + 1] += e[1];
                    }
                }
            // Finishes the band: the odd last pixel after the pairs, or every pixel when voies is
            // false.
            for (; k < b1; ++k) {
                const double e = fastmath::expNegatif(double(l[k]) - double(maxi[k]));
                denominateur[k] += e;
                if (classe != nullptr) classe[k] += e;
            }
        }
        for (int c = 0; c < kNombreClassesSemantiques; ++c) {
            if (sommesClasses[std::size_t(c)].empty()) continue;
            const double* somme = sommesClasses[std::size_t(c)].data();
            float* p = analyse->probabilites[std::size_t(c)].data();
            // Detections of one class were added together first, so two of them reinforce the same
            // map. What the maps lack to reach 1 is the background and the detections without a
            // class.
            for (std::size_t k = b0; k < b1; ++k) p[k] = float(somme[k] / denominateur[k]);
        }
    });
}

}  // namespace vantorel::ai
