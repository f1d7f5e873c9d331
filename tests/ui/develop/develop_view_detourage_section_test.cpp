// The subject cut-out of the develop view with model doubles: the section's
// states, a run placing its mask, the background card, the cancels (during
// the matting, and while the model loads: the detached run), a result for
// another photo, the pointing and designation roads, the object brush's
// refusals, the installer and the demonstration scenario.

#include "tests/support/installation_pilotee.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/environnement_support.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <mutex>

#include "ai/detoureur.h"
#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "engine/model/develop_json.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/tasks/taches.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {
namespace {

// The non-breaking space of the French texts. Expected strings are compared exactly, so a plain
// space in its place would make them fail.
const QString nb = QStringLiteral("\u00a0");
// The closing text shared by a cancel during the matting and by a detached run whose model has
// finished loading.
const QString kAbandon = QStringLiteral("Détourage abandonné. La photo n'a pas été modifiée.");

// Mattes a centred ellipse covering `part` of the image; can hold until
// cancelled, or fail; keeps the size of the picture it was given.
class DetoureurSection final : public ai::Detoureur {
public:
    // These are atomic because the test thread sets and reads them while a run uses the double in
    // its own task.
    std::atomic<double> part{0.3};
    std::atomic<bool> retenir{false};
    std::atomic<bool> echoue{false};
    std::atomic<int> appels{0}, largeur{0}, hauteur{0};
    bool detourer(const ai::PlanF32& image, ai::MasqueDetourage* m, const ai::ArretDetourage* arret,
                  std::atomic<int>* etape, std::string* erreur) override {
        ++appels;
        largeur = image.width, hauteur = image.height;
        *m = ai::MasqueDetourage{};
        // The stage is stored before the hold, so a view that polls it sees it while the matting
        // is held. The pointer may be null.
        if (etape) etape->store(2);
        while (retenir && !(arret && arret->demande)) QThread::msleep(2);
        // Tested before the failure flag, so a cancel wins over it. It returns false and leaves
        // the error text alone, which keeps it distinct from the failure below.
        if (arret && arret->demande) return false;
        if (echoue) {
            *erreur = "inférence du modèle de détourage\u00a0: panne";
            return false;
        }
        // For a 90 by 60 image and a part of 0.3, a is 27.8 and b is 18.5, an area of 1620 of the
        // 5400 pixels. At 0.9, a is 48.2 and b is 32.1, more than the half sides 45 and 30, so the
        // edges cut the ellipse and just the corners stay out.
        const int w = image.width, h = image.height;
        m->plan = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        // Semi-axes a, b with pi a b = part w h.
        const double a = std::sqrt(part * w * h / M_PI * w / h), b = a * h / w;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The 0.5 takes the pixel's centre, which keeps the ellipse symmetric about the
                // middle of the image.
                const double u = (x + 0.5 - w / 2.0) / a, v = (y + 0.5 - h / 2.0) / b;
                if (u * u + v * v <= 1) m->plan.data[std::size_t(y) * w + x] = 1.0f;
            }
        // The share is measured on the drawn pixels and not copied from the requested part, so it
        // can differ a little from it.
        m->partSujet = ai::partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// Encodes to the picture's size (or fails) and selects a disc around the
// first inclusion click.
class SegmenteurZone final : public ai::Segmenteur {
public:
    std::atomic<bool> echoue{false};
    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string* erreur) override {
        if (echoue) {
            if (erreur) *erreur = "encodeur en panne.";
            return nullptr;
        }
        // The encoded picture carries nothing but its size, which is what the segmenting below
        // needs to lay out its mask.
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    bool segmenter(const ai::ImageEncodee& e, const std::vector<ai::PointDeSelection>& p, ai::MasqueSelection* s,
                   std::string*) override {
        const int w = e.largeurOrigine(), h = e.hauteurOrigine();
        s->masque = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h, 0.0f)};
        // Points into the caller's vector, valid for this call. Later inclusions, exclusions and
        // points of another kind leave the zone unchanged.
        const ai::PointDeSelection* c = nullptr;
        for (const auto& q : p)
            if (q.inclus && q.genre == 0 && c == nullptr) c = &q;
        // With no inclusion click the call still succeeds: the mask is all zero and the score is
        // left as it was.
        if (c == nullptr) return true;
        // The radius is a sixth of the width, 15 pixels for 90. A click at a quarter of the width,
        // x = 22.5, selects columns 8 to 37 on its row.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - c->x, y - c->y) < w / 6.0) s->masque.data[std::size_t(y) * w + x] = 1;
        s->score = 0.9f;
        return true;
    }
};

// Which models are there, the doubles it hands out, and a matting load
// that can be held (a model that cannot stop loading).
class FabriqueSection final : public ai::FabriqueOutilsIA {
public:
    // Model ids held as integers: 15 is the matting model and 3 the click selector. It is looked
    // up at each question, so a test can install a model midway by changing the set.
    QSet<int> presents;
    // The same two objects are handed out at each request. A test keeps control of a model the
    // view already holds, and the call count adds up over its runs.
    std::shared_ptr<DetoureurSection> detoureurDouble = std::make_shared<DetoureurSection>();
    std::shared_ptr<SegmenteurZone> segmenteurDouble = std::make_shared<SegmenteurZone>();
    std::atomic<bool> retenirChargement{false};
    std::atomic<int> chargements{0};
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return presents.contains(int(id)); }
    std::shared_ptr<ai::Detoureur> detoureur(const ai::ModelStore&, std::string*, const std::atomic<bool>*,
                                             std::atomic<bool>*) override {
        // Counted before the hold, so a test that waits for the count knows the load has begun and
        // is still held. The cancel flag is an unnamed parameter nobody reads: clearing
        // retenirChargement is the one way out of the loop.
        ++chargements;
        while (retenirChargement) QThread::msleep(2);
        return detoureurDouble;
    }
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string*, const std::atomic<bool>*) override {
        return segmenteurDouble;
    }
};

// A test fills fabrique.presents, calls ouvrir() to build the view on a photo, then carte() when
// it needs the section on screen; fini() waits for a run to end. The factory, the installer and
// the reference digests are set for the whole process, so SetUp puts them in place and TearDown
// takes them out again.
class Detourage : public arl_dev::DevTest {
protected:
    // A build that knows the model's source: a transport and its digest.
    void SetUp() override {
        DevTest::SetUp();
        // Empties the shared pool first. A model kept from an earlier test would be handed out
        // without asking the factory, and the load counts checked below would be wrong.
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
        qputenv("ARL_DETOURAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        ModelInstaller::remplacerInstallateur(parDefaut.fonction());
        // With an entry for this model file the install button is enabled. The test of the unknown
        // source replaces the list with an empty one.
        ASSERT_TRUE(ai::poserEmpreintesDeReference({{"detourage-isnet-general.dtmodel", std::string(64, 'a')}}));
    }
    void TearDown() override {
        // Both holds are lifted before any wait. A test that stopped at a failed ASSERT may have
        // left a task sleeping in one of these loops, and the waits below would never see it end.
        fabrique.retenirChargement = false;
        fabrique.detoureurDouble->retenir = false;
        // The view may already be gone, since one test destroys it itself.
        if (vue) arl_dev::attendre([&] { return !vue->outil<OutilDetourage>().etat().enVol; });
        // If no load was ever requested there is nothing to wait for in the pool.
        if (vue) arl_dev::attendre([&] { return fabrique.chargements == 0 || !ai::ReserveModeles::instance()->enConstruction(); });
        ASSERT_TRUE(taches::attendreTout());
        // Delivers what the finished tasks have posted while the view still exists to receive it.
        QCoreApplication::processEvents();
        vue.reset();
        // A run the view left behind ends before the doubles go.
        ASSERT_TRUE(taches::attendreTout());
        ModelInstaller::remplacerInstallateur({});
        ai::poserEmpreintesDeReference({});
        // The factory was registered by address and is a member of this fixture, so the
        // registration is withdrawn before the fixture is destroyed.
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        qunsetenv("ARL_DETOURAGE_MAGASIN");
    }
    // The settings are stored with the photo as JSON before the view opens it, so they arrive by
    // the normal loading path. With avecBase false the view stays as it is before a first render.
    // An ASSERT that fails in here leaves this function, not the test that called it.
    void ouvrir(bool avecBase = true, engine::DevelopParams p = {}) {
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        // Three bytes are no picture, which is why the image to matte is supplied by hand below.
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original, engine::toJson(p));
        r2 = photo(*c, dossier.file("b.dng"));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->onToolRailSelected(QStringLiteral("masks"));
        vue->show();
        QCoreApplication::processEvents();
        // Loading has to be over before the base image is set, so that its end does not come after
        // the hand-made buffer.
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        if (!avecBase) return;
        // A uniform 90 by 60 image, three values a pixel. The displayed image below is 1500 by
        // 1000, the same 3:2 shape but another size, so the size seen by the matting double tells
        // which of the two was used.
        auto base = std::make_shared<ImageBuffer>();
        base->width = 90, base->height = 60;
        base->pixels.assign(90 * 60 * 3, 20000);
        vue->scheduler().base() = base;
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    // Finds a child by type and object name. The result is null when either does not match, and
    // most callers use it directly, so a renamed widget stops the test there.
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    // isVisibleTo asks whether the widget would show inside the view, so a hidden parent section
    // counts as hidden. An unknown name counts as not shown.
    bool montre(const char* nom) const {
        QWidget* x = w(nom);
        return x != nullptr && x->isVisibleTo(vue.get());
    }
    QString info() const { return w<QLabel>("detourageInfo")->text(); }
    engine::DevelopParams& params() { return vue->session().params(); }
    // Counts the history steps of the first photo that bear this label, among at most 100, after
    // waiting for pending writes. It looks at that photo even when the view has moved to the other
    // one.
    int etapes(const std::string& libelle) {
        int n = 0;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& h : c->developHistory(r.id, 100)) n += h.label == libelle;
        return n;
    }
    // Waits for the run to end, then handles the events it left in the queue; the comma expression
    // lets that fit in the condition. A detached run counts as ended, because its cancel has
    // already cleared enVol.
    bool fini() {
        return arl_dev::attendre([&] { return !vue->outil<OutilDetourage>().etat().enVol; }) &&
               (QCoreApplication::processEvents(), true);
    }
    // Shows the masks page's "Sujet et fond" section, whose background card
    // holds the cut-out section.
    QWidget* carte() {
        // A fatal ASSERT cannot be used in a function that returns a value, hence the EXPECT
        // followed by a null return.
        auto* s = w<CollapsibleSection>("section-masque-sujet-fond");
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return nullptr;
        s->show();
        s->setExpandedSansPersister(true);
        // Puts the content in place at once, so the widgets can be looked up right after this
        // call.
        s->poserContenuImmediatement();
        QCoreApplication::processEvents();
        return w("fondContenu");
    }

    // Declared before vue and so destroyed after it. The order matters if TearDown stops at a
    // failed ASSERT before it resets the view.
    FabriqueSection fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r, r2;
    std::unique_ptr<DevelopView> vue;
    // Takes the install requests in place of a download. modeles() lists what was asked for, and
    // the tests drive progress and end by hand.
    arl_test::InstallationPilotee parDefaut;
};

TEST_F(Detourage, SectionStatesWithoutModelAndBeforeTheFirstRender) {
    ouvrir(false);
    // On top of the background card, whose section is hidden; the text
    // offers the model.
    ASSERT_NE(w("detourageSection"), nullptr);
    EXPECT_EQ(w("detourageSection")->parentWidget()->objectName(), "fondContenu");
    EXPECT_FALSE(montre("detourageSection"));
    const QString absent = "Le modèle de détourage n'est pas installé. Installez-le depuis le bouton «" + nb +
                           "Installer le modèle" + nb + "», une fois (164 Mo).";
    EXPECT_EQ(info(), absent);
    EXPECT_TRUE(w<QPushButton>("detourageArreter")->property("arAnnuler").toBool());
    // Out of the creation area it shows, with its install button.
    QWidget* k = carte();
    EXPECT_EQ(w("detourageSection")->parentWidget(), k);
    EXPECT_TRUE(montre("detourageSection"));
    EXPECT_TRUE(montre("detourageInstaller"));
    EXPECT_FALSE(montre("detourageArreter"));
    EXPECT_EQ(w<QPushButton>("detourageBtn")->text(), "Créer un masque du sujet");

    // Before the first render: a message, nothing starts.
    fabrique.presents = {15};
    vue->outil<OutilDetourage>().lancerDetourage();
    EXPECT_FALSE(vue->outil<OutilDetourage>().etat().enVol);
    EXPECT_EQ(info(), "Attendez le premier rendu de la photo, puis détourez.");
    // The refusal comes before any request for the model: nothing was loaded for a photo that has
    // no image yet.
    EXPECT_EQ(fabrique.chargements, 0);
    // The installed model without a subject.
    vue->setPhoto(r2);
    // The message about the first render belonged to the other photo, so the section falls back to
    // its standing hint.
    vue->outil<OutilDetourage>().majEtatDetourage();
    EXPECT_EQ(info(), "Choisissez le sujet, puis le rendu du fond.");
    EXPECT_FALSE(montre("detourageInstaller"));
}

// Without a known source for the model, its button is disabled and the
// section says why instead of offering a download that would be refused.
TEST_F(Detourage, WithoutAVerifiedSourceTheInstallButtonSaysWhy) {
    ASSERT_TRUE(ai::poserEmpreintesDeReference({}));
    ouvrir(false);
    carte();
    EXPECT_TRUE(montre("detourageInstaller"));
    EXPECT_FALSE(w("detourageInstaller")->isEnabled());
    EXPECT_EQ(w("detourageInstaller")->toolTip(), ModelInstaller::texteNonInstallable());
    EXPECT_EQ(info(), ModelInstaller::texteNonInstallable());
    // Qt ignores click() on a disabled button, so no request may reach the installer double.
    w<QPushButton>("detourageInstaller")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(parDefaut.modeles().empty());
}

TEST_F(Detourage, ARunPlacesTheSubjectOnTheUntransformedPhotoAndTheCardFollows) {
    fabrique.presents = {15};
    engine::DevelopParams p;
    // A quarter turn and a crop that keeps 70% of the width. Had the turn been applied, the double
    // would have been given a picture higher than wide.
    p.geometry.quarterTurns = 1;
    p.geometry.cropLeft = 0.2;
    p.geometry.cropRight = 0.9;
    // Two masks are already there, so the new one has index 2 and the waiting row calls it Masque
    // 3.
    p.masks.resize(2);
    ouvrir(true, p);
    carte();
    // Without a subject the card is disabled and says why.
    EXPECT_FALSE(w("fondMode")->isEnabled());
    EXPECT_EQ(w<QLabel>("fondInfo")->text(), "Détourez d'abord le sujet" + nb + ": le fond en dépend.");

    w<QPushButton>("detourageBtn")->click();  // enters designation
    EXPECT_TRUE(vue->outil<OutilDetourage>().designationActive());
    EXPECT_EQ(w<QPushButton>("detourageBtn")->text(), "Détourer");
    EXPECT_EQ(info(), "Cliquez le sujet sur la photo. Maj+clic ajoute, Alt+clic exclut, Maj+glisser trace un cadre, "
                      "Ctrl+Z défait le dernier geste. «\u00a0Détourer\u00a0» sans clic prend le sujet principal.");
    w<QPushButton>("detourageBtn")->click();  // no click: the whole subject
    EXPECT_FALSE(vue->outil<OutilDetourage>().designationActive());
    // No wait is needed here: the click itself marks the run as started.
    ASSERT_TRUE(vue->outil<OutilDetourage>().etat().enVol);
    EXPECT_TRUE(montre("detourageArreter"));
    EXPECT_EQ(w<QLabel>("maskEnCoursNom")->text(), "Masque 3 · Sujet");
    // The proof comes further down, where there are three masks and a single history step.
    w<QPushButton>("detourageBtn")->click();  // refused while it runs
    ASSERT_TRUE(fini());

    // The photo as the model saw it: the whole frame, not turned nor cropped.
    EXPECT_EQ(fabrique.detoureurDouble->largeur, 90);
    EXPECT_EQ(fabrique.detoureurDouble->hauteur, 60);
    ASSERT_EQ(params().masks.size(), 3u);
    EXPECT_EQ(params().masks[2].name, "Sujet détouré");
    // The mask and the cut-out settings hold equal rasters, and the background is drawn from the
    // latter.
    EXPECT_EQ(params().detourage.sujet, params().masks[2].components[0].raster);
    EXPECT_EQ(etapes("Sujet détouré"), 1);
    // Just the whole part of the percentage is compared, because an ellipse drawn in pixels does
    // not cover exactly 30%. The duration varies from run to run too.
    EXPECT_TRUE(info().startsWith("Sujet détouré" + nb + ": 30,"));
    EXPECT_TRUE(info().contains(" s.")) << info().toStdString();
    EXPECT_FALSE(montre("maskEnCours"));
    EXPECT_EQ(w<QPushButton>("detourageBtn")->text(), "Redéfinir le masque du sujet");

    // The card: mode, blur and colour, each committed as "Fond".
    auto* mode = w<QComboBox>("fondMode");
    ASSERT_TRUE(mode->isEnabled());
    EXPECT_EQ(w<QLabel>("fondInfo")->text(), "Le fond suit le sujet détouré de cette photo.");
    // Replaces the colour dialog, which would block the test. It checks the starting colour and
    // the title, then answers red.
    vue->outil<OutilDetourage>().poserInviteCouleurFond([](const QColor& depart, QWidget*, const QString& titre) {
        EXPECT_EQ(depart, QColor(Qt::white));
        EXPECT_EQ(titre, "Couleur du fond");
        return QColor(255, 0, 0);
    });
    struct Cas {
        int index;
        bool flou, couleur;
    };
    // The list index is also the value stored in fond: 2 shows the colour, 1 the blur, 0 neither.
    // Each case differs from the one before it, because setCurrentIndex on the current index
    // signals no change and would commit no step.
    for (const Cas k : {Cas{2, false, true}, Cas{1, true, false}, Cas{0, false, false}}) {
        const int avant = etapes("Fond");
        mode->setCurrentIndex(k.index);
        EXPECT_EQ(params().detourage.fond, k.index);
        EXPECT_EQ(etapes("Fond"), avant + 1);
        EXPECT_EQ(montre("fondFlou"), k.flou);
        EXPECT_EQ(montre("fondCouleur"), k.couleur);
    }
    // The loop ended on 0, where the colour button is hidden, so the colour mode is chosen again.
    mode->setCurrentIndex(2);
    w<QPushButton>("fondCouleur")->click();
    // The 0 to 255 channels of the chosen colour are stored on a scale of 0 to 1.
    EXPECT_EQ(params().detourage.couleur, (std::array<double, 3>{1, 0, 0}));
    const QImage pastille = w<QPushButton>("fondCouleur")->icon().pixmap(14, 14).toImage();
    EXPECT_EQ(pastille.size(), QSize(14, 14));
    EXPECT_EQ(QColor(pastille.pixel(7, 7)), QColor(255, 0, 0));
    auto* flou = w<SliderRow>("fondFlou");
    mode->setCurrentIndex(1);
    // Read after the mode change, which commits a step of its own.
    const int avant = etapes("Fond");
    // A drag sends many values, and the settings follow each of them. The history waits for the
    // end of the edit, so one drag makes one step.
    emit flou->valueChanged(80);
    EXPECT_EQ(params().detourage.flou, 80);
    EXPECT_EQ(etapes("Fond"), avant);  // live only
    emit flou->editingFinished();
    EXPECT_EQ(etapes("Fond"), avant + 1);
    // Settings pushed into the card commit nothing.
    params().detourage.fond = 2;
    vue->outil<OutilDetourage>().majEtatDetourage();
    EXPECT_EQ(mode->currentIndex(), 2);
    EXPECT_EQ(etapes("Fond"), avant + 1);
}

TEST_F(Detourage, FailuresGiveTheirMessagesAndNoMask) {
    fabrique.presents = {15};
    ouvrir();
    carte();
    struct Cas {
        double part;
        bool echoue;
        QString message;
    };
    // A part of 0.001 on 90 by 60 gives semi-axes of 1.6 and 1.1, which cover the four central
    // pixels, 0.07% of the image. The matting succeeds and yet the view reports no subject. In the
    // second case the model's own error text is shown unchanged.
    const Cas cas[] = {
        {0.001, false, "Aucun sujet détecté dans cette photo."},
        {0.3, true, "inférence du modèle de détourage\u00a0: panne"},
    };
    for (const Cas& k : cas) {
        fabrique.detoureurDouble->part = k.part;
        fabrique.detoureurDouble->echoue = k.echoue;
        // Starts the run directly, without passing through the designation the button would enter
        // first.
        vue->outil<OutilDetourage>().lancerDetourage();
        ASSERT_TRUE(fini());
        EXPECT_EQ(info(), k.message);
        EXPECT_TRUE(params().masks.empty());
    }
    // The model was asked of the pool once; the view keeps it.
    EXPECT_EQ(fabrique.chargements, 1);
}

TEST_F(Detourage, CancelDuringTheMattingAndAResultForAnotherPhoto) {
    fabrique.presents = {15};
    ouvrir();
    carte();
    fabrique.detoureurDouble->retenir = true;
    vue->outil<OutilDetourage>().lancerDetourage();
    // Waits until the matting itself has begun. A cancel sent during the load would take the other
    // road, where the run is detached.
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detoureurDouble->appels == 1; }));
    w<QPushButton>("detourageArreter")->click();
    EXPECT_EQ(info(), "Annulation en cours…");
    EXPECT_FALSE(w("detourageArreter")->isEnabled());
    // The hold is still on: the cancel request alone lets the double return. It stays on for the
    // next run as well.
    ASSERT_TRUE(fini());
    EXPECT_EQ(info(), kAbandon);
    EXPECT_TRUE(w("detourageArreter")->isEnabled());
    EXPECT_TRUE(params().masks.empty());

    // The photo changes while a run is on: its result changes nothing.
    vue->outil<OutilDetourage>().lancerDetourage();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detoureurDouble->appels == 2; }));
    vue->setPhoto(r2);
    // Released after the photo has changed, so the run ends while the other photo is shown.
    // Neither photo may receive the mask: the settings checked are those of the second, the
    // history that of the first.
    fabrique.detoureurDouble->retenir = false;
    ASSERT_TRUE(fini());
    EXPECT_TRUE(params().masks.empty());
    EXPECT_TRUE(vue->outil<OutilDetourage>().messageDetourage().isEmpty());
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_TRUE(c->developHistory(r.id, 10).empty());
}

// A load cannot be interrupted, so cancelling lets the run go: enVol drops at once and the button
// works again, while the text says the model is still loading. The closing message comes when the
// load ends.
TEST_F(Detourage, CancelWhileTheModelLoadsDetachesTheRun) {
    fabrique.presents = {15};
    ouvrir();
    carte();
    fabrique.retenirChargement = true;
    // Set by hand to show that the cancel clears it. Left on, it could carry over to a later run
    // that did not ask for it.
    vue->outil<OutilSelectionsIA>().masquesIA().detourageInverse = true;
    vue->outil<OutilDetourage>().lancerDetourage();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.chargements == 1; }));
    EXPECT_FALSE(montre("detourageBarreModele"));
    // After a second of loading: the model's state and the preparation bar.
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == "Chargement du modèle…"; })) << info().toStdString();
    EXPECT_TRUE(montre("detourageBarreModele"));
    // The waiting row's cancel reaches the cut-out.
    w<QPushButton>("maskEnCoursAnnuler")->click();
    EXPECT_EQ(info(), "Le modèle finit de se charger, le masque ne sera pas posé");
    EXPECT_FALSE(vue->outil<OutilDetourage>().etat().enVol);
    EXPECT_FALSE(montre("maskEnCours"));
    EXPECT_TRUE(w("detourageBtn")->isEnabled());
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().masquesIA().detourageInverse);
    EXPECT_FALSE(montre("detourageBarreModele"));
    fabrique.retenirChargement = false;
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == kAbandon; }));
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    EXPECT_TRUE(params().masks.empty());
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().modelesIA().detoureur != nullptr);  // the loaded model is kept
    // A new run uses it without asking the pool.
    vue->outil<OutilDetourage>().lancerDetourage();
    ASSERT_TRUE(fini());
    // Still the one load: the abandoned run left its model with the view.
    EXPECT_EQ(fabrique.chargements, 1);
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Sujet détouré");
}

TEST_F(Detourage, ANewerRunSupersedesTheOneLetGoWhileItsModelLoads) {
    fabrique.presents = {15};
    ouvrir();
    carte();
    fabrique.retenirChargement = true;
    vue->outil<OutilDetourage>().lancerDetourage();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.chargements == 1; }));
    vue->outil<OutilDetourage>().annulerDetourage();
    // The cancel has cleared enVol although the first load goes on, and this is what allows the
    // second launch.
    ASSERT_FALSE(vue->outil<OutilDetourage>().etat().enVol);
    // A newer run while the first still loads: only its result is taken.
    vue->outil<OutilDetourage>().lancerDetourage();
    EXPECT_TRUE(vue->outil<OutilDetourage>().etat().enVol);
    fabrique.retenirChargement = false;
    ASSERT_TRUE(fini());
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Sujet détouré");
    // The first run has its own closing message, which must not cover the result of the newer one.
    EXPECT_NE(info(), kAbandon);
    EXPECT_EQ(etapes("Sujet détouré"), 1);
}

TEST_F(Detourage, TheViewGoneWhileARunMattesDropsItsResult) {
    fabrique.presents = {15};
    ouvrir();
    carte();
    fabrique.detoureurDouble->retenir = true;
    vue->outil<OutilDetourage>().lancerDetourage();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.detoureurDouble->appels == 1; }));
    // The view goes without waiting for the held matting.
    vue.reset();
    fabrique.detoureurDouble->retenir = false;
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    // The catalog is held by the fixture and outlives the view, so the history can still be read.
    EXPECT_TRUE(c->developHistory(r.id, 10).empty());
}

TEST_F(Detourage, PointingClicksRunTheCutOut) {
    // Without the click selector: the whole photo, as the background.
    fabrique.presents = {15};
    ouvrir();
    // The clicks are built in the rectangle of the mask overlay, then converted to the coordinates
    // pointer() takes.
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    const QPointF centre = vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.center()));
    vue->outil<OutilPointage>().armer(OutilPointage::ArrierePlan);
    vue->outil<OutilPointage>().pointer(centre);
    EXPECT_EQ(w<QLabel>("maskEnCoursNom")->text(), "Masque 1 · Arrière-plan");
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Arrière-plan");
    // The background is the subject's raster with the inverted flag, not a second raster with
    // opposite weights. The cut-out settings can therefore keep the subject as it is.
    EXPECT_TRUE(params().masks[0].inverted);
    EXPECT_EQ(params().detourage.sujet, params().masks[0].components[0].raster);
    EXPECT_TRUE(vue->outil<OutilDetourage>().messageDetourage().startsWith("Sujet détouré" + nb + ": "));

    // With it: the click is designated, decoded, and the zone cut out.
    fabrique.presents = {15, 3};
    // At 0.3 the ellipse would start near column 17, while the disc around the click starts at
    // column 8. At 0.9 it takes in the whole width on the middle row.
    fabrique.detoureurDouble->part = 0.9;  // the matte covers the zone
    vue->outil<OutilPointage>().armer(OutilPointage::Sujet);
    const QPointF gauche = vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + rr.width() * 0.25, rr.center().y()));
    vue->outil<OutilPointage>().pointer(gauche);
    // Either state is right, depending on whether the zone has already been found when the click
    // returns.
    EXPECT_TRUE(vue->outil<OutilDetourage>().designationActive() || vue->outil<OutilDetourage>().etat().enVol);
    // Waits for the mask and not with fini(): between the click and the start of the cut-out enVol
    // is false, and fini() would return too early.
    ASSERT_TRUE(arl_dev::attendre([&] { return params().masks.size() == 2; }));
    EXPECT_FALSE(vue->outil<OutilDetourage>().designationActive());
    const auto& m = params().masks[1];
    EXPECT_EQ(m.name, "Sujet détouré");
    EXPECT_FALSE(m.inverted);
    // Restricted to the disc around the click: kept there, gone on the right.
    const auto& zone = m.components[0].raster;
    // 0.25 is the centre of the disc. 0.8 is column 72, 49.5 pixels from the click and beyond the
    // radius of 15, yet inside the matte, so the low value there comes from the designated zone.
    EXPECT_GT(engine::ops::sampleRasterMask(zone, 0.25f, 0.5f), 0.9f);
    EXPECT_LT(engine::ops::sampleRasterMask(zone, 0.8f, 0.5f), 0.01f);
}

TEST_F(Detourage, DesignationTextsThenReturnCutsOutTheZone) {
    fabrique.presents = {15, 3};
    fabrique.detoureurDouble->part = 0.9;
    ouvrir();
    carte();
    vue->outil<OutilDetourage>().actionDetourer();
    ASSERT_TRUE(vue->outil<OutilDetourage>().designationActive());
    // Positions are fractions of the image: 0.3 is column 27 of 90.
    vue->outil<OutilDetourage>().clicDesignationDetourage({0.3, 0.5}, Qt::NoModifier);
    EXPECT_EQ(info(), "Recherche de la zone désignée…");
    const QString suite = QStringLiteral(". «\u00a0Détourer\u00a0» affine ses bords.");
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == "Sujet désigné" + nb + ": 1 point, 0 exclu" + suite; }))
        << info().toStdString();
    // Alt adds an exclusion and Shift an inclusion, giving 2 points and 1 excluded. The second
    // click does not wait for the answer to the first; the awaited text counts both. The double's
    // zone stays around the very first click.
    vue->outil<OutilDetourage>().clicDesignationDetourage({0.9, 0.1}, Qt::AltModifier);
    vue->outil<OutilDetourage>().clicDesignationDetourage({0.35, 0.5}, Qt::ShiftModifier);
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == "Sujet désigné" + nb + ": 2 points, 1 exclu" + suite; }))
        << info().toStdString();
    // Return cuts out the designated zone.
    QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The event goes straight to the tool's filter, so no focus is needed. True means that the key
    // was consumed.
    EXPECT_TRUE(vue->outil<OutilDetourage>().filtrerEvenementDetourage(&entree));
    EXPECT_FALSE(vue->outil<OutilDetourage>().designationActive());
    ASSERT_TRUE(fini());
    ASSERT_EQ(params().masks.size(), 1u);
    const auto& zone = params().masks[0].components[0].raster;
    EXPECT_GT(engine::ops::sampleRasterMask(zone, 0.3f, 0.5f), 0.9f);
    EXPECT_LT(engine::ops::sampleRasterMask(zone, 0.8f, 0.5f), 0.01f);

    // A failing encoder: designation says so, and the button takes the whole photo.
    vue->outil<OutilSelectionsIA>().libererModelesIA();
    fabrique.segmenteurDouble->echoue = true;
    vue->setPhoto(r2);
    // The new photo needs an image of its own, or the button would answer that the first render
    // must be awaited.
    vue->scheduler().base() = std::make_shared<ImageBuffer>();
    vue->scheduler().base()->width = 90, vue->scheduler().base()->height = 60;
    vue->scheduler().base()->pixels.assign(90 * 60 * 3, 9000);
    vue->outil<OutilDetourage>().actionDetourer();
    ASSERT_TRUE(vue->outil<OutilDetourage>().designationActive());
    // The encoder's error text is quoted inside the message. Designation stays on, so the button
    // can still cut out the main subject.
    ASSERT_TRUE(arl_dev::attendre([&] {
        return info() == "Désignation au clic indisponible" + nb +
                             ": encodeur en panne. «\u00a0Détourer\u00a0» prend le sujet principal.";
    })) << info().toStdString();
}

TEST_F(Detourage, ObjectBrushRefusalsInOrderAndItsToggle) {
    struct Cas {
        QSet<int> presents;
        bool base;
        QString texte;
    };
    // Each case removes the obstacle of the one before. In the first both models are absent and
    // the matting model is the one named, which shows the order of the checks. The last lacks
    // nothing but the image.
    const Cas cas[] = {
        {{}, true, "Le modèle de détourage n'est pas installé. Installez-le depuis le bouton «" + nb +
                       "Installer le modèle" + nb + "», une fois (164 Mo)."},
        {{15}, true, "Le modèle de sélection au clic n'est pas installé" + nb +
                         ": il se télécharge une fois, depuis les Préférences."},
        {{15, 3}, false, "Attendez le premier rendu de la photo, puis détourez."},
    };
    ouvrir();
    // Kept aside because the last case sets the scheduler's base to null, and the brush can be
    // armed again only once it is back.
    const std::shared_ptr<ImageBuffer> base = vue->scheduler().base();
    for (const Cas& k : cas) {
        fabrique.presents = k.presents;
        vue->scheduler().base() = k.base ? base : nullptr;
        vue->outil<OutilDetourage>().armerObjetAuPinceau();
        EXPECT_FALSE(vue->outil<OutilDetourage>().designationActive());
        EXPECT_EQ(vue->outil<OutilDetourage>().messageDetourage(), k.texte);
        // The flag is raised for each of the three refusals, the one for the image included.
        EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masquesIA().attentePointageModele);
    }
    vue->scheduler().base() = base;
    vue->outil<OutilDetourage>().armerObjetAuPinceau();
    ASSERT_TRUE(vue->outil<OutilDetourage>().designationActive());
    EXPECT_EQ(w<QLabel>("maskPointageInfo")->text(), "Peignez grossièrement l'objet sur la photo. Échap pour annuler.");
    vue->outil<OutilDetourage>().armerObjetAuPinceau();  // armed: the command toggles off
    EXPECT_FALSE(vue->outil<OutilDetourage>().designationActive());
}

TEST_F(Detourage, TheInstallerReportsItsProgressAndEnd) {
    arl_test::InstallationPilotee& transport = parDefaut;
    ouvrir();
    carte();
    w<QPushButton>("detourageInstaller")->click();
    // The request reaches the installer double from another task, so it is awaited. No progress
    // has been sent yet, hence a text without figures.
    ASSERT_TRUE(transport.attendreAppels(1));
    EXPECT_EQ(info(), "Téléchargement…");
    EXPECT_FALSE(w("detourageInstaller")->isEnabled());
    w<QPushButton>("detourageInstaller")->click();  // busy: nothing more
    QCoreApplication::processEvents();
    EXPECT_EQ(transport.modeles().size(), 1u);
    // Mo here means 1,048,576 bytes: 86,000,000 gives 82.02 and 172,000,000 gives 164.03, shown as
    // 82 and 164.
    transport.progression(ai::PhaseInstallation::Telechargement, 86000000, 172000000);
    const QString libelle = QString::fromStdString(ai::infoDuModele(ai::kModeleDetourageIsnet)->titre) + " · Téléchargement";
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == libelle + nb + ": 82 Mo sur 164"; })) << info().toStdString();
    // Set before the end is announced, because the view then looks for the model again. In the
    // other order the install button would stay.
    fabrique.presents = {15};
    transport.finir(ai::EtatInstallation::Installe);
    ASSERT_TRUE(arl_dev::attendre([&] { return info() == "Modèle installé. Détourez le sujet."; }));
    EXPECT_FALSE(montre("detourageInstaller"));
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().masquesIA().installationDetourage);
}

// No model is put in fabrique.presents: the scenario plays its states without an installed one.
TEST_F(Detourage, TheCancelScenarioPrintsItsStates) {
    ouvrir();
    autoriserCrochetsEcriture(true);
    // Created before the scenario starts, so that its first line is captured too.
    arl_dev::CaptureErreur capture;
    vue->outil<OutilPointage>().preuveAttente(QStringLiteral("construction-annule"));
    ASSERT_TRUE(arl_dev::attendre([&] { return vue->outil<OutilDetourage>().messageDetourage() == kAbandon; }));
    // The closing line comes within a 50 ms poll and 200 ms after the run ends.
    arl_dev::attendre([&] { return capture.jusquIci().find(" fin de la construction : ") != std::string::npos; }, 3000);
    // The result of the wait above is not checked. If the closing line never came, the comparison
    // at the end fails and prints what was captured.
    const std::string sortie = capture.texte();
    autoriserCrochetsEcriture(false);
    const std::string p = "ARL_DEVELOP_ATTENTE_DEMO construction-annule ";
    // The three lines are searched for as one block, so they must follow each other with nothing
    // in between. The last one shows 0 masks before and after, which means the detached run placed
    // none.
    const std::string attendu =
        p + "avant Annuler : carte=« Détourage… 0 s », annuler=actif, detourage en vol=oui, ligne=visible, "
            "nouveau detourage=refuse\n" +
        p + "apres Annuler : carte=« Le modèle finit de se charger, le masque ne sera pas posé », annuler=absent, "
            "detourage en vol=non, ligne=cachee, nouveau detourage=accepte\n" +
        p + "fin de la construction : masques 0 -> 0, carte=« " + kAbandon.toStdString() +
        " », detourage en vol=non\n";
    EXPECT_NE(sortie.find(attendu), std::string::npos) << sortie;
}

}  // namespace
}  // namespace vantorel
