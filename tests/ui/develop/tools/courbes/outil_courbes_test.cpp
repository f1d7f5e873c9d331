// The curves tool on a session without the view, over an edit panel of the
// test's own: the black-and-white toggle and the render curve's mode are
// edits committed under their labels (ignored while the panel is filled),
// the curve section's reset is one step, and the HDR headroom is view state
// that asks a render (and the full resolution) only when the preview is on and the render version
// allows it.

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/tools/panneau_seul_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

class OutilCourbesTest : public arl_dev::PanneauSeulTest {
protected:
    void SetUp() override {
        PanneauSeulTest::SetUp();
        courbes.poserLiens(
            {.panneau = [this] { return &pe; },
             .synchronisation = [this] { return synchro; },
             .creerLigne =
                 [this](const char* id) { return creerLigne(id); },
             .ajouterSection =
                 [this](const QString& id, const QString& titre, const QList<QWidget*>& widgets) {
                     auto* s = new CollapsibleSection(id, titre, &page);
                     auto* contenu = new QWidget;
                     auto* l = new QVBoxLayout(contenu);
                     for (QWidget* w : widgets) l->addWidget(w);
                     s->setContent(contenu);
                     sections[id] = s;
                 },
             .section = [this](const QString& id) -> QWidget* { return sections.count(id) ? sections[id] : nullptr; },
             .modifier = [this] { ++modifs; },
             .valider = [this](const QString& libelle) { validees << libelle; },
             .rendre = [this] { ++rendus; },
             .majNoirEtBlanc = [this] { ++majNoirEtBlanc; },
             .edr = [this] { return &edr; },
             .pleineResolution = [this] { ++pleines; }});
    }

    OutilCourbes courbes{ContexteOutil{session}};
    ControlesEdr edr;
    bool synchro = false;
    int modifs = 0;
    int rendus = 0;
    int majNoirEtBlanc = 0;
    int pleines = 0;
    QStringList validees;
    std::map<QString, QWidget*> sections;
};

TEST_F(OutilCourbesTest, TogglesAreEditsUnderTheirLabelsExceptWhileThePanelIsFilled) {
    courbes.construireNoirEtBlanc();
    courbes.construireSectionCourbe();
    ASSERT_NE(pe.noirEtBlanc, nullptr);
    ASSERT_NE(pe.courbe.rendu, nullptr);
    SliderRow* contraste = pe.ligne("renderCurve.sigmoidContrast");
    ASSERT_NE(contraste, nullptr);
    EXPECT_FALSE(contraste->isEnabled()) << "standard curve";

    pe.noirEtBlanc->click();
    EXPECT_EQ(majNoirEtBlanc, 1);
    pe.courbe.rendu->setCurrentIndex(1);
    emit pe.courbe.rendu->activated(1);
    EXPECT_TRUE(contraste->isEnabled());
    EXPECT_TRUE(pe.ligne("renderCurve.sigmoidSkew")->isEnabled());
    EXPECT_EQ(modifs, 2);
    EXPECT_EQ(validees, (QStringList{QStringLiteral("Noir et blanc"), QStringLiteral("Courbe de rendu")}));

    // Filled from the settings: the panel's state follows, nothing is stored.
    synchro = true;
    pe.noirEtBlanc->click();
    emit pe.courbe.rendu->activated(0);
    EXPECT_EQ(majNoirEtBlanc, 2);
    EXPECT_TRUE(contraste->isEnabled());
    EXPECT_EQ(validees.size(), 2);

    // Without a photo an edit is not previewed, but still committed.
    synchro = false;
    session.photo().reset();
    pe.noirEtBlanc->click();
    EXPECT_EQ(modifs, 2);
    EXPECT_EQ(validees.size(), 3);
}

TEST_F(OutilCourbesTest, TheCurveSectionsResetIsOneStepThatRenders) {
    courbes.construireSectionCourbe();
    ASSERT_NE(pe.courbe.sectionCourbe, nullptr);
    EXPECT_TRUE(pe.courbe.sectionCourbe->reinitAuDoubleClic);
    EXPECT_TRUE(pe.courbe.courbes->contenusConstruits()) << "no deferred build asked";
    emit pe.courbe.sectionCourbe->resetRequested();
    EXPECT_EQ(validees, QStringList{QStringLiteral("Réinitialiser Courbe")});
    EXPECT_EQ(rendus, 1);
}

TEST_F(OutilCourbesTest, TheHeadroomRendersOnlyWithThePreviewOnAndAColourManagedRender) {
    courbes.construireSectionVersionRendu();
    ASSERT_EQ(sections.count(QStringLiteral("edition-version-rendu")), 1u);
    SliderRow* reserve = pe.profilHdr.reserveHdr;
    ASSERT_NE(reserve, nullptr);
    struct Cas {
        bool actif;
        int version;
        double il;
        int rendus;
    };
    int attendus = 0;
    for (const Cas& cas : {Cas{false, 2, 1.5, 0}, Cas{true, 1, 0.5, 0}, Cas{true, 2, 1.8, 1}}) {
        SCOPED_TRACE(cas.version);
        edr.poserActif(cas.actif);
        session.params().renderVersion = cas.version;
        // The user's move, then its end.
        emit reserve->valueChanged(cas.il);
        emit reserve->editingFinished();
        EXPECT_DOUBLE_EQ(edr.reserveIL(), cas.il);
        attendus += cas.rendus;
        EXPECT_EQ(rendus, attendus);
        EXPECT_EQ(pleines, attendus) << "the full resolution follows the same rule";
    }
    EXPECT_TRUE(validees.isEmpty()) << "never a history step";
    synchro = true;
    emit reserve->valueChanged(0.2);
    EXPECT_DOUBLE_EQ(edr.reserveIL(), 1.8);
}

}  // namespace
}  // namespace vantorel
