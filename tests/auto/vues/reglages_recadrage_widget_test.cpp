// The automatic-crop settings widget: records shown and read back, the rows
// that follow the format and the eye mode, and when it signals.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>

#include "auto/vues/reglages_recadrage_widget.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel::essaisreglagesrecadrage {
namespace {

using recadrageauto::Format;
using recadrageauto::ModeYeux;
using recadrageauto::Reglages;

// ASSERT macros need a function returning void, so a missing child is only recorded as a failure
// here and null goes back to the caller. The tooltip loop checks the pointer again before using
// it, while most callers dereference it at once.
template <typename T>
T* enfant(const QWidget& w, const char* nom) {
    T* t = w.findChild<T*>(QLatin1String(nom));
    EXPECT_NE(t, nullptr) << nom;
    return t;
}

// The defaults as the controls give them back: the eye line at 33 %.
Reglages relu() {
    // A default record does not come back unchanged: the eye height passes through a spin box of
    // whole percents, so the expected value is set to what 33 stands for.
    Reglages r;
    r.hauteurYeux = 0.33;
    return r;
}

// The fractions fall on whole percents (0.4 is 40 %, 0.1 is 10 %), so nothing is lost to rounding
// and the same record serves as both input and expected result.
Reglages tousChanges() {
    Reglages r;
    r.format = Format::Perso;
    r.persoL = 3.5;
    r.persoH = 2;
    r.orientation = recadrageauto::Orientation::Paysage;
    r.modeYeux = ModeYeux::Composition;
    r.hauteurYeux = 0.4;
    r.margeVisages = 0.1;
    r.surfaceMinimale = 0.8;
    r.redresser = true;
    r.garderRecadrages = true;
    return r;
}

class ReglagesRecadrageTest : public ::testing::Test {
protected:
    void SetUp() override { essaispanneau::preparer(); }
};

TEST_F(ReglagesRecadrageTest, ShowsTheControlsWithTheirNamesAndTooltips) {
    ReglagesRecadrageWidget w(Reglages{}, nullptr);
    EXPECT_EQ(w.objectName(), QStringLiteral("recadrageAutoReglages"));
    // The names belong to combo boxes, spin boxes and check boxes alike, which is why the loop
    // looks them up as plain QWidget. The two custom-proportion fields are expected to have an
    // empty tooltip.
    const struct {
        const char* nom;
        QString aide;
    } cas[] = {{"recadrageAutoFormat", "Proportions du cadre, ou celles de la photo avec Original."},
               {"recadrageAutoOrientation", "Garder suit chaque photo, Portrait et Paysage l'imposent."},
               {"recadrageAutoYeux", "Hauteur des yeux depuis le haut du cadre."},
               {"recadrageAutoMarge", "Espace gardé autour de chaque visage, en part de sa hauteur."},
               {"recadrageAutoSurface", "Le cadre ne descend jamais sous cette part de la photo."},
               {"recadrageAutoRedresser", "Remet l'horizon de niveau avant de cadrer."},
               {"recadrageAutoGarder", "Laisse telles quelles les photos déjà recadrées."},
               {"recadrageAutoPersoL", ""},
               {"recadrageAutoPersoH", ""}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        auto* c = enfant<QWidget>(w, k.nom);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->toolTip(), k.aide);
    }
    auto* format = enfant<QComboBox>(w, "recadrageAutoFormat");
    ASSERT_EQ(format->count(), 8);
    EXPECT_EQ(format->itemText(0), QStringLiteral("Original"));
    EXPECT_EQ(format->itemText(7), QStringLiteral("Personnalisé"));
    // The item data holds the number of the Format value, which is what lets a later test select
    // an entry with findData(7) and read 7 back from the record.
    EXPECT_EQ(format->itemData(5).toInt(), 5);
    EXPECT_TRUE(enfant<QComboBox>(w, "recadrageAutoModeYeux")->toolTip().startsWith("Hauteur fixe ou repère"));
    EXPECT_EQ(enfant<QSpinBox>(w, "recadrageAutoYeux")->suffix(), QStringLiteral("\u00a0%"));
    auto* section = w.findChild<CollapsibleSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->id(), QStringLiteral("auto-recadrage-avance"));
    EXPECT_EQ(section->titre(), QStringLiteral("Placement des visages"));
}

TEST_F(ReglagesRecadrageTest, ReadsBackWhatItShows) {
    // Values the controls cannot hold come back as the nearest thing shown: format 12 falls back
    // to the default format, 0.333 is shown as 33 and read as 0.33, and a margin of 1.5 stops at
    // 100 and is read as 1.
    const struct {
        const char* cas;
        Reglages entree;
        Reglages attendu;
    } cas[] = {
        {"format hors plage", [] { Reglages r; r.format = Format(12); return r; }(), relu()},
        {"yeux 0.333", [] { Reglages r; r.hauteurYeux = 0.333; return r; }(), relu()},
        {"marge 1.5", [] { Reglages r; r.margeVisages = 1.5; return r; }(),
         [] { Reglages r = relu(); r.margeVisages = 1; return r; }()},
        {"tout change", tousChanges(), tousChanges()},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cas);
        ReglagesRecadrageWidget w(Reglages{}, nullptr);
        // The spy is connected before the record is loaded, so a signal sent during poserReglages
        // would be counted. Loading must stay silent; only edits signal.
        QSignalSpy espion(&w, &ReglagesRecadrageWidget::modifie);
        w.poserReglages(k.entree);
        EXPECT_EQ(espion.count(), 0);
        const Reglages& attendu = k.attendu;
        const Reglages lu = w.reglages();
        EXPECT_EQ(int(lu.format), int(attendu.format));
        EXPECT_DOUBLE_EQ(lu.hauteurYeux, attendu.hauteurYeux);
        EXPECT_DOUBLE_EQ(lu.margeVisages, attendu.margeVisages);
        // The separate checks above give readable numbers on failure; this comparison covers the
        // remaining fields of the record.
        EXPECT_TRUE(lu == attendu);
    }
    ReglagesRecadrageWidget w(Reglages{}, nullptr);
    // The table tries a format above the range, this one a format below it; both must end on the
    // first entry.
    w.poserReglages([] { Reglages r; r.format = Format(-3); return r; }());
    EXPECT_EQ(enfant<QComboBox>(w, "recadrageAutoFormat")->currentText(), QStringLiteral("Original"));
    w.poserReglages([] { Reglages r; r.hauteurYeux = 0.333; return r; }());
    EXPECT_EQ(enfant<QSpinBox>(w, "recadrageAutoYeux")->value(), 33);
    w.poserReglages([] { Reglages r; r.margeVisages = 1.5; return r; }());
    EXPECT_EQ(enfant<QSpinBox>(w, "recadrageAutoMarge")->value(), 100);
}

TEST_F(ReglagesRecadrageTest, RowsFollowTheFormatAndTheEyeMode) {
    ReglagesRecadrageWidget w(Reglages{}, nullptr);
    w.show();
    auto* format = enfant<QComboBox>(w, "recadrageAutoFormat");
    auto* persoL = enfant<QDoubleSpinBox>(w, "recadrageAutoPersoL");
    auto* section = w.findChild<CollapsibleSection*>();
    ASSERT_NE(section, nullptr);
    // isVisibleTo takes hidden ancestors up to w into account. The section is opened first so that
    // a hidden field can be put down to the eye mode and not to a collapsed parent.
    section->setExpandedSansPersister(true);
    section->poserContenuImmediatement();
    auto* yeux = enfant<QSpinBox>(w, "recadrageAutoYeux");
    EXPECT_FALSE(persoL->isVisibleTo(&w));
    EXPECT_TRUE(yeux->isVisibleTo(&w));

    QSignalSpy espion(&w, &ReglagesRecadrageWidget::modifie);
    format->setCurrentIndex(format->findData(7));
    EXPECT_TRUE(persoL->isVisibleTo(&w));
    // One edit must give one signal, even though choosing the custom format also makes other rows
    // appear.
    ASSERT_EQ(espion.count(), 1);
    EXPECT_EQ(int(espion.at(0).at(0).value<Reglages>().format), 7);

    auto* modeYeux = enfant<QComboBox>(w, "recadrageAutoModeYeux");
    // The entry is found by its visible label, so changing that wording makes findText return -1
    // and the checks below fail.
    modeYeux->setCurrentIndex(modeYeux->findText(QStringLiteral("Repère de composition le plus proche")));
    EXPECT_FALSE(yeux->isVisibleTo(&w));
    EXPECT_EQ(espion.count(), 2);

    // Every other control signals one edited record.
    enfant<QCheckBox>(w, "recadrageAutoRedresser")->setChecked(true);
    enfant<QSpinBox>(w, "recadrageAutoMarge")->setValue(45);
    // Format, eye mode, check box and margin make four edits, so index 3 is the last. Its record
    // must carry the earlier check box edit as well as the margin, 45 being read as 0.45.
    ASSERT_EQ(espion.count(), 4);
    const Reglages dernier = espion.at(3).at(0).value<Reglages>();
    EXPECT_TRUE(dernier.redresser);
    EXPECT_DOUBLE_EQ(dernier.margeVisages, 0.45);

    // The count stays at 4 while the rows go back to their first state, so updating the rows must
    // not depend on modifie being emitted.
    w.poserReglages(Reglages{});
    EXPECT_EQ(espion.count(), 4);
    EXPECT_FALSE(persoL->isVisibleTo(&w));
    EXPECT_TRUE(yeux->isVisibleTo(&w));
}

}  // namespace
}  // namespace vantorel::essaisreglagesrecadrage
