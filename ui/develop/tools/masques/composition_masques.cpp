// The masks page put together: the masks tool's page built step by step,
// with the other tools' rows between its steps.

#include "ui/develop/tools/masques/composition_masques.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "ai/installation/model_installer.h"
#include "ai/installation/service_preparation.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/sections_profondeur.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/page_masques.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;

// The page's texts keep the view's translation context.
QString trMasques(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

}  // namespace

// Only the reference to the masks tool is kept, so that tool must outlive this object. No widget
// is made here: relier has to run before construire, whose steps call links such as
// sectionsProfondeur and paysage without testing them.
CompositionMasques::CompositionMasques(OutilMasques& masques, QObject* parent) : QObject(parent), masques_(masques) {}

CompositionMasques::~CompositionMasques() = default;

// Gathers the host's accessors and the panel's calls into one Liens, so that the building steps
// and the click handlers reach the other tools through liens_. The lambdas hold the panel by
// reference and the view by pointer: both must live as long as the links are used.
void CompositionMasques::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    Liens l;
    l.selections = hote.selections;
    l.detourage = hote.detourage;
    l.pointage = hote.pointage;
    l.paysage = hote.elementsPaysage;
    // The tool accessors are copied into the lambda now, but the page is an argument, because
    // construire makes it later. What comes back is a sequence of steps that construire advances
    // itself.
    l.sectionsProfondeur = [&panneau, vue,
                            outils = OutilsSectionsProfondeur{.profondeur = hote.profondeur,
                                                              .creative = hote.profondeurCreative,
                                                              .portrait = hote.portrait,
                                                              .paysage = hote.paysage,
                                                              .paysageFait = hote.paysageFait}](QWidget* page) {
        return construireSectionsProfondeur(panneau, vue, outils, page);
    };
    l.section = [&panneau](const QString& id) { return panneau.section(id); };
    l.racine = [vue] { return vue; };
    // The depth tool is asked at call time, not at wiring time, so the button returned is the one
    // it holds then. It may be null, which ouvrirAnalyse tests for.
    l.estimerProfondeur = [profondeur = hote.profondeur] { return profondeur().estimer; };
    // Called at the very end of rangerAnalyses, once the sections have moved to their final
    // parents. Keep the order: the update of the zones comes after both declarations.
    l.declarerZonesIA = [selections = hote.selections, profondeur = hote.profondeur] {
        selections().declarerTableZones();
        profondeur().declarerVueProfondeur();
        selections().majZonesCurseurs();
    };
    l.terminerConstruction = hote.terminerConstruction;
    l.editionEnDirect = [&panneau] { panneau.editionEnDirect(); };
    poserLiens(std::move(l));
}

// Null until the links are set. The callers in this class use the result directly, so they may
// only run after relier.
QWidget* CompositionMasques::racine() const { return liens_.racine ? liens_.racine() : nullptr; }

// GCC warns that a coroutine frame holding local types has no linkage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

EtapesConstruction CompositionMasques::construire(QVBoxLayout* hote) {
    // Taken before any widget of the page exists, because new widgets join the window's focus
    // chain as they are made. The copy stays in the coroutine frame until the last slices, which
    // use it to put the order back. The host layout must also stay alive across all the slices.
    const QSet<QWidget*> ordreAvant = construction_differee::ordreTabulationAvant(hote->parentWidget());
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* zonePage = nullptr;
    {
        // The braces end hotePage as soon as the scroll area is made, so that it never lives
        // across a co_await, where other code runs.
        const HotePageOutil hotePage(hote->parentWidget());
        zonePage = pageOutilDefilante(page);
    }
    page->setObjectName(QStringLiteral("devPageOutil"));
    fondPageOutil(page);
    auto* lPage = new QVBoxLayout(page);
    lPage->setContentsMargins(8, 0, 8, 12);
    lPage->setSpacing(8);

    // The depth, portrait and landscape sections first, made in the page that
    // shows them: its depth rows join the depth-light block.
    for (EtapesConstruction sections = liens_.sectionsProfondeur(page);;) {
        // Runs one slice of the inner sequence, then gives control back. The end is tested before
        // suspending: a sequence that finishes on its third advance suspends twice here, and the
        // co_await after the loop closes the third slice.
        sections.avancer();
        if (sections.finie()) break;
        co_await etapeSuivante();
    }
    co_await etapeSuivante();

    PageMasques::Liens liens;
    liens.editionEnDirect = liens_.editionEnDirect;
    // The cut-out tool is looked up when the brush asks for it. The lambda holds this object, so
    // the page must not call it after the object is gone.
    liens.objetAuPinceau = [this] { liens_.detourage().armerObjetAuPinceau(); };
    // The links are moved into the page, so the local copy is spent after this line. The creation
    // area comes first because the assisted block, the landscape and face states and the cut-out
    // section are all placed in it.
    auto* masques = new PageMasques(masques_, std::move(liens), page, lPage);
    masques->construireCreation();
    construireAssistees(masques->creation(), masques->lCreation());
    co_await etapeSuivante();

    liens_.paysage().construireEtatPaysage(masques->creation(), masques->lCreation());
    co_await etapeSuivante();

    liens_.selections().construireEtatVisage(masques->creation(), masques->lCreation());
    co_await etapeSuivante();

    // The cut-out section sits here until the background card takes it.
    masques->lCreation()->addWidget(liens_.detourage().construireSectionDetourage(masques->creation()));
    masques->construirePlage();
    co_await etapeSuivante();

    masques->construireListe();
    // This appends its row straight to the page layout, so the row's place on the page is set by
    // where the call stands in this order.
    construireAttente(page, lPage);
    masques->construireBlocSelection();
    masques->construireForme();
    masques->construirePlages();
    // Depends on two earlier steps: the depth sections, which may have brought the depth-light
    // block, and the mask controls, since profondeurFondu is dereferenced when that block is
    // found.
    joindreFonduProfondeur(masques->lBlocSelection());
    co_await etapeSuivante();

    masques->construirePinceau();
    co_await etapeSuivante();
    masques->construireLumiere();
    co_await etapeSuivante();
    masques->construireCouleurEtCourbe();
    co_await etapeSuivante();
    masques->construireCorrectionCiblee();
    co_await etapeSuivante();
    // The standard section is open from here to finirStandard, and the loop between them suspends
    // after each name. Events can therefore be handled while it is only partly filled, and names
    // are moved in the order sousSectionsStandard gives.
    masques->commencerStandard();
    for (const char* nom : PageMasques::sousSectionsStandard()) {
        masques->ajouterAuStandard(nom);
        // Each move restyles a filled section: one a slice.
        co_await etapeSuivante();
    }
    masques->finirStandard();
    co_await etapeSuivante();
    masques->construireEffets();
    co_await etapeSuivante();
    masques->construireLuminanceAvancee();
    co_await etapeSuivante();
    masques->suivreListe();
    masques->lierListe();
    co_await etapeSuivante();

    // Driven like the depth sections above. It must come before the stretch, because it appends
    // the analysis sections to the same layout.
    for (EtapesConstruction analyses = rangerAnalyses(page, lPage);;) {
        analyses.avancer();
        if (analyses.finie()) break;
        co_await etapeSuivante();
    }
    // The stretch takes the free height below the last section. A widget appended to this layout
    // afterwards would stand under that empty space.
    lPage->addStretch(1);
    compacterCombos(page);
    // The scroll area enters the host layout only now, when its page is filled, so the earlier
    // slices do not lay it out there.
    hote->addWidget(zonePage);
    // The tab order's splice walks the whole window: a slice of its own,
    // before the one that shows the session in the page.
    if (!ordreAvant.isEmpty()) {
        // With an empty saved order the sequence ends in the slice that added the page. Otherwise
        // it takes two more: one that restores the order, and a last one that only finishes.
        co_await etapeSuivante();
        construction_differee::replacerDansOrdreTabulation(hote->parentWidget(), ordreAvant);
        co_await etapeSuivante();
    }
}

// The assisted block of the creation area (two rows the AI selections fill),
// the pointing hint and the model installer.
void CompositionMasques::construireAssistees(QWidget* creation, QVBoxLayout* lCreation) {
    // The assisted block: two rows that the AI selections fill.
    auto* assistees = new QWidget(creation);
    // rangerAnalyses finds this block by its object name to add the analysis buttons, so the two
    // strings must stay the same.
    assistees->setObjectName(QStringLiteral("maskAssistees"));
    auto* lAssistees = new QVBoxLayout(assistees);
    lAssistees->setContentsMargins(0, 0, 0, 0);
    lAssistees->setSpacing(8);
    // The order here is the order on screen, top row first. Both names are looked up again below,
    // and the result is used without a test, so each rangee value in the table must match one of
    // them.
    for (const char* nom : {"maskAssisteesHaut", "maskAssisteesBas"}) {
        auto* rangee = new QWidget(assistees);
        rangee->setObjectName(QLatin1String(nom));
        auto* l = new QHBoxLayout(rangee);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        lAssistees->addWidget(rangee);
    }
    // The pointing buttons: a click on the photo then makes the mask.
    struct Assistee {
        // Source text, translated when the button is made, as is the tooltip.
        const char* libelle;
        const char* nom;
        ToolRail::Icon icone;
        const char* infobulle;
        OutilPointage::Genre genre;
        const char* rangee;
        ai::OutilIA outil;  // whose preparation locks the button
    };
    // The table is static and filled once, so it holds untranslated texts; trMasques runs at each
    // build and follows the language of that moment. Within a row, the entries go from left to
    // right in table order.
    static const Assistee kAssistees[] = {
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sujet"), "maskSujetBtn", ToolRail::Subject,
         QT_TRANSLATE_NOOP(
             "vantorel::DevelopView",
             "Cliquez ensuite sur le sujet dans la photo%1: son masque est trouvé par un modèle local sur cet "
             "ordinateur. Échap pour annuler."),
         OutilPointage::Sujet, "maskAssisteesHaut", ai::OutilIA::Detourage},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Ciel"), "maskCielBtn", ToolRail::Sky,
         QT_TRANSLATE_NOOP(
             "vantorel::DevelopView",
             "Cliquez ensuite sur le ciel dans la photo%1: son masque est trouvé par un modèle local sur cet "
             "ordinateur. Échap pour annuler."),
         OutilPointage::Ciel, "maskAssisteesHaut", ai::OutilIA::Paysage},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Arrière-plan"), "maskArrierePlanBtn", ToolRail::Background,
         QT_TRANSLATE_NOOP(
             "vantorel::DevelopView",
             "Cliquez ensuite sur le sujet dans la photo%1: tout le reste est masqué. Échap pour annuler."),
         OutilPointage::ArrierePlan, "maskAssisteesHaut", ai::OutilIA::Detourage},
        {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Personnes"), "maskFaceBtn", ToolRail::Faces,
         QT_TRANSLATE_NOOP(
             "vantorel::DevelopView",
             "Personnes%1: cliquez ensuite sur une personne dans la photo, puis choisissez la personne "
             "entière ou une région du visage (sourcils, yeux, iris, lèvres, visage, cheveux), trouvées par "
             "un modèle local%1; visage et cheveux demandent quelques secondes. Échap pour annuler."),
         OutilPointage::Personne, "maskAssisteesBas", ai::OutilIA::Detourage},
    };
    for (const Assistee& a : kAssistees) {
        auto* rangee = assistees->findChild<QWidget*>(QLatin1String(a.rangee));
        auto* b = new BoutonCreationMasque(trMasques(a.libelle), rangee);
        b->setObjectName(QLatin1String(a.nom));
        b->setCheckable(true);
        const ToolRail::Icon icone = a.icone;
        // The icon is set only inside this callback. The button and the icon are captured by
        // value, so nothing in it refers to the loop's variables.
        theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
        b->setAccessibleName(trMasques(a.libelle));
        // One arg call fills every %1 in the text, so the "Personnes" tooltip, which has two, gets
        // both its no-break spaces from it.
        b->setToolTip(trMasques(a.infobulle).arg(theme::kNbsp));
        b->setAccessibleDescription(b->toolTip());
        rangee->layout()->addWidget(b);
        // The cast relies on the rows having been given a QHBoxLayout above. An equal stretch of 1
        // lets the buttons share the row's width.
        static_cast<QHBoxLayout*>(rangee->layout())->setStretchFactor(b, 1);
        const OutilPointage::Genre genre = a.genre;
        // The kind is copied into the lambda and the pointing tool is looked up at the click. With
        // this object as context, the connection ends when it is destroyed.
        connect(b, &QPushButton::clicked, this, [this, genre] { liens_.pointage().armer(genre); });
        ServicePreparation::instance()->lierBouton(b, a.outil);
    }
    {
        // "Objets": click designation, before "Personnes" in the lower row.
        auto* rangee = assistees->findChild<QWidget*>(QStringLiteral("maskAssisteesBas"));
        auto* b = new BoutonCreationMasque(trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Objets")), rangee);
        b->setObjectName(QStringLiteral("maskSegBtn"));
        b->setCheckable(true);
        theme::attacherGesteApparence(b, [b] { b->setIcon(iconeOutilRail(ToolRail::SmartSelect)); });
        b->setAccessibleName(trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sélection automatique")));
        b->setToolTip(trMasques(QT_TRANSLATE_NOOP(
                                "vantorel::DevelopView",
                                "Objets%1: cliquez l'objet à détourer sur l'image (Alt%1: clic de rejet), chaque clic "
                                "affine le contour. Échap pour sortir."))
                          .arg(theme::kNbsp));
        b->setAccessibleDescription(b->toolTip());
        // The loop has already put "Personnes" in this row, so index 0 places the button to its
        // left, with the same stretch as the others.
        static_cast<QHBoxLayout*>(rangee->layout())->insertWidget(0, b, 1);
        // Here the selections tool itself is the receiver and is fetched now, at build time,
        // unlike the pointing buttons, which go through the links at each click.
        connect(b, &QPushButton::clicked, &liens_.selections(), &OutilSelectionsIA::toggleSegDesignation);
        ServicePreparation::instance()->lierBouton(b, ai::OutilIA::Objet);
        liens_.paysage().construireBoutonPaysage(rangee, static_cast<QHBoxLayout*>(rangee->layout()));
    }
    lCreation->addWidget(assistees);

    auto* infoPointage = new QLabel(creation);
    infoPointage->setObjectName(QStringLiteral("maskPointageInfo"));
    infoPointage->setWordWrap(true);
    infoPointage->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(infoPointage, [] { return hintStyleSheet(); });
    infoPointage->hide();
    lCreation->addWidget(infoPointage);
    auto* installerPointage =
        new QPushButton(trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Installer le modèle")), creation);
    installerPointage->setObjectName(QStringLiteral("maskPointageInstaller"));
    installerPointage->setMinimumHeight(22);
    installerPointage->setToolTip(ModelInstaller::aideParDefaut());
    installerPointage->hide();
    lCreation->addWidget(installerPointage);
    connect(installerPointage, &QPushButton::clicked, this, [this] {
        // The waiting flag is raised before the installation starts, so code run by that call
        // already sees it. The hint is refreshed last, after both have taken effect.
        liens_.selections().masquesIA().attentePointageModele = true;
        liens_.detourage().installerModeleDetourage();
        liens_.pointage().majConsigne();
    });
}

// The in-progress row; the waiting of the AI masks fills and shows it.
void CompositionMasques::construireAttente(QWidget* page, QVBoxLayout* lPage) {
    auto* enCours = new QWidget(page);
    enCours->setObjectName(QStringLiteral("maskEnCours"));
    enCours->setToolTip(trMasques(QT_TRANSLATE_NOOP(
        "vantorel::DevelopView", "Le masque se calcule sur cet ordinateur. Il apparaît ici dès qu'il est prêt.")));
    auto* lEnCours = new QHBoxLayout(enCours);
    lEnCours->setContentsMargins(8, 6, 8, 6);
    lEnCours->setSpacing(10);
    auto* anneau =
        new AttenteRonde(trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Détourage en cours")), enCours, 14);
    anneau->setFixedSize(14, 14);
    lEnCours->addWidget(anneau);
    auto* nomEnCours = new QLabel(enCours);
    nomEnCours->setObjectName(QStringLiteral("maskEnCoursNom"));
    nomEnCours->setWordWrap(true);
    nomEnCours->setTextFormat(Qt::PlainText);
    // The stretch of 1 gives the name all the spare width, so the ring and the cancel button stay
    // at their own size.
    lEnCours->addWidget(nomEnCours, 1);
    auto* annulerEnCours = new QPushButton(trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annuler")), enCours);
    annulerEnCours->setObjectName(QStringLiteral("maskEnCoursAnnuler"));
    annulerEnCours->setProperty("arAnnuler", true);
    annulerEnCours->setCursor(Qt::PointingHandCursor);
    annulerEnCours->setToolTip(
        trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Arrête le calcul du masque sans toucher à la photo.")));
    lEnCours->addWidget(annulerEnCours);
    // The click only asks the pointing tool to cancel; the row is not hidden here.
    connect(annulerEnCours, &QPushButton::clicked, this, [this] { liens_.pointage().annulerAttente(); });
    enCours->hide();
    lPage->addWidget(enCours);
}

// The depth feather joins the depth-light block's advanced area when it exists.
void CompositionMasques::joindreFonduProfondeur(QVBoxLayout* lSel) {
    const ControlesMasque& cm = masques_.controlesMasque();
    // Both the area and a vertical layout in it are needed. Without them the feather row simply
    // stays in the selection block.
    if (QWidget* avances = racine()->findChild<QWidget*>(QStringLiteral("lumiereAvances"));
        avances != nullptr && qobject_cast<QVBoxLayout*>(avances->layout()) != nullptr) {
        auto* lAvances = static_cast<QVBoxLayout*>(avances->layout());
        lSel->removeWidget(cm.profondeurFondu);
        cm.profondeurFondu->setParent(avances);
        // Before the widget that holds the depth-estimate button, when it is there.
        const QString estimer = trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Estimer la profondeur"));
        // Tells whether a layout entry is the estimate button or contains it. The widget is tested
        // first because findChildren looks only at descendants. The match is on the translated
        // label, so both places must translate the same source text.
        const auto tientEstimation = [&estimer](QWidget* w) {
            if (auto* b = qobject_cast<QPushButton*>(w); b != nullptr && b->text() == estimer) return true;
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == estimer) return true;
            return false;
        };
        int index = -1;
        // Stops at the first match. With the button inside item 2 of 4, index goes from -1 to 2
        // and the feather row is inserted there, pushing the button's widget to 3. Spacers and
        // nested layouts have no widget and are passed over; with no match, the row goes at the
        // end.
        for (int i = 0; i < lAvances->count() && index < 0; ++i)
            if (QWidget* w = lAvances->itemAt(i)->widget(); w != nullptr && tientEstimation(w)) index = i;
        if (index >= 0)
            lAvances->insertWidget(index, cm.profondeurFondu);
        else
            lAvances->addWidget(cm.profondeurFondu);
    }
}

// ---- The AI analyses reached from the masks page

EtapesConstruction CompositionMasques::rangerAnalyses(QWidget* page, QVBoxLayout* pageLayout) {
    // "Sujet et fond": the background card with the cut-out section on top,
    // hidden; the cut-out's own states show it.
    {
        auto* section =
            new CollapsibleSection(QStringLiteral("masque-sujet-fond"),
                                   trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Sujet et fond")), page, false);
        section->setObjectName(QStringLiteral("section-masque-sujet-fond"));
        section->setHeaderToolTip(
            trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Fond flouté ou uni derrière le sujet détouré.")));
        section->setContent(liens_.detourage().construireCarteFond());
        liens_.detourage().declarerCarteDetourage();
        pageLayout->addWidget(section);
        // An explicit hide keeps the section hidden when the page around it is shown.
        section->hide();
    }
    co_await etapeSuivante();
    // The face, landscape and depth sections, made in this page, go below
    // under short titles, hidden until their tools or buttons show them.
    struct Deplacee {
        // Serves twice: as the key given to liens_.section and as the end of the content widget's
        // name, for example "sectionContent-edition-portrait".
        const char* id;
        const char* titre;
    };
    static const Deplacee kDeplacees[] = {
        {"edition-portrait", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Visage")},
        {"edition-paysage", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Paysage")},
        {"edition-flou-objectif", QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur")}};
    for (const Deplacee& d : kDeplacees) {
        auto* section = qobject_cast<CollapsibleSection*>(liens_.section(QLatin1String(d.id)));
        // An id with no section, or one of another widget type, is passed over without using a
        // slice.
        if (section == nullptr) continue;
        // Taken out of its old layout before it is added to the page's, so that no layout keeps an
        // entry for a widget placed elsewhere.
        if (QWidget* parent = section->parentWidget(); parent != nullptr && parent->layout() != nullptr)
            parent->layout()->removeWidget(section);
        section->setTitle(trMasques(d.titre));
        if (auto* contenu = section->findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(d.id));
            contenu != nullptr && contenu->layout() != nullptr)
            contenu->layout()->setContentsMargins(8, 8, 8, 10);
        if (section->parentWidget() != page) section->setParent(page);
        pageLayout->addWidget(section);
        section->hide();
        co_await etapeSuivante();
    }
    // The depth head goes just before the depth near row.
    auto* tete = page->findChild<QWidget*>(QStringLiteral("profondeurTete"));
    // The head may stand outside the page, so the whole view is searched next. The near row is
    // looked for in the page only.
    if (tete == nullptr) tete = racine()->findChild<QWidget*>(QStringLiteral("profondeurTete"));
    auto* proche = page->findChild<QWidget*>(QStringLiteral("maskDepthNearRow"));
    if (tete != nullptr && proche != nullptr && proche->parentWidget() != nullptr) {
        QWidget* bloc = proche->parentWidget();
        if (auto* l = qobject_cast<QBoxLayout*>(bloc->layout()); l != nullptr && l->indexOf(proche) >= 0) {
            if (QWidget* ancien = tete->parentWidget(); ancien != nullptr && ancien->layout() != nullptr)
                ancien->layout()->removeWidget(tete);
            tete->setParent(bloc);
            // The index is read after the head has left its old layout. If both were in this one,
            // head at 0 and near row at 2, the removal brings the row to 1 and the head goes in at
            // 1, just before it.
            l->insertWidget(l->indexOf(proche), tete);
            tete->hide();
        }
    }
    auto* assistees = page->findChild<QWidget*>(QStringLiteral("maskAssistees"));
    auto* lAssistees = assistees != nullptr ? qobject_cast<QVBoxLayout*>(assistees->layout()) : nullptr;
    if (lAssistees != nullptr) ajouterBoutonsAnalyse(assistees, lAssistees);
    liens_.declarerZonesIA();
}

#pragma GCC diagnostic pop

// Two analysis buttons below the assisted rows.
void CompositionMasques::ajouterBoutonsAnalyse(QWidget* assistees, QVBoxLayout* lAssistees) {
    auto* rangee = new QWidget(assistees);
    rangee->setObjectName(QStringLiteral("maskAnalysesBoutons"));
    auto* lRangee = new QHBoxLayout(rangee);
    lRangee->setContentsMargins(0, 0, 0, 0);
    lRangee->setSpacing(8);
    // Makes one button of the row. The depth flag chooses the branch ouvrirAnalyse takes; it and
    // the id are copied into the click handler, which outlives this function's locals.
    const auto ajouterBoutonAnalyseMasque =
        [this, rangee, lRangee](const QString& libelle, const char* nom, ToolRail::Icon icone, const char* idSection,
                                const QString& infobulle, bool profondeur, ai::OutilIA outil) {
            auto* b = new BoutonCreationMasque(libelle, rangee);
            b->setObjectName(QLatin1String(nom));
            theme::attacherGesteApparence(b, [b, icone] { b->setIcon(iconeOutilRail(icone)); });
            b->setToolTip(infobulle);
            b->setAccessibleName(libelle);
            lRangee->addWidget(b, 1);
            const QString id = QLatin1String(idSection);
            connect(b, &QPushButton::clicked, this, [this, id, profondeur] { ouvrirAnalyse(id, profondeur); });
            ServicePreparation::instance()->lierBouton(b, outil);
        };
    ajouterBoutonAnalyseMasque(
        trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur")), "maskProfondeurBtn", ToolRail::LensBlur,
        "edition-flou-objectif",
        trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                "Calcule la carte de profondeur de la photo par un modèle local, puis ouvre ses "
                                "réglages.")),
        true, ai::OutilIA::Profondeur);
    ajouterBoutonAnalyseMasque(
        trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Visage")), "maskVisageBtn", ToolRail::Portrait,
        "edition-portrait",
        trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                "Retouche du visage%1: peau, yeux, bouche, trouvés par un modèle local."))
            .arg(theme::kNbsp),
        false, ai::OutilIA::Visage);
    lAssistees->addWidget(rangee);
}

// Opens one analysis from its button, in two ways: depth adds a mask and starts the estimate when
// it is needed, while the others show their section and scroll to it.
void CompositionMasques::ouvrirAnalyse(const QString& idSection, bool profondeur) {
    // The page is built in slices, so a click can come before the last one. Finishing it first
    // lets the lookups below find their widgets.
    liens_.terminerConstruction();
    auto* section = qobject_cast<CollapsibleSection*>(liens_.section(idSection));
    // Leaves before anything is changed, so with an unknown section the creation area stays as it
    // is.
    if (section == nullptr) return;
    if (auto* creation = racine()->findChild<QWidget*>(QStringLiteral("maskCreation"))) {
        creation->setProperty("creationDemandee", false);
        creation->hide();
    }
    if (profondeur) {
        masques_.addMask(Type::Depth);
        for (const char* nom : {"maskStandardSection", "maskEffetsSection", "edition-flou-objectif", "profondeur-flou",
                                "profondeur-lumiere", "profondeur-atmosphere"})
            if (auto* s = racine()->findChild<CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(false);
        section->setExpanded(false);
        const auto& masks = masques_.session().params().masks;
        // A last mask that already has a depth map needs no estimate. The empty test comes first
        // because back() is not allowed on an empty list.
        if (!masks.empty() && !masks.back().depth.map.empty()) return;
        QPushButton* estimer = liens_.estimerProfondeur ? liens_.estimerProfondeur() : nullptr;
        // Clicked only while enabled and showing the estimate label, so that a button showing
        // another text is not set off from here.
        if (estimer != nullptr && estimer->isEnabled() &&
            estimer->text() == trMasques(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Estimer la profondeur")))
            estimer->click();
        return;
    }
    // Needed because rangerAnalyses left the section hidden; expanding it alone would not bring it
    // back.
    section->show();
    section->setExpanded(true);
    for (QWidget* p = section->parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* zone = qobject_cast<QScrollArea*>(p)) {
            QPointer<QWidget> cible(section);
            // Put off to the event loop, so that the layout changes caused by showing and
            // expanding can be handled before scrolling. The scroll area as context cancels the
            // call if it is destroyed, and the QPointer turns null if the section is.
            QTimer::singleShot(0, zone, [zone, cible] {
                if (cible) zone->ensureWidgetVisible(cible, 0, 0);
            });
            // Only the nearest enclosing scroll area is moved.
            return;
        }
}

}  // namespace vantorel
