// The edit page of the develop view: its frame, the slider-row and section
// factories, the first four sections (profile, white balance, tones,
// presence) and the order in which the others are built, the group sections,
// the AI tab's reserve and the effects tab; the busy marker of compute
// buttons and the base-settings tooltip.

#include "ui/develop/develop_view.h"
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

QWidget* DevelopView::sectionWidget(const QString& id) const { return panneau_->section(id); }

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
    connect(base, &QAction::triggered, this, [this] { automatique().reglagesDeLaBase(); });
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

    construireSectionsDeBase();
    detail_->construireSection();
    apercusIA_->construireSections();
    optique_->construireSection();
    OutilCourbes& courbes = *outils_.trouver<OutilCourbes>();
    courbes.construireNoirEtBlanc();
    courbes.construireSectionCourbe();
    courbes.construireSectionVersionRendu();
    couleur().construireSections();
    presets_->construireSectionsFilm();
    preparerSectionsProfondeur(pe, this);
    negatif().enregistrerSection();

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
void DevelopView::construireSectionsDeBase() {
    PanneauEdition& pe = *panneau_;
    // Profile: the look row and its dose.
    pe.titreEnCours = tr("Profil");
    pe.ouvrirSection(QStringLiteral("edition-profil"), pe.titreEnCours);
    pe.profil.ligneProfil = presets_->construireSectionProfil(pe.parentLignes());
    if (auto* lProfil = qobject_cast<QHBoxLayout*>(pe.profil.ligneProfil->layout())) lProfil->setSpacing(6);
    SliderRow* dose = panneau_->creerLigneEdition("profilLook.intensite");
    dose->setToolTip(tr("Dose du profil\u00a0: 0 l'efface, 100 le pose tel quel, 200 le double."));
    pe.ajouterSection(QStringLiteral("edition-profil"), pe.titreEnCours, {pe.profil.ligneProfil, dose});
    presets_->majIntensiteProfil();

    // White balance
    pe.titreEnCours = tr("Balance des blancs");
    pe.ouvrirSection(QStringLiteral("edition-balance-des-blancs"), pe.titreEnCours);
    QWidget* rangee = balanceBlancs_->construireRangee(pe.balance, pe.parentLignes(), [this] { outilsCurseur().basculerBlancs(); });
    balanceBlancs_->majKelvins();
    SliderRow* temperature = panneau_->creerLigneEdition("temperature");
    temperature->setTrackGradient({{0.0, QColor(86, 118, 190)}, {1.0, QColor(214, 186, 96)}});
    connect(temperature, &SliderRow::valueChanged, balanceBlancs_, &OutilBalanceBlancs::majKelvins);
    SliderRow* teinte = panneau_->creerLigneEdition("tint");
    teinte->setTrackGradient({{0.0, QColor(104, 172, 100)}, {1.0, QColor(196, 100, 188)}});
    pe.ajouterSection(QStringLiteral("edition-balance-des-blancs"), pe.titreEnCours,
                          {rangee, temperature, teinte});
    // The negative's rows follow the white balance's in the tab order; its
    // section is registered last.
    if (ConstructionPanneau::differee())
        pe.negatif.avantLignesNegatif = window()->previousInFocusChain();
    else
        negatif().construireLignes();

    // The one-gesture accent: made here, shown by the AI tab.
    pe.titreEnCours = tr("Tons");
    automatique().configurerCurseurAccent(panneau_->creerLigneEdition("accent.intensite"));

    // Tones and presence: their rows wait for the first frame while their
    // sections are closed.
    construction_->sectionAuxLignes(QStringLiteral("edition-tons"), [this] { return panneau_->construireLignesTons(); },
                              [this] { panneau_->montrerLignesSection(QStringLiteral("edition-tons")); });
    pe.sectionTons = qobject_cast<CollapsibleSection*>(sectionWidget(QStringLiteral("edition-tons")));
    connect(pe.sectionTons, &CollapsibleSection::resetRequested, this, [this] {
        engine::DevelopParams& p = session_.params();
        p.exposure = p.contrast = p.highlights = p.shadows = p.whites = p.blacks = 0;
        panneau_->montrerReglages();
        onParamsCommitted(tr("Réinitialiser Tons"));
        scheduleRender();
    });

    pe.titreEnCours = tr("Présence");
    construction_->sectionAuxLignes(QStringLiteral("edition-presence"), [this] { return panneau_->construireLignesPresence(); },
                              [this] { panneau_->montrerLignesSection(QStringLiteral("edition-presence")); });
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

const QString& DevelopView::infobulleBase() const { return panneau_->infobulleBase; }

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


}  // namespace vantorel
