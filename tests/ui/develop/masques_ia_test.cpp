// The AI masks of the develop view with model doubles: the waiting row and
// the pointing hint, pointing mode with its refusals in order, and the masks
// made from depth (the depth mask's volume both ways, the planes of a stored
// map, the atmosphere's map reference).

#include "tests/ui/develop/core_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "engine/model/depth_map.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

using Type = engine::LocalMask::Type;

// Says which models are there; loads nothing.
class FabriquePresence final : public ai::FabriqueOutilsIA {
public:
    QSet<int> presents;
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return presents.contains(int(id)); }
};

class MasquesIA : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        ai::installerFabriqueOutilsIA(&fabrique);
        qputenv("ARL_DETOURAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        qputenv("ARL_PAYSAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        qputenv("ARL_PROFONDEUR_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
    }
    void TearDown() override {
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        for (const char* v : {"ARL_DETOURAGE_MAGASIN", "ARL_PAYSAGE_MAGASIN", "ARL_PROFONDEUR_MAGASIN"}) qunsetenv(v);
    }
    void ouvrir(int nombreMasques = 0, bool avecRendu = true) {
        engine::DevelopParams p;
        p.masks.resize(size_t(nombreMasques));
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original, engine::toJson(p));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->onToolRailSelected(QStringLiteral("masks"));
        vue->show();
        QCoreApplication::processEvents();
        if (!avecRendu) return;
        // The stand-in file's decode fails and clears the base: after that.
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargementEnCours(); }));
        auto base = std::make_shared<ImageBuffer>();
        base->width = 60, base->height = 40;
        base->pixels.assign(60 * 40 * 3, 20000);
        vue->scheduler().base() = base;
        vue->poserImageAfficheePourTest(QImage(1500, 1000, QImage::Format_RGB32));
    }
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    bool montre(const char* nom) const {
        QWidget* x = w(nom);
        return x != nullptr && x->isVisibleTo(vue.get());
    }
    QString ligne() const { return w<QLabel>("maskEnCoursNom")->text(); }
    QString consigne() const { return w<QLabel>("maskPointageInfo")->text(); }
    EtatMasquesIA& e() { return vue->masquesIA(); }
    engine::DevelopParams& params() { return vue->session().params(); }
    std::string derniere() {
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }
    void ecrireCarte(const std::vector<float>& valeurs, int l, int h) {
        std::string erreur;
        ASSERT_TRUE(ai::ecrireCarteProfondeurPng(vue->cheminCarteFlouAttendu().toStdString(),
                                                 ai::CarteProfondeur{l, h, valeurs}, &erreur, false))
            << erreur;
    }

    FabriquePresence fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

// ---- Waiting row

TEST_F(MasquesIA, WaitingRowNamesTheNextMaskAndItsKind) {
    ouvrir(2);
    struct Cas {
        bool inverse, personne, objet;
        const char* genre;
    };
    const Cas cas[] = {{false, false, false, "Sujet"},
                       {false, true, false, "Personne"},
                       {true, true, false, "Arrière-plan"},
                       {false, false, true, "Objet"}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.genre);
        e().detourageInverse = k.inverse, e().detouragePersonne = k.personne, e().detourageObjet = k.objet;
        vue->montrerMasqueEnCours(true);
        EXPECT_EQ(ligne(), QStringLiteral("Masque 3 · ") + QString::fromUtf8(k.genre));
        EXPECT_TRUE(montre("maskEnCours"));
        EXPECT_TRUE(w("maskEnCoursAnnuler")->isEnabled());
        vue->montrerMasqueEnCours(false);
        EXPECT_FALSE(montre("maskEnCours"));
        EXPECT_FALSE(w("maskEnCoursAnnuler")->isEnabled());
    }
}

TEST_F(MasquesIA, AutomaticSelectionWaitNeverHidesARunningCutOut) {
    ouvrir();
    vue->montrerAttenteSeg(true);
    EXPECT_TRUE(e().attenteSeg);
    EXPECT_TRUE(ligne().startsWith(QStringLiteral("Sélection automatique · ")));
    EXPECT_TRUE(montre("maskEnCours"));
    vue->montrerAttenteSeg(false);
    EXPECT_FALSE(montre("maskEnCours"));

    // A cut-out shows its row: a wait request changes nothing, its end hides nothing.
    e().detourageEnCours = true;
    vue->montrerMasqueEnCours(true);
    vue->montrerAttenteSeg(true);
    EXPECT_EQ(ligne(), QStringLiteral("Masque 1 · Sujet"));
    EXPECT_FALSE(e().attenteSeg);
    vue->montrerAttenteSeg(false);
    EXPECT_TRUE(montre("maskEnCours"));
    EXPECT_EQ(ligne(), QStringLiteral("Masque 1 · Sujet"));
}

TEST_F(MasquesIA, CancellingTheSelectionWaitRaisesItsFlagAndHidesTheRow) {
    ouvrir(1);
    e().segArret = std::make_shared<std::atomic<bool>>(false);
    vue->montrerAttenteSeg(true);
    vue->scheduler().messageRendu() = QStringLiteral("Analyse de la photo pour la sélection automatique…");
    w<QPushButton>("maskEnCoursAnnuler")->click();
    EXPECT_TRUE(e().segArret->load());
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
    EXPECT_FALSE(montre("maskEnCours"));
    EXPECT_FALSE(e().attenteSeg);
    EXPECT_EQ(params().masks.size(), 1u);

    // A task running on an encoding already made is not the wait: the flag stays.
    e().segArret = std::make_shared<std::atomic<bool>>(false);
    e().segOccupee = true;
    e().segEncodage = std::make_shared<int>(1);
    vue->annulerAttenteMasque();
    EXPECT_FALSE(e().segArret->load());
}

// ---- Pointing

TEST_F(MasquesIA, PointingHintPerKind) {
    fabrique.presents = {11, 15};
    ouvrir();
    const QString echap = QStringLiteral(" Échap pour annuler.");
    const std::pair<DevelopView::PointageMasque, QString> cas[] = {
        {DevelopView::PointageSujet, QStringLiteral("Cliquez sur le sujet dans la photo.")},
        {DevelopView::PointageCiel, QStringLiteral("Cliquez sur le ciel dans la photo.")},
        {DevelopView::PointageArrierePlan,
         QStringLiteral("Cliquez sur le sujet dans la photo\u00a0: tout le reste sera masqué.")},
        {DevelopView::PointagePersonne, QStringLiteral("Cliquez sur une personne dans la photo.")},
        {DevelopView::PointageElementPaysage, QStringLiteral("Cliquez sur le ciel ou la végétation dans la photo.")},
    };
    const char* const boutons[] = {"maskSujetBtn", "maskCielBtn", "maskArrierePlanBtn", "maskFaceBtn"};
    for (const auto& [genre, texte] : cas) {
        SCOPED_TRACE(int(genre));
        vue->armerPointageMasque(genre);
        EXPECT_EQ(vue->pointageMasque(), genre);
        EXPECT_EQ(consigne(), texte + echap);
        EXPECT_TRUE(montre("maskPointageInfo"));
        EXPECT_EQ(vue->cursor().shape(), Qt::CrossCursor);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w<QAbstractButton>(boutons[i])->isChecked(), i + 1 == int(genre));
    }
    // A second press on the armed kind turns pointing off without a click.
    vue->armerPointageMasque(DevelopView::PointageElementPaysage);
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
    EXPECT_FALSE(montre("maskPointageInfo"));
    w<QAbstractButton>("maskCielBtn")->click();
    EXPECT_TRUE(w<QAbstractButton>("maskCielBtn")->isChecked());
    w<QAbstractButton>("maskCielBtn")->click();
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
    EXPECT_FALSE(w<QAbstractButton>("maskCielBtn")->isChecked());
}

TEST_F(MasquesIA, PointingRefusalsInTheirOrder) {
    fabrique.presents = {11, 15};
    const QString premierRendu = QStringLiteral("Attendez le premier rendu de la photo, puis choisissez le masque.");
    // No render yet.
    ouvrir(0, false);
    vue->armerPointageMasque(DevelopView::PointageSujet);
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
    EXPECT_EQ(consigne(), premierRendu);
    EXPECT_TRUE(montre("maskPointageInfo"));
    // The render is there, a cut-out and an analysis run: the render comes first, then each kind's own.
    vue.reset();
    ouvrir();
    e().detourageEnCours = true;
    e().analysePaysageEnCours = true;
    vue->montrerMasqueEnCours(true);
    for (auto genre : {DevelopView::PointageSujet, DevelopView::PointageArrierePlan, DevelopView::PointagePersonne}) {
        vue->armerPointageMasque(genre);
        EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
        EXPECT_EQ(consigne(), QStringLiteral("Un détourage est déjà en cours, attendez sa fin."));
        EXPECT_FALSE(montre("maskEnCours"));
    }
    vue->armerPointageMasque(DevelopView::PointageCiel);
    EXPECT_EQ(consigne(), QStringLiteral("Une analyse du paysage est déjà en cours, attendez sa fin."));
    // The sky while only a cut-out runs is allowed.
    e().analysePaysageEnCours = false;
    vue->armerPointageMasque(DevelopView::PointageCiel);
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageCiel);
}

TEST_F(MasquesIA, PointingWithoutTheCutOutModelWaitsForItsInstallation) {
    ouvrir();
    vue->armerPointageMasque(DevelopView::PointageSujet);
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
    EXPECT_TRUE(e().attentePointageModele);
    EXPECT_TRUE(montre("maskPointageInstaller"));
    // Installing: the hint says so and the button goes.
    e().installationDetourage = true;
    vue->majPointageMasque();
    EXPECT_EQ(consigne(), QStringLiteral("Installation du modèle de détourage en cours… Le masque se crée ensuite "
                                         "d'un clic."));
    EXPECT_FALSE(montre("maskPointageInstaller"));
    // Installed, no cut-out and no message: hint and button hidden.
    e().installationDetourage = false;
    fabrique.presents = {15};
    vue->majPointageMasque();
    EXPECT_TRUE(consigne().isEmpty());
    EXPECT_FALSE(montre("maskPointageInfo"));
    EXPECT_FALSE(montre("maskPointageInstaller"));
    // The cut-out's message of the photo shown comes back on the hint.
    e().messageDetourage = QStringLiteral("Détourage abandonné. La photo n'a pas été modifiée.");
    e().messageDetouragePhoto = r.id;
    vue->majPointageMasque();
    EXPECT_EQ(consigne(), e().messageDetourage);
    // The sky without the landscape model is not armed.
    vue->armerPointageMasque(DevelopView::PointageCiel);
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
}

TEST_F(MasquesIA, PointingClickOutsideThePhotoKeepsItArmed) {
    fabrique.presents = {15};
    ouvrir();
    vue->armerPointageMasque(DevelopView::PointageArrierePlan);
    vue->pointerMasque(QPointF(-50, -50));
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageArrierePlan);
    const QRect rr = vue->maskTargetRect();
    vue->pointerMasque(vue->depuisRepereMasques(QPointF(rr.center())));
    EXPECT_EQ(vue->pointageMasque(), DevelopView::PointageAucun);
    EXPECT_TRUE(e().detourageInverse);
    EXPECT_FALSE(e().detouragePersonne);
}

// ---- Depth masks

TEST_F(MasquesIA, DepthMaskTakesTheDepthLightAndGivesItBack) {
    ouvrir();
    auto& l = params().lumiereProfondeur;
    l.porteeProfondeur = 30, l.sourceProfondeur = 0.6, l.sourceX = 0.25, l.sourceY = 0.75, l.porteeImage = 45;
    vue->addMask(Type::Depth);
    ASSERT_EQ(params().masks.size(), 1u);
    const engine::LocalMask& m = params().masks[0];
    EXPECT_NEAR(m.depth.min, 0.45, 1e-12);
    EXPECT_NEAR(m.depth.max, 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(m.depth.feather, 0.1);
    EXPECT_DOUBLE_EQ(m.depth.volume.x, 0.25);
    EXPECT_DOUBLE_EQ(m.depth.volume.y, 0.75);
    EXPECT_DOUBLE_EQ(m.depth.volume.radius, 0.45);
    EXPECT_TRUE(m.depth.map.empty());  // no map yet

    l = engine::DevelopParams::LumiereProfondeur{};
    vue->selectMask(0);
    EXPECT_DOUBLE_EQ(l.sourceProfondeur, 0.6);
    EXPECT_DOUBLE_EQ(l.porteeProfondeur, 30);
    EXPECT_DOUBLE_EQ(l.porteeImage, 45);
    EXPECT_DOUBLE_EQ(l.sourceX, 0.25);

    // Without a volume nothing is read back.
    params().masks[0].depth.volume.radius = 0;
    l = engine::DevelopParams::LumiereProfondeur{};
    vue->lireVolumeDepth();
    EXPECT_EQ(l, engine::DevelopParams::LumiereProfondeur{});
}

TEST_F(MasquesIA, DepthPlanesOfTheStoredMap) {
    ouvrir();
    // 0, 0.33, 0.5, 1 of a 4 x 1 map: full, edge, middle, far.
    ecrireCarte({0.0f, 0.33f, 0.5f, 1.0f}, 4, 1);
    struct Cas {
        int plan;
        const char* nom;
        std::vector<uint8_t> poids;
    };
    // At 0.33 the two neighbour planes meet at half weight each.
    const Cas cas[] = {{-3, "Profondeur : premier plan", {255, 128, 0, 0}},
                       {1, "Profondeur : plan moyen", {0, 127, 255, 0}},
                       {7, "Profondeur : arrière-plan", {0, 0, 0, 255}}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.plan);
        const size_t avant = params().masks.size();
        vue->ajouterMasqueProfondeur(k.plan);
        ASSERT_EQ(params().masks.size(), avant + 1);
        const engine::LocalMask& m = params().masks.back();
        EXPECT_EQ(m.type, Type::Raster);
        EXPECT_EQ(m.name, k.nom);
        ASSERT_EQ(m.components.size(), 1u);
        EXPECT_EQ(m.components[0].type, Type::Raster);
        EXPECT_EQ(m.components[0].raster.width, 4);
        // The 16-bit map rounds 0.33 to 21627 / 65535: within one level.
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(int(m.components[0].raster.weights[i]), int(k.poids[i]), 1) << i;
        EXPECT_EQ(vue->maskSel(), int(avant));
        EXPECT_EQ(derniere(), k.nom);
    }
}

TEST_F(MasquesIA, DepthPlaneOfAFlatMapAndWithoutAMap) {
    std::vector<float> plat(12, 0.4f);
    for (int plan = 0; plan < 3; ++plan) {
        const engine::ops::RasterMaskData r = rasterPlanProfondeur(plat.data(), 4, 3, plan);
        ASSERT_EQ(r.weights.size(), 12u);
        for (uint8_t p : r.weights) EXPECT_EQ(p, plan == 0 ? 255 : 0);
    }
    // No map, no depth model: explained, nothing committed.
    ouvrir();
    vue->ajouterMasqueProfondeur(0);
    EXPECT_TRUE(params().masks.empty());
    EXPECT_EQ(vue->scheduler().messageRendu(),
              QStringLiteral("Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la "
                             "section Flou d'objectif, une fois (92 Mo)."));
    // An unreadable map counts as none.
    std::ofstream(vue->cheminCarteFlouAttendu().toStdString(), std::ios::binary) << "pas une carte";
    vue->ajouterMasqueProfondeur(0);
    EXPECT_TRUE(params().masks.empty());
}

TEST_F(MasquesIA, AtmosphereKeepsAMapReferenceOnlyWhileAMaskUsesFog) {
    ouvrir();
    ecrireCarte({0.2f, 0.8f}, 2, 1);
    const std::string carte = vue->cheminCarteFlouAttendu().toStdString();
    params().masks.resize(1);
    params().masks[0].effets.atmosphere.densite = 20;
    // The lens blur refers to the map already: nothing added.
    params().flouObjectif.carte = carte;
    vue->assurerCarteAtmosphereMasques();
    EXPECT_TRUE(params().atmosphere.carte.empty());
    params().flouObjectif.carte.clear();
    vue->assurerCarteAtmosphereMasques();
    EXPECT_EQ(params().atmosphere.carte, carte);
    EXPECT_FALSE(params().atmosphere.empreinteCarte.empty());
    // No mask uses fog: a resting group loses its stale reference, a used one keeps it.
    params().masks[0].effets.atmosphere.densite = 0;
    params().atmosphere.densite = 5;
    vue->assurerCarteAtmosphereMasques();
    EXPECT_EQ(params().atmosphere.carte, carte);
    params().atmosphere.densite = 0;
    vue->assurerCarteAtmosphereMasques();
    EXPECT_EQ(params().atmosphere, engine::AtmosphereSettings{});
}

}  // namespace
}  // namespace vantorel
