// The edit page's sections after presence: the registry and the column they
// make, the negative's mode switch and film-base estimate, the noise modes,
// the sensor chromatic-aberration box, black and white, the render curve,
// the HDR headroom, the grain presets and their suggestion, the film choice,
// targeted colour, harmonisation and the depth accordion.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/pile_reglages.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/presets/film_sim_panel.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Keeps the registration order and any duplicates, so comparing the result with a list checks the
// number of sections and their positions as well as their names.
QStringList ids(const QList<SectionEnregistree>& sections) {
    QStringList l;
    for (const SectionEnregistree& s : sections) l << s.id;
    return l;
}

// Checks the registry first, then where the widgets ended up. These are separate: a section can be
// registered and reachable through section(id) while its widget sits outside the column, in the
// reserve or on the masks page.
TEST_F(PanneauTest, TwentyTwoSectionsRegisteredAndTheDefaultColumn) {
    vue->construction().avancerTout(true);  // the depth, portrait and landscape sections come after the first frame
    const QStringList attendues = {
        "edition-profil",        "edition-balance-des-blancs", "edition-tons",           "edition-presence",
        "edition-detail",        "edition-debruitage-ia",      "edition-deflou",         "edition-optique",
        "edition-courbe",        "edition-version-rendu",      "edition-couleur",        "edition-etalonnage",
        "edition-couleur-ciblee", "edition-harmonisation",     "edition-grain",          "edition-vignettage",
        "edition-diffusion",     "edition-halation",           "edition-flou-objectif",  "edition-portrait",
        "edition-paysage",       "edition-negatif"};
    // The comparison is order-sensitive, so a new section has to be entered here at its exact
    // registration place, and the index offset used for the titles below depends on that order
    // too.
    EXPECT_EQ(ids(pe().sections), attendues);
    const QStringList titres = {"Détail", "Débruitage", "Défloutage", "Optique", "Courbe",
                                "Profil d'appareil et aperçu HDR", "Couleur", "Étalonnage", "Couleur ciblée",
                                "Harmonisation", "Grain", "Vignettage", "Diffusion", "Halation", "Profondeur",
                                "Portrait", "Paysage", "Négatif"};
    // The titles start at the fifth id, hence the offset of 4: titres[0], "Détail", belongs to
    // sections[4], "edition-detail", and titres[17], "Négatif", to sections[21],
    // "edition-negatif". Adding a section before "edition-detail" shifts them all.
    for (int i = 0; i < titres.size(); ++i) EXPECT_EQ(pe().sections[i + 4].titre, titres[i]);
    // qobject_cast gives null for another class, so this checks the widget's type as well as its
    // presence.
    EXPECT_NE(qobject_cast<ModuleFilmLook*>(vue->panneauEdition().section(QStringLiteral("edition-halation"))), nullptr);
    // The object name is "section-" followed by the id. The lookup of "section-edition-avance"
    // further down relies on the same pattern.
    EXPECT_EQ(vue->panneauEdition().section(QStringLiteral("edition-etalonnage"))->objectName(),
              QStringLiteral("section-edition-etalonnage"));

    // The column: the effects tab's sections in its reserve (the depth,
    // face and landscape ones moved on to the masks page, once it is made),
    // the two groups and the AI sections last.
    vue->construction().avancerTout(true);
    const QStringList colonne = vue->panneauEdition().idsSectionsDansLOrdre();
    const QStringList versMasques = {"edition-flou-objectif", "edition-portrait", "edition-paysage"};
    QWidget* pageMasques = vue->findChild<QWidget*>(QStringLiteral("pageMasques"));
    // A reserved section must be missing from the column order and still have a parent in the
    // right place: the masks page for the three ids in versMasques, the reserve for the rest.
    // isAncestorOf accepts a descendant at any depth, so wrapping a section in another container
    // does not break this.
    for (const QString& id : DevelopView::sectionsReserveesOngletIA()) {
        EXPECT_FALSE(colonne.contains(id)) << id.toStdString();
        QWidget* attendu = versMasques.contains(id) ? pageMasques : pe().reserveIA;
        EXPECT_TRUE(attendu->isAncestorOf(vue->panneauEdition().section(id))) << id.toStdString();
    }
    // mid() from size - 2 takes the last two ids, so sections may be added higher in the column
    // without touching this check.
    EXPECT_EQ(colonne.mid(colonne.size() - 2), QStringList({"edition-debruitage-ia", "edition-deflou"}));
    auto* avance = vue->findChild<CollapsibleSection*>(QStringLiteral("section-edition-avance"));
    for (const char* id : {"edition-harmonisation", "edition-negatif", "edition-version-rendu"})
        EXPECT_TRUE(avance->isAncestorOf(vue->panneauEdition().section(QLatin1String(id)))) << id;
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also depend
    // on its parents being on screen.
    EXPECT_FALSE(avance->isHidden());
}

// Every row of the later sections: settings into the rows and back as stored.
TEST_F(PanneauTest, SyncThenCollectGivesBackTheLaterSectionsSettings) {
    pe().courbe.courbes->terminerContenus();  // the render curve's rows come with the curve section's contents
    // Starts from the session's current settings and changes the fields under test to values that
    // can be told apart, so that a row wired to the wrong field shows up as a mismatch.
    engine::DevelopParams p = vue->session().params();
    p.relief.force = 12;
    p.captureSharpen.amount = 40;
    p.captureSharpenRadius = 1.2;
    p.detail.sharpenAmount = 70;
    p.detail.sharpenRadius = 1.7;
    p.detail.sharpenDetail = 33;
    p.detail.luminanceNoise = 21;
    p.detail.colorNoise = 9;
    p.detail.neuralStrength = 60;
    p.detail.neuralDeblurStrength = 45;
    p.detail.autoNoise = true;
    p.renderCurveMode = 1;
    p.sigmoidContrast = 2.05;
    p.sigmoidSkew = -0.35;
    p.grain = {30, 40, 50, 20, 10};
    p.vignette = {-40, 30, 70, 25, 15};
    p.defringe = {55, 120};
    p.negative.trimCyan = 10;
    p.negative.trimMagenta = -20;
    p.negative.trimYellow = 30;
    p.lens.enabled = true;
    p.lens.distortion = false;
    p.halation.amount = 35;
    p.diffusion.amount = 22;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    EXPECT_TRUE(pe().ligne("renderCurve.sigmoidContrast")->isEnabled());
    // The noise combo stands for two flags: index 1 is autoNoise, index 2 is profiledNoise, and
    // the camera-data test uses index 0 to switch the profile off.
    EXPECT_EQ(pe().reglagesDetail.modeBruit->currentIndex(), 1);
    // The session is wiped between showing and collecting. Without this the old values would still
    // be in the params, and the comparisons would pass even if lireReglages() read nothing from
    // the rows.
    vue->session().params() = engine::DevelopParams();
    vue->panneauEdition().lireReglages();
    engine::DevelopParams lu = vue->session().params();
    lu.filmSim.strength = p.filmSim.strength;
    EXPECT_EQ(lu.relief, p.relief);
    EXPECT_EQ(lu.captureSharpen, p.captureSharpen);
    EXPECT_EQ(lu.captureSharpenRadius, p.captureSharpenRadius);
    EXPECT_EQ(lu.detail, p.detail);
    EXPECT_EQ(lu.renderCurveMode, 1);
    EXPECT_EQ(lu.sigmoidContrast, p.sigmoidContrast);
    EXPECT_EQ(lu.sigmoidSkew, p.sigmoidSkew);
    EXPECT_EQ(lu.grain, p.grain);
    EXPECT_EQ(lu.vignette, p.vignette);
    EXPECT_EQ(lu.defringe, p.defringe);
    EXPECT_EQ(lu.negative.trimCyan, 10);
    EXPECT_EQ(lu.negative.trimMagenta, -20);
    EXPECT_EQ(lu.negative.trimYellow, 30);
    EXPECT_TRUE(lu.lens.enabled);
    EXPECT_FALSE(lu.lens.distortion);
    EXPECT_EQ(lu.halation.amount, 35);
    EXPECT_EQ(lu.diffusion.amount, 22);

    // A preset with both noise flags shows the profile mode; collecting
    // then keeps that one only.
    p.detail.profiledNoise = true;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    // Both flags are set at this point, since autoNoise stays true from above. One combo can show
    // a single mode, so the profile wins, and the collection that follows writes that choice back
    // as profiledNoise true and autoNoise false.
    EXPECT_EQ(pe().reglagesDetail.modeBruit->currentIndex(), 2);
    vue->panneauEdition().lireReglages();
    EXPECT_TRUE(vue->session().params().detail.profiledNoise);
    EXPECT_FALSE(vue->session().params().detail.autoNoise);
}

// A 64 x 64 base: red 0.25 everywhere, green 0.5, blue the floor.
std::shared_ptr<ImageBuffer> baseUnie() {
    // Samples are interleaved red, green, blue: 64 * 64 * 3 = 12288 values, which the loop walks
    // three at a time. Each call allocates its own buffer, so a test may alter the one it gets
    // without touching another.
    auto b = std::make_shared<ImageBuffer>();
    b->width = b->height = 64;
    b->pixels.resize(64 * 64 * 3);
    for (std::size_t i = 0; i < b->pixels.size(); i += 3) {
        b->pixels[i] = 16384;
        b->pixels[i + 1] = 32768;
        b->pixels[i + 2] = 0;
    }
    return b;
}

// Choosing a mode does up to three things: it stores the mode, turns the generic family into "nb"
// for black and white, and estimates the film base from the scheduler's image if none was sampled.
// The table covers these separately, then come an image too small for an estimate and a view
// without a photo.
TEST_F(PanneauTest, TheNegativeModeSwitch) {
    struct Cas {
        const char* nom;
        const char* film;
        double baseR;  // 0: not sampled
        int index;
        int mode;
        const char* filmAttendu;
        double baseRAttendue;
    };
    // Expected bases are written as quotients because the tolerance is 1e-12: 16384 / 65535 is
    // about 0.250004, so a plain 0.25 would fail. A base of 0.7 is already sampled and must come
    // through unchanged, also when switching to positive.
    const Cas cas[] = {
        {"black and white from the generic family", "generique", 0, 2, 2, "nb", 16384 / 65535.0},
        {"black and white keeps another family", "portra", 0, 2, 2, "portra", 16384 / 65535.0},
        {"colour keeps a sampled base", "generique", 0.7, 1, 1, "generique", 0.7},
        {"positive leaves the base in place", "gold", 0.7, 0, 0, "gold", 0.7},
    };
    // The estimate reads this buffer, so it has to be in place before a mode is activated.
    vue->scheduler().base() = baseUnie();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams p;
        p.negative.filmType = c.film;
        // All three channels get the same value, so 0 leaves the base wholly unset and 0.7 leaves
        // it wholly sampled.
        p.negative.baseR = p.negative.baseG = p.negative.baseB = c.baseR;
        vue->session().params() = p;
        vue->panneauEdition().montrerReglages();
        // The history is not emptied between cases, so the step is counted relative to the length
        // before the change.
        const size_t avant = etapes().size();
        // QComboBox sends activated for a user's choice and not for setCurrentIndex(), so the test
        // emits it by hand. The combo itself is not moved here, which lets the currentIndex check
        // below show that it ends up on the stored mode.
        emit pe().negatif.modeNegatif->activated(c.index);
        const engine::NegativeConversion& n = stockes().negative;
        EXPECT_EQ(n.mode, c.mode);
        EXPECT_EQ(n.filmType, c.filmAttendu);
        EXPECT_NEAR(n.baseR, c.baseRAttendue, 1e-12);
        if (c.baseR == 0) {
            EXPECT_NEAR(n.baseG, 32768 / 65535.0, 1e-12);
            // The blue samples are 0, and the estimate returns its floor of 0.0001 instead. A
            // stored 0 would read as "not sampled".
            EXPECT_EQ(n.baseB, 0.0001);
        }
        EXPECT_EQ(etapes().size(), avant + 1);
        EXPECT_EQ(etapes().back(), "Négatif");
        EXPECT_EQ(pe().negatif.modeNegatif->currentIndex(), c.mode);
        // Positive: no film-point line.
        if (c.mode == 0)
            EXPECT_TRUE(pe().negatif.infoNegatif->text().isEmpty());
        else
            EXPECT_TRUE(pe().negatif.infoNegatif->text().startsWith(QStringLiteral("Point de film\u00a0: R ")));
    }

    // An image under 8 pixels gives no estimate: the base stays unset.
    auto petite = baseUnie();
    // Narrowing the width alone is enough to fall below the limit of 8; the height stays 64.
    petite->width = 7;
    vue->scheduler().base() = petite;
    vue->session().params() = engine::DevelopParams();
    vue->panneauEdition().montrerReglages();
    emit pe().negatif.modeNegatif->activated(1);
    // The mode is stored even though no base could be estimated, and the info line then says that
    // the film point is not set.
    EXPECT_EQ(stockes().negative.mode, 1);
    EXPECT_EQ(stockes().negative.baseR, 0);
    EXPECT_TRUE(pe().negatif.infoNegatif->text().startsWith(QStringLiteral("Point de film non posé")));

    // Without a photo the combo returns to the stored mode.
    vue->clearPhoto();
    // The combo is moved first, as a real choice would do, so that the check below sees it being
    // put back and not merely left alone.
    pe().negatif.modeNegatif->setCurrentIndex(2);
    emit pe().negatif.modeNegatif->activated(2);
    EXPECT_EQ(pe().negatif.modeNegatif->currentIndex(), vue->session().params().negative.mode);
}

// Choosing the profile mode copies maker, model, ISO and long edge from the photo's record into
// the settings, and going back to the first mode empties them again, so no data of an earlier
// camera lingers.
TEST_F(PanneauTest, NoiseModesStoreAndClearTheCameraData) {
    PhotoRecord boitier;
    boitier.file_path = dossier.file("b.dng");
    boitier.file_name = "b.dng";
    boitier.camera_make = "Marque";
    boitier.camera_model = "Modèle X";
    boitier.iso = 3200;
    // A portrait size on purpose: the long edge must come out as 6000, the height, which a copy of
    // the width would get wrong.
    boitier.width = 4000;
    boitier.height = 6000;
    std::string erreur;
    const auto id = c->addPhoto(boitier, &erreur);
    ASSERT_TRUE(id) << erreur;
    r = *c->photoById(*id);
    vue->setPhoto(r);
    // setCurrentIndex() moves the combo and activated tells the panel that a user did it. Both are
    // needed to imitate a click.
    pe().reglagesDetail.modeBruit->setCurrentIndex(2);
    emit pe().reglagesDetail.modeBruit->activated(2);
    engine::DetailSettings d = stockes().detail;
    EXPECT_TRUE(d.profiledNoise);
    EXPECT_EQ(d.profiledMaker, "Marque");
    EXPECT_EQ(d.profiledModel, "Modèle X");
    EXPECT_EQ(d.profiledIso, 3200);
    EXPECT_EQ(d.profiledLongEdge, 6000);
    pe().reglagesDetail.modeBruit->setCurrentIndex(0);
    emit pe().reglagesDetail.modeBruit->activated(0);
    d = stockes().detail;
    EXPECT_FALSE(d.profiledNoise);
    EXPECT_TRUE(d.profiledMaker.empty());
    EXPECT_TRUE(d.profiledModel.empty());
    EXPECT_EQ(d.profiledIso, 0);
    EXPECT_EQ(d.profiledLongEdge, 0);
    // Two changes give two entries although their labels are the same: consecutive steps with one
    // name are not merged here.
    EXPECT_EQ(etapes(), std::vector<std::string>({"Réduction de bruit", "Réduction de bruit"}));
    // No measured profile for this camera: the third mode is unavailable.
    EXPECT_TRUE(pe().reglagesDetail.modeBruit->toolTip().contains(QStringLiteral("indisponible pour cet appareil")));
}

TEST_F(PanneauTest, TheSensorAberrationBoxFollowsTheDemosaic) {
    struct Cas {
        const char* texte;
        bool actif, coche;
    };
    // The box mirrors the demosaic name: a "-ca" ending means checked, and "menon" without it
    // leaves the box available but clear. For "ahd" and "auto" it is both disabled and clear.
    for (const Cas& cas : {Cas{"menon", true, false}, Cas{"menon-ca", true, true}, Cas{"rcd-ca", true, true},
                           Cas{"ahd", false, false}, Cas{"auto", false, false}}) {
        SCOPED_TRACE(cas.texte);
        engine::DevelopParams p;
        p.demosaic = cas.texte;
        vue->session().params() = p;
        vue->panneauEdition().montrerReglages();
        EXPECT_EQ(pe().reglagesDetail.caCapteur->isEnabled(), cas.actif);
        EXPECT_EQ(pe().reglagesDetail.caCapteur->isChecked(), cas.coche);
    }
    vue->session().params() = engine::DevelopParams();
    vue->panneauEdition().montrerReglages();
    // Unlike the combos, a check box emits toggled from setChecked() when its state changes, so no
    // signal has to be sent by hand. The box adds or removes the "-ca" ending: "menon-ca" when on,
    // "menon" when off.
    pe().reglagesDetail.caCapteur->setChecked(true);
    EXPECT_EQ(stockes().demosaic, "menon-ca");
    pe().reglagesDetail.caCapteur->setChecked(false);
    EXPECT_EQ(stockes().demosaic, "menon");
    EXPECT_EQ(etapes(), std::vector<std::string>({"Correction AC du capteur", "Correction AC du capteur"}));
}

// Loading settings checks the button from code, which must update the dependent rows without
// writing history. click() also emits clicked, as a user's press does, and that has to commit a
// step.
TEST_F(PanneauTest, BlackAndWhiteCommitsOnlyOnUserClicks) {
    auto* nb = qobject_cast<QToolButton*>(pe().noirEtBlanc);
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(nb->objectName(), QStringLiteral("traitementNoirEtBlanc"));
    EXPECT_EQ(nb->size(), QSize(48, 24));
    EXPECT_TRUE(pe().profil.ligneProfil->isAncestorOf(nb));
    // Loaded settings: the dependants follow, no history.
    engine::DevelopParams p;
    p.bwEnabled = true;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    EXPECT_TRUE(nb->isChecked());
    EXPECT_FALSE(pe().ligne("saturation")->isEnabled());
    EXPECT_FALSE(pe().ligne("vibrance")->isEnabled());
    EXPECT_TRUE(etapes().empty());
    // The button is checked from the loaded settings, so the first click turns black and white off
    // and frees the rows, and the second turns it on again.
    nb->click();
    EXPECT_TRUE(pe().ligne("saturation")->isEnabled());
    EXPECT_FALSE(stockes().bwEnabled);
    nb->click();
    EXPECT_TRUE(stockes().bwEnabled);
    EXPECT_FALSE(pe().ligne("vibrance")->isEnabled());
    EXPECT_EQ(etapes(), std::vector<std::string>({"Noir et blanc", "Noir et blanc"}));
}

TEST_F(PanneauTest, TheRenderCurveEnablesItsSigmoidRows) {
    pe().courbe.courbes->terminerContenus();
    EXPECT_FALSE(pe().ligne("renderCurve.sigmoidContrast")->isEnabled());
    EXPECT_FALSE(pe().ligne("renderCurve.sigmoidSkew")->isEnabled());
    // The row shows its default of 1.5 even while it is disabled.
    EXPECT_EQ(pe().ligne("renderCurve.sigmoidContrast")->value(), 1.5);
    // Index 1 is the sigmoid mode: it enables the contrast and skew rows, and index 0 disables
    // them again.
    pe().courbe.rendu->setCurrentIndex(1);
    emit pe().courbe.rendu->activated(1);
    EXPECT_TRUE(pe().ligne("renderCurve.sigmoidContrast")->isEnabled());
    EXPECT_TRUE(pe().ligne("renderCurve.sigmoidSkew")->isEnabled());
    EXPECT_EQ(stockes().renderCurveMode, 1);
    pe().courbe.rendu->setCurrentIndex(0);
    emit pe().courbe.rendu->activated(0);
    EXPECT_FALSE(pe().ligne("renderCurve.sigmoidSkew")->isEnabled());
    EXPECT_EQ(stockes().renderCurveMode, 0);
    EXPECT_EQ(etapes(), std::vector<std::string>({"Courbe de rendu", "Courbe de rendu"}));

    // The curve header's double-click reset is a step of its own.
    ASSERT_TRUE(pe().courbe.sectionCourbe->reinitAuDoubleClic);
    // The signal is emitted directly; the assertion before it checks that the header is set to
    // react to a double-click at all.
    emit pe().courbe.sectionCourbe->resetRequested();
    EXPECT_EQ(etapes().back(), "Réinitialiser Courbe");
}

TEST_F(PanneauTest, TheHdrHeadroomIsNeverAHistoryStep) {
    EXPECT_FALSE(pe().profilHdr.caseHdr->isEnabled());
    EXPECT_FALSE(pe().profilHdr.reserveHdr->isEnabled());
    EXPECT_TRUE(pe().profilHdr.infoHdr->text().startsWith(QStringLiteral("Aperçu HDR indisponible")));
    pe().profilHdr.reserveHdr->setEnabled(true);  // as the proof hooks may
    montrerTons();
    pe().profilHdr.reserveHdr->show();
    glisser(pe().profilHdr.reserveHdr, 30);
    // The headroom is kept by the display-aids tool and not in the photo's settings. The drag must
    // therefore change it there and leave the history empty.
    EXPECT_NE(vue->outil<OutilAidesAffichage>().edr().reserveIL(), 1.0);
    EXPECT_TRUE(etapes().empty());
}

TEST_F(PanneauTest, GrainPresetsComboAndFilmSuggestion) {
    // The table's values follow the order of the rows listed below: amount, size, frequency,
    // tonal, chroma. For entry 3 that is 35, 30, 55, 65 and 0.
    const auto& table = presetsGrain();
    EXPECT_STREQ(table[3].nom, "Grain moyen, Tri-X 400");
    EXPECT_EQ(table[3].valeurs, (std::array<double, 5>{35, 30, 55, 65, 0}));
    EXPECT_EQ(pe().film.presetGrain->count(), 8);
    EXPECT_EQ(pe().film.presetGrain->itemText(0), QStringLiteral("Personnalisé"));
    EXPECT_EQ(pe().film.presetGrain->itemText(7), QStringLiteral("Grain marqué, TMAX 3200"));

    // Rows set by hand show the preset they match.
    SliderRow* lignes[] = {pe().ligne("grain.amount"), pe().ligne("grain.size"), pe().ligne("grain.frequency"),
                           pe().ligne("grain.tonal"), pe().ligne("grain.chroma")};
    // The combo is matched again as the rows report their values, so it reaches the Tri-X name
    // once all five agree with table[3].
    for (int i = 0; i < 5; ++i) {
        lignes[i]->setValue(table[3].valeurs[std::size_t(i)]);
        emit lignes[i]->valueChanged(lignes[i]->value());
    }
    EXPECT_EQ(pe().film.presetGrain->currentText(), QStringLiteral("Grain moyen, Tri-X 400"));
    // Chroma goes from 0 to 1 and the other four still match. One differing row is enough to fall
    // back to "Personnalisé" at index 0.
    lignes[4]->setValue(1);
    emit lignes[4]->valueChanged(1);
    EXPECT_EQ(pe().film.presetGrain->currentIndex(), 0);

    // "Personnalisé" changes nothing; a preset sets the five rows, one step.
    emit pe().film.presetGrain->activated(0);
    EXPECT_TRUE(etapes().empty());
    EXPECT_EQ(lignes[4]->value(), 1);
    emit pe().film.presetGrain->activated(6);
    EXPECT_EQ(etapes(), std::vector<std::string>({"Grain"}));
    // The chroma row stood at 1 and is back at 0: a preset overwrites all five rows, including
    // those it sets to zero.
    EXPECT_EQ(stockes().grain, (engine::Grain{55, 45, 60, 70, 0}));
    EXPECT_EQ(pe().film.presetGrain->currentIndex(), 6);

    // The preset matched to a black-and-white film by its name.
    struct Cas {
        const char* film;
        int rang;
    };
    for (const Cas& cas : {Cas{"Kodak T-MAX 3200", 6}, Cas{"Ilford Delta 3200", 5}, Cas{"Fuji Neopan 1600", 5},
                           Cas{"Kodak TRI-X 400", 3}, Cas{"Ilford HP5 Plus", 4}, Cas{"Fuji ACROS 100", 1},
                           Cas{"Agfa APX 100", 1}, Cas{"Ilford Pan F Plus", 1}, Cas{"Ilford Delta 100", 1},
                           Cas{"Ilford SFX", 3}}) {
        // Ranks count from the start of the table, where 3 is the Tri-X entry, while the combo has
        // "Personnalisé" in front: T-MAX 3200 is rank 6 here and item 7 there. The speed can
        // decide between films of one name, as Delta 3200 gives 5 and Delta 100 gives 1, yet HP5
        // and SFX are matched without one.
        EXPECT_EQ(presetGrainPourFilm(QString::fromUtf8(cas.film)), cas.rang) << cas.film;
    }
    // No film chosen: nothing offered.
    vue->outil<OutilPresets>().majSuggestionGrain();
    EXPECT_TRUE(pe().film.suggestionGrain->isHidden());
    EXPECT_EQ(pe().film.suggestionGrainIndex, -1);
}

TEST_F(PanneauTest, AChosenFilmIsStoredAtFullStrength) {
    engine::DevelopParams p;
    // A leftover strength of 40 makes the reset visible: choosing a film must store 100 rather
    // than keep this value.
    p.filmSim.strength = 40;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    EXPECT_TRUE(pe().ligne("filmSim.strength")->isHidden());
    emit pe().film.films->lookChosen(QStringLiteral("couleur/portra-400"), QStringLiteral("Portra 400"));
    EXPECT_EQ(stockes().filmSim.clut, "couleur/portra-400");
    EXPECT_EQ(stockes().filmSim.strength, 100);
    emit pe().film.films->lookChosen(QString(), QString());
    EXPECT_EQ(stockes().filmSim.clut, "");
    EXPECT_EQ(etapes(), std::vector<std::string>({"Simulation de film", "Simulation de film"}));
    // Hovering with no photo shows nothing.
    vue->clearPhoto();
    emit pe().film.films->lookHovered(QStringLiteral("couleur/portra-400"));
    // The hover preview is an optional set of parameters next to the stored ones. It must stay
    // empty here, since there is no photo to apply it to.
    EXPECT_FALSE(vue->session().paramsApercu().has_value());
}

TEST_F(PanneauTest, TargetedRowsEditOnlyTheSelectedCorrection) {
    vue->construction().terminerLignes(QStringLiteral("edition-couleur-ciblee"));  // made after the first frame
    EXPECT_EQ(pe().ciblee.aideCiblee->text(), QStringLiteral("Aucune correction ciblée."));
    // With no correction in the list the row has nothing to write to, and collecting must not
    // create an entry for it.
    pe().ligne("targetedColor.hueShift")->setValue(40);
    vue->panneauEdition().lireReglages();
    EXPECT_TRUE(vue->session().params().targetedColors.empty());
    EXPECT_EQ(pe().ligne("targetedColor.hueRange")->value(), 30);
    pe().ligne("targetedColor.hueRange")->setValue(-5);
    EXPECT_EQ(pe().ligne("targetedColor.hueRange")->value(), 1);  // never below 1

    engine::DevelopParams p;
    // Two default corrections: the first stays unnamed and is shown by its position counted from
    // 1, "Correction 1", with the skin-tone suffix added; the second shows its own name.
    p.targetedColors.resize(2);
    p.targetedColors[1].name = "Ciel";
    p.targetedColors[0].skin = true;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    ASSERT_EQ(pe().ciblee.listeCiblees->count(), 2);
    EXPECT_EQ(pe().ciblee.listeCiblees->item(0)->text(), QStringLiteral("Correction 1  ·  tons chair"));
    EXPECT_EQ(pe().ciblee.listeCiblees->item(1)->text(), QStringLiteral("Ciel"));
    EXPECT_FALSE(pe().ciblee.isolerPlage->isEnabled()) << "nothing selected";
    // The visible rows depend on the selected correction's skin flag: entry 0 shows uniHue and
    // hides hueShift, entry 1 the reverse.
    pe().ciblee.listeCiblees->setCurrentRow(0);
    EXPECT_TRUE(pe().ligne("targetedColor.hueShift")->isHidden()) << "skin tones are evened out, not shifted";
    EXPECT_FALSE(pe().ligne("targetedColor.uniHue")->isHidden());
    pe().ciblee.listeCiblees->setCurrentRow(1);
    EXPECT_EQ(vue->outil<OutilCouleur>().cibleeSelectionnee(), 1);
    EXPECT_EQ(pe().ciblee.aideCiblee->text(), QStringLiteral("2 corrections ciblées."));
    EXPECT_FALSE(pe().ligne("targetedColor.hueShift")->isHidden());
    EXPECT_TRUE(pe().ligne("targetedColor.uniHue")->isHidden());
    pe().ligne("targetedColor.satShift")->setValue(-25);
    vue->panneauEdition().lireReglages();
    // The rows are shared by all corrections, so collecting must write to the selected index
    // alone: entry 1 takes -25 and entry 0 keeps 0.
    EXPECT_EQ(vue->session().params().targetedColors[1].satShift, -25);
    EXPECT_EQ(vue->session().params().targetedColors[0].satShift, 0);
    pe().ciblee.isolerPlage->setChecked(true);
    // targetedIsolation holds the index of the isolated correction, and -1 when none is isolated.
    EXPECT_EQ(vue->session().params().targetedIsolation, 1);
    pe().ciblee.isolerPlage->setChecked(false);
    vue->panneauEdition().lireReglages();
    EXPECT_EQ(vue->session().params().targetedIsolation, -1);
    pe().ciblee.isolerPlage->setChecked(true);
    // Deletes entry 1, the last one, while it is both selected and isolated. One correction
    // remains and the selection moves to index 0, so it never points past the end of the list.
    pe().ciblee.supprimerCiblee->click();
    EXPECT_EQ(stockes().targetedColors.size(), 1u);
    EXPECT_EQ(vue->outil<OutilCouleur>().cibleeSelectionnee(), 0);
    EXPECT_EQ(etapes().back(), "Couleur ciblée");
}

TEST_F(PanneauTest, HarmonisationPagesFollowTheComboWithoutAStep) {
    vue->construction().terminerLignes(QStringLiteral("edition-harmonisation"));  // made after the first frame
    EXPECT_EQ(pe().harmonisation.pagesHarmonisation->currentIndex(), 0);
    // The pages follow the combo's index itself, so setCurrentIndex() without activated is enough.
    // Changing the page is navigation and stores nothing.
    pe().harmonisation.modeHarmonisation->setCurrentIndex(1);
    EXPECT_EQ(pe().harmonisation.pagesHarmonisation->currentIndex(), 1);
    EXPECT_TRUE(etapes().empty());
    auto* s = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(QStringLiteral("edition-harmonisation")));
    const QString aide = s->header()->toolTip();
    EXPECT_TRUE(aide.contains(QStringLiteral("«\u00a0Normaliser\u00a0» égalise")));
    EXPECT_TRUE(aide.contains(QStringLiteral("choisissez\u00a0; ")));
}

TEST_F(PanneauTest, TheDepthSubSectionsOpenOneAtATime) {
    vue->construction().avancerTout(true);
    const QStringList noms = {"profondeur-flou", "profondeur-lumiere", "profondeur-atmosphere"};
    QList<CollapsibleSection*> sous;
    for (const QString& n : noms) {
        auto* s = vue->findChild<CollapsibleSection*>(n);
        ASSERT_NE(s, nullptr) << n.toStdString();
        sous << s;
        // Closes each sub-section first, so the checks below do not depend on which ones start
        // open.
        s->setExpanded(false);
    }
    sous[0]->setExpanded(true);
    sous[2]->setExpanded(true);
    EXPECT_FALSE(sous[0]->isExpanded());
    EXPECT_TRUE(sous[2]->isExpanded());
    // Closing the open one leaves all three closed: at most one may be open, but none has to be.
    sous[2]->setExpanded(false);
    for (auto* s : sous) EXPECT_FALSE(s->isExpanded());
    // The head holds the hidden thumbnail, then the depth-light pad.
    auto* tete = vue->findChild<QWidget*>(QStringLiteral("profondeurTete"));
    ASSERT_NE(tete, nullptr);
    // Stops the test if the count differs, because the lines below dereference items 0 and 1 of
    // this layout.
    ASSERT_EQ(tete->layout()->count(), 2);
    EXPECT_TRUE(tete->layout()->itemAt(0)->widget()->isHidden());
    EXPECT_NE(qobject_cast<PaveLumiere*>(tete->layout()->itemAt(1)->widget()), nullptr);
}

}  // namespace
}  // namespace vantorel
