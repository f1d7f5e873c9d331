// The portrait section of the edit page with a face detector double: its
// widgets and categories, one analysis per first raise and none after a
// photo without faces, a closed mouth, errors, cancel while the detector
// runs, a result for another photo dropped, the proof log.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <fstream>

#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "engine/model/develop_json.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/selections_ia/zones_ia.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// The no-break space that French typography puts before a colon. It fills the %1 of the teeth
// tooltip, where an ordinary space would make the exact comparison fail.
const QString kNbPortrait = QStringLiteral("\u00a0");

// `visages` hand-made faces side by side on the analysed picture, mouths
// closed unless `ouverte`; may find none, fail, or be held until released.
class DetecteurPortraitDouble final : public ai::DetecteurVisage {
public:
    // The switches and counters are atomic because the test thread sets and reads them while
    // detecter() runs on another thread, possibly inside its waiting loop.
    std::atomic<int> appels{0};
    std::atomic<int> visages{2};
    std::atomic<bool> ouverte{false};
    std::atomic<bool> echoue{false};
    std::atomic<bool> retenir{false};
    std::atomic<bool> tenu{false};  // a call is being held
    // The call is counted and marked as held before the loop, so a test that sets retenir and then
    // waits for tenu knows the analysis is inside the detector and can act in the middle of it.
    // The cancel state is not looked at here: a cancelled call still hands back its faces, and the
    // page has to drop them.
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* sortie, std::string* erreur, int maxVisages) override {
        ++appels;
        tenu = true;
        while (retenir) QThread::msleep(2);
        tenu = false;
        // Cleared before the failure branch, so a failed call leaves no faces from an earlier one
        // in the caller's list.
        sortie->clear();
        if (echoue) {
            if (erreur) *erreur = "inférence du détecteur\u00a0: panne";
            return false;
        }
        // Read once, so the placing of the faces and the loop bound agree even if a test changes
        // the count meanwhile.
        const int n = visages;
        for (int i = 0; i < n && i < maxVisages; ++i) {
            tests::FormeVisage f;
            // One face sits in the middle, two at a quarter and three quarters of the width: on a
            // plane 300 wide the centres are 75 and 225, with about 36 on each side, so the boxes
            // do not touch. A third face would be centred at 1.25 widths, outside the picture.
            f.cx = (n == 1 ? 0.5f : 0.25f + 0.5f * float(i)) * float(rgb.width);
            f.cy = 0.5f * float(rgb.height);
            f.demiLargeur = 0.12f * float(rgb.width);
            f.demiHauteur = 0.3f * float(rgb.height);
            // The two openings are meant to fall on either side of the page's open or closed
            // decision: the tests expect 0.02 to read as a closed mouth and 0.3 as an open one.
            f.ouverture = ouverte ? 0.3f : 0.02f;
            ai::Visage v = tests::visageSynthetique(f);
            // The box is written after the synthetic landmarks, from the same centre and half
            // sizes, so it encloses exactly the shape that was asked for. The hair double below
            // takes its rows and columns from it.
            v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
            v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
            v.score = 0.9f;
            sortie->push_back(v);
        }
        return true;
    }
};

// Hair over the top third of the face box, or a failure.
class CheveuxPortraitDouble final : public ai::SegmenteurCheveux {
public:
    std::atomic<bool> echoue{false};
    std::atomic<int> appels{0};
    // The output is reset before anything else, so a failure returns an empty mask and not the one
    // of the previous face. The options are ignored.
    bool masqueCheveux(const ai::PlanF32& rgb, const ai::Visage& v, const ai::OptionsCheveux&,
                       ai::MasqueCheveux* sortie, std::string* erreur) override {
        ++appels;
        *sortie = ai::MasqueCheveux{};
        if (echoue) {
            if (erreur) *erreur = "détourage\u00a0: panne";
            return false;
        }
        // One channel the size of the whole plane, not of the face box, and zero outside the hair.
        sortie->masque = {rgb.width, rgb.height, 1, std::vector<float>(std::size_t(rgb.width) * rgb.height, 0.0f)};
        // The top third of the box: for a box of about 40 to 160 on a plane 200 high, that is
        // roughly rows 40 to 80. The bounds test in the loop matters when a box reaches past the
        // picture, since the index would otherwise land in another row or outside the vector.
        for (int y = int(v.haut); y < int(v.haut + (v.bas - v.haut) / 3); ++y)
            for (int x = int(v.gauche); x < int(v.droite); ++x)
                if (x >= 0 && y >= 0 && x < rgb.width && y < rgb.height)
                    sortie->masque.data[std::size_t(y) * rgb.width + x] = 1;
        sortie->scoreRecadrage = 0.9f;
        return true;
    }
};

// Hands the doubles to the analysis in place of real models. It reports each model as present
// whatever the store holds, so a missing face model is simulated through sansModele alone, and a
// missing hair model by leaving cheveuxDouble empty.
class FabriquePortrait final : public ai::FabriqueOutilsIA {
public:
    // The same object is returned for each request, so its call count adds up over several
    // analyses and a test can steer a run that has already begun.
    std::shared_ptr<DetecteurPortraitDouble> detecteur = std::make_shared<DetecteurPortraitDouble>();
    std::shared_ptr<CheveuxPortraitDouble> cheveuxDouble;  // none: the built-in answer
    std::atomic<bool> sansModele{false};
    std::shared_ptr<ai::SegmenteurCheveux> cheveux(const ai::ModelStore& store, std::string* erreur,
                                                   const std::atomic<bool>* annule) override {
        if (cheveuxDouble) return cheveuxDouble;
        return FabriqueOutilsIA::cheveux(store, erreur, annule);
    }
    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    // With sansModele set, the answer is null plus a message, and FailuresAreShownAndChangeNothing
    // expects that message word for word in the status label.
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string* erreur,
                                                         const std::atomic<bool>*) override {
        if (sansModele) {
            if (erreur) *erreur = "Les modèles du visage ne sont pas installés.";
            return nullptr;
        }
        return detecteur;
    }
};

class PortraitSection : public arl_dev::DevTest {
protected:
    // The reserve is emptied before the factory goes in, so that the tools used by a test come
    // from this fixture and not from one that ran earlier.
    void SetUp() override {
        DevTest::SetUp();
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
    }
    // The order matters. A detector still held would spin for ever, so it is released first; then
    // the running analysis ends, the view goes, and only then is the factory uninstalled, because
    // the installed pointer refers to a member of this fixture.
    void TearDown() override {
        fabrique.detecteur->retenir = false;
        if (vue) arl_dev::attendre([&] { return !vue->outil<OutilPortrait>().analysePortraitEnCours(); });
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
    }
    // The original holds just the three letters "raw", so it gives no usable picture; base()
    // supplies the pixels. The record starts from default develop settings, which means no faces
    // and all portrait sliders at rest.
    PhotoRecord ajouter(const char* nom) {
        const std::string original = dossier.file(nom);
        std::ofstream(original, std::ios::binary) << "raw";
        return photo(*c, original, engine::toJson(engine::DevelopParams{}));
    }
    // Opens the page on a fresh photo and brings it to the state in which an analysis can start. A
    // test that calls it again resets the view first, as the hair test does, because the catalogue
    // and the record are replaced before the new view is made.
    void ouvrir() {
        c = catalogue();
        r = ajouter("a.dng");
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        // The section, made after the first frame, is there.
        vue->construction().avancerTout(true);
        base();
    }
    // Stands in for the first render: a uniform grey image of 300 by 200 with three values per
    // pixel. The wait comes first, so that a load still in progress cannot finish later and
    // disturb the buffer. A failed ASSERT here leaves only this helper, and the calling test goes
    // on.
    void base() {
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        auto b = std::make_shared<ImageBuffer>();
        b->width = 300, b->height = 200;
        b->pixels.assign(300 * 200 * 3, 20000);
        vue->scheduler().base() = b;
    }
    // Looks up a child by object name and type, and gives null when no child has both. The QWidget
    // default is enough for tests of visibility, state or tooltip.
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    // With fin false this is a drag still under way: the value moves but editingFinished is not
    // sent. The last move of a gesture passes true, which is what commits it.
    void glisser(const char* nom, double v, bool fin = true) {
        auto* s = w<SliderRow>(nom);
        ASSERT_NE(s, nullptr) << nom;
        s->syncFromSpin(v);
        if (fin) emit s->editingFinished();
    }
    // Waits for the analysis flag to fall, then turns the event loop once more so that queued
    // updates of the labels and buttons are in place before the checks. It also succeeds at once
    // when no analysis was started, so it does not prove that one ran.
    bool fini() {
        const bool ok = arl_dev::attendre([&] { return !vue->outil<OutilPortrait>().analysePortraitEnCours(); });
        QCoreApplication::processEvents();
        return ok;
    }
    QString info() const { return w<QLabel>("portraitInfo")->text(); }
    engine::DevelopParams& params() { return vue->session().params(); }
    // Counts the history steps with this label, after waiting for the session's pending writes,
    // without which a step could be missed. It reads the history of r, the photo opened first,
    // even when the view has since moved to another one.
    int etapes(const std::string& libelle) {
        int n = 0;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& h : c->developHistory(r.id, 100)) n += h.label == libelle;
        return n;
    }

    // Declared before the view, hence destroyed after it, since the view's analysis may still use
    // the factory and its doubles.
    FabriquePortrait fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(PortraitSection, NineSlidersInFourCategoriesMarkedWhenChanged) {
    ouvrir();
    ASSERT_NE(w("portraitSection"), nullptr);
    struct Ligne {
        const char* nom;
        const char* libelle;
        int categorie;
    };
    const Ligne lignes[] = {
        {"portraitLissage", "Lissage de la peau", 0},       {"portraitBrillance", "Atténuer la brillance", 0},
        {"portraitImperfections", "Effacer les imperfections", 0}, {"portraitEclairer", "Éclairer le visage", 3},
        {"portraitBlancYeux", "Blanchir les yeux", 1},      {"portraitIris", "Renforcer l'iris", 1},
        {"portraitDents", "Blanchir les dents", 2},         {"portraitCernes", "Atténuer les cernes", 1},
        {"portraitYeuxRouges", "Corriger les yeux rouges", 1},
    };
    auto* categorie = w<QComboBox>("portraitCategorie");
    ASSERT_NE(categorie, nullptr);
    ASSERT_EQ(categorie->count(), 4);
    // Going down from 3 makes each step a real change of index for a box that starts at 0;
    // beginning with 0 would set the index it already has.
    for (int c = 3; c >= 0; --c) {
        categorie->setCurrentIndex(c);
        for (const Ligne& l : lignes) {
            auto* s = w<SliderRow>(l.nom);
            ASSERT_NE(s, nullptr) << l.nom;
            // isHidden() reads the widget's own flag, so the result does not depend on whether a
            // parent panel is shown or folded.
            EXPECT_EQ(s->isHidden(), l.categorie != c) << l.nom << " in category " << c;
        }
    }
    EXPECT_TRUE(w("portraitArreter")->isHidden());
    EXPECT_EQ(w<QPushButton>("portraitAnalyser")->text(), QStringLiteral("Analyser le visage"));
    EXPECT_EQ(info(), QStringLiteral("Un curseur lance l'analyse du visage, en local."));
    // The teeth on a photo never analysed: enabled, and the category marked.
    EXPECT_TRUE(w("portraitDents")->isEnabled());
    // Set before the slider moves, because that move launches the analysis. With the default two
    // closed mouths the teeth slider would end up disabled; with no face it stays usable and the
    // value 30 can be checked.
    fabrique.detecteur->visages = 0;
    glisser("portraitDents", 30);
    ASSERT_TRUE(fini());
    EXPECT_EQ(params().portrait.dents, 30);
    EXPECT_EQ(etapes("Portrait"), 1);
    // Only the teeth value changed, so the mark belongs to the mouth alone and the other three
    // names must be bare.
    const QStringList attendus = {QStringLiteral("Peau"), QStringLiteral("Yeux"), QStringLiteral("Bouche (modifié)"),
                                  QStringLiteral("Visage")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(categorie->itemText(i), attendus[i]);
}

TEST_F(PortraitSection, FirstRaiseAnalysesOnceKeepsTheSlidersAndStoresTheFaces) {
    ouvrir();
    // Holding the detector from the start keeps the first analysis open while the sliders go on
    // moving.
    fabrique.detecteur->retenir = true;
    glisser("portraitLissage", 5, false);
    EXPECT_TRUE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detecteur->tenu.load(); }));
    // These moves land during the analysis. They must not queue a second one, and their values, 12
    // and 7, must survive when the result is written: a result applied over settings copied at
    // launch would bring back 5 and 0.
    glisser("portraitLissage", 12, false);
    glisser("portraitBrillance", 7);
    EXPECT_FALSE(w("portraitArreter")->isHidden());
    EXPECT_FALSE(w("portraitAnalyser")->isEnabled());
    fabrique.detecteur->retenir = false;
    ASSERT_TRUE(fini());
    EXPECT_EQ(fabrique.detecteur->appels, 1);
    // A reference, not a copy: the checks after the second analysis read the new face data through
    // it, so the session's settings object has to stay in place.
    const engine::DevelopParams::Portrait& p = params().portrait;
    EXPECT_EQ(p.visages, 2);
    EXPECT_FALSE(p.boucheOuverte);
    EXPECT_EQ(p.lissage, 12);
    EXPECT_EQ(p.brillance, 7);
    EXPECT_GT(p.peau.width, 0);
    // The duration varies from run to run, so the pattern fixes only its form, one decimal. The
    // hair sentence is there because this test leaves cheveuxDouble empty.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Visages analysés\u00a0: 2 en \\d+\\.\\d s\\. Cheveux non détourés "
                                                  "\\(modèle de détourage absent\\)\\. Bouche fermée\\.$"))
                    .match(info())
                    .hasMatch())
        << info().toStdString();
    EXPECT_EQ(etapes("Portrait · analyse du visage"), 1);
    EXPECT_EQ(w<QPushButton>("portraitAnalyser")->text(), QStringLiteral("Analyser de nouveau"));
    // A closed mouth: the teeth slider is off and says why.
    EXPECT_FALSE(w("portraitDents")->isEnabled());
    EXPECT_EQ(w("portraitDents")->toolTip(),
              QStringLiteral("Bouche fermée sur cette photo%1: le curseur est sans effet.").arg(kNbPortrait));
    // Faces known: later moves analyse nothing.
    glisser("portraitLissage", 0);
    // Again a raise from zero, like the move that launched the first analysis, but the stored
    // faces now make it unnecessary and the call count stays at 1.
    glisser("portraitLissage", 20);
    EXPECT_FALSE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    EXPECT_EQ(fabrique.detecteur->appels, 1);
    // A re-analysis keeps the sliders and replaces the face data.
    fabrique.detecteur->visages = 1;
    // Both answers differ from the first run, two faces with closed mouths, so old face data left
    // in place would show in either check.
    fabrique.detecteur->ouverte = true;
    w<QPushButton>("portraitAnalyser")->click();
    ASSERT_TRUE(fini());
    EXPECT_EQ(p.visages, 1);
    EXPECT_TRUE(p.boucheOuverte);
    EXPECT_EQ(p.lissage, 20);
    EXPECT_TRUE(w("portraitDents")->isEnabled());
    EXPECT_FALSE(info().contains(QStringLiteral("Bouche fermée")));
}

// Each portrait slider is declared under its zone once; after an analysis a
// move tints that zone from the face rasters, before it nothing is shown.
TEST_F(PortraitSection, SlidersShowTheirFaceZones) {
    ouvrir();
    // Only the size counts here. The pixels are left unset, and the checks below read the overlay,
    // not this picture.
    arl_dev::poserImageAffichee(*vue, QImage(300, 200, QImage::Format_RGB32));
    vue->declarerZonesIA();
    const std::pair<const char*, const char*> lignes[] = {
        {"portraitLissage", "Peau"},         {"portraitBrillance", "Peau"},  {"portraitImperfections", "Peau"},
        {"portraitEclairer", "Visage"},      {"portraitBlancYeux", "Blanc des yeux"}, {"portraitIris", "Iris"},
        {"portraitDents", "Dents"},          {"portraitCernes", "Cernes"},   {"portraitYeuxRouges", "Pupilles"},
    };
    for (const auto& [nom, zone] : lignes) {
        // Counts the declarations for this slider: 0 means that it was forgotten, 2 that it was
        // declared again.
        int n = 0;
        for (const ZoneCurseur& z : vue->outil<OutilSelectionsIA>().zonesCurseurs())
            if (z.curseur == w<SliderRow>(nom)) {
                ++n;
                EXPECT_EQ(z.nom, QString::fromUtf8(zone)) << nom;
                EXPECT_FALSE(z.avis) << nom;
            }
        EXPECT_EQ(n, 1) << nom;
    }
    OutilSelectionsIA& sel = vue->outil<OutilSelectionsIA>();
    // Sends the signal alone, without moving the slider, to ask for the zone while there is no
    // raster to draw it from.
    emit w<SliderRow>("portraitEclairer")->valueChanged(10);
    EXPECT_FALSE(sel.zoneVisible()) << "no face data yet";

    glisser("portraitLissage", 5);
    ASSERT_TRUE(fini());
    ASSERT_GT(params().portrait.peau.width, 0);
    // Clears whatever the move to 5 may have left on screen, so a zone that is visible afterwards
    // comes from the next signal.
    vue->outil<OutilSelectionsIA>().retirerZone(true);
    emit w<SliderRow>("portraitLissage")->valueChanged(6);
    ASSERT_TRUE(sel.zoneVisible());
    EXPECT_EQ(sel.texteZone(), "Peau");
    const QImage& calque = vue->outil<OutilSelectionsIA>().imageZone();
    ASSERT_FALSE(calque.isNull());
    // Counts the pixels with some opacity. None would mean an empty overlay, and all of them a
    // wash over the whole photo instead of the skin.
    int teintes = 0;
    for (int y = 0; y < calque.height(); ++y)
        for (int x = 0; x < calque.width(); ++x) teintes += qAlpha(calque.pixel(x, y)) > 0;
    EXPECT_GT(teintes, 0) << "the skin raster tints part of the photo";
    EXPECT_LT(teintes, calque.width() * calque.height()) << "and not all of it";
}

TEST_F(PortraitSection, TheHairTextSaysWhetherTheSegmenterWasThere) {
    struct Cas {
        const char* nom;
        bool segmenteur, echoue;
        const char* texte;  // after the count and time; empty: no hair text
    };
    const Cas cas[] = {
        {"no segmenter", false, false, " Cheveux non détourés (modèle de détourage absent)."},
        {"segmenter fails", true, true, " Cheveux non détourés sur cette photo."},
        {"hair matted", true, false, ""},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fabrique.cheveuxDouble.reset();
        if (k.segmenteur) fabrique.cheveuxDouble = std::make_shared<CheveuxPortraitDouble>();
        if (k.segmenteur) fabrique.cheveuxDouble->echoue = k.echoue;
        // With open mouths no "Bouche fermée." follows the hair text, so the pattern can demand
        // that the message ends there.
        fabrique.detecteur->ouverte = true;
        vue.reset();
        ouvrir();
        vue->outil<OutilPortrait>().lancerAnalysePortrait();
        ASSERT_TRUE(fini());
        // The expected text is escaped because its parentheses and full stops have a meaning in a
        // pattern. For the empty text, the closing $ is what proves that nothing about hair was
        // added.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Visages analysés\u00a0: 2 en \\d+\\.\\d s\\.") +
                                       QRegularExpression::escape(QString::fromUtf8(k.texte)) + QStringLiteral("$"))
                        .match(info())
                        .hasMatch())
            << info().toStdString();
        if (k.segmenteur) EXPECT_EQ(fabrique.cheveuxDouble->appels, 2);  // once per face
    }
}

TEST_F(PortraitSection, NoFaceStopsTheAutomaticLaunchButNotTheButton) {
    ouvrir();
    fabrique.detecteur->visages = 0;
    glisser("portraitLissage", 5);
    ASSERT_TRUE(fini());
    EXPECT_EQ(info(), QStringLiteral("Aucun visage trouvé sur cette photo."));
    EXPECT_EQ(params().portrait.visages, 0);
    EXPECT_EQ(etapes("Portrait · analyse du visage"), 0);
    // One further raise of the same slider and a first raise of another: neither may search again,
    // because the photo is already known to have no face.
    glisser("portraitLissage", 9);
    glisser("portraitIris", 9);
    EXPECT_FALSE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    EXPECT_EQ(fabrique.detecteur->appels, 1);
    w<QPushButton>("portraitAnalyser")->click();
    // Checked before fini(), as the click has to start the run at once; afterwards the flag is
    // down again.
    EXPECT_TRUE(vue->outil<OutilPortrait>().analysePortraitEnCours());
    ASSERT_TRUE(fini());
    EXPECT_EQ(fabrique.detecteur->appels, 2);
}

TEST_F(PortraitSection, FailuresAreShownAndChangeNothing) {
    struct Cas {
        const char* nom;
        bool sansModele, echoue, sansBase;
        const char* texte;
    };
    const Cas cas[] = {
        {"model missing", true, false, false, "Les modèles du visage ne sont pas installés."},
        {"detector fails", false, true, false, "inférence du détecteur\u00a0: panne"},
        {"no render yet", false, false, true, "Attendez le premier rendu de la photo, puis analysez le visage."},
    };
    ouvrir();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Emptied for each case, so the factory is asked again. A detector kept from an earlier
        // case would hide sansModele.
        ai::ReserveModeles::instance()->liberer();
        fabrique.sansModele = k.sansModele;
        fabrique.detecteur->echoue = k.echoue;
        // This copy of the pointer keeps the image alive through the reset below, and it is put
        // back at the end of the pass so that the next case starts with a render.
        std::shared_ptr<ImageBuffer> gardee = vue->scheduler().base();
        if (k.sansBase) vue->scheduler().base().reset();
        vue->outil<OutilPortrait>().lancerAnalysePortrait();
        ASSERT_TRUE(fini());
        EXPECT_EQ(info(), QString::fromUtf8(k.texte));
        EXPECT_EQ(params().portrait.visages, 0);
        vue->scheduler().base() = gardee;
    }
    EXPECT_EQ(etapes("Portrait · analyse du visage"), 0);
}

TEST_F(PortraitSection, CancelDuringTheDetectionLeavesThePhotoAlone) {
    ouvrir();
    // The whole settings are compared as text, so a change to any stored value would be noticed,
    // not just one to the face data.
    const std::string avant = engine::toJson(params());
    fabrique.detecteur->retenir = true;
    vue->outil<OutilPortrait>().lancerAnalysePortrait();
    // The status counts whole seconds of quarter ticks: 2.75 s reads 2 s.
    // The ticks are the test's alone: the timer is stopped before any turns.
    QTimer* quarts = nullptr;
    // The timer has no name to look for, so it is picked out by its traits: active, 250 ms, and
    // owned by an object that is not a widget.
    for (QTimer* t : vue->findChildren<QTimer*>())
        if (t->interval() == 250 && t->isActive() && t->parent() != nullptr && !t->parent()->isWidgetType())
            quarts = t;
    ASSERT_NE(quarts, nullptr);
    quarts->stop();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detecteur->tenu.load(); }));
    // Sends the timeout signal by name, eleven times a quarter of a second, so the status is
    // tested without waiting for real time to pass.
    for (int i = 0; i < 11; ++i) QMetaObject::invokeMethod(quarts, "timeout");
    EXPECT_EQ(info(), QStringLiteral("recherche des visages… 2 s"));
    // The detector is still held, so the cancel can only be noted for now. The page says so and
    // disables the button until the call returns.
    w<QPushButton>("portraitArreter")->click();
    EXPECT_EQ(info(), QStringLiteral("Annulation en cours…"));
    EXPECT_FALSE(w("portraitArreter")->isEnabled());
    vue->outil<OutilPortrait>().majEtatPortrait();  // a refresh meanwhile keeps the cancel text
    EXPECT_EQ(info(), QStringLiteral("Annulation en cours…"));
    // The detector now returns two faces in spite of the cancel; the checks below show that they
    // reach neither the settings nor the history.
    fabrique.detecteur->retenir = false;
    ASSERT_TRUE(fini());
    EXPECT_EQ(info(), QStringLiteral("Analyse abandonnée. La photo n'a pas été modifiée."));
    EXPECT_TRUE(w("portraitArreter")->isEnabled());
    EXPECT_EQ(engine::toJson(params()), avant);
    EXPECT_EQ(etapes("Portrait · analyse du visage"), 0);
    // The cancelled photo may be analysed again.
    vue->outil<OutilPortrait>().lancerAnalysePortrait();
    ASSERT_TRUE(fini());
    EXPECT_EQ(params().portrait.visages, 2);
}

TEST_F(PortraitSection, AResultForAnotherPhotoIsDropped) {
    ouvrir();
    const PhotoRecord autre = ajouter("b.dng");
    fabrique.detecteur->retenir = true;
    vue->outil<OutilPortrait>().lancerAnalysePortrait();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detecteur->tenu.load(); }));
    // The photo changes while the detector works on the first one. base() then gives the new photo
    // its own image, so the late result meets a page that is fully ready.
    vue->setPhoto(autre);
    base();
    fabrique.detecteur->retenir = false;
    ASSERT_TRUE(fini());
    // The settings now belong to the second photo, while etapes() below still reads the first, so
    // between them the checks cover both. The stored record is read last, after pending writes, in
    // case only the database was touched.
    EXPECT_EQ(params().portrait.visages, 0);
    EXPECT_EQ(info(), QStringLiteral("Un curseur lance l'analyse du visage, en local."));
    EXPECT_EQ(etapes("Portrait · analyse du visage"), 0);
    engine::DevelopParams stockes;
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    ASSERT_TRUE(engine::fromJson(c->photoById(autre.id)->develop_params.str(), &stockes, nullptr));
    EXPECT_EQ(stockes.portrait.visages, 0);
}

TEST_F(PortraitSection, ProofLogFollowsOneAnalysisAfterTheFirstRender) {
    const std::string journal = dossier.file("preuve.txt");
    OptionsDeveloppement o = optionsDeveloppement();
    // The path and the permission to write are set before the page opens, because the analysis
    // starts by itself from there: this test moves no slider and presses no button.
    o.preuvePortrait = QByteArray::fromStdString(journal);
    poserOptionsDeveloppement(o);
    autoriserCrochetsEcriture(true);
    ouvrir();
    // Both conditions are needed: the flag is also down before the launch, so on its own it could
    // end the wait too early.
    ASSERT_TRUE(arl_dev::attendre(
        [&] { return fabrique.detecteur->appels.load() == 1 && !vue->outil<OutilPortrait>().analysePortraitEnCours(); }));
    QCoreApplication::processEvents();
    autoriserCrochetsEcriture(false);
    // These options are global, so they are put back to what the reader gives when no variable is
    // set, the callback answering null for each name.
    poserOptionsDeveloppement(lireOptionsDeveloppement([](const char*) -> const char* { return nullptr; }));
    QFile f(QString::fromStdString(journal));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList attendues = {QStringLiteral("avant\u00a0: photo rendue, analyse lancée"), QStringLiteral("modèles"),
                                   QStringLiteral("rendu"), QStringLiteral("analyse"),
                                   QStringLiteral("fin du calcul"), QStringLiteral("après\u00a0: Visages analysés")};
    ASSERT_EQ(lignes.size(), attendues.size()) << f.fileName().toStdString();
    // Each line opens with the time to the millisecond and the resident memory, as in
    // "12:34:56.789  rss=512 Mo  ". The double spaces are part of the format.
    const QRegularExpression tete(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  rss=\\d+ Mo  "));
    for (int i = 0; i < lignes.size(); ++i) {
        EXPECT_TRUE(tete.match(lignes[i]).hasMatch()) << lignes[i].toStdString();
        EXPECT_TRUE(lignes[i].contains(attendues[i])) << lignes[i].toStdString();
        // The four middle lines are stages of the analysis and must also carry the time elapsed;
        // it is not asked of the launch and result lines around them.
        if (i >= 1 && i <= 4) EXPECT_TRUE(lignes[i].contains(QRegularExpression(QStringLiteral("t\\+\\d+ ms  "))));
    }
    EXPECT_GT(memoireResidenteMio(), 0);
}

}  // namespace
}  // namespace vantorel
