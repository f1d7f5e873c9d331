// The negative tool on a session without the view, over an edit panel of
// the test's own: the mode choice sets the conversion and is one edit (not
// while the panel is filled; without a photo the panel is only filled
// again), and the film-base line and the rows follow the mode and the base.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/tools/panneau_seul_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// Stands in for the view that owns the tool: each link either hands over what the test prepared
// (the panel, the fill flag, a new row) or records that it was called. A test then reads the
// counters and lists to see what the tool asked for, with no section laid out on screen.
class OutilNegatifTest : public arl_dev::PanneauSeulTest {
protected:
    // The base set-up runs first because it opens the photo and gives the panel its page, which
    // creerLigne needs as parent for the rows. The links capture this, so they read synchro at the
    // moment of each call and a test can change it between two calls.
    void SetUp() override {
        PanneauSeulTest::SetUp();
        negatif.poserLiens({.panneau = [this] { return &pe; },
                            .synchronisation = [this] { return synchro; },
                            .creerLigne =
                                [this](const char* id) { return creerLigne(id); },
                            .ajouterSection =
                                [this](const QString& id, const QString&, const QList<QWidget*>& widgets) {
                                    // The section is only noted, by its id and its widgets in the
                                    // order given, so the test can check that order.
                                    sections << id;
                                    lignes = widgets;
                                },
                            .synchroniser = [this] { ++synchronisations; },
                            .modifier = [this] { ++modifs; },
                            .valider = [this](const QString& libelle) { validees << libelle; }});
    }

    // The session belongs to the base class, so it exists before the tool that refers to it and is
    // destroyed after it.
    OutilNegatif negatif{ContexteOutil{session}};
    bool synchro = false;
    int synchronisations = 0;
    int modifs = 0;
    QStringList validees;
    QStringList sections;
    QList<QWidget*> lignes;
};

TEST_F(OutilNegatifTest, TheModeChoiceSetsTheConversionAsOneEdit) {
    struct Cas {
        int index;
        const char* filmAvant;
        int mode;
        const char* filmApres;
    };
    // Counts the choices made so far: each one must add exactly one change, one refill of the
    // panel and one commit.
    int n = 0;
    // Mode 2 replaces the film "generique" with "nb" but leaves "portra" alone, going back to 0
    // keeps "nb", and the unknown index 7 falls back to mode 0. The mode carries over from case to
    // case, so the third case goes from 2 to 2 and still counts as an edit.
    for (const Cas& cas : {Cas{1, "generique", 1, "generique"}, Cas{2, "generique", 2, "nb"},
                           Cas{2, "portra", 2, "portra"}, Cas{0, "nb", 0, "nb"}, Cas{7, "generique", 0, "generique"}}) {
        SCOPED_TRACE(cas.index);
        session.params().negative.filmType = cas.filmAvant;
        negatif.choisirMode(cas.index);
        ++n;
        EXPECT_EQ(session.params().negative.mode, cas.mode);
        EXPECT_EQ(session.params().negative.filmType, cas.filmApres);
        EXPECT_EQ(modifs, n);
        EXPECT_EQ(synchronisations, n);
        EXPECT_EQ(validees.size(), n);
    }
    EXPECT_EQ(validees.front(), QStringLiteral("Négatif"));
    // No base image here: the film base stays unset.
    EXPECT_DOUBLE_EQ(session.params().negative.baseR, 0);

    // Filled from the settings: nothing; without a photo: the panel only.
    synchro = true;
    // The last case left the mode at 0, so a mode still at 0 shows that choice 1 was ignored.
    negatif.choisirMode(1);
    EXPECT_EQ(session.params().negative.mode, 0);
    synchro = false;
    session.photo().reset();
    negatif.choisirMode(1);
    EXPECT_EQ(session.params().negative.mode, 0);
    // The one extra refill comes from the call without a photo; the call made while the panel was
    // being filled adds none.
    EXPECT_EQ(synchronisations, n + 1);
    EXPECT_EQ(modifs, n);
}

TEST_F(OutilNegatifTest, TheLineAndTheRowsFollowTheModeAndTheBase) {
    negatif.construireLignes();
    negatif.enregistrerSection();
    ASSERT_EQ(sections, QStringList{QStringLiteral("edition-negatif")});
    ASSERT_EQ(lignes.size(), 7);
    EXPECT_EQ(lignes.back(), pe.negatif.infoNegatif);
    SliderRow* cyan = pe.ligne("negative.trimCyan");
    ASSERT_NE(cyan, nullptr);

    engine::NegativeConversion& n = session.params().negative;
    negatif.majInfo();
    EXPECT_TRUE(pe.negatif.infoNegatif->text().isEmpty());
    // isHidden tells whether the widget itself was hidden. The page is not shown in this test, so
    // isVisible would be false in both modes and prove nothing.
    EXPECT_TRUE(cyan->isHidden());
    EXPECT_TRUE(pe.negatif.pipetteNegatif->isHidden());

    n.mode = 1;
    negatif.majInfo();
    EXPECT_TRUE(pe.negatif.infoNegatif->text().startsWith(QStringLiteral("Point de film non posé")));
    EXPECT_FALSE(cyan->isHidden());
    EXPECT_TRUE(cyan->isEnabled());
    EXPECT_FALSE(pe.negatif.pipetteNegatif->isHidden());
    EXPECT_TRUE(pe.negatif.pipetteNegatif->isEnabled());

    // Three different values, all exact in binary, so channels in the wrong order would show in
    // the text.
    n.baseR = 0.5;
    n.baseG = 0.25;
    n.baseB = 0.125;
    negatif.majInfo();
    // The numbers are formatted with the default locale, as the expected text must have the same
    // decimal separator wherever the test runs.
    const QLocale l;
    EXPECT_EQ(pe.negatif.infoNegatif->text(), QStringLiteral("Point de film\u00a0: R %1 · V %2 · B %3")
                                                  .arg(l.toString(0.5, 'f', 3), l.toString(0.25, 'f', 3),
                                                       l.toString(0.125, 'f', 3)));
    // A film family chosen is an edit of the photo's settings.
    const int portra = pe.negatif.filmNegatif->findData(QStringLiteral("portra"));
    ASSERT_GE(portra, 0);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the signal
    // is sent by hand to play that choice.
    emit pe.negatif.filmNegatif->activated(portra);
    EXPECT_EQ(n.filmType, "portra");
    // A single entry: the direct writes to the settings and the majInfo calls above committed
    // nothing.
    EXPECT_EQ(validees, QStringList{QStringLiteral("Négatif")});
    session.photo().reset();
    negatif.majInfo();
    EXPECT_FALSE(pe.negatif.pipetteNegatif->isEnabled()) << "no photo to sample";
}

}  // namespace
}  // namespace vantorel
