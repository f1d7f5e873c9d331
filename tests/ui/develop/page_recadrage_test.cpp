// The crop page: the stored overlay, the straightening bound, the ratio
// lock, the seven transformation values written together and committed
// under the moved slider's label, and the Upright combo's guides row.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>

#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

class PageRecadrage : public PanneauTest {
protected:
    // The crop page's controls, the tool pages made first.
    ControlesRecadrage& pg() {
        // The pages stage has to be reached before page() is used. Asking for it on each call lets
        // a test start with pg() without any preparation.
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilRecadrage>().page();
    }
    OutilRecadrage& outil() { return vue->outil<OutilRecadrage>(); }
};

TEST_F(PageRecadrage, StoredOverlayIsClampedIntoTheFiveChoices) {
    struct Cas {
        QVariant stocke;
        int attendu;
    };
    // The valid choices are 0 to 4: 9 comes down to 4, -3 comes up to 0, and text that is not a
    // number reads as 0, as does a missing setting.
    for (const Cas& c : {Cas{9, 4}, Cas{-3, 0}, Cas{QStringLiteral("diagonales"), 0}, Cas{2, 2}, Cas{QVariant(), 0}}) {
        SCOPED_TRACE(c.stocke.toString().toStdString());
        QSettings().setValue("recadrage/superposition", c.stocke);
        // An invalid variant is not the same as an absent key, so the key is removed to test a
        // setting that was never stored.
        if (!c.stocke.isValid()) QSettings().remove("recadrage/superposition");
        // A fresh view for each case, created after the setting is written, because the stored
        // choice is picked up while the pages are built.
        DevelopView v;
        v.construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        auto* combo = v.findChild<QComboBox*>(QStringLiteral("cropOverlayCombo"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex(), c.attendu);
        EXPECT_EQ(v.outil<OutilRecadrage>().page().choixSuperposition, c.attendu);
    }
    DevelopView v;
    v.construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
    auto* combo = v.findChild<QComboBox*>(QStringLiteral("cropOverlayCombo"));
    EXPECT_EQ(combo->itemText(4), QStringLiteral("Aucune"));
    // activated() is emitted by hand as a user's choice would. The index must reach both the
    // settings and the page at once.
    emit combo->activated(3);
    EXPECT_EQ(QSettings().value("recadrage/superposition").toInt(), 3);
    EXPECT_EQ(v.outil<OutilRecadrage>().page().choixSuperposition, 3);
}

TEST_F(PageRecadrage, StraighteningNeverLeavesFortyFiveDegrees) {
    for (const auto& [rapporte, stocke] : {std::pair{60.0, 45.0}, {-90.0, -45.0}, {12.5, 12.5}}) {
        SCOPED_TRACE(rapporte);
        // valueChanged() opens crop mode and updates the draft; editingFinished() commits it. A
        // reported 60 is already held at 45 in the draft, so the bound does not wait for the
        // commit.
        emit pg().redressement->valueChanged(rapporte);
        EXPECT_TRUE(outil().actif());
        EXPECT_DOUBLE_EQ(outil().brouillon().angleDeg, stocke);
        emit pg().redressement->editingFinished();
        EXPECT_DOUBLE_EQ(stockes().geometry.angleDeg, stocke);
    }
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Redressement", "Redressement", "Redressement"}));
    // The same value again commits nothing.
    emit pg().redressement->valueChanged(12.5);
    emit pg().redressement->editingFinished();
    EXPECT_EQ(etapes().size(), 3u);
}

TEST_F(PageRecadrage, LockingTakesThePixelRatioOfTheFrame) {
    // The photo's record is copied with known dimensions, since the expected ratios below are in
    // pixels of a 3000 by 2000 image.
    PhotoRecord p = r;
    p.width = 3000;
    p.height = 2000;
    vue->setPhoto(p);
    struct Cas {
        double haut, bas;
        int quarts;
        double rapport;
    };
    // The ratio is the frame's width over its height in pixels, after rotation. A full frame gives
    // 3000 / 2000 = 1.5, and one quarter turn swaps the sides to 2000 / 3000. An empty frame (0.5
    // to 0.5) or a reversed one (0.6 to 0.4) has no usable height and gives 0 instead of a
    // division by zero.
    for (const Cas& c : {Cas{0, 1, 0, 1.5}, Cas{0, 1, 1, 2000.0 / 3000.0}, Cas{0.5, 0.5, 0, 0.0}, Cas{0.6, 0.4, 0, 0.0}}) {
        SCOPED_TRACE(c.rapport);
        vue->outilsCurseur().entrerRecadrage();
        outil().brouillon().cropTop = c.haut;
        outil().brouillon().cropBottom = c.bas;
        outil().brouillon().quarterTurns = c.quarts;
        pg().boutonVerrou->click();
        EXPECT_TRUE(pg().rapportVerrouille);
        EXPECT_NEAR(pg().rapportFige, c.rapport, 1e-12);
        EXPECT_TRUE(pg().boutonVerrou->isChecked());
        // A second click unlocks and resets the ratio to 0, so a later lock starts from the frame
        // of that moment. Neither click adds a history step.
        pg().boutonVerrou->click();
        EXPECT_FALSE(pg().rapportVerrouille);
        EXPECT_EQ(pg().rapportFige, 0.0);
    }
    EXPECT_TRUE(etapes().empty());
}

TEST_F(PageRecadrage, OneTransformationSliderWritesAllSevenAndCommitsUnderItsLabel) {
    SliderRow* verticale = pg().transformations[0];
    SliderRow* echelle = pg().transformations[4];
    EXPECT_EQ(echelle->objectName(), QStringLiteral("transformEchelle"));
    verticale->setValue(20);
    pg().transformations[6]->setValue(-35);
    echelle->setValue(120);
    // Just the scale row sends its signal, yet the vertical perspective and the vertical shift set
    // above must reach the draft as well, because the rows are read together.
    emit echelle->valueChanged(120);
    const engine::DevelopParams::Geometry& g = outil().brouillon();
    EXPECT_DOUBLE_EQ(g.echelle, 120);
    EXPECT_DOUBLE_EQ(g.perspVert, 20);
    EXPECT_DOUBLE_EQ(g.decalageY, -35);
    EXPECT_DOUBLE_EQ(g.rotation, 0);
    emit echelle->editingFinished();
    EXPECT_EQ(etapes(), std::vector<std::string>{"Échelle"});
    EXPECT_DOUBLE_EQ(stockes().geometry.perspVert, 20);

    // A drag that comes back to where it started commits nothing.
    glisser(echelle, 40);
    const size_t avant = etapes().size();
    EXPECT_EQ(avant, 2u);
    QSlider* s = arl_dev::piste(echelle);
    const QPointF a = arl_dev::centrePoignee(s);
    arl_dev::souris(s, QEvent::MouseButtonPress, a);
    arl_dev::souris(s, QEvent::MouseMove, a + QPointF(30, 0));
    arl_dev::souris(s, QEvent::MouseMove, a);
    arl_dev::souris(s, QEvent::MouseButtonRelease, a);
    EXPECT_EQ(etapes().size(), avant);
}

// Without a decoded photo the Upright modes start nothing.
TEST_F(PageRecadrage, UprightModesNeedTheDecodedPhoto) {
    vue->outil<OutilRecadrage>().syncCropControlsFromDraft();
    // The draft stays at mode 0 and button 0 stays checked, so a refused mode leaves no control
    // showing a choice that is not in effect.
    for (int mode : {2, 1, 5}) {
        SCOPED_TRACE(mode);
        emit pg().comboUpright->activated(mode);
        EXPECT_EQ(outil().brouillon().upright, 0);
        EXPECT_FALSE(pg().uprightEnCours);
        EXPECT_TRUE(pg().boutonsUpright[0]->isChecked());
        EXPECT_TRUE(pg().rangeeGuides->isHidden());
    }
    EXPECT_EQ(pg().compteGuides->text(), QStringLiteral("Guides\u00a0: 0 / 4"));
    EXPECT_FALSE(pg().effacerGuides->isEnabled());
    EXPECT_TRUE(etapes().empty());
}

TEST_F(PageRecadrage, LimitToTheImageCommitsAndIsQuietWhileSyncing) {
    pg().limiterImage->setChecked(true);
    EXPECT_TRUE(stockes().geometry.limiterCadre);
    EXPECT_EQ(etapes(), std::vector<std::string>{"Limiter à l'image"});
    // Controls written from the settings neither open crop mode nor commit.
    vue->leaveCropMode(false);
    // The setting is changed behind the page's back and then synced. The checkbox really goes from
    // checked to unchecked, which would commit a second step if its signal were acted on during
    // the sync.
    vue->session().params().geometry.limiterCadre = false;
    vue->outil<OutilRecadrage>().syncCropControlsFromDraft();
    EXPECT_FALSE(pg().limiterImage->isChecked());
    EXPECT_FALSE(outil().actif());
    EXPECT_EQ(etapes().size(), 1u);
}

// Return in a crop field takes the typed value and stays in crop mode;
// Return on the canvas still validates and leaves.
TEST_F(PageRecadrage, ReturnInACropFieldAppliesItAndStays) {
    vue->resize(1400, 900);
    vue->show();
    vue->onToolRailSelected(QStringLiteral("crop"));
    vue->outilsCurseur().entrerRecadrage();
    ASSERT_TRUE(outil().actif());
    auto* boite = pg().redressement->findChild<QAbstractSpinBox*>();
    ASSERT_NE(boite, nullptr);
    auto* saisie = boite->findChild<QLineEdit*>();
    ASSERT_NE(saisie, nullptr);
    boite->setFocus(Qt::TabFocusReason);
    // Focus may land on the spin box or on its inner line edit, so both are accepted, and the keys
    // below go to whichever has it.
    ASSERT_TRUE(arl_dev::attendre([&] { return QApplication::focusWidget() == saisie || QApplication::focusWidget() == boite; }, 3000));
    saisie->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(outil().actif()) << "still cropping";
    EXPECT_DOUBLE_EQ(outil().brouillon().angleDeg, 7.0);
    EXPECT_DOUBLE_EQ(stockes().geometry.angleDeg, 7.0);
    // Focus leaves the field so that Return reaches the view. In the field the same key is used up
    // by applying the value.
    vue->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(vue.get(), Qt::Key_Return);
    EXPECT_FALSE(outil().actif()) << "Return on the canvas validates";
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

// Same fixture, with a photo whose stored settings already hold a geometry, to test the path from
// the settings to the controls.
class PageRecadrageRedressee : public arl_dev::PanneauTest {
protected:
    std::string reglagesInitiaux() override {
        engine::DevelopParams p;
        p.geometry.angleDeg = 10;
        p.geometry.echelle = 120;
        p.geometry.upright = 2;
        p.geometry.limiterCadre = true;
        return engine::toJson(p);
    }
};

TEST_F(PageRecadrageRedressee, ThePageShowsTheOpenedPhotosGeometry) {
    vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
    ControlesRecadrage& pg = vue->outil<OutilRecadrage>().page();
    EXPECT_DOUBLE_EQ(pg.redressement->value(), 10);
    EXPECT_DOUBLE_EQ(pg.transformations[4]->value(), 120);
    EXPECT_TRUE(pg.limiterImage->isChecked());
    EXPECT_EQ(pg.comboUpright->currentIndex(), 2);
    EXPECT_FALSE(pg.rangeeGuides->isHidden());
    // Filling the controls from a photo must look different from a user's edit: no crop mode and
    // no history step.
    EXPECT_FALSE(vue->outil<OutilRecadrage>().actif());
    EXPECT_TRUE(etapes().empty());
    // A photo without geometry puts the controls back.
    vue->setPhoto(photo(*c, dossier.file("b.dng")));
    EXPECT_DOUBLE_EQ(pg.redressement->value(), 0);
    EXPECT_DOUBLE_EQ(pg.transformations[4]->value(), 100);
    EXPECT_TRUE(pg.rangeeGuides->isHidden());
}

}  // namespace
}  // namespace vantorel
