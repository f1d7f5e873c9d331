// The depth, portrait and landscape sections, registered with the edit
// page's: the depth head, the three depth sub-sections that open one at a
// time, and the blocks the depth, portrait and landscape tools fill. The
// masks page shows them (the edit page never does): they are made in it at
// the start of its build, after the first frame, a section or block per step.
// Also the view's side of the depth tool: its links to the view.

#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/portrait/outil_portrait.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

// Hands the view's events to the filters it holds, the last one first, as
// the view does with its own.
class RelaisFiltres : public QObject {
public:
    using QObject::QObject;
    QList<QPointer<QObject>> filtres;
    bool eventFilter(QObject* objet, QEvent* event) override {
        for (qsizetype i = filtres.size() - 1; i >= 0; --i)
            if (QObject* f = filtres[i].data(); f != nullptr && f->eventFilter(objet, event)) return true;
        return false;
    }
};

}  // namespace

// The depth tool, bound to the view on first use.
OutilProfondeur& DevelopView::profondeur() const {
    if (profondeur_ != nullptr) return *profondeur_;
    auto* vue = const_cast<DevelopView*>(this);
    profondeur_ = new OutilProfondeur(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilProfondeur::Liens liens;
    liens.hote = vue;
    liens.ressourcesLiees = [vue] { return vue->ressourcesLiees(); };
    liens.terminerConstruction = [vue] { vue->terminerConstruction(); };
    liens.rendre = [vue] { vue->scheduleRender(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.repeindre = [vue] { vue->update(); };
    liens.majCreative = [vue] { vue->profondeurCreative().majEtatProfondeurCreative(); };
    liens.miniature = [vue]() -> QLabel* { return vue->panneau_->miniatureProfondeur; };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.pointNormalise = [vue](const QPointF& p) { return vue->masques_->pointNormaliseMasques(p); };
    liens.imageAffichee = [vue] { return vue->imageAffichee(); };
    liens.ajouterMasque = [vue](const QString& nom, const engine::ops::RasterMaskData& raster) {
        vue->masques_->ajouterMasqueRaster(nom, raster, false);
        vue->masques_->majRepliReglagesMasque();
        vue->update();
    };
    profondeur_->poserLiens(std::move(liens));
    return *profondeur_;
}

// The creative depth tool, bound to the view and the depth tool on first use.
OutilProfondeurCreative& DevelopView::profondeurCreative() const {
    if (profondeurCreative_ != nullptr) return *profondeurCreative_;
    auto* vue = const_cast<DevelopView*>(this);
    profondeurCreative_ = new OutilProfondeurCreative(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_},
                                                      profondeur(), vue);
    OutilProfondeurCreative::Liens liens;
    liens.hote = vue;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.pointNormalise = [vue](const QPointF& p) { return vue->masques_->pointNormaliseMasques(p); };
    liens.imageAffichee = [vue] { return vue->imageAffichee(); };
    liens.masqueSelectionne = [vue] { return vue->masques_->masqueSelectionne(); };
    liens.pulserChampMasque = [vue] { vue->masques_->pulseMaskField(); };
    liens.majAideMasque = [vue](bool carte) { vue->masques_->majAideAtmosphereMasque(carte); };
    liens.majZones = [vue] { vue->selectionsIA_->majZonesCurseurs(); };
    liens.ongletEffets = [vue] { return vue->atmosphereDansOngletEffets(); };
    liens.recadrageActif = [vue] { return vue->recadrage_->actif(); };
    profondeurCreative_->poserLiens(std::move(liens));
    return *profondeurCreative_;
}

// The portrait tool, bound to the view on first use.
OutilPortrait& DevelopView::portrait() const {
    if (portrait_ != nullptr) return *portrait_;
    auto* vue = const_cast<DevelopView*>(this);
    portrait_ = new OutilPortrait(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilPortrait::Liens liens;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.creerMasqueRegion = [vue] {
        vue->onToolRailSelected(QStringLiteral("masks"));
        if (auto* creer = vue->findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn"))) creer->click();
    };
    liens.infoRelief = [vue]() -> QLabel* { return vue->panneauEdition().reglagesDetail.infoRelief; };
    portrait_->poserLiens(std::move(liens));
    return *portrait_;
}

// The landscape elements' masks, bound to the view on first use.
ElementsPaysage& DevelopView::elementsPaysage() const {
    if (elementsPaysage_ != nullptr) return *elementsPaysage_;
    auto* vue = const_cast<DevelopView*>(this);
    elementsPaysage_ = new ElementsPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    ElementsPaysage::Liens liens;
    liens.selections = selectionsIA_;
    liens.masques = masques_;
    liens.hote = vue;
    liens.widget = [vue](const QString& nom) { return vue->findChild<QWidget*>(nom); };
    liens.armerPointage = [vue] { vue->pointage().armer(OutilPointage::ElementPaysage); };
    elementsPaysage_->poserLiens(std::move(liens));
    connect(elementsPaysage_, &ElementsPaysage::repeindre, vue, qOverload<>(&QWidget::update));
    return *elementsPaysage_;
}

// The landscape tool, bound to the view on first use.
OutilPaysage& DevelopView::paysage() const {
    if (paysage_ != nullptr) return *paysage_;
    auto* vue = const_cast<DevelopView*>(this);
    paysage_ = new OutilPaysage(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    OutilPaysage::Liens liens;
    liens.editer = [vue] { vue->onParamsEdited(); };
    liens.valider = [vue](const QString& label) { vue->onParamsCommitted(label); };
    liens.synchronisation = [vue]() -> bool& { return vue->synchronisationControles_; };
    liens.racineMagasin = [] { return racineMagasinPaysage(); };
    liens.segmenteur = [vue]() -> std::shared_ptr<ai::SegmenteurSemantique>& { return vue->selectionsIA_->modelesIA().paysage; };
    liens.installateur = [vue] { return vue->selectionsIA_->masquesIA().paysageInstallateur; };
    liens.installerModele = [vue] { vue->elementsPaysage().installerModelePaysage(); };
    liens.delimitation = [](const ai::MasqueSemantique& m) { return delimitationMasqueSemantique(m); };
    liens.segmenteurPoints = [vue]() -> std::shared_ptr<ai::Segmenteur>& {
        return vue->selectionsIA_->modelesIA().segmenteur;
    };
    liens.ajouterMasque = [vue](const QString& nom, const engine::ops::RasterMaskData& raster) {
        vue->masques_->ajouterMasqueRaster(nom, raster, false);
    };
    liens.pointMasque = [vue](const QPointF& point, QPointF* uv) {
        const QRect r = vue->masques_->maskTargetRect();
        const QPointF q = vue->masques_->versRepereMasques(point);
        if (r.isEmpty() || !r.contains(QPoint(int(std::lround(q.x())), int(std::lround(q.y()))))) return false;
        *uv = QPointF((q.x() - r.left()) / r.width(), (q.y() - r.top()) / r.height());
        return true;
    };
    liens.hote = vue;
    liens.curseurRepos = [vue] { vue->outilsCurseur().curseurRepos(); };
    liens.majZones = [vue] { vue->selectionsIA_->majZonesCurseurs(); };
    paysage_->poserLiens(std::move(liens));
    return *paysage_;
}

void DevelopView::declarerZonesIA() {
    selectionsIA_->declarerTableZones();
    profondeur().declarerVueProfondeur();
    selectionsIA_->majZonesCurseurs();
}

bool DevelopView::atmosphereDansOngletEffets() const {
    const OngletIA* onglet = panneau_->onglets.ongletIA;
    return onglet != nullptr && onglet->actif();
}

// The filters the sections' tools put on the view act from here, where the
// edit panel's build put them: after every filter installed on the view
// since.
void DevelopView::preparerSectionsProfondeur() {
    auto* relais = new RelaisFiltres(this);
    installEventFilter(relais);
    panneau_->relaisFiltresProfondeur = relais;
}

EtapesConstruction DevelopView::construireSectionsProfondeur(QWidget* hote) {
    PanneauEdition& pe = *panneau_;
    const QString titreAvant = pe.titreEnCours;
    // Made where they will stand, outside the column.
    const QString ids[] = {QStringLiteral("edition-flou-objectif"), QStringLiteral("edition-portrait"),
                           QStringLiteral("edition-paysage")};
    for (const QString& id : ids) pe.hotesFinaux.insert(id, hote);
    // The filters a builder put on the view move to the relay, in their order.
    const auto relayerFiltres = [this, &pe](const QSet<QObject*>& avant) {
        auto* relais = static_cast<RelaisFiltres*>(pe.relaisFiltresProfondeur.data());
        if (relais == nullptr) return;
        for (QObject* o : children()) {
            if (avant.contains(o)) continue;
            const bool personne = paysage_ != nullptr && o == paysage_->scene().filtrePersonne;
            if (dynamic_cast<FiltreFlouObjectif*>(o) == nullptr && !personne) continue;
            removeEventFilter(o);
            relais->filtres.append(o);
        }
    };
    const auto enfants = [this] {
        const QObjectList liste = children();
        return QSet<QObject*>(liste.begin(), liste.end());
    };

    // Each part is made in the widget that holds it: moving a filled one
    // restyles it whole. The depth section first, with its head; each
    // sub-section just before its block, in their order on screen.
    pe.titreEnCours = tr("Profondeur");
    pe.ouvrirSection(QStringLiteral("edition-flou-objectif"), pe.titreEnCours);
    pe.teteProfondeur = new QWidget(pe.parentLignes());
    pe.teteProfondeur->setObjectName(QStringLiteral("profondeurTete"));
    auto* lTete = new QVBoxLayout(pe.teteProfondeur);
    lTete->setContentsMargins(0, 0, 0, 0);
    lTete->setSpacing(6);
    pe.miniatureProfondeur = new QLabel(pe.teteProfondeur);
    pe.miniatureProfondeur->setObjectName(QStringLiteral("profondeurMiniature"));
    pe.miniatureProfondeur->setAlignment(Qt::AlignCenter);
    pe.miniatureProfondeur->setMinimumHeight(120);
    pe.miniatureProfondeur->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pe.miniatureProfondeur->setStyleSheet(
        QStringLiteral("QLabel#profondeurMiniature{border-radius:7px;background:rgba(255,255,255,0.05);"
                       "color:rgba(255,255,255,0.45);}"));
    pe.miniatureProfondeur->setToolTip(tr("Maintenez D pour voir la carte de profondeur en grand."));
    pe.miniatureProfondeur->hide();
    lTete->addWidget(pe.miniatureProfondeur);

    pe.sousSectionsProfondeur.clear();
    const auto sousSection = [this, &pe](const char* nom, const QString& titre) {
        const QString id = QLatin1String(nom);
        auto* section = new CollapsibleSection(id, titre, pe.parentLignes(), false);
        section->setObjectName(id);
        section->setSousModule(true);
        pe.sousSectionsProfondeur.append(section);
        return section;
    };
    CollapsibleSection* sousFlou = sousSection("profondeur-flou", tr("Flou d'objectif"));
    QSet<QObject*> avant = enfants();
    sousFlou->setContent(profondeur().construireSectionFlouObjectif(sousFlou));
    relayerFiltres(avant);
    co_await etapeSuivante();

    CollapsibleSection* sousLumiere = sousSection("profondeur-lumiere", tr("Lumière en profondeur"));
    avant = enfants();
    sousLumiere->setContent(profondeurCreative().construireBlocLumiere(sousLumiere));
    relayerFiltres(avant);
    co_await etapeSuivante();

    CollapsibleSection* sousAtmosphere = sousSection("profondeur-atmosphere", tr("Atmosphère"));
    const QList<QWidget*> creatifs = profondeurCreative().construireBlocsProfondeurCreative(sousAtmosphere);
    // The sub-sections carry the captions' titles; the captions stay aside.
    for (int i : {0, 2})
        if (i < creatifs.size() && creatifs[i] != nullptr) {
            creatifs[i]->setParent(pe.page);
            creatifs[i]->hide();
        }
    pe.blocAtmosphere = creatifs.size() > 3 ? creatifs[3] : nullptr;
    if (pe.blocAtmosphere != nullptr) sousAtmosphere->setContent(pe.blocAtmosphere);
    if (PaveLumiere* pave = profondeurCreative().pave) {
        pave->setToolTip(tr("Déplacez la poignée pour placer la lumière. Maintenez D pour voir la carte en grand."));
        lTete->addWidget(pave);
    }
    // One sub-section open at a time.
    for (CollapsibleSection* section : std::as_const(pe.sousSectionsProfondeur)) {
        const QList<CollapsibleSection*> toutes = pe.sousSectionsProfondeur;
        connect(section, &CollapsibleSection::toggled, this, [section, toutes](bool ouverte) {
            if (!ouverte) return;
            for (CollapsibleSection* autre : toutes)
                if (autre != section && autre->isExpanded()) autre->setExpanded(false);
        });
    }
    QList<QWidget*> widgets = {pe.teteProfondeur};
    for (CollapsibleSection* s : std::as_const(pe.sousSectionsProfondeur)) widgets << s;
    panneau_->ajouterSection(QStringLiteral("edition-flou-objectif"), pe.titreEnCours, widgets);
    panneau_->ajouterCarteAtmosphere(window());
    co_await etapeSuivante();

    pe.titreEnCours = tr("Portrait");
    pe.ouvrirSection(QStringLiteral("edition-portrait"), pe.titreEnCours);
    panneau_->ajouterSection(QStringLiteral("edition-portrait"), pe.titreEnCours,
                          {portrait().construireSectionPortrait(pe.parentLignes())});
    // An analysis started before the section (by the relief) counts its time in it.
    if (OutilPortrait& outil = portrait(); outil.enCours && outil.minuterie != nullptr)
        outil.minuterie->start();
    co_await etapeSuivante();

    pe.titreEnCours = tr("Paysage");
    pe.ouvrirSection(QStringLiteral("edition-paysage"), pe.titreEnCours);
    avant = enfants();
    QWidget* paysage = this->paysage().construireSectionPaysage(pe.parentLignes());
    relayerFiltres(avant);
    panneau_->ajouterSection(QStringLiteral("edition-paysage"), pe.titreEnCours, {paysage});

    // Registered where the edit panel's build registers them: before the
    // negative's section, which is registered last.
    QList<SectionEnregistree> profondeur;
    for (qsizetype i = pe.sections.size() - 1; i >= 0; --i)
        if (std::find(std::begin(ids), std::end(ids), pe.sections[i].id) != std::end(ids))
            profondeur.prepend(pe.sections.takeAt(i));
    qsizetype ou = pe.sections.size();
    for (qsizetype i = 0; i < pe.sections.size(); ++i)
        if (pe.sections[i].id == QLatin1String("edition-negatif")) ou = i;
    for (const SectionEnregistree& s : std::as_const(profondeur)) pe.sections.insert(ou++, s);

    for (const QString& id : ids) pe.hotesFinaux.remove(id);
    pe.titreEnCours = titreAvant;
}

}  // namespace vantorel
