// The edit panel's slider rows made from the settings table: every row shows
// its table row's label, range, step and default and is registered under its
// field id, the two-way copy walks them, and a name without a panel row is
// refused before anything is made.

#include <QDoubleSpinBox>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/model/setting_fields.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// Every slider row of the edit panel, in the order of its sections.
const char* const kLignesPanneau[] = {
    "profilLook.intensite", "temperature", "tint", "accent.intensite", "exposure", "contrast", "highlights",
    "shadows", "whites", "blacks", "saturation", "vibrance", "texture", "clarity", "dehaze", "negative.trimCyan",
    "negative.trimMagenta", "negative.trimYellow", "captureSharpen.amount", "captureSharpen.radius",
    "detail.sharpenAmount", "detail.sharpenRadius", "detail.sharpenDetail", "relief.force",
    "detail.luminanceNoise", "detail.colorNoise", "detail.neuralStrength", "detail.neuralDeblurStrength",
    "defringe.amount", "defringe.hueDeg", "renderCurve.sigmoidContrast", "renderCurve.sigmoidSkew",
    "targetedColor.hueShift", "targetedColor.satShift", "targetedColor.lumShift", "targetedColor.uniHue",
    "targetedColor.uniChroma", "targetedColor.uniLum", "targetedColor.hueRange", "targetedColor.satRange",
    "targetedColor.lumRange", "targetedColor.softness", "targetedColor.variance", "matchLook.strength",
    "filmSim.strength", "grain.amount", "grain.size", "grain.frequency", "grain.tonal", "grain.chroma",
    "vignette.amount", "vignette.midpoint", "vignette.feather", "vignette.roundness", "vignette.highlightContrast",
};

class LignesReglagesTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // Every section and its rows at construction.
        ConstructionPanneau::poserDiffereePourTest(false);
        vue = std::make_unique<DevelopView>();
        ConstructionPanneau::poserDiffereePourTest(true);
        vue->construction().avancerTout(true);
    }
    PanneauEdition& pe() { return vue->panneauEdition(); }
    std::unique_ptr<DevelopView> vue;
};

// The row as the user sees it against its table row: the label, the box's
// range and step, and the value a reset gives.
void verifierLigne(SliderRow* ligne, const engine::SettingField& f) {
    EXPECT_EQ(ligne->fullLabel(), QString::fromUtf8(f.libelle));
    EXPECT_EQ(ligne->property("champReglage").toString(), QString::fromLatin1(f.id));
    const auto* boite = ligne->findChild<QDoubleSpinBox*>();
    ASSERT_NE(boite, nullptr);
    EXPECT_DOUBLE_EQ(boite->minimum(), f.minimum);
    EXPECT_DOUBLE_EQ(boite->maximum(), f.maximum);
    EXPECT_DOUBLE_EQ(boite->singleStep(), f.step);
    ligne->setValue(f.defaultValue != f.maximum ? f.maximum : f.minimum);
    ligne->resetToDefault();
    EXPECT_EQ(ligne->value(), f.defaultValue);
}

TEST_F(LignesReglagesTest, EveryPanelRowShowsItsTableRow) {
    std::set<QString> attendus;
    for (const char* id : kLignesPanneau) {
        SCOPED_TRACE(id);
        attendus.insert(QLatin1String(id));
        SliderRow* ligne = pe().ligne(id);
        ASSERT_NE(ligne, nullptr) << "no row made";
        verifierLigne(ligne, engine::champLignePanneau(id));
    }
    // The registry holds those rows and no other; every row the view made
    // from the table is in it.
    std::set<QString> enregistres;
    for (auto it = pe().lignes.cbegin(); it != pe().lignes.cend(); ++it) enregistres.insert(it.key());
    EXPECT_EQ(enregistres, attendus);
    for (SliderRow* r : vue->findChildren<SliderRow*>()) {
        const QString id = r->property("champReglage").toString();
        if (id.isEmpty()) continue;
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(pe().lignes.value(id), r);
    }
}

TEST_F(LignesReglagesTest, TheCopyBothWaysWalksTheTablesRows) {
    // A value of its own in every row of a settings member, shown then read
    // back; the rows with a rule of their own keep it.
    engine::DevelopParams p;
    double v = 0.5;
    for (const char* id : kLignesPanneau) {
        const engine::SettingField& f = engine::champLignePanneau(id);
        if (f.member == nullptr) continue;
        v = v + 1 > f.maximum ? f.minimum + 0.5 : v + 1;
        f.ref(p) = std::clamp(v, f.minimum, f.maximum);
    }
    p.matchLook.enabled = true;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    for (const char* id : kLignesPanneau) {
        const engine::SettingField& f = engine::champLignePanneau(id);
        if (f.member == nullptr || std::string(id) == "profilLook.intensite") continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(pe().ligne(id)->value(), f.value(p));
    }
    vue->session().params() = engine::DevelopParams();
    vue->session().params().matchLook.enabled = true;
    vue->panneauEdition().lireReglages();
    const engine::DevelopParams& lu = vue->session().params();
    for (const char* id : kLignesPanneau) {
        const engine::SettingField& f = engine::champLignePanneau(id);
        if (f.member == nullptr || std::string(id) == "filmSim.strength" || std::string(id) == "profilLook.intensite")
            continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(f.value(lu), f.value(p));
    }
    EXPECT_EQ(lu.filmSim.strength, 100);
}

TEST_F(LignesReglagesTest, ANameWithoutAPanelRowIsRefusedBeforeAnyRowIsMade) {
    const struct {
        const char* id;
        const char* pourquoi;
    } cas[] = {
        {"exposition", "no table row"},
        {"", "empty"},
        {"geometry.cropLeft", "a table row without a panel label"},
        {"targetedColor", "a group, not a field"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.pourquoi);
        const int avant = int(pe().lignes.size());
        const int enfants = int(vue->findChildren<SliderRow*>().size());
        EXPECT_THROW(creerLigneReglage(c.id, nullptr), std::invalid_argument);
        EXPECT_THROW(pe().creerLigneEdition(c.id), std::invalid_argument);
        EXPECT_EQ(int(pe().lignes.size()), avant);
        EXPECT_EQ(int(vue->findChildren<SliderRow*>().size()), enfants);
    }
}

}  // namespace
}  // namespace vantorel
