// The edit page of the develop view: its frame, the slider-row and section
// factories, the first four sections (profile, white balance, tones,
// presence) and the order in which the others are built, the group sections,
// the AI tab's reserve and the effects tab; the busy marker of compute
// buttons and the base-settings tooltip.
//
// The deferred build's side of the view: its links, the tool pages installed
// in the stack one per step after the first frame, and what is done to them
// once made.
//
// The edit page's two tabs: the "Standard" section column and the "Effets"
// tab (its cards are the panel's); the header above the tool pages and the
// choice kept under "develop/ongletEdition".

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_assemblage.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/auto/outil_auto.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/ordre_sections.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/profondeur/sections_profondeur.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

#include <QStackedWidget>
#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>
#include <utility>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QToolButton>
#include <QVariant>
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"
#include <functional>
#include "ui/develop/barre_onglets.h"
#include "ui/develop/segment_onglet.h"
#include <QKeySequence>
#include <QSettings>

namespace vantorel {

// ---- Factories

namespace {

// A section and its content widget, made where the section will stand:
// moving a filled section restyles it whole.
std::pair<CollapsibleSection*, QWidget*> creerSection(PanneauEdition& pe, const QString& id, const QString& titre) {
    QWidget* hote = pe.hotesFinaux.value(id);
    if (hote == nullptr && pe.colonne != nullptr) hote = pe.colonne->parentWidget();
    auto* section = new CollapsibleSection(id, titre, hote != nullptr ? hote : pe.page, false);
    section->setObjectName(QStringLiteral("section-") + id);
    auto* contenu = new QWidget(section);
    contenu->setObjectName(QStringLiteral("sectionContent-") + id);
    return {section, contenu};
}

}  // namespace

void PanneauEdition::ouvrirSection(const QString& id, const QString& titre) {
    std::tie(sectionOuverte, contenuOuvert) = creerSection(*this, id, titre);
    idOuvert = id;
}

void PanneauEdition::ajouterSection(const QString& id, const QString& titre, const QList<QWidget*>& widgets) {
    PanneauEdition& pe = *this;
    CollapsibleSection* section = nullptr;
    QWidget* contenu = nullptr;
    if (pe.sectionOuverte != nullptr && pe.idOuvert == id) {
        section = pe.sectionOuverte;
        contenu = pe.contenuOuvert;
        pe.sectionOuverte = nullptr;
        pe.contenuOuvert = nullptr;
        pe.idOuvert.clear();
        // Rows made while the section was open but placed elsewhere go back
        // to the page, where they were made before.
        for (QWidget* enfant : contenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!widgets.contains(enfant)) enfant->setParent(pe.page);
    } else {
        std::tie(section, contenu) = creerSection(pe, id, titre);
    }
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(6);
    for (QWidget* w : widgets) l->addWidget(w);
    section->setContent(contenu);
    // One made in its final host is placed there when the panel is laid out.
    if (pe.colonne != nullptr && !pe.hotesFinaux.contains(id)) pe.colonne->addWidget(section);
    pe.sections.append({id, titre, section});
}

QWidget* PanneauEdition::section(const QString& id) const {
    for (const SectionEnregistree& s : sections)
        if (s.id == id) return s.widget;
    return nullptr;
}


// ---- The edit page

QWidget* DevelopView::buildEditPanel() {
    PanneauEdition& pe = *panneau_;
    if (pe.zone != nullptr) return pe.zone;
    const bool verre = verreflottant::actif();
    // Made in the page that will hold it, so that nothing restyles it there.
    pe.zone = new QScrollArea(disposition_->pilesModules != nullptr ? disposition_->pilesModules->widget(0) : nullptr);
    pe.zone->setWidgetResizable(true);
    pe.zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pe.zone->setFrameShape(QFrame::NoFrame);
    styleReservedScrollBar(pe.zone);
    pe.zone->verticalScrollBar()->setSingleStep(32);
    pe.page = new QWidget;
    pe.page->setObjectName(QStringLiteral("devPageEdition"));
    fondPageOutil(pe.page);
    // In its scroll area before it is filled: its widgets are styled once.
    pe.zone->setWidget(pe.page);
    auto* lPage = new QVBoxLayout(pe.page);
    lPage->setContentsMargins(9, 0, 0, 12);
    lPage->setSpacing(verre ? 6 : 10);

    auto* base = new QAction(tr("Réglages de la base…"), this);
    base->setObjectName(QStringLiteral("baseSettingsAction"));
    connect(base, &QAction::triggered, this, [this] { outil<OutilAuto>().reglagesDeLaBase(); });
    disposition_->actionBaseReglages = base;
    rafraichirInfobulleBase();

    pe.ongletStandard = new QWidget(pe.page);
    pe.ongletStandard->setObjectName(QStringLiteral("ongletStandard"));
    pe.colonne = new QVBoxLayout(pe.ongletStandard);
    pe.colonne->setContentsMargins(0, 0, 0, 0);
    pe.colonne->setSpacing(verre ? 6 : 0);
    lPage->addWidget(pe.ongletStandard);

    // The AI tab's reserve comes first, so that its sections are made in it.
    pe.reserveIA = new QWidget(pe.page);
    pe.reserveIA->setObjectName(QStringLiteral("reserveOngletIA"));
    auto* lReserve = new QVBoxLayout(pe.reserveIA);
    lReserve->setContentsMargins(0, 0, 0, 0);
    lReserve->setSpacing(0);
    pe.reserveIA->hide();
    const QStringList reservees = ordre_sections::reserveesOngletIA();
    for (const QString& id : reservees) pe.hotesFinaux.insert(id, pe.reserveIA);

    // The group sections come before their members, so that these are made
    // in the group's content; they hold no widget that Tab reaches.
    const std::pair<const char*, QString> titresGroupes[] = {{"edition-base", tr("Réglages de base")},
                                                             {"edition-avance", tr("Avancé")}};
    const QList<std::pair<QString, QStringList>> groupes = ordre_sections::groupesParDefaut();
    for (const auto& [idGroupe, membres] : groupes) {
        QString titre;
        for (const auto& [id, t] : titresGroupes)
            if (idGroupe == QLatin1String(id)) titre = t;
        auto* groupe = new CollapsibleSection(idGroupe, titre, pe.ongletStandard, false);
        groupe->setObjectName(QStringLiteral("section-") + idGroupe);
        auto* contenu = new QWidget(groupe);
        contenu->setObjectName(QStringLiteral("sectionContent-") + idGroupe);
        auto* l = new QVBoxLayout(contenu);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        groupe->setContent(contenu);
        for (const QString& id : membres) pe.hotesFinaux.insert(id, contenu);
        pe.groupes.append({idGroupe, groupe, l});
    }

    AssemblageVue::construireSectionsDeBase(this);
    detail_->construireSection();
    apercusIA_->construireSections();
    optique_->construireSection();
    OutilCourbes& courbes = *outils_.trouver<OutilCourbes>();
    courbes.construireNoirEtBlanc();
    courbes.construireSectionCourbe();
    courbes.construireSectionVersionRendu();
    outil<OutilCouleur>().construireSections();
    presets_->construireSectionsFilm();
    preparerSectionsProfondeur(pe, this);
    outil<OutilNegatif>().enregistrerSection();

    // Groups: their members are placed in them when the layout is applied.
    for (int g = 0; g < pe.groupes.size(); ++g) {
        pe.colonne->addWidget(pe.groupes[g].section);
        const QStringList& membres = groupes[g].second;
        for (const SectionEnregistree& s : std::as_const(pe.sections)) {
            auto* section = qobject_cast<CollapsibleSection*>(s.widget);
            if (section == nullptr || !membres.contains(s.id)) continue;
            section->setSousModule(true);
            if (!section->aUnEtatPersiste()) section->setExpandedSansPersister(false);
        }
    }

    // The AI tab's reserve, in the sections' order.
    for (const SectionEnregistree& s : std::as_const(pe.sections)) {
        if (!reservees.contains(s.id)) continue;
        pe.colonne->removeWidget(s.widget);
        lReserve->addWidget(s.widget);
    }
    construireOngletIA(pe.page);
    lPage->addWidget(pe.onglets.ongletIA);
    lPage->addStretch(1);

    compacterCombos(pe.page);
    pe.appliquerDisposition();
    // A section added later joins the column, as before the layout.
    pe.hotesFinaux.clear();
    return pe.zone;
}

// The profile, white balance, accent, tones and presence sections, in the
// order of their rows on the page.
void AssemblageVue::construireSectionsDeBase(DevelopView* vue) {
    PanneauEdition& pe = *vue->panneau_;
    // Profile: the look row and its dose.
    pe.titreEnCours = tr("Profil");
    pe.ouvrirSection(QStringLiteral("edition-profil"), pe.titreEnCours);
    pe.profil.ligneProfil = vue->presets_->construireSectionProfil(pe.parentLignes());
    if (auto* lProfil = qobject_cast<QHBoxLayout*>(pe.profil.ligneProfil->layout())) lProfil->setSpacing(6);
    SliderRow* dose = vue->panneau_->creerLigneEdition("profilLook.intensite");
    dose->setToolTip(tr("Dose du profil\u00a0: 0 l'efface, 100 le pose tel quel, 200 le double."));
    pe.ajouterSection(QStringLiteral("edition-profil"), pe.titreEnCours, {pe.profil.ligneProfil, dose});
    vue->presets_->majIntensiteProfil();

    // White balance
    pe.titreEnCours = tr("Balance des blancs");
    pe.ouvrirSection(QStringLiteral("edition-balance-des-blancs"), pe.titreEnCours);
    QWidget* rangee = vue->balanceBlancs_->construireRangee(pe.balance, pe.parentLignes(), [vue] { vue->outilsCurseur().basculerBlancs(); });
    vue->balanceBlancs_->majKelvins();
    SliderRow* temperature = vue->panneau_->creerLigneEdition("temperature");
    temperature->setTrackGradient({{0.0, QColor(86, 118, 190)}, {1.0, QColor(214, 186, 96)}});
    QObject::connect(temperature, &SliderRow::valueChanged, vue->balanceBlancs_, &OutilBalanceBlancs::majKelvins);
    SliderRow* teinte = vue->panneau_->creerLigneEdition("tint");
    teinte->setTrackGradient({{0.0, QColor(104, 172, 100)}, {1.0, QColor(196, 100, 188)}});
    pe.ajouterSection(QStringLiteral("edition-balance-des-blancs"), pe.titreEnCours,
                          {rangee, temperature, teinte});
    // The negative's rows follow the white balance's in the tab order; its
    // section is registered last.
    if (ConstructionPanneau::differee())
        pe.negatif.avantLignesNegatif = vue->window()->previousInFocusChain();
    else
        vue->outil<OutilNegatif>().construireLignes();

    // The one-gesture accent: made here, shown by the AI tab.
    pe.titreEnCours = tr("Tons");
    vue->outil<OutilAuto>().configurerCurseurAccent(vue->panneau_->creerLigneEdition("accent.intensite"));

    // Tones and presence: their rows wait for the first frame while their
    // sections are closed.
    vue->construction_->sectionAuxLignes(QStringLiteral("edition-tons"), [vue] { return vue->panneau_->construireLignesTons(); },
                                         [vue] { vue->panneau_->montrerLignesSection(QStringLiteral("edition-tons")); });
    pe.sectionTons = qobject_cast<CollapsibleSection*>(vue->panneau_->section(QStringLiteral("edition-tons")));
    QObject::connect(pe.sectionTons, &CollapsibleSection::resetRequested, vue, [vue] {
        engine::DevelopParams& p = vue->session_.params();
        p.exposure = p.contrast = p.highlights = p.shadows = p.whites = p.blacks = 0;
        vue->panneau_->montrerReglages();
        vue->onParamsCommitted(tr("Réinitialiser Tons"));
        vue->scheduleRender();
    });

    pe.titreEnCours = tr("Présence");
    vue->construction_->sectionAuxLignes(QStringLiteral("edition-presence"), [vue] { return vue->panneau_->construireLignesPresence(); },
                                         [vue] { vue->panneau_->montrerLignesSection(QStringLiteral("edition-presence")); });
}

// ---- The white-balance tool

void DevelopView::autoWhiteBalance() { balanceBlancs_->lancerAuto(); }

// ---- Busy compute buttons

void DevelopView::marquerBoutonCalcul(QPushButton* bouton, bool occupe) {
    PanneauEdition& pe = *panneau_;
    pe.occupes.boutonsOccupes.removeAll(QPointer<QPushButton>());
    if (bouton == nullptr) return;
    if (occupe) {
        bouton->setEnabled(false);
        if (!pe.occupes.boutonsOccupes.contains(bouton)) pe.occupes.boutonsOccupes.append(bouton);
        chargement_.indicateur()->poserAngleRondCalcul(pe.occupes.angleRond);
        chargement_.indicateur()->peindreRondCalcul(bouton);
        if (pe.occupes.minuteurRond == nullptr) {
            pe.occupes.minuteurRond = new QTimer(this);
            pe.occupes.minuteurRond->setInterval(40);
            connect(pe.occupes.minuteurRond, &QTimer::timeout, this, [this] {
                BoutonsOccupes& p = panneau_->occupes;
                p.angleRond = std::fmod(p.angleRond + 9.6, 360.0);
                p.boutonsOccupes.removeAll(QPointer<QPushButton>());
                chargement_.indicateur()->poserAngleRondCalcul(p.angleRond);
                for (const QPointer<QPushButton>& b : std::as_const(p.boutonsOccupes)) chargement_.indicateur()->peindreRondCalcul(b);
                if (p.boutonsOccupes.isEmpty()) p.minuteurRond->stop();
            });
        }
        static const bool preuve = modePreuveActif();
        if (!preuve && !reglages::reduireLesAnimations() && !pe.occupes.minuteurRond->isActive())
            pe.occupes.minuteurRond->start();
        return;
    }
    pe.occupes.boutonsOccupes.removeAll(QPointer<QPushButton>(bouton));
    bouton->setIcon(QIcon());
    bouton->setEnabled(true);
    if (pe.occupes.boutonsOccupes.isEmpty() && pe.occupes.minuteurRond != nullptr) pe.occupes.minuteurRond->stop();
}

bool BoutonsOccupes::contient(const QPushButton* bouton) const {
    for (const QPointer<QPushButton>& b : boutonsOccupes)
        if (b == bouton && bouton != nullptr) return true;
    return false;
}

// ---- Base-settings tooltip

void DevelopView::rafraichirInfobulleBase() {
    QAction* action = disposition_->actionBaseReglages;
    const QString nbsp = theme::kNbsp;
    QString texte = tr("Pose une base%1: balance des blancs, exposition et tons. À vous de finir. Votre style appris "
                       "est utilisé s'il en existe un, sinon la base d'usine s'applique.")
                        .arg(nbsp);
    // The learned style's preset is read by the base-settings tool; none yet.
    texte += tr(" Aucun preset choisi pour la base.");
    texte += tr(" Pour changer ces réglages (cibles, preset)%1: mode Auto, au menu Photo, puis Options avancées%1; ou "
                "menu Photo, «\u00a0%2\u00a0».")
                 .arg(nbsp, action != nullptr ? action->text() : tr("Réglages de la base…"));
    panneau_->infobulleBase = texte;
    if (action != nullptr) action->setToolTip(texte);
}


// ---- Section order: the panel's own

void DevelopView::openPanelCustomize() { panneau_->personnaliser(this); }
QStringList DevelopView::ordreSectionsParDefaut() { return ordre_sections::parDefaut(); }
QList<std::pair<QString, QStringList>> DevelopView::groupesSectionsParDefaut() {
    return ordre_sections::groupesParDefaut();
}
QStringList DevelopView::sectionsReserveesOngletIA() { return ordre_sections::reserveesOngletIA(); }
QStringList DevelopView::sectionsFinDePanneau() { return ordre_sections::finDePanneau(); }
QStringList DevelopView::regrouperOrdre(QStringList ordre) { return ordre_sections::regrouper(std::move(ordre)); }
void DevelopView::adopterOrdreLightroom() { ordre_sections::adopterOrdreLightroom(); }
bool DevelopView::sectionDeBase(const QString& id) { return ordre_sections::deBase(id); }
bool DevelopView::modeEssentielSections() { return ordre_sections::modeEssentiel(); }

// ---- Settings copy and nudges: the panel's own




PagesOutils& DevelopView::pagesOutils() const {
    construction_->avancer(ConstructionPanneau::Etape::Pages, true);
    return *pages_;
}

void AssemblageVue::relierReglages(DevelopView* vue) {
    LiensReglages& l = vue->panneau_->reglages;
    l.session = &vue->session_;
    l.synchronisation = &vue->synchronisationControles_;
    l.lignesASynchroniser = [vue](const QString& id) { vue->construction_->lignesASynchroniser(id); };
    l.terminerLignes = [vue](const QString& id) { vue->construction_->terminerLignes(id); };
    l.modifier = [vue] { vue->onParamsEdited(); };
    l.valider = [vue](const QString& libelle) { vue->onParamsCommitted(libelle); };
    l.presets = [vue]() -> OutilPresets& { return *vue->presets_; };
    l.detail = [vue]() -> OutilDetail& { return *vue->detail_; };
    l.apercusIA = [vue]() -> OutilApercusIA& { return *vue->apercusIA_; };
    l.aides = [vue]() -> OutilAidesAffichage& { return *vue->aides_; };
    l.optique = [vue]() -> OutilOptique& { return *vue->optique_; };
    l.couleur = [vue]() -> OutilCouleur& { return vue->outil<OutilCouleur>(); };
    l.negatif = [vue]() -> OutilNegatif& { return vue->outil<OutilNegatif>(); };
    l.profondeur = [vue]() -> OutilProfondeur& { return vue->outil<OutilProfondeur>(); };
    l.profondeurCreative = [vue]() -> OutilProfondeurCreative& { return vue->outil<OutilProfondeurCreative>(); };
    l.portrait = [vue]() -> OutilPortrait& { return vue->outil<OutilPortrait>(); };
    l.paysage = [vue]() -> OutilPaysage& { return vue->outil<OutilPaysage>(); };
    l.detourage = [vue]() -> OutilDetourage& { return *vue->detourage_; };
    l.balanceBlancs = [vue]() -> OutilBalanceBlancs& { return *vue->balanceBlancs_; };
    l.masques = [vue]() -> OutilMasques& { return *vue->masques_; };
}


namespace {

// The tools whose pages the deferred build makes.
struct OutilsPages {
    OutilRecadrage& recadrage;
    OutilCorrecteur& correcteur;
    OutilRemplissageGeneratif& remplissage;
    OutilHistorique& historique;
    OutilExport& exportation;
};

// One page per step, each in its scroll area made in its place of the stack;
// then their widgets go where a build at once puts them in the tab order.
EtapesConstruction construirePagesOutils(DispositionDeveloppement& dispo, QWidget* vue, OutilsPages outils,
                                         QPointer<QWidget> avant) {
    const QSet<QWidget*> existants = construction_differee::ordreTabulation(vue->window());
    const auto nouvellePage = [&dispo](int indice) {
        auto* l = new QVBoxLayout(dispo.pilesModules->widget(indice));
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    };
    QList<QWidget*> hotes = {dispo.pilesModules->widget(1)};
    {
        EtapesConstruction recadrage = outils.recadrage.construirePage(nouvellePage(1));
        {
            // Its scroll area is made in the first step.
            const HotePageOutil hotePage(hotes.back());
            recadrage.avancer();
        }
        co_await etapeSuivante();
        recadrage.terminer();
    }
    const auto pageCorrecteur = [&outils] {
        return outils.correcteur.construirePage(outils.remplissage.construirePanneau());
    };
    const std::pair<int, std::function<QWidget*()>> pages[] = {
        {2, pageCorrecteur},
        {4, [&outils] { return outils.historique.construirePage(); }},
        {6, [&outils] { return outils.exportation.construirePanneau(); }}};
    for (const auto& [indice, construire] : pages) {
        co_await etapeSuivante();
        QVBoxLayout* l = nouvellePage(indice);
        hotes.append(l->parentWidget());
        const HotePageOutil hotePage(hotes.back());
        l->addWidget(construire());
    }
    construction_differee::replacerApres(avant.data(), hotes, existants);
}

}  // namespace

void AssemblageVue::relierConstruction(DevelopView* vue) {
    using construction_differee::combosRendentLeFocus;
    using construction_differee::commeAuConstructeur;
    ConstructionPanneau::Liens liens;
    liens.apres = [vue](ConstructionPanneau::Etape etape) {
        if (!vue->vueConstruite_) return;
        PanneauEdition& pe = *vue->panneau_;
        switch (etape) {
        case ConstructionPanneau::Etape::Couleurs:
            // The colour controls made since the constructor: their combos
            // hand the focus back as the others do, and all take the
            // session's values.
            combosRendentLeFocus(pe.couleur.couleurs, vue);
            combosRendentLeFocus(pe.couleur.couleurs->detacherEtalonnage(), vue);
            pe.couleur.couleurs->setParams(vue->session_.params());
            break;
        case ConstructionPanneau::Etape::Courbe: {
            // The render curve's rows made since the constructor: their combo
            // hands the focus back as the others do, and they take the
            // session's values.
            combosRendentLeFocus(pe.courbe.courbes, vue);
            const engine::DevelopParams& p = vue->session_.params();
            const bool avant = std::exchange(vue->synchronisationControles_, true);
            pe.courbe.rendu->setCurrentIndex(p.renderCurveMode == 1 ? 1 : 0);
            pe.ligne("renderCurve.sigmoidContrast")->setValue(p.sigmoidContrast);
            pe.ligne("renderCurve.sigmoidSkew")->setValue(p.sigmoidSkew);
            for (const char* id : {"renderCurve.sigmoidContrast", "renderCurve.sigmoidSkew"})
                pe.ligne(id)->setEnabled(p.renderCurveMode == 1);
            vue->synchronisationControles_ = avant;
            break;
        }
        case ConstructionPanneau::Etape::Pages:
            // What the constructor did to every widget after the build, done
            // to the pages made since, then the pages filled from the session
            // as it stands.
            for (int indice = 0; indice < vue->disposition_->pilesModules->count(); ++indice)
                if (RailOutils::estPageOutil(indice)) commeAuConstructeur(vue->disposition_->pilesModules->widget(indice), vue);
            vue->recadrage_->syncCropControlsFromDraft();
            vue->recadrage_->majLibellesFormat();
            vue->correcteur_->reloadHealList();
            vue->correcteur_->syncHealControls();
            vue->correcteur_->majOutilsCorrecteur();
            vue->remplissage_->majEtat();
            vue->historique_->remplirListeHistorique();
            vue->historique_->remplirListeInstantanes();
            vue->annotations_->synchroniserBoutons();
            break;
        case ConstructionPanneau::Etape::Masques:
            // The same for the masks page (the depth, portrait and landscape
            // sections are in it), the Effects tab's atmosphere card marked
            // as the others.
            commeAuConstructeur(vue->disposition_->pilesModules->widget(3), vue);
            vue->masques_->reloadMaskList();
            vue->masques_->syncMaskControls();
            vue->outil<OutilPointage>().majConsigne();
            vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
            pe.majActiviteSections();
            break;
        // Each section's rows are followed up as they are made.
        case ConstructionPanneau::Etape::Lignes: break;
        }
    };
    liens.panneau = vue->panneau_.get();
    liens.fenetre = [vue] { return vue->window(); };
    liens.vueConstruite = [vue] { return vue->vueConstruite_; };
    liens.combosRendentLeFocus = [vue](QWidget* hote) { combosRendentLeFocus(hote, vue); };
    vue->construction_->poserLiens(std::move(liens));
}

// The tool pages installed in the view's stack, and the presets column.
void AssemblageVue::installerPagesOutils(DevelopView* vue) {
    DispositionDeveloppement& dispo = *vue->disposition_;
    vue->correcteur_->reprendreOutilCorrecteur();
    // The pages stay hidden until their tool is picked: made after the first
    // frame, their widgets then take vue place in the tab order.
    const QPointer<QWidget> avant(vue->window()->previousInFocusChain());
    vue->construction_->poser(ConstructionPanneau::Etape::Pages,
                              construirePagesOutils(dispo, vue, {*vue->recadrage_, *vue->correcteur_, *vue->remplissage_, *vue->historique_, *vue->export_}, avant));
    if (!ConstructionPanneau::differee()) vue->construction_->avancer(ConstructionPanneau::Etape::Pages, true);
    // The crop page follows the draft when crop mode opens or closes, and
    // the settings when a photo opens or its settings are replaced.
    QObject::connect(vue->recadrage_, &OutilRecadrage::modeChange, vue, [vue] { vue->recadrage_->syncCropControlsFromDraft(); });
    QObject::connect(&vue->session_, &DevelopSession::photoOpened, vue, [vue] { vue->recadrage_->syncCropControlsFromDraft(); });
    QObject::connect(&vue->session_, &DevelopSession::reglagesRemplaces, vue, [vue] { vue->recadrage_->syncCropControlsFromDraft(); });
    if (dispo.colonnePresets != nullptr) {
        auto* l = static_cast<QVBoxLayout*>(dispo.colonnePresets->layout());
        l->addWidget(vue->presets_->construireEntete());
        const HotePageOutil hote(dispo.colonnePresets);
        l->addWidget(vue->presets_->construirePanneau(qobject_cast<FilmSimPanel*>(dispo.panneauFilmSim)), 1);
        dispo.panneauPresets = vue->presets_->panneauPresets();
    }
}

bool DevelopView::appliquerReglages(const engine::DevelopParams& params, const QString& libelle) {
    return presets_->appliquer(params, libelle);
}


namespace {

const QString kCleOnglet = QStringLiteral("develop/ongletEdition");

// Shows a tab hidden before; one never hidden shows with the page, and
// showing it before the page is on screen would polish its whole tree now.
void montrerOnglet(QWidget* onglet) {
    if (onglet->isHidden() && onglet->testAttribute(Qt::WA_WState_ExplicitShowHide)) onglet->show();
}

}  // namespace

QWidget* DevelopView::construireEnteteOnglets(QWidget* parent) {
    PanneauEdition& pe = *panneau_;
    const QString nbsp = theme::kNbsp;
    pe.onglets.barreOnglets = new BarreOnglets(parent);
    pe.onglets.barreOnglets->setObjectName(QStringLiteral("editionOnglets"));
    auto* l = new QHBoxLayout(pe.onglets.barreOnglets);
    l->setContentsMargins(8, 0, 8, 0);
    l->setSpacing(0);
    const QKeySequence touche1(Qt::CTRL | Qt::ALT | Qt::Key_1);
    const QKeySequence touche2(Qt::CTRL | Qt::ALT | Qt::Key_2);
    pe.onglets.segmentStandard = new SegmentOnglet(tr("Standard"), pe.onglets.barreOnglets);
    pe.onglets.segmentStandard->setObjectName(QStringLiteral("ongletEditionStandard"));
    pe.onglets.segmentStandard->setToolTip(
        tr("Édition standard%1: les modules de développement, façon Lightroom").arg(nbsp));
    pe.onglets.segmentStandard->setAccessibleName(tr("Édition standard"));
    pe.onglets.segmentStandard->setAccessibleDescription(tr("Raccourci ") + touche1.toString(QKeySequence::NativeText));
    pe.onglets.segmentIA = new SegmentOnglet(tr("Effets"), pe.onglets.barreOnglets);
    pe.onglets.segmentIA->setObjectName(QStringLiteral("ongletEditionIA"));
    pe.onglets.segmentIA->setToolTip(tr("Effets%1: le grain argentique et les modules d'effets").arg(nbsp));
    pe.onglets.segmentIA->setAccessibleName(tr("Effets"));
    pe.onglets.segmentIA->setAccessibleDescription(tr("Raccourci ") + touche2.toString(QKeySequence::NativeText));
    l->addWidget(pe.onglets.segmentStandard, 1);
    l->addWidget(pe.onglets.segmentIA, 1);
    pe.onglets.segmentStandard->setChecked(true);
    connect(pe.onglets.segmentStandard, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(false); });
    connect(pe.onglets.segmentIA, &SegmentOnglet::clicked, this, [this] { choisirOngletEdition(true); });

    const std::tuple<QAction* OngletsEdition::*, const char*, QString, QKeySequence, bool> actions[] = {
        {&OngletsEdition::actionStandard, "actionOngletStandard", tr("Édition standard"), touche1, false},
        {&OngletsEdition::actionIA, "actionOngletIA", tr("Effets"), touche2, true}};
    for (const auto& [membre, nom, texte, touche, effets] : actions) {
        auto* a = new QAction(texte, this);
        a->setObjectName(QLatin1String(nom));
        a->setShortcut(touche);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const bool ongletEffets = effets;  // a structured binding is not captured by every compiler
        connect(a, &QAction::triggered, this, [this, ongletEffets] {
            if (moduleActif() != QLatin1String("edit")) onToolRailSelected(QStringLiteral("edit"));
            choisirOngletEdition(ongletEffets);
        });
        addAction(a);
        pe.onglets.*membre = a;
    }
    return pe.onglets.barreOnglets;
}


bool DevelopView::ongletEffetsChoisi() const { return panneau_->onglets.ongletEffets; }

void DevelopView::choisirOngletEdition(bool effets) {
    PanneauEdition& pe = *panneau_;
    // The AI tab's sections move to the masks page when it is made.
    if (effets) construction_->avancerTout(true);
    const bool change = pe.onglets.ongletEffets != effets;
    pe.onglets.ongletEffets = effets;
    if (pe.onglets.segmentStandard != nullptr && pe.onglets.segmentIA != nullptr)
        (effets ? pe.onglets.segmentIA : pe.onglets.segmentStandard)->setChecked(true);
    if (pe.ongletStandard != nullptr && pe.onglets.ongletIA != nullptr) {
        QScrollBar* barre = pe.zone != nullptr ? pe.zone->verticalScrollBar() : nullptr;
        const QStackedWidget* pile = disposition_->pilesModules;
        if (effets) {
            if (change && barre != nullptr) pe.zone->setProperty("defilementStandard", barre->value());
            pe.ongletStandard->hide();
            pe.onglets.ongletIA->setActif(pile == nullptr || pile->currentIndex() == 0);
            outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
            montrerOnglet(pe.onglets.ongletIA);
            if (change && barre != nullptr) barre->setValue(0);
        } else {
            pe.onglets.ongletIA->hide();
            pe.onglets.ongletIA->setActif(false);
            outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
            montrerOnglet(pe.ongletStandard);
            if (change && barre != nullptr) {
                // The page's height changed (the sections' states above too):
                // lay it out, pending requests first, before scrolling back.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (pe.page != nullptr && pe.page->layout() != nullptr) pe.page->layout()->activate();
                pe.zone->widget()->adjustSize();
                const int voulu = pe.zone->property("defilementStandard").toInt();
                barre->setValue(voulu);
                if (barre->value() != voulu) {
                    // Sections laid out later still grow the page: follow its
                    // range back to the position, for a moment.
                    auto* suivi = new QObject(barre);
                    connect(barre, &QScrollBar::rangeChanged, suivi, [barre, voulu, suivi](int, int max) {
                        if (max < voulu) return;
                        barre->setValue(voulu);
                        suivi->deleteLater();
                    });
                    QTimer::singleShot(1000, suivi, [suivi] { suivi->deleteLater(); });
                }
            }
        }
    }
    QSettings().setValue(kCleOnglet, effets ? QStringLiteral("ia") : QStringLiteral("standard"));
}

void DevelopView::majEnteteOnglets() {
    PanneauEdition& pe = *panneau_;
    const QStackedWidget* pile = disposition_->pilesModules;
    const bool pageEdition = pile == nullptr || pile->currentIndex() == 0;
    if (pe.onglets.barreOnglets != nullptr && pile != nullptr) pe.onglets.barreOnglets->setVisible(pageEdition);
    if (pe.onglets.ongletIA != nullptr && pe.onglets.ongletEffets && pe.onglets.ongletIA->actif() != pageEdition) {
        pe.onglets.ongletIA->setActif(pageEdition);
        outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    }
}

void DevelopView::construireOngletIA(QWidget* racine) { panneau_->construireOngletEffets(racine); }

void DevelopView::ordonnerCartesIA() { panneau_->ordonnerCartesEffets(); }

}  // namespace vantorel
