// The HDR blend at the process's vector level against its plain loop, within
// 1e-5 relative, on brackets of one scene, on unrelated exposures (ghosts
// everywhere), on the edges of the kept range and on NaN and infinities, over
// ranges that end inside a group of lanes (run once per vector level with the
// other kernels); written over its first plane, it gives the same bits.

#include "engine/compute/fusion_hdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace fusion_hdr_essai {

struct Cas {
    const char* nom;
    std::vector<double> echelles;
    float deghost;
    bool scene;  // one radiance seen through every scale, else unrelated samples
};

std::vector<std::vector<float>> echantillons(const Cas& c, std::size_t count, unsigned graine) {
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> u(-0.05f, 1.05f), bruit(-0.01f, 0.01f), expo(-14.0f, 4.0f);
    std::vector<std::vector<float>> plans(c.echelles.size(), std::vector<float>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const float radiance = std::exp2(expo(gen));
        for (std::size_t e = 0; e < plans.size(); ++e)
            plans[e][i] = c.scene ? std::min(1.0f, float(radiance * c.echelles[e]) * (1.0f + bruit(gen))) : u(gen);
    }
    return plans;
}

void comparer(const std::vector<std::vector<float>>& plans, const std::vector<double>& echelles, float deghost,
              std::size_t debut, std::size_t fin) {
    std::vector<const float*> src;
    for (const auto& p : plans) src.push_back(p.data());
    PosesHdr poses;
    poses.echantillons = src.data();
    poses.echelles = echelles.data();
    poses.n = int(src.size());
    poses.deghost = deghost;
    const std::size_t count = plans.front().size();
    std::vector<float> rapide(count, -7.0f), plain(count, -7.0f);
    fusionnerHdr(poses, debut, fin, rapide.data());
    fusionnerHdrPlain(poses, debut, fin, plain.data());
    // Written over its first plane, the blend keeps its bits.
    std::vector<float> premier = plans.front();
    std::vector<const float*> surPremier = src;
    surPremier[0] = premier.data();
    PosesHdr enPlace = poses;
    enPlace.echantillons = surPremier.data();
    fusionnerHdr(enPlace, debut, fin, premier.data());
    for (std::size_t i = debut; i < fin; ++i)
        ASSERT_EQ(0, std::memcmp(&premier[i], &rapide[i], sizeof(float))) << i;
    for (std::size_t i = 0; i < count; ++i) {
        if (i < debut || i >= fin) {
            ASSERT_EQ(-7.0f, rapide[i]) << i;
            continue;
        }
        if (std::isnan(plain[i])) {
            ASSERT_TRUE(std::isnan(rapide[i])) << i;
            continue;
        }
        if (std::isinf(plain[i])) {
            ASSERT_EQ(plain[i], rapide[i]) << i;
            continue;
        }
        ASSERT_LE(std::fabs(rapide[i] - plain[i]), 1e-5f * std::fabs(plain[i])) << i << ": " << rapide[i] << " "
                                                                                 << plain[i];
    }
}

TEST(SimdFusionHdr, LanesStayWithinTheToleranceOfThePlainLoop) {
    const Cas cas[] = {
        {"bracket x0.25 x1 x4, ghosts", {0.25, 1.0, 4.0}, 1.0f, true},
        {"bracket x0.25 x1 x4, no ghost weight", {0.25, 1.0, 4.0}, 0.0f, true},
        {"five frames one stop apart", {0.25, 0.5, 1.0, 2.0, 4.0}, 1.0f, true},
        {"two frames", {1.0, 8.0}, 1.0f, true},
        {"unrelated, three", {0.25, 1.0, 4.0}, 1.0f, false},
        {"unrelated, seven, strong ghost weight", {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0}, 3.0f, false},
        {"unrelated, four, no ghost weight", {0.3, 1.0, 2.5, 7.0}, 0.0f, false},
    };
    unsigned graine = 5;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto plans = echantillons(c, 4099, graine++);
        comparer(plans, c.echelles, c.deghost, 0, plans.front().size());
        comparer(plans, c.echelles, c.deghost, 3, 3 + 13);  // starts and ends inside a group of lanes
    }
}

TEST(SimdFusionHdr, EdgesOfTheKeptRangeNaNAndInfinities) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> valeurs = {0.0f, 0.002f, 0.0021f, 0.5f, 0.984f, 0.985f, 1.0f, -0.5f, 2.0f, nan, inf, -inf};
    // Every triple of these values, one per exposure.
    std::vector<std::vector<float>> plans(3);
    for (float a : valeurs)
        for (float b : valeurs)
            for (float c : valeurs) {
                plans[0].push_back(a);
                plans[1].push_back(b);
                plans[2].push_back(c);
            }
    for (float deghost : {0.0f, 1.0f}) comparer(plans, {0.25, 1.0, 4.0}, deghost, 0, plans[0].size());
}

}  // namespace fusion_hdr_essai
}  // namespace vantorel::engine
