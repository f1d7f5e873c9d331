// Every row of every setting table: its declaration against the record, the
// JSON text at its bounds and default, non-finite numbers, the group copy,
// and the stage cache against the stages' real output.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"
#include "engine/model/setting_fields.h"
#include "engine/model/setting_groups.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_cache.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

using Json = nlohmann::json;

struct ChampTeste {
    const SettingFieldGroup* groupe;
    const SettingField* champ;
};

std::vector<ChampTeste> champsTestes() {
    std::vector<ChampTeste> v;
    for (const SettingFieldGroup& g : kGroupesChamps)
        for (const SettingField& f : g.fields) v.push_back({&g, &f});
    return v;
}

// Two groups are written only beside a text member: give them one.
DevelopParams champsRecordEcrit(const SettingFieldGroup& g) {
    DevelopParams p;
    if (std::string(g.key) == "profilLook") p.profilLookId = "portrait";
    if (std::string(g.key) == "cameraProfile") p.cameraProfile.dcp = "/profils/boitier.dcp";
    return p;
}

// The JSON object the field is written in.
const Json* champsObjet(const Json& root, const SettingFieldGroup& g, const SettingField& f) {
    auto it = root.find(g.key);
    if (it == root.end()) return nullptr;
    if (f.sousObjet == nullptr) return &*it;
    auto sub = it->find(f.sousObjet);
    return sub == it->end() ? nullptr : &*sub;
}

TEST(SettingFields, RowsMatchTheRecordAndAreFoundByTheirId) {
    const DevelopParams defaut;
    std::set<std::string> ids;
    for (const auto& [g, f] : champsTestes()) {
        SCOPED_TRACE(f->id);
        EXPECT_TRUE(ids.insert(f->id).second) << "id twice";
        EXPECT_EQ(trouverChampReglage(f->id), f);
        EXPECT_EQ(f->value(defaut), f->defaultValue);
        EXPECT_LE(f->minimum, f->defaultValue);
        EXPECT_LE(f->defaultValue, f->maximum);
        EXPECT_LE(f->minimum, f->neutral);
        EXPECT_LE(f->neutral, f->maximum);
        EXPECT_GT(f->step, 0);
        EXPECT_LE(f->step, f->maximum - f->minimum);
        EXPECT_NE(std::string(f->label), "");
        // One group bit at most, and its copy carries the field alone among
        // the groups: the group is reported modified and merged. A field of
        // no group is never copied.
        EXPECT_LE(std::popcount(unsigned(f->group)), 1);
        DevelopParams source;
        f->ref(source) = f->maximum != f->defaultValue ? f->maximum : f->minimum;
        EXPECT_EQ(modifiedGroups(source), unsigned(f->group));
        DevelopParams cible;
        mergeDevelopParams(&cible, source, kTousLesGroupes & ~unsigned(f->group));
        EXPECT_EQ(f->value(cible), f->defaultValue);
        mergeDevelopParams(&cible, source, f->group);
        if (f->group == kAucunGroupe)
            EXPECT_EQ(f->value(cible), f->defaultValue);
        else
            EXPECT_EQ(cible, source);
    }
    EXPECT_EQ(trouverChampReglage("exposition"), nullptr);
    EXPECT_EQ(&champReglage("grain.size"), trouverChampReglage("grain.size"));
}

// The rows the edit panel is made from: found by their id exactly when they
// carry a panel label, any other name refused. The targeted colour's rows
// name real keys of a list element, with a new element's values as default.
TEST(SettingFields, PanelRowsAreFoundByTheirIdAndOtherNamesRefused) {
    std::vector<const SettingField*> rangees;
    for (const auto& [g, f] : champsTestes()) rangees.push_back(f);
    for (const SettingField& f : kChampsCouleurCiblee) rangees.push_back(&f);
    int avecLigne = 0;
    for (const SettingField* f : rangees) {
        SCOPED_TRACE(f->id);
        EXPECT_EQ(trouverChampReglage(f->id), f);
        if (f->libelle == nullptr) {
            EXPECT_THROW(champLignePanneau(f->id), std::invalid_argument);
            continue;
        }
        ++avecLigne;
        EXPECT_EQ(&champLignePanneau(f->id), f);
        EXPECT_NE(std::string(f->libelle), "");
    }
    EXPECT_EQ(avecLigne, 55);
    for (const char* inconnu : {"exposition", "", "targetedColor", "grain"})
        EXPECT_THROW(champLignePanneau(inconnu), std::invalid_argument) << inconnu;

    for (const SettingField& f : kChampsCouleurCiblee) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(f.member, nullptr);
        EXPECT_LE(f.minimum, f.defaultValue);
        EXPECT_LE(f.defaultValue, f.maximum);
        // A new element writes the key at its default (the uniformity keys
        // only once set); an element read with the key at the maximum keeps it.
        DevelopParams p;
        p.targetedColors.emplace_back();
        const Json neuf = Json::parse(toJson(p))["targetedColors"][0];
        EXPECT_EQ(neuf.value(f.key, 0.0), f.defaultValue);
        Json texte = Json::parse(toJson(p));
        texte["targetedColors"][0][f.key] = f.maximum;
        DevelopParams lu;
        ASSERT_TRUE(fromJson(texte.dump(), &lu, nullptr));
        ASSERT_EQ(lu.targetedColors.size(), 1u);
        EXPECT_EQ(Json::parse(toJson(lu))["targetedColors"][0].value(f.key, -1.0), f.maximum);
    }
}

TEST(SettingFields, JsonRoundTripAtTheBoundsAndTheDefault) {
    for (const auto& [g, f] : champsTestes()) {
        for (const double v : {f->minimum, f->maximum, f->defaultValue}) {
            SCOPED_TRACE(std::string(f->id) + " = " + std::to_string(v));
            DevelopParams p = champsRecordEcrit(*g);
            f->ref(p) = v;
            const std::string texte = toJson(p);
            DevelopParams lu;
            std::string erreur;
            ASSERT_TRUE(fromJson(texte, &lu, &erreur)) << erreur;
            EXPECT_EQ(lu, p);
            EXPECT_EQ(toJson(lu), texte);
            // Where the row says, in the form of a JSON floating number.
            const Json racine = Json::parse(texte);
            const Json* obj = champsObjet(racine, *g, *f);
            const bool ecrit = f->ecriture == EcritureChamp::Toujours || v != f->defaultValue;
            if (obj == nullptr) {
                EXPECT_EQ(v, f->defaultValue) << "only a group at its defaults is left out";
            } else if (ecrit) {
                ASSERT_TRUE(obj->contains(f->key));
                EXPECT_TRUE(obj->at(f->key).is_number_float());
                EXPECT_EQ(obj->at(f->key).get<double>(), v);
            } else {
                EXPECT_FALSE(obj->contains(f->key));
            }
        }
    }
}

TEST(SettingFields, NonFiniteNumbersAreNeverReadNorWritten) {
    constexpr double kMarque = 1234.5678125;
    for (const auto& [g, f] : champsTestes()) {
        SCOPED_TRACE(f->id);
        const DevelopParams base = champsRecordEcrit(*g);
        // A number the text cannot hold makes the whole text unreadable.
        Json root = Json::parse(toJson(base));
        Json& obj = f->sousObjet != nullptr ? root[g->key][f->sousObjet] : root[g->key];
        obj[f->key] = kMarque;
        std::string texte = root.dump();
        const std::size_t ou = texte.find("1234.5678125");
        ASSERT_NE(ou, std::string::npos);
        for (const char* nombre : {"1e999", "-1e999", "NaN", "Infinity"}) {
            DevelopParams lu = base;
            lu.exposure = 0.25;
            std::string erreur;
            EXPECT_FALSE(fromJson(std::string(texte).replace(ou, 12, nombre), &lu, &erreur)) << nombre;
            EXPECT_FALSE(erreur.empty());
            EXPECT_EQ(lu.exposure, 0.25) << "a refused text leaves the record alone";
        }
        // A non-finite value in memory is written as the default.
        for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            DevelopParams p = base;
            f->ref(p) = v;
            DevelopParams lu;
            ASSERT_TRUE(fromJson(toJson(p), &lu, nullptr));
            EXPECT_EQ(f->value(lu), f->defaultValue);
        }
    }
}

ImageBuffer champsSource() {
    ImageBuffer src;
    src.width = 12;
    src.height = 8;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(src.width) * src.height * 3);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c)
                src.pixels[(std::size_t(y) * src.width + x) * 3 + c] =
                    uint16_t((x * 4099 + y * 6151 + c * 9001 + (x * y % 5) * 2000) % 60000 + 900);
    return src;
}

// The working image after each stage, run one by one.
std::vector<ImageF32> champsEtapes(const ImageBuffer& src, const DevelopParams& p) {
    std::vector<ImageF32> etapes;
    ImageF32 image = toFloat(src, p);
    const SectionGpu cpu{.ouvrir = false};
    ContexteRendu contexte;
    std::string refus;
    EXPECT_TRUE(contexteEtages(p, PrimairesSortie::Srgb, nullptr, contexte, &refus)) << refus;
    for (int s = 0; s < kNombreEtages; ++s) {
        std::string erreur;
        EXPECT_TRUE(runStages(image, {.contexte = contexte, .firstStage = s, .endStage = s + 1, .section = &cpu},
                              &erreur))
            << nomEtage(s) << ": " << erreur;
        etapes.push_back(image);
    }
    return etapes;
}

bool champsMemesPixels(const ImageF32& a, const ImageF32& b) {
    if (a.data.size() != b.data.size()) return false;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (!(a.data[i] == b.data[i]) && !(std::isnan(a.data[i]) && std::isnan(b.data[i]))) return false;
    return true;
}

// A change of any field makes the cache resume at the latest at the first
// stage whose output changes, at the first and the latest render versions.
TEST(SettingFields, TheCacheResumesNoLaterThanTheFirstChangedStage) {
    const ImageBuffer src = champsSource();
    int vus = 0;
    for (const int version : {1, 11}) {
        DevelopParams base;
        base.renderVersion = version;
        const std::vector<ImageF32> reference = champsEtapes(src, base);
        for (const auto& [g, f] : champsTestes()) {
            SCOPED_TRACE(std::string(f->id) + " at version " + std::to_string(version));
            DevelopParams change = base;
            f->ref(change) = f->maximum != f->defaultValue ? f->maximum : f->minimum;
            const int reprise = premierEtageAffecte(base, change);
            const std::vector<ImageF32> etapes = champsEtapes(src, change);
            int premier = kNombreEtages;
            for (int s = 0; s < kNombreEtages && premier == kNombreEtages; ++s)
                if (!champsMemesPixels(etapes[std::size_t(s)], reference[std::size_t(s)])) premier = s;
            EXPECT_LE(reprise, premier) << "the cache resumes at " << nomEtage(reprise) << ", the output changes at "
                                        << nomEtage(premier);
            vus += premier < kNombreEtages;
        }
    }
    // The picture is one a change of the settings shows.
    EXPECT_GT(vus, 40);
}

}  // namespace
}  // namespace vantorel::engine
