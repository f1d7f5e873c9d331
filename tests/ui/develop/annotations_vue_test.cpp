// The annotations panel in the view: its controls and what they set, the
// show/hide switch, clearing, a photo whose stored strokes do not load, and
// the scripted PSD hand-off with its status line.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/ui/develop/environnement_support.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

// Fixture that reaches the annotation controls through the widget tree, by object name, caption or
// tooltip, as a user would see them. The lookups return null when a name or label changes, so each
// test that depends on a control fails at the lookup or its assertion.
class AnnotationsVue : public arl_dev::PanneauTest {
protected:
    QWidget* contenu() { return vue->findChild<QWidget*>(QStringLiteral("exportAnnotationsContenu")); }
    // Returns the first button whose caption or tooltip equals the text, so buttons without a
    // caption are found by their tooltip. contenu() must not be null here, which is why the first
    // test asserts it before any lookup.
    QPushButton* bouton(const QString& texteOuAide) {
        for (auto* b : contenu()->findChildren<QPushButton*>())
            if (b->text() == texteOuAide || b->toolTip() == texteOuAide) return b;
        return nullptr;
    }
};

TEST_F(AnnotationsVue, ThePanelsButtonsSetTheToolAndFollowIt) {
    ASSERT_NE(contenu(), nullptr);
    for (int i = 1; i <= 4; ++i) ASSERT_NE(bouton(QStringLiteral("Couleur d'annotation %1").arg(i)), nullptr) << i;
    QPushButton* deuxieme = bouton(QStringLiteral("Couleur d'annotation 2"));
    QPushButton* gomme = bouton(QStringLiteral("Gomme de trait"));
    QPushButton* epais = bouton(QStringLiteral("Épais"));
    QPushButton* effacer = bouton(QStringLiteral("Tout effacer"));
    ASSERT_TRUE(gomme && epais && effacer && bouton(QStringLiteral("Fin")) && bouton(QStringLiteral("Moyen")));
    EXPECT_EQ(deuxieme->size(), QSize(22, 22));
    EXPECT_TRUE(deuxieme->styleSheet().contains(QStringLiteral("background:#f5c828"))) << deuxieme->styleSheet().toStdString();
    EXPECT_TRUE(bouton(QStringLiteral("Moyen"))->isChecked()) << "width 1 at start";
    EXPECT_FALSE(effacer->isEnabled()) << "nothing to clear";

    // The eraser is armed first so that the colour click that follows has something to disarm.
    gomme->click();
    EXPECT_TRUE(vue->outil<OutilAnnotations>().gomme());
    deuxieme->click();
    // Labels count from 1 and stored colours from 0, so the button named 2 sets colour 1.
    EXPECT_EQ(vue->outil<OutilAnnotations>().couleur(), 1);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().gomme()) << "a colour disarms the eraser";
    EXPECT_FALSE(gomme->isChecked());
    EXPECT_TRUE(deuxieme->isChecked());
    epais->click();
    // Widths also count from 0: the middle one is 1, as checked at the start, and the thick one is
    // 2. Choosing one must release the other.
    EXPECT_EQ(vue->outil<OutilAnnotations>().epaisseur(), 2);
    EXPECT_FALSE(bouton(QStringLiteral("Moyen"))->isChecked());

    auto* visibles = contenu()->findChild<QToolButton*>(QStringLiteral("annotVisiblesBtn"));
    ASSERT_NE(visibles, nullptr);
    // One stroke made of two points, hence the size of 1 expected after hiding. The switch may
    // change only what is shown, not the layer.
    vue->outil<OutilAnnotations>().poserCalque({{{0.2, 0.2}, {0.4, 0.4}}});
    visibles->click();
    EXPECT_FALSE(vue->outil<OutilAnnotations>().visibles());
    EXPECT_EQ(visibles->text(), QStringLiteral("Afficher les annotations"));
    EXPECT_EQ(vue->outil<OutilAnnotations>().calque().strokes.size(), 1) << "hiding keeps the strokes";
    visibles->click();
    EXPECT_EQ(visibles->text(), QStringLiteral("Masquer les annotations"));
}

TEST_F(AnnotationsVue, EscapeDisarmsTheEraserBeforeLeavingTheMode) {
    vue->outilsCurseur().entrerAnnotations();
    vue->outil<OutilAnnotations>().choisirGomme(true);
    // The first key press is used up by the eraser and the mode stays on; only the second one
    // leaves the mode.
    QTest::keyClick(vue.get(), Qt::Key_Escape);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().gomme());
    EXPECT_TRUE(vue->outil<OutilAnnotations>().actif());
    QTest::keyClick(vue.get(), Qt::Key_Escape);
    EXPECT_FALSE(vue->outil<OutilAnnotations>().actif());
}

TEST_F(AnnotationsVue, ClearingStoresTheEmptyLayer) {
    // The stored text must be in the catalogue before setPhoto, since opening the photo is what
    // loads the layer.
    ASSERT_TRUE(c->setAnnotations(r.id, R"({"strokes":[{"couleur":1,"epaisseur":0,"points":[[0.5,0.5]]}],"v":1})"));
    vue->setPhoto(r);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));  // the layer is read behind the opening's writes
    ASSERT_EQ(vue->outil<OutilAnnotations>().calque().strokes.size(), 1);
    QPushButton* effacer = bouton(QStringLiteral("Tout effacer"));
    ASSERT_TRUE(effacer->isEnabled());
    effacer->click();
    // The click stores through the session's writes, so the catalogue is read only once these are
    // done.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // A cleared layer is stored as a bare empty object, not as an object with an empty stroke list
    // and a version.
    EXPECT_EQ(c->annotations(r.id), "{}");
    EXPECT_FALSE(effacer->isEnabled());
}

TEST_F(AnnotationsVue, UnreadableStrokesTurnEditingOffWithTheReason) {
    // The stroke list is empty and well formed, so the version number alone causes the refusal.
    ASSERT_TRUE(c->setAnnotations(r.id, R"({"strokes":[],"v":3})"));
    vue->setPhoto(r);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));  // the layer is read behind the opening's writes
    EXPECT_FALSE(vue->outil<OutilAnnotations>().editable());
    EXPECT_FALSE(bouton(QStringLiteral("Couleur d'annotation 1"))->isEnabled());
    EXPECT_FALSE(bouton(QStringLiteral("Gomme de trait"))->isEnabled());
    QLabel* statut = vue->outil<OutilExport>().statutPsd();
    ASSERT_NE(statut, nullptr);
    EXPECT_TRUE(statut->text().contains(QStringLiteral("version d'annotations inconnue (3)"))) << statut->text().toStdString();
    // Entering and leaving the mode would be the occasion to save. With a layer that could not be
    // read, the stored text must come through unchanged, character for character, or strokes of
    // another version would be lost.
    vue->outilsCurseur().entrerAnnotations();
    vue->outilsCurseur().quitterAnnotations(true);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->annotations(r.id), R"({"strokes":[],"v":3})");
}

TEST_F(AnnotationsVue, AScriptedExportWritesTheFileBeforeReturning) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "no test files";
    const PhotoRecord vraie = photo(*c, colorchart);
    vue->setPhoto(vraie);
    vue->outil<OutilAnnotations>().poserCalque({{{0.1, 0.1}, {0.5, 0.5}}});
    const std::string sortie = dossier.file("scripte.psd");
    // The variable gives the export its output path. It must be set before exporterPsd and stay
    // set during the call.
    arl_dev::Env env("ARL_PSD_OUT", QByteArray::fromStdString(sortie));
    vue->outil<OutilAnnotations>().exporterPsd();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(sortie))) << "written before the call returns";
    // The file is already there, but the end of the export reaches the view later, through the
    // event loop. The status line and the button are only meaningful after that.
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilAnnotations>().psdEnCours(); }));
    QLabel* statut = vue->outil<OutilExport>().statutPsd();
    // Only the file name is shown, not its folder. The comparison stops at the comma because what
    // follows depends on the export.
    EXPECT_TRUE(statut->text().startsWith(QStringLiteral("PSD exporté\u00a0: scripte.psd, "))) << statut->text().toStdString();
    EXPECT_FALSE(statut->isHidden());
    EXPECT_TRUE(vue->outil<OutilExport>().boutonPsd()->isEnabled());
}

TEST_F(AnnotationsVue, AnExportAtATimeAndItsEndDroppedWithTheView) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "no test files";
    const PhotoRecord vraie = photo(*c, colorchart);
    vue->setPhoto(vraie);
    vue->outil<OutilAnnotations>().poserCalque({{{0.1, 0.1}, {0.5, 0.5}}});
    const std::string premier = dossier.file("premier.psd"), second = dossier.file("second.psd");
    {
        arl_dev::Env env("ARL_PSD_OUT", QByteArray::fromStdString(premier));
        vue->outil<OutilAnnotations>().exporterPsd();
    }
    // No event is processed between the export and the next checks, so the file exists while the
    // export still counts as running. That gap is what the refusal below relies on.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(premier)));
    // Its end not handed over yet: a second export is refused.
    ASSERT_TRUE(vue->outil<OutilAnnotations>().psdEnCours());
    {
        arl_dev::Env env("ARL_PSD_OUT", QByteArray::fromStdString(second));
        vue->outil<OutilAnnotations>().exporterPsd();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(second)));
    // The view goes with the end still to hand over: it is dropped.
    vue.reset();
    // Waiting and then processing events gives a late end every chance to be delivered. With the
    // view destroyed, it must find no one to call.
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    // Dropping the end does not undo the work: the first file stays, with content.
    EXPECT_GT(QFileInfo(QString::fromStdString(premier)).size(), 0);
}

}  // namespace
}  // namespace vantorel
