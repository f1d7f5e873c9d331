// The AI tools' shared pieces: the preparation bar's wording, wait and place,
// the status line of a running analysis, the float plane of a picture and
// the small pipette button.

#include "ui/develop/tools/selections_ia/aides_ia.h"

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ai/modeles_prepares.h"
#include "tests/ui/develop/core_support.h"
#include "ui/shell/widgets/barre_chargement.h"

namespace vantorel {
namespace {

// The French wording puts a no-break space before its colons. A plain space looks the same in an
// editor but would make the exact comparisons below fail, hence the named constant.
const QString kNbsp = QStringLiteral("\u00a0");

class AidesIa : public arl_dev::DevTest {
protected:
    // The prepared flag is set through a free function and not held by the fixture, so a test that
    // ends with it false would pass that state on to the next one.
    void TearDown() override { ai::marquerModelesPrepares(true); }
};

// Two inputs shape the sentence: the bar's object name picks the model phrase, and the prepared
// flag picks the frame around it, "Préparation" or "Chargement". Every name is tried with both
// states.
TEST_F(AidesIa, PreparationBarWordingFollowsTheModelAndTheMachineState) {
    struct Cas {
        const char* nom;
        const char* phrase;
    };
    const Cas cas[] = {
        {"maskFaceBarreModele", "du modèle de détection des visages"},
        {"flouBarreModele", "du modèle de profondeur du flou d'objectif"},
        {"detourageBarreModele", "du modèle de détourage du sujet"},
        {"maskPaysageBarreModele", "du modèle de segmentation du paysage"},
        {"portraitBarreModele", "du modèle d'IA"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString phrase = QString::fromUtf8(c.phrase);
        // The flag is no argument of texteBarrePreparation, so it has to be set before each call;
        // the same name then gives two sentences within one pass of the loop.
        ai::marquerModelesPrepares(false);
        EXPECT_EQ(texteBarrePreparation(QString::fromUtf8(c.nom)),
                  QStringLiteral("Préparation ") + phrase + QStringLiteral(" pour la puce de ce Mac") + kNbsp +
                      QStringLiteral(": compilation faite une seule fois, au premier usage"));
        ai::marquerModelesPrepares(true);
        EXPECT_EQ(texteBarrePreparation(QString::fromUtf8(c.nom)),
                  QStringLiteral("Chargement ") + phrase + QStringLiteral(" en mémoire") + kNbsp +
                      QStringLiteral(": le calcul démarre dès qu'il est prêt"));
    }
}

// The bar is built once and started twice with the flag changed in between, so text and expected
// duration must be worked out in demarrer and not kept from construction.
TEST_F(AidesIa, PreparationBarSitsUnderItsLabelAndRewordsAtEachStart) {
    QWidget hote;
    auto* l = new QVBoxLayout(&hote);
    auto* avant = new QLabel(QStringLiteral("avant"), &hote);
    auto* etat = new QLabel(QStringLiteral("état"), &hote);
    auto* apres = new QLabel(QStringLiteral("après"), &hote);
    l->addWidget(avant);
    l->addWidget(etat);
    l->addWidget(apres);
    hote.show();

    ai::marquerModelesPrepares(false);
    BarreChargement* barre = barrePreparationModeleSous(etat, QStringLiteral("maskFaceBarreModele"));
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->objectName(), QStringLiteral("maskFaceBarreModele"));
    EXPECT_EQ(barre->parentWidget(), &hote);
    // Going from avant 0, etat 1, apres 2 to avant 0, etat 1, barre 2, apres 3: the bar is
    // inserted right after its label, and neither appended nor put at the top.
    EXPECT_EQ(l->indexOf(barre), l->indexOf(etat) + 1);
    EXPECT_EQ(l->indexOf(apres), l->indexOf(barre) + 1);
    EXPECT_TRUE(barre->isHidden());
    EXPECT_EQ(barre->height(), 18);

    barre->demarrer();
    EXPECT_EQ(barre->dureeAttendue(), 90000);
    EXPECT_TRUE(barre->libelle().contains(QStringLiteral("du modèle de détection des visages")));
    EXPECT_TRUE(barre->libelle().startsWith(QStringLiteral("Préparation")));

    // Made before the models were ready, it takes the loading wording once they are.
    ai::marquerModelesPrepares(true);
    // Started again with no stop in between: the second start must still replace both the wording
    // and the duration, 90000 becoming 10000.
    barre->demarrer();
    EXPECT_EQ(barre->dureeAttendue(), 10000);
    EXPECT_EQ(barre->libelle(), texteBarrePreparation(QStringLiteral("maskFaceBarreModele")));
    EXPECT_TRUE(barre->libelle().startsWith(QStringLiteral("Chargement")));
}

// A null result covers four cases: no label, a label without parent, a parent laid out as a grid,
// and a parent whose box layout does not hold the label. Callers must therefore expect null.
TEST_F(AidesIa, PreparationBarRefusesALabelOutsideABoxLayout) {
    EXPECT_EQ(barrePreparationModeleSous(nullptr, QStringLiteral("x")), nullptr);
    QLabel orphelin(QStringLiteral("seul"));
    EXPECT_EQ(barrePreparationModeleSous(&orphelin, QStringLiteral("x")), nullptr);

    QWidget grille;
    auto* g = new QGridLayout(&grille);
    auto* dansGrille = new QLabel(QStringLiteral("grille"), &grille);
    g->addWidget(dansGrille, 0, 0);
    EXPECT_EQ(barrePreparationModeleSous(dansGrille, QStringLiteral("x")), nullptr);
    // A refusal must come before the bar is made or clean up after it; otherwise a stray bar would
    // remain as a child of the host.
    EXPECT_TRUE(grille.findChildren<BarreChargement*>().isEmpty());

    QWidget boite;
    new QVBoxLayout(&boite);
    // Being a child of a widget with a box layout is not enough: this label was never added to the
    // layout, so there is no index to insert the bar after.
    auto* horsDisposition = new QLabel(QStringLiteral("hors"), &boite);
    EXPECT_EQ(barrePreparationModeleSous(horsDisposition, QStringLiteral("x")), nullptr);
}

TEST_F(AidesIa, StatusLineOfARunningAnalysis) {
    struct Cas {
        bool attente;
        bool prepares;
        const char* etape;
        int secondes;
        const char* attendu;
    };
    // While waiting, second 0 still shows the default text, even when a step is given; at 3 s the
    // model wording replaces it, without a counter, and the flag picks which one. Out of the wait
    // the flag has no effect: the step, or the default text if the step is empty, is followed by
    // the seconds, as in "tracé de la région… 7 s".
    const Cas cas[] = {
        {true, true, "", 0, "Calcul en cours… 0 s"},
        {true, true, "tracé de la région", 0, "Calcul en cours… 0 s"},
        {true, true, "", 3, "Chargement du modèle…"},
        {true, false, "", 3, "Préparation du modèle (première utilisation)…"},
        {false, true, "tracé de la région", 7, "tracé de la région… 7 s"},
        {false, false, "", 7, "Calcul en cours… 7 s"},
        {false, true, "", 12, "Calcul en cours… 12 s"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        ai::marquerModelesPrepares(c.prepares);
        EXPECT_EQ(texteAttenteModele(c.attente, QString::fromUtf8(c.etape), QStringLiteral("Calcul en cours"),
                                     c.secondes),
                  QString::fromUtf8(c.attendu));
    }
}

TEST_F(AidesIa, PlaneOfAPicture) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 128, 255));
    const ai::PlanF32 plan = planDepuisImage(image);
    EXPECT_EQ(plan.width, 2);
    EXPECT_EQ(plan.height, 1);
    EXPECT_EQ(plan.channels, 3);
    // Channels are interleaved as R, G, B and scaled by 1/255: the second pixel (0, 128, 255)
    // becomes 0, 128/255, 1. The vectors are compared exactly, so the scaling must round like this
    // float division.
    const std::vector<float> attendu = {1.f, 0.f, 0.f, 0.f, 128.f / 255.f, 1.f};
    EXPECT_EQ(plan.data, attendu);

    // Rows run from the top, even where scan lines carry padding (3 x 2 RGB888).
    QImage grise(3, 2, QImage::Format_Grayscale8);
    grise.fill(0);
    // Pixel (2, 1) starts at (1 x 3 + 2) x 3 = 15 and grey 51 gives 51 / 255 = 0.2 in its three
    // channels, 15 to 17. Index 14 belongs to its black neighbour. A copy that ignored the
    // padding, 9 bytes of pixels in a 12-byte line, would shift the second row.
    grise.setPixel(2, 1, qRgb(51, 51, 51));
    const ai::PlanF32 p2 = planDepuisImage(grise);
    ASSERT_EQ(p2.data.size(), 18u);
    EXPECT_FLOAT_EQ(p2.data[15], 0.2f);
    EXPECT_FLOAT_EQ(p2.data[17], 0.2f);
    EXPECT_FLOAT_EQ(p2.data[14], 0.f);

    // A null image gives 0 channels as well, not 3, so an empty plane is recognisable from any of
    // its fields.
    const ai::PlanF32 vide = planDepuisImage(QImage());
    EXPECT_EQ(vide.width, 0);
    EXPECT_EQ(vide.height, 0);
    EXPECT_EQ(vide.channels, 0);
    EXPECT_TRUE(vide.data.empty());
}

TEST_F(AidesIa, SmallPipetteButton) {
    // Passes by returning: a null button has to be ignored.
    poserPetitePipette(nullptr, QStringLiteral("rien"));
    // The button starts with a text to show that it gets cleared; with an icon alone, the tooltip
    // wording also has to serve as accessible name.
    QPushButton b(QStringLiteral("texte"));
    poserPetitePipette(&b, QStringLiteral("Pipette de teinte"));
    EXPECT_TRUE(b.isCheckable());
    EXPECT_TRUE(b.isFlat());
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_EQ(b.toolTip(), QStringLiteral("Pipette de teinte"));
    EXPECT_EQ(b.accessibleName(), QStringLiteral("Pipette de teinte"));
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(b.icon().isNull());
    EXPECT_EQ(b.iconSize(), QSize(14, 14));
    EXPECT_EQ(b.minimumSize(), QSize(18, 18));
    EXPECT_EQ(b.maximumSize(), QSize(18, 18));
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("QPushButton:checked{background:#")));
}

}  // namespace
}  // namespace vantorel
