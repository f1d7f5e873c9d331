// The landscape section of the edit page with model doubles: the sliders
// and their scene analysis, the described masks and the people masks.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include <fstream>
#include <mutex>

#include "ai/descriptions.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "ai/segmenteur_semantique.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// The status texts put a no-break space before a colon and a percent sign; comparisons with an
// ordinary space would fail.
const QString nb = QStringLiteral("\u00a0");

// A 60 x 40 grid: sky over rows 0-14 (a "sky" instance too), no vegetation
// unless asked, two people (columns 8-17 and 36-45, rows 18-37) and two cars
// (columns 50-57 and 22-29, rows 30-37). May be held until stopped or fail.
class PanoptiqueDouble final : public ai::SegmenteurSemantique {
public:
    // Counts finished analyses only: stopped and failed ones return before it is raised. These
    // three are atomic because the test changes or reads them while the analysis runs on another
    // thread.
    std::atomic<int> analyses{0};
    std::atomic<bool> retenir{false};
    std::atomic<bool> echoue{false};
    bool vegetation = false;
    // The order is fixed: report the phase, wait while held, look for a stop, then for a failure,
    // and only then fill the result. A test can thus hold an analysis, cancel it, and be sure
    // nothing was written to a.
    bool analyser(const ai::PlanF32& image, ai::AnalyseSemantique* a, ai::ArretSemantique* arret,
                  std::atomic<int>* phase, std::string* erreur) override {
        if (phase) phase->store(2);
        while (retenir && !(arret && arret->demande())) QThread::msleep(2);
        // A stop returns false without a message, a failure returns false with one; the section
        // shows a different status for each.
        if (arret && arret->demande()) return false;
        if (echoue) {
            *erreur = "inférence du modèle\u00a0: panne";
            return false;
        }
        ++analyses;
        *a = ai::AnalyseSemantique{};
        // The grid has the size of the image that base() installs, so one mask cell is one pixel
        // of that image and shares can be counted by hand.
        a->largeur = image.width, a->hauteur = image.height, a->largeurMasques = 60, a->hauteurMasques = 40;
        for (auto& p : a->probabilites) p.assign(60 * 40, 0.0f);
        // 15 rows of 60 make 900 cells out of 2400, or 37.5 %, which the status shows rounded to
        // 38.
        for (int k = 0; k < 15 * 60; ++k) a->probabilites[0][std::size_t(k)] = 0.95f;
        if (vegetation)
            for (int y = 38; y < 40; ++y)
                for (int x = 0; x < 60; ++x) a->probabilites[1][std::size_t(y) * 60 + x] = 0.9f;
        a->scores.fill(0.9f);
        // The upper bounds are excluded: 8 to 18 covers columns 8 to 17. Logits of -8 and 8 come
        // to about 0.0003 and 0.9997 after a sigmoid, so the shape has hard edges to start with.
        const auto instance = [a](int categorie, int x0, int x1, int y0, int y1) {
            std::vector<float> l(60 * 40, -8.0f);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) l[std::size_t(y) * 60 + x] = 8.0f;
            // The two lists go together by index: entry k describes the mask at k, so both must
            // grow in the same call.
            a->instances.push_back({categorie, 0.95f});
            a->logitsInstances.push_back(std::move(l));
        };
        // The sky is given both as a probability plane and as an instance over the same rows, so a
        // mask for "ciel" counts one instance here.
        instance(187, 0, 60, 0, 15);
        instance(1, 8, 18, 18, 38);
        instance(1, 36, 46, 18, 38);
        instance(3, 50, 58, 30, 38);
        instance(3, 22, 30, 30, 38);
        return true;
    }
};

// The point selection: a rectangle (columns 8-15 of the plane) around the
// first person, or a failure.
class SelectionDouble final : public ai::Segmenteur {
public:
    std::atomic<int> segmentations{0};
    // Only the dimensions are kept, as the rectangle below does not depend on the pixels.
    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string*) override {
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    bool segmenter(const ai::ImageEncodee& image, const std::vector<ai::PointDeSelection>& points,
                   ai::MasqueSelection* sortie, std::string*) override {
        ++segmentations;
        const int w = image.largeurOrigine(), h = image.hauteurOrigine();
        // A plane of zeros in row order, of the size of the encoded image. The rectangle is
        // written at fixed places, so the image must be at least 16 wide and 38 high.
        sortie->masque = {w, h, 1, std::vector<float>(std::size_t(w) * std::size_t(h), 0.0f)};
        for (int y = 18; y < 38; ++y)
            for (int x = 8; x < 16; ++x) sortie->masque.data[std::size_t(y) * std::size_t(w) + x] = 1;
        sortie->score = 0.9f;
        // Kept so that the test can check which point the section chose to send.
        derniers = points;
        return true;
    }
    std::vector<ai::PointDeSelection> derniers;
};

// Hands out the same two doubles on every request, so their counters go on adding up when the
// photo is opened again. The fixture holds them too and can steer an analysis that the view is
// running.
class Fabrique final : public ai::FabriqueOutilsIA {
public:
    // The model ids reported as installed. Tests empty or refill the set to take the landscape
    // model away or bring it back, even while the view is open.
    QSet<int> presents{11};
    bool sansSelection = false;
    std::shared_ptr<PanoptiqueDouble> panoptique = std::make_shared<PanoptiqueDouble>();
    std::shared_ptr<SelectionDouble> selection = std::make_shared<SelectionDouble>();
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return presents.contains(int(id)); }
    std::shared_ptr<ai::SegmenteurSemantique> paysage(const ai::ModelStore&, std::string*,
                                                      const std::atomic<bool>*) override {
        return panoptique;
    }
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string* erreur,
                                               const std::atomic<bool>*) override {
        // Refuses with a reason; the section quotes this text in its status, and a test compares
        // it word for word.
        if (sansSelection) {
            if (erreur) *erreur = "modèle de sélection absent";
            return nullptr;
        }
        return selection;
    }
};

class PaysageSection : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // Emptied before the factory is installed, so that no model kept from an earlier test is
        // used in place of the doubles.
        ai::ReserveModeles::instance()->liberer();
        // The address of a member is installed for the whole process, so TearDown() has to
        // withdraw it before the fixture is destroyed.
        ai::installerFabriqueOutilsIA(&fabrique);
        // Puts the model store in the test's own folder. The environment belongs to the process,
        // hence the unset at the end.
        qputenv("ARL_PAYSAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
    }
    void TearDown() override {
        // First of all: a test that stopped early may have left an analysis held, and the wait
        // below would never see it end.
        fabrique.panoptique->retenir = false;
        if (vue)
            arl_dev::attendre([&] { return !vue->outil<OutilPaysage>().analyseSceneEnCours() && !vue->outil<OutilPaysage>().masqueDecritEnCours(); });
        // The view goes while the factory is still in place, then the factory, then the kept
        // models, so nothing is withdrawn from a view that may still use it.
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        qunsetenv("ARL_PAYSAGE_MAGASIN");
    }
    // Not part of SetUp(), so a test can change what the factory offers before the view and its
    // section are built.
    void ouvrir() {
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        // The file exists but holds no picture; base() supplies the pixels that the analyses work
        // on.
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original, engine::toJson(engine::DevelopParams{}));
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
    // The photo opened again, as stored.
    void rouvrir() {
        // The settings must have reached the catalogue before the record is read, or the photo
        // would open again with older ones.
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        r = *c->photoById(r.id);
        vue->setPhoto(r);
        base();
    }
    void base() {
        // Loading has to be over before the base is set by hand, so that its end cannot come after
        // and disturb it.
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        // 60 x 40 like the doubles' grid, and the image shown below, 1500 x 1000, has the same 3:2
        // shape, so a fraction of the screen image is the same fraction of the grid.
        auto b = std::make_shared<ImageBuffer>();
        b->width = 60, b->height = 40;
        b->pixels.assign(60 * 40 * 3, 20000);
        vue->scheduler().base() = b;
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    // Finds a widget by object name; null when there is none, or when it is not a T.
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    // The described-mask row's status, as the page shows it.
    QString etatDecrire() const {
        const auto* l = w<QLabel>("paysageDecrireEtat");
        return l != nullptr ? l->text() : QString();
    }
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so a button
    // inside a folded section still counts as shown.
    bool montre(const char* nom) const {
        QWidget* x = w(nom);
        return x != nullptr && !x->isHidden();
    }
    // Moves a slider as the user does: its value, then the end of the gesture.
    void glisser(const char* nom, double v, bool fin = true) {
        auto* s = w<SliderRow>(nom);
        ASSERT_NE(s, nullptr) << nom;
        // With fin at false the gesture stays open: the value has moved but no end was signalled,
        // which lets a test act in the middle of a drag.
        s->syncFromSpin(v);
        if (fin) emit s->editingFinished();
    }
    // Events are processed once more after the wait, so that what the end of the analysis left in
    // the queue is in the labels before they are compared. Returns false when the wait ran out.
    bool analyseFinie() {
        const bool ok = arl_dev::attendre([&] { return !vue->outil<OutilPaysage>().analyseSceneEnCours(); });
        QCoreApplication::processEvents();
        return ok;
    }
    bool masqueFini() {
        const bool ok = arl_dev::attendre([&] { return !vue->outil<OutilPaysage>().masqueDecritEnCours(); });
        QCoreApplication::processEvents();
        return ok;
    }
    QString etat() const { return w<QLabel>("paysageEtat")->text(); }
    engine::DevelopParams& params() { return vue->session().params(); }
    // Newest step first, as the catalogue gives them, so front() is the last thing recorded.
    std::vector<std::string> historique() {
        std::vector<std::string> l;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& h : c->developHistory(r.id, 100)) l.push_back(h.label);
        return l;
    }
    int etapes(const std::string& libelle) {
        // Counts the steps with this label; each comparison adds 0 or 1.
        int n = 0;
        for (const std::string& h : historique()) n += h == libelle;
        return n;
    }
    // Turns fractions of the displayed photo into view coordinates: 0.2 and 0.7 point at column 12
    // and row 28 of the grid. Fractions below 0 or above 1 fall outside the photo.
    QPointF ecran(double u, double v) {
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }
    void presser(const QPointF& p) {
        // Only a press is sent, without a release: pointing at a person acts on the press.
        QMouseEvent ev(QEvent::MouseButtonPress, p, vue->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(vue.get(), &ev);
    }
    void echap() {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(vue.get(), &ev);
    }

    // Declared before the view, and so destroyed after it, as members go in reverse order.
    Fabrique fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

// ---- Sliders and scene analysis

TEST_F(PaysageSection, TheFirstRaiseAnalysesOnceAndKeepsTheValueReached) {
    ouvrir();
    ASSERT_NE(w("paysageSection"), nullptr);
    EXPECT_EQ(etat(), QStringLiteral("Scène non analysée"));
    EXPECT_TRUE(montre("paysageAnalyser"));
    EXPECT_FALSE(montre("paysageInstaller"));
    // Golden hour needs no analysis.
    glisser("paysageHeureDoree", 20);
    // Raising this slider starts nothing, since its effect does not need to know where the sky is.
    EXPECT_FALSE(vue->outil<OutilPaysage>().analyseSceneEnCours());
    EXPECT_EQ(params().paysage.heureDoree, 20);
    EXPECT_EQ(historique().front(), "Paysage");
    // The sky: one analysis, whatever the moves made meanwhile.
    fabrique.panoptique->retenir = true;
    // The move alone starts the analysis, without waiting for the end of the gesture; the double
    // holds it so that the next moves fall while it runs.
    glisser("paysageCiel", 10, false);
    ASSERT_TRUE(vue->outil<OutilPaysage>().analyseSceneEnCours());
    EXPECT_TRUE(montre("paysageArreter"));
    EXPECT_EQ(etat(), QStringLiteral("Analyse de la scène… 0 s"));
    // Moves made during the analysis must neither start a second one nor be lost: the sky has to
    // end at 35, not at the 10 that started it.
    glisser("paysageCiel", 35, false);
    glisser("paysageVegetation", 5, false);
    fabrique.panoptique->retenir = false;
    ASSERT_TRUE(analyseFinie());
    EXPECT_EQ(fabrique.panoptique->analyses.load(), 1);
    const auto& p = params().paysage;
    EXPECT_TRUE(p.analyse);
    EXPECT_EQ(p.ciel, 35);
    // The value is kept although no vegetation was found; only its mask stays empty.
    EXPECT_EQ(p.vegetation, 5);
    EXPECT_EQ(p.heureDoree, 20);
    EXPECT_FALSE(p.masqueCiel.weights.empty());
    EXPECT_TRUE(p.masqueVegetation.weights.empty());
    EXPECT_EQ(historique().front(), "Paysage · analyse de la scène");
    // "Scène analysée en 0,0 s : ciel sur 38 %, aucune végétation détectée."
    EXPECT_TRUE(etat().startsWith(QStringLiteral("Scène analysée en "))) << etat().toStdString();
    // Checked by its start and its end, as the duration in between changes from run to run.
    EXPECT_TRUE(etat().endsWith(QStringLiteral(" s") + nb + QStringLiteral(": ciel sur 38") + nb +
                                QStringLiteral("%, aucune végétation détectée.")))
        << etat().toStdString();
    EXPECT_FALSE(etat().contains(QStringLiteral(" %")));
    EXPECT_FALSE(montre("paysageArreter"));
    // The slider's own commit, then the status read back from the settings.
    glisser("paysageCiel", 40);
    // A move after the analysis is an ordinary step again, and the masks already stored make a new
    // analysis unnecessary.
    EXPECT_EQ(historique().front(), "Paysage");
    EXPECT_EQ(fabrique.panoptique->analyses.load(), 1);
    rouvrir();
    // Rebuilt from the stored settings, which is why this text has neither the duration nor the
    // share of the sky.
    EXPECT_EQ(etat(), QStringLiteral("Scène analysée") + nb + QStringLiteral(": ciel, aucune végétation."));
    EXPECT_EQ(w<SliderRow>("paysageCiel")->value(), 40);
}

TEST_F(PaysageSection, AFailureDoesNotRestartOnThePhotoACancelDoes) {
    ouvrir();
    fabrique.panoptique->echoue = true;
    glisser("paysageCiel", 10);
    ASSERT_TRUE(analyseFinie());
    EXPECT_EQ(etat(), QStringLiteral("inférence du modèle\u00a0: panne"));
    EXPECT_FALSE(params().paysage.analyse);
    // After a failure the raise keeps its value but starts nothing, so a broken model does not run
    // again at every move of a slider.
    glisser("paysageVegetation", 10);
    EXPECT_FALSE(vue->outil<OutilPaysage>().analyseSceneEnCours());  // not again on this photo
    // Another photo may start again; its cancel leaves the photo as it was.
    fabrique.panoptique->echoue = false;
    // Opening the photo again forgets the failure, even for the same record.
    rouvrir();
    fabrique.panoptique->retenir = true;
    glisser("paysageCiel", 15, false);
    ASSERT_TRUE(vue->outil<OutilPaysage>().analyseSceneEnCours());
    // The double is still held at this point: it ends because it also watches for the stop, which
    // it looks at about every 2 ms.
    w<QPushButton>("paysageArreter")->click();
    EXPECT_EQ(etat(), QStringLiteral("Annulation en cours…"));
    // Disabled until the analysis has really ended, so the stop is asked for once; it must be
    // enabled again for the next run.
    EXPECT_FALSE(w("paysageArreter")->isEnabled());
    ASSERT_TRUE(analyseFinie());
    EXPECT_EQ(etat(), QStringLiteral("Analyse abandonnée. La photo n'a pas été modifiée."));
    EXPECT_FALSE(params().paysage.analyse);
    EXPECT_TRUE(params().paysage.masqueCiel.weights.empty());
    // A cancelled analysis leaves no step of its own in the history.
    EXPECT_EQ(etapes("Paysage · analyse de la scène"), 0);
    EXPECT_TRUE(w("paysageArreter")->isEnabled());
    // Unlike a failure, a cancel does not block later starts on this photo. The double is still
    // held, so the new analysis can be seen running.
    glisser("paysageCiel", 20, false);
    EXPECT_TRUE(vue->outil<OutilPaysage>().analyseSceneEnCours());  // the next raise starts again
    fabrique.panoptique->retenir = false;
    ASSERT_TRUE(analyseFinie());
    EXPECT_TRUE(params().paysage.analyse);
    EXPECT_EQ(params().paysage.ciel, 20);
}

TEST_F(PaysageSection, WithoutTheModelTheSectionOffersIt) {
    // Before ouvrir(), so the section is built in a state where the model is not installed.
    fabrique.presents.clear();
    ouvrir();
    glisser("paysageCiel", 30);
    EXPECT_FALSE(vue->outil<OutilPaysage>().analyseSceneEnCours());
    // The value is stored even though nothing can use it yet; the slider is not refused.
    EXPECT_EQ(params().paysage.ciel, 30);
    EXPECT_EQ(etat(), QStringLiteral("Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le "
                                     "depuis le menu de ce bouton, une fois (160 Mo). Heure dorée fonctionne sans "
                                     "lui."));
    EXPECT_TRUE(montre("paysageInstaller"));
    EXPECT_EQ(w<QPushButton>("paysageInstaller")->text(), QStringLiteral("Installer le modèle (160 Mo)"));
    EXPECT_FALSE(montre("paysageAnalyser"));
    EXPECT_FALSE(w("paysageDecrireBtn")->isEnabled());
    EXPECT_FALSE(w("paysagePersonnesBtn")->isEnabled());
    EXPECT_EQ(etatDecrire(), QStringLiteral("«\u00a0Décrire\u00a0» et «\u00a0Personnes\u00a0» demandent le modèle des "
                                                         "éléments du paysage, installé par le bouton ci-dessus."));
    // A menu analysis once it is there.
    fabrique.presents = {11};
    // The view was not opened again: the presence of the model is asked for at launch, not
    // remembered from the opening.
    vue->outil<OutilPaysage>().lancerAnalyseScene();
    ASSERT_TRUE(analyseFinie());
    EXPECT_TRUE(params().paysage.analyse);
}

// ---- Described masks

TEST_F(PaysageSection, ADescriptionMakesOneLayerAndTheNextReusesTheAnalysis) {
    ouvrir();
    // Spaces around the words and the plural are accepted; the layer is named with the
    // vocabulary's own words, "Ciel, Voiture".
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("  ciel, voitures "));
    ASSERT_TRUE(masqueFini());
    ASSERT_EQ(params().masks.size(), 1u);
    const auto& m = params().masks[0];
    EXPECT_EQ(m.name, "Ciel, Voiture");
    EXPECT_EQ(m.type, engine::LocalMask::Type::Raster);
    // Several words still give one component: the sky and both cars are joined in one raster,
    // which makes the three instances of the status.
    ASSERT_EQ(m.components.size(), 1u);
    EXPECT_EQ(m.components[0].type, engine::LocalMask::Type::Raster);
    EXPECT_GT(m.components[0].raster.width, 0);
    EXPECT_EQ(historique().front(), "Ciel, Voiture");
    const QString t = etatDecrire();
    // Compared in pieces, since the share and the duration are not fixed.
    EXPECT_TRUE(t.startsWith(QStringLiteral("Ciel, Voiture") + nb + QStringLiteral(": "))) << t.toStdString();
    EXPECT_TRUE(t.contains(nb + QStringLiteral("% de la photo, en "))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral(" s. 3 instances réunies."))) << t.toStdString();
    // The people, from the kept analysis.
    vue->outil<OutilPaysage>().lancerMasquePersonnes(false);
    ASSERT_TRUE(masqueFini());
    ASSERT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(params().masks[1].name, "Personnes");
    // Two people of 10 x 20 cells out of 60 x 40, soft edges aside.
    const QString personnes = etatDecrire();
    const QString prefixe = "Personnes" + nb + ": ";
    const QString suffixe = nb + "% de la photo, analyse déjà faite. 2 instances réunies.";
    ASSERT_TRUE(personnes.startsWith(prefixe) && personnes.endsWith(suffixe)) << personnes.toStdString();
    const QString part = personnes.mid(prefixe.size(), personnes.size() - prefixe.size() - suffixe.size());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+,\\d$")).match(part).hasMatch()) << part.toStdString();
    EXPECT_NEAR(QString(part).replace(',', '.').toDouble(), 100.0 / 6, 1.0);
    // Still one analysis for two masks: the second one came from the result kept for this photo.
    EXPECT_EQ(fabrique.panoptique->analyses.load(), 1);
    // Nothing of that in the photo: a notice quoting the text, no layer.
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("bateau"));
    ASSERT_TRUE(masqueFini());
    EXPECT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(etatDecrire(), QStringLiteral("Rien ne correspond à «\u00a0bateau\u00a0» dans cette photo"));
    // Another photo is analysed again.
    rouvrir();
    EXPECT_TRUE(etatDecrire().isEmpty());
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("ciel"));
    ASSERT_TRUE(masqueFini());
    EXPECT_EQ(fabrique.panoptique->analyses.load(), 2);
}

TEST_F(PaysageSection, WordsOutsideTheVocabularyComputeNothing) {
    ouvrir();
    struct Cas {
        const char* texte;
        QString attendu;
    };
    // Asks the vocabulary itself for its suggestions, so the expected text follows it when words
    // are added.
    const auto suggestions = [](const char* texte) {
        QStringList s;
        for (const std::string& l : ai::interpreterDescription(texte).suggestions) s << QString::fromStdString(l);
        return s;
    };
    // Two preconditions for the cases below: the first word has near neighbours and the other two
    // have none, which leads to two different messages.
    const QStringList proches = suggestions("voitre");
    ASSERT_FALSE(proches.isEmpty());
    ASSERT_TRUE(suggestions("zorglub, blorptx").isEmpty());
    // The second case mixes a known word with two unknown ones: nothing is computed for "ciel"
    // either, so a typing error never gives half a mask.
    const Cas cas[] = {
        {"voitre", "Mot inconnu" + nb + ": «\u00a0voitre\u00a0»." + " Essayez" + nb + ": " + proches.join(", ") + "."},
        {"ciel, zorglub, blorptx",
         "Mots inconnus" + nb + ": «\u00a0zorglub\u00a0», «\u00a0blorptx\u00a0». Les mots reconnus sont ceux proposés par le champ."},
        {"  ", "Tapez un ou plusieurs mots, séparés par une virgule" + nb + ": ciel, personnes, voiture, route…"},
    };
    for (const Cas& k : cas) {
        vue->outil<OutilPaysage>().lancerMasqueDecrit(QString::fromUtf8(k.texte));
        // The answer is immediate: the text is refused before any task begins, which the count of
        // zero analyses confirms.
        EXPECT_FALSE(vue->outil<OutilPaysage>().masqueDecritEnCours()) << k.texte;
        EXPECT_EQ(etatDecrire(), k.attendu) << k.texte;
    }
    EXPECT_EQ(fabrique.panoptique->analyses.load(), 0);
    EXPECT_TRUE(params().masks.empty());
    // The completer proposes the words starting with the letters, any case.
    auto* completeur = w<QLineEdit>("paysageDecrireChamp")->completer();
    ASSERT_NE(completeur, nullptr);
    completeur->setCompletionPrefix(QStringLiteral("VOIT"));
    QStringList proposes;
    // setCurrentRow() returns false past the last proposal, which ends the loop.
    for (int i = 0; completeur->setCurrentRow(i); ++i) proposes << completeur->currentCompletion();
    EXPECT_TRUE(proposes.contains(QStringLiteral("voiture"))) << proposes.join(",").toStdString();
    for (const QString& p : proposes) EXPECT_TRUE(p.startsWith(QStringLiteral("voit"), Qt::CaseInsensitive));
}

TEST_F(PaysageSection, RefusalsCancelAndRefinement) {
    ouvrir();
    fabrique.panoptique->retenir = true;
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("ciel"));
    ASSERT_TRUE(vue->outil<OutilPaysage>().masqueDecritEnCours());
    EXPECT_TRUE(montre("paysageDecrireArreter"));
    // Asked while the first task is held. If it had been queued instead of refused, a layer would
    // show up after the cancel, where the list of masks must be empty.
    vue->outil<OutilPaysage>().lancerMasquePersonnes(false);  // refused: one task at a time
    w<QPushButton>("paysageDecrireArreter")->click();
    EXPECT_EQ(etatDecrire(), QStringLiteral("Annulation en cours…"));
    ASSERT_TRUE(masqueFini());
    EXPECT_EQ(etatDecrire(), QStringLiteral("Calcul abandonné. La photo n'a pas été modifiée."));
    EXPECT_TRUE(params().masks.empty());
    // Lowered only now, after the cancel, so the first task could not end by itself before the
    // click.
    fabrique.panoptique->retenir = false;
    // The refinement changes the model's mask; 0 keeps it.
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("personnes"));
    ASSERT_TRUE(masqueFini());
    // The same word is asked for twice with only this slider changed, so the difference between
    // the two masks can come from nothing else.
    w<SliderRow>("paysageDecrireAffiner")->setValue(100);
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("personnes"));
    ASSERT_TRUE(masqueFini());
    ASSERT_EQ(params().masks.size(), 2u);
    EXPECT_NE(params().masks[0].components[0].raster.weights, params().masks[1].components[0].raster.weights);
    // No base yet.
    vue->scheduler().base().reset();
    vue->outil<OutilPaysage>().lancerMasqueDecrit(QStringLiteral("ciel"));
    EXPECT_EQ(etatDecrire(), QStringLiteral("Attendez le premier rendu de la photo, puis recommencez."));
}

// ---- People by pointing

TEST_F(PaysageSection, OnePersonAtAClick) {
    ouvrir();
    // true arms the pointing for one click instead of taking everyone in the photo; nothing is
    // computed until that click.
    vue->outil<OutilPaysage>().lancerMasquePersonnes(true);
    EXPECT_EQ(etatDecrire(), QStringLiteral("Cliquez sur la personne à isoler. Échap pour annuler."));
    echap();
    EXPECT_EQ(etatDecrire(), QStringLiteral("Désignation annulée. La photo n'a pas été modifiée."));
    // Outside the photo: still armed; between the two people: a notice.
    vue->outil<OutilPaysage>().lancerMasquePersonnes(true);
    // A press outside the photo is not taken as a choice: it starts nothing and the pointing stays
    // armed, which the next press shows.
    presser(ecran(-0.05, -0.05));
    EXPECT_FALSE(vue->outil<OutilPaysage>().masqueDecritEnCours());
    // Column 27, row 28: between the two people, who end at column 17 and begin at column 36, and
    // above the car that begins at row 30.
    presser(ecran(0.45, 0.7));
    ASSERT_TRUE(masqueFini());
    EXPECT_EQ(etatDecrire(), QStringLiteral("Aucune personne reconnue à cet endroit. Cliquez sur l'une "
                                                         "des personnes de la photo."));
    EXPECT_TRUE(params().masks.empty());
    // This place is on the first person, so the fact that nothing starts shows that the click
    // without a result used up the pointing.
    presser(ecran(0.2, 0.7));  // disarmed by the click before
    EXPECT_FALSE(vue->outil<OutilPaysage>().masqueDecritEnCours());
    // The first person, re-fitted by the point selection at its centre.
    vue->outil<OutilPaysage>().lancerMasquePersonnes(true);
    // Column 12, row 28, inside the first person's columns 8 to 17 and rows 18 to 37.
    presser(ecran(0.2, 0.7));
    ASSERT_TRUE(masqueFini());
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Personne");
    EXPECT_EQ(fabrique.selection->segmentations.load(), 1);
    ASSERT_EQ(fabrique.selection->derniers.size(), 1u);
    // The point sent is the person's centre and not the click: (8 + 18) / 2 = 13 across and (18 +
    // 38) / 2 = 28 down.
    EXPECT_NEAR(fabrique.selection->derniers[0].x, 13.0, 1.0);
    EXPECT_NEAR(fabrique.selection->derniers[0].y, 28.0, 1.0);
    // The re-fit (8 of the person's 10 columns) replaced the model's mask.
    EXPECT_TRUE(etatDecrire().startsWith("Personne" + nb + ": 6,7" + nb + "% de la photo"));
    // The share checked just above tells which mask was kept: the re-fit covers 20 x 8 = 160 cells
    // of 2400, or 6.7 %, where the model's own mask of 200 cells would give 8.3 %.
    EXPECT_TRUE(etatDecrire().endsWith(QStringLiteral(". Bords recalés par la sélection automatique.")))
        << etatDecrire().toStdString();
}

TEST_F(PaysageSection, WithoutThePointSelectionThePersonKeepsTheModelsEdges) {
    // Set before the section asks for the point selection; the landscape model stays available, so
    // only the re-fit fails.
    fabrique.sansSelection = true;
    ouvrir();
    vue->outil<OutilPaysage>().lancerMasquePersonnes(true);
    // Column 42, on the second person, who covers columns 36 to 45.
    presser(ecran(0.7, 0.7));
    ASSERT_TRUE(masqueFini());
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Personne");
    // The failed re-fit is no reason to give up: the layer is made with the model's mask, and the
    // status ends with the factory's own message.
    EXPECT_TRUE(etatDecrire().endsWith(" s. Bords du modèle gardés tels quels" + nb +
                                                    ": modèle de sélection absent"))
        << etatDecrire().toStdString();
    // Without the landscape model pointing is not armed.
    fabrique.presents.clear();
    vue->outil<OutilPaysage>().lancerMasquePersonnes(true);
    EXPECT_EQ(etatDecrire(), QStringLiteral("Le modèle de sélection des éléments du paysage n'est pas "
                                                         "installé. Installez-le depuis le menu de ce bouton, une fois "
                                                         "(160 Mo)."));
    // On a person, yet nothing starts: the refusal above left the pointing disarmed.
    presser(ecran(0.2, 0.7));
    EXPECT_FALSE(vue->outil<OutilPaysage>().masqueDecritEnCours());
}

// ---- The analyses reached from the masks page

TEST_F(PaysageSection, TheMasksPageHoldsTheAnalysisSectionsAndTheirButtons) {
    ouvrir();
    // Goes through the tool rail as the user does, and lets the events run, before looking for the
    // page's widgets.
    vue->onToolRailSelected(QStringLiteral("masks"));
    QCoreApplication::processEvents();
    QWidget* pageMasques = w("pageMasques");
    ASSERT_NE(pageMasques, nullptr);
    struct Cas {
        const char* id;
        const char* titre;
    };
    for (const Cas& k : {Cas{"edition-portrait", "Visage"}, Cas{"edition-paysage", "Paysage"},
                         Cas{"edition-flou-objectif", "Profondeur"}}) {
        // The sections are still asked of the edit panel by id, although their widgets sit inside
        // the masks page.
        auto* s = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(QLatin1String(k.id)));
        ASSERT_NE(s, nullptr) << k.id;
        EXPECT_TRUE(pageMasques->isAncestorOf(s)) << k.id;
        EXPECT_EQ(s->titre(), QString::fromUtf8(k.titre));
        // Present but hidden: each one waits for its button to bring it up.
        EXPECT_TRUE(s->isHidden()) << k.id;
    }
    EXPECT_TRUE(pageMasques->isAncestorOf(w("paysageSection")));
    // The depth head sits just before the depth near row.
    QWidget* tete = w("profondeurTete");
    QWidget* proche = w("maskDepthNearRow");
    ASSERT_NE(tete, nullptr);
    ASSERT_NE(proche, nullptr);
    EXPECT_EQ(tete->parentWidget(), proche->parentWidget());
    // Both widgets have the same parent, so their indexes in this one layout can be compared; the
    // next check wants them side by side, the head first.
    auto* l = qobject_cast<QBoxLayout*>(proche->parentWidget()->layout());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->indexOf(tete) + 1, l->indexOf(proche));
    // "Visage" opens its section and closes the creation area.
    QWidget* rangee = w("maskAnalysesBoutons");
    ASSERT_NE(rangee, nullptr);
    EXPECT_EQ(rangee->parentWidget(), w("maskAssistees"));
    // Puts the creation area in the state of one the user asked for, shown and flagged, so that
    // the click has something to close and both marks can be seen to go.
    w("maskCreation")->setProperty("creationDemandee", true);
    w("maskCreation")->show();
    w<QAbstractButton>("maskVisageBtn")->click();
    auto* visage = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(QStringLiteral("edition-portrait")));
    // Shown and unfolded are two separate states; the button has to set both.
    EXPECT_FALSE(visage->isHidden());
    EXPECT_TRUE(visage->isExpanded());
    EXPECT_TRUE(w("maskCreation")->isHidden());
    EXPECT_FALSE(w("maskCreation")->property("creationDemandee").toBool());
    // "Profondeur" adds a depth mask (no depth model here: no estimate).
    w<QAbstractButton>("maskProfondeurBtn")->click();
    // One click adds the layer even where the depth cannot be estimated, and the depth section
    // stays folded.
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].type, engine::LocalMask::Type::Depth);
    EXPECT_FALSE(qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(QStringLiteral("edition-flou-objectif")))
                     ->isExpanded());
}

}  // namespace
}  // namespace vantorel
