// The lens line (one lookup per lens request, the database on this
// machine), the flat-field dialog's status and buttons, and the defects
// view's source and key.

#include "tests/ui/develop/panneau_edition_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/calques_developpement.h"
#include "engine/ops/geometry/optics.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/optique/etat_lcc.h"
#include "ui/develop/tools/pipettes/etat_harmonisation.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/panneau_edition.h"

namespace vantorel {
namespace {

// Fixture for reading texts and button states straight after the tool is told to refresh them. The
// tests write to the session's parameters or the tool's own state, not through the panel's
// controls, so nothing shows until the matching update call is made. Lens lookups end later than
// the call that starts them, which is why a test reads the line once at once and again after
// attendreRecherche.
class Infos : public arl_dev::PanneauTest {
protected:
    QString ligneOptique() { return pe().optique.infoOptique->text(); }
    void poserObjectif(const std::string& boitier, const std::string& objectif, double focale) {
        // Maker and aperture are fixed, so two requests differ only by body, lens or focal length.
        // Writing the parameters does not refresh the line; majInfoOptique at the end does.
        engine::LensCorrection& l = vue->session().params().lens;
        l.cameraMaker = "Canon";
        l.cameraModel = boitier;
        l.lensModel = objectif;
        l.focalLen = focale;
        l.aperture = 2.8;
        vue->outil<OutilOptique>().majInfoOptique();
    }
    // Waits for the running lookup to end. It is also satisfied at once when none is running, so
    // the tests check the lookup count as well.
    bool attendreRecherche() {
        return arl_dev::attendre([&] { return !vue->outil<OutilOptique>().rechercheOptiqueEnCours(); }, 20000);
    }
};

// One lookup per lens request, the name alone meanwhile, against the lens
// database of this machine (Debian's lensfun data).
TEST_F(Infos, TheLensLineLooksEachRequestUpOnce) {
    // An empty lens name is settled without a lookup. The count stays at 0, so the 1 and 2
    // expected further down are totals since the view was made.
    poserObjectif("Canon EOS 5D Mark II", "", 24);
    EXPECT_EQ(ligneOptique(), QStringLiteral("Objectif non détecté"));
    EXPECT_EQ(vue->outil<OutilOptique>().recherchesOptique(), 0);

    const QString connu = QStringLiteral("Canon EF 24-70mm f/2.8L USM");
    poserObjectif("Canon EOS 5D Mark II", connu.toStdString(), 24);
    EXPECT_EQ(ligneOptique(), connu) << "the name alone while the lookup runs";
    ASSERT_TRUE(attendreRecherche());
    // Without a database the other outcomes can't be reached, so the test checks the message for
    // that case and ends there.
    if (!engine::ops::baseObjectifsChargee()) {
        EXPECT_EQ(ligneOptique(), connu + QStringLiteral(". Base d'objectifs Lensfun absente\u00a0: aucune correction."));
        return;
    }
    EXPECT_EQ(ligneOptique(), connu) << "camera and lens known: the name alone";
    poserObjectif("Canon EOS 5D Mark II", connu.toStdString(), 24);
    EXPECT_EQ(vue->outil<OutilOptique>().recherchesOptique(), 1) << "the same request is answered from the held result";

    // A new body and focal length make a new request, so the count goes to 2 and the line falls
    // back to the name alone until the result is in.
    poserObjectif("Boîtier Imaginaire", connu.toStdString(), 35);
    EXPECT_EQ(vue->outil<OutilOptique>().recherchesOptique(), 2);
    EXPECT_EQ(ligneOptique(), connu);
    ASSERT_TRUE(attendreRecherche());
    // The expected text comes from the tool's own wording function, so this checks which four
    // flags the lookup led to, not the sentence itself. The messages written out in full elsewhere
    // in the test cover the wording.
    EXPECT_EQ(ligneOptique(), OutilOptique::libelleInfoOptique(connu, {true, false, true, false}));

    const QString inconnu = QStringLiteral("Objectif Imaginaire 999mm");
    poserObjectif("Canon EOS 5D Mark II", inconnu.toStdString(), 999);
    ASSERT_TRUE(attendreRecherche());
    EXPECT_EQ(ligneOptique(), inconnu + QStringLiteral(". Objectif absent de la base Lensfun\u00a0: aucune correction."));
}

TEST_F(Infos, TheFlatFieldStatusAndButtons) {
    // A reference, so what is written through `e` below is what updateLccInfo reads.
    EtatLcc& e = vue->outil<OutilOptique>().etatLcc();
    ASSERT_NE(e.dialogue, nullptr);
    EXPECT_TRUE(e.dialogue->isHidden());
    EXPECT_FALSE(e.dialogue->isModal());
    EXPECT_EQ(e.dialogue->windowTitle(), QStringLiteral("Cadre de référence (LCC)"));
    EXPECT_EQ(e.memoriser->objectName(), QStringLiteral("lccFitBtn"));
    vue->outil<OutilOptique>().updateLccInfo();
    EXPECT_TRUE(e.etat->text().isEmpty());
    EXPECT_FALSE(e.appliquer->isEnabled());
    EXPECT_FALSE(e.poussieres->isEnabled());
    EXPECT_FALSE(e.retirer->isEnabled());
    EXPECT_FALSE(e.memoriser->isEnabled()) << "the photo is not decoded";

    // The memorised frame and the photo's correction are separate states. They get different
    // names, plaque.dng and blanc.dng, so the text shows which half reads which one.
    engine::LccCorrection cadre;
    cadre.refName = "plaque.dng";
    e.cadre = cadre;
    // Three default spots: only their number reaches the text and the button.
    e.poussieresCadre.resize(3);
    engine::LccCorrection& lcc = vue->session().params().lcc;
    lcc.enabled = true;
    lcc.refName = "blanc.dng";
    vue->outil<OutilOptique>().updateLccInfo();
    EXPECT_EQ(e.etat->text(), QStringLiteral("Cadre mémorisé\u00a0: plaque.dng (3 poussières détectées). Correction active "
                                             "sur cette photo (cadre blanc.dng)."));
    EXPECT_TRUE(e.appliquer->isEnabled());
    EXPECT_TRUE(e.poussieres->isEnabled());
    EXPECT_TRUE(e.retirer->isEnabled());

    // An empty reference name drops the parenthesis, and a count of 0 takes the French singular.
    // The frame itself is still held, so the dust button goes off because of the empty list alone.
    lcc.refName.clear();
    e.poussieresCadre.clear();
    vue->outil<OutilOptique>().updateLccInfo();
    EXPECT_EQ(e.etat->text(), QStringLiteral("Cadre mémorisé\u00a0: plaque.dng (0 poussière détectée). Correction active "
                                             "sur cette photo."));
    EXPECT_FALSE(e.poussieres->isEnabled());

    // The dialog is not modal: openLccDialog returns with it on screen, and the click below can be
    // made from the same function.
    vue->outil<OutilOptique>().openLccDialog();
    EXPECT_TRUE(e.dialogue->isVisible());
    e.dialogue->findChild<QPushButton*>(QStringLiteral("lccFermer"))->click();
    EXPECT_TRUE(e.dialogue->isHidden());
}

// Off clears the map at once; on again computes it even for the same input;
// a new threshold is a new key, and the map is the naive double box blur's.
TEST_F(Infos, TheDefectsViewKeysItsSourceAndRecomputesWhenTurnedOnAgain) {
    // A flat grey of 120 with one pixel at 10: a luminance step of 110 at (20, 20) and nothing
    // elsewhere, which makes the expected map easy to work out by hand.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(120, 120, 120));
    image.setPixel(20, 20, qRgb(10, 10, 10));
    // Rendered and displayed revisions are equal, so the picture on screen counts as up to date.
    arl_dev::poserImageEcran(*vue, image, 3, 3);
    CalquesDeveloppement& k = vue->calques();
    k.poserDefautsActifs(true);
    k.poserSeuilDefauts(50);
    // Starts at true so that the false expected below has to be written by source().
    bool pleine = true;
    quint64 cle = 0, autre = 0;
    // QImage copies that share their pixels have the same cacheKey, so equality means the
    // displayed picture itself is the source, not a converted one.
    EXPECT_EQ(vue->outil<OutilCorrecteur>().defauts().source(&pleine, &cle).cacheKey(), image.cacheKey());
    EXPECT_FALSE(pleine);
    vue->outil<OutilCorrecteur>().defauts().lancer();
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->canvas().masqueDefauts().isNull(); }));
    // The key taken before the launch must be the one stored with the map; this ties the map on
    // screen to its source and threshold.
    EXPECT_EQ(quint64(k.cleDefautsAffiches()), cle);

    // The naive reference: luminance, two clamped box means of radius 2.
    const auto lum = [&](int x, int y) {
        // Coordinates are clamped, which repeats the edge pixels outwards.
        const QRgb p = image.pixel(std::clamp(x, 0, 63), std::clamp(y, 0, 47));
        return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
    };
    // Clamping keeps 25 samples even at a corner, so the divisor is constant.
    const auto boite = [](const std::function<double(int, int)>& f, int x, int y) {
        double s = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) s += f(std::clamp(x + dx, 0, 63), std::clamp(y + dy, 0, 47));
        return s / 25.0;
    };
    // First blur only; passing it to `boite` again gives the second.
    const auto flou1 = [&](int x, int y) { return boite(lum, x, y); };
    // The dark pixel, a neighbour inside its blur, a point in the flat area, and a corner where
    // the clamping counts.
    for (const QPoint p : {QPoint(20, 20), QPoint(21, 22), QPoint(40, 30), QPoint(0, 0)}) {
        // At threshold 50 the divisor is 12.75, so a difference of 1 gives 20 levels. At (20, 20)
        // the double blur gives 115.6 against 10, far past the 255 limit. At (21, 22) the dark
        // pixel weighs 0.0192, so the blur is 2.112 below 120 and the map shows about 42.
        const double attendu = std::min(std::abs(lum(p.x(), p.y()) - boite(flou1, p.x(), p.y())) / (1.5 + 0.225 * 50) * 255, 255.0);
        EXPECT_NEAR(qGray(vue->canvas().masqueDefauts().pixel(p)), attendu, 1.0) << p.x() << "," << p.y();
    }

    // Only the key is asked for here, and no map is launched. The threshold then goes back to 50
    // so that the off and on below runs with the very input of the first map.
    k.poserSeuilDefauts(70);
    vue->outil<OutilCorrecteur>().defauts().source(nullptr, &autre);
    EXPECT_NE(autre, cle);
    k.poserSeuilDefauts(50);

    // No wait before the check: the map must be gone when lancer returns.
    k.poserDefautsActifs(false);
    vue->outil<OutilCorrecteur>().defauts().lancer();
    EXPECT_TRUE(vue->canvas().masqueDefauts().isNull());
    k.poserDefautsActifs(true);
    vue->outil<OutilCorrecteur>().defauts().lancer();
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->canvas().masqueDefauts().isNull(); }));
}

TEST_F(Infos, TheNegativeAndHarmonisationLines) {
    vue->construction().terminerLignes(QStringLiteral("edition-harmonisation"));  // made after the first frame
    engine::NegativeConversion& n = vue->session().params().negative;
    // Mode 0 gives no text even with a base set; a base of zeros counts as not set.
    const struct {
        int mode;
        double r, g, b;
        const char* attendu;
    } cas[] = {
        {0, 0.4, 0.3, 0.2, ""},
        {2, 0, 0, 0, "Point de film non posé\u00a0: la conversion reste inactive. Échantillonnez une zone non exposée à la pipette."},
        {1, 0.412, 0.305, 0.198, "Point de film\u00a0: R 0.412 · V 0.305 · B 0.198"},
    };
    // Holds the current default locale. The C locale makes the decimals print with a point
    // whatever the machine uses. The default is global to the process, so it is put back after the
    // loop; the checks in between are EXPECTs, which do not leave the function early.
    const QLocale avant;
    QLocale::setDefault(QLocale::c());
    for (const auto& c : cas) {
        SCOPED_TRACE(c.mode);
        n.mode = c.mode;
        n.baseR = c.r;
        n.baseG = c.g;
        n.baseB = c.b;
        vue->outil<OutilNegatif>().majInfo();
        EXPECT_EQ(pe().negatif.infoNegatif->text(), QString::fromUtf8(c.attendu));
        // The picker depends on the mode alone: it must show in mode 2 while no base is set, since
        // the message sends the user to it.
        EXPECT_EQ(pe().negatif.pipetteNegatif->isHidden(), c.mode == 0);
        EXPECT_EQ(pe().ligne("negative.trimCyan")->isEnabled(), c.mode != 0);
    }
    QLocale::setDefault(avant);

    EtatHarmonisation& h = vue->outil<OutilPipettes>().harmonisationPhotos().etat();
    vue->outil<OutilCouleur>().majInfoHarmonisation();
    EXPECT_TRUE(pe().harmonisation.infoNormalisation->text().startsWith(QStringLiteral("Aucune zone mémorisée.")));
    EXPECT_FALSE(pe().harmonisation.normaliser->isEnabled());
    EXPECT_FALSE(pe().harmonisation.retirerAccord->isEnabled());
    h.zoneMemorisee = true;
    // Percentages are cut, not rounded: 0.257 reads 25 % and 0.999 reads 99 %.
    h.zoneX = 0.257;
    h.zoneY = 0.999;
    h.photoZone = QStringLiteral("charte.dng");
    h.modeleMemorise = true;
    h.nomModele = QStringLiteral("modele.dng");
    // The memorised model lives in the tool's state, the active match in the photo's parameters.
    // The first enables applying, the second enables removing, and the text joins both.
    vue->session().params().matchLook.enabled = true;
    vue->outil<OutilCouleur>().majInfoHarmonisation();
    EXPECT_EQ(pe().harmonisation.infoNormalisation->text(), QStringLiteral("Cible\u00a0: charte.dng, zone (25 %, 99 %)"));
    EXPECT_EQ(pe().harmonisation.infoAccord->text(), QStringLiteral("Modèle\u00a0: modele.dng. Accord actif."));
    EXPECT_TRUE(pe().harmonisation.normaliser->isEnabled());
    EXPECT_TRUE(pe().harmonisation.accorder->isEnabled());
    EXPECT_TRUE(pe().harmonisation.retirerAccord->isEnabled());
    vue->session().params().matchLook.refName = "ref.jpg";
    vue->outil<OutilCouleur>().majInfoHarmonisation();
    EXPECT_EQ(pe().harmonisation.infoAccord->text(), QStringLiteral("Modèle\u00a0: modele.dng. Accord actif (modèle ref.jpg)."));
}

}  // namespace
}  // namespace vantorel
