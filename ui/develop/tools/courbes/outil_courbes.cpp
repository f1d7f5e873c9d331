// The edit page's black-and-white toggle, the curve section with the render
// curve, and the camera profile and HDR preview section.

#include "ui/develop/tools/courbes/outil_courbes.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/rangee_combo.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Builds and wires the tone curve, black-and-white, camera profile and HDR preview controls of the
// edit page. relier fills the link table first; the building methods then reach the panel through
// it, leave their widgets there and stop early when there is no panel. A user's change travels
// from a widget's signal through editer or valider to the links, which preview it and commit it to
// the session. Handlers that test synchronisation ignore signals raised while the controls are
// being filled from the settings. The curve section can be built in one go or in two stages, while
// the HDR headroom bypasses the session and goes to the EDR controls.
QLabel* indiceCacheCourbes(QWidget* parent) {
    QLabel* l = hintLabel(QString(), parent);
    l->setWordWrap(true);
    l->hide();
    return l;
}

}  // namespace

OutilCourbes::OutilCourbes(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilCourbes::~OutilCourbes() = default;

// The preview comes before the commit, so that what is committed already includes the edit. The
// preview needs an open photo; the commit is passed on without one too.
void OutilCourbes::editer(const QString& libelle) const {
    if (session().photo() && liens_.modifier) liens_.modifier();
    valider(libelle);
}

void OutilCourbes::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

void OutilCourbes::rendre() const {
    if (liens_.rendre) liens_.rendre();
}

// Null while the link is unset, so a caller has to test the row before using it.
SliderRow* OutilCourbes::creerLigne(const char* id) const { return liens_.creerLigne ? liens_.creerLigne(id) : nullptr; }

// Null while the link is unset. The callers pass the result to qobject_cast, which accepts null,
// and then test what comes out.
QWidget* OutilCourbes::section(const QString& id) const { return liens_.section ? liens_.section(id) : nullptr; }

// Makes the toggle, stores it in the panel and then looks for a place for it. The profile row has
// to exist by then: without it, or without a horizontal layout in it, the button remains a child
// of the page and sits in no layout.
void OutilCourbes::construireNoirEtBlanc() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    auto* bouton = new QToolButton(pe.page);
    bouton->setObjectName(QStringLiteral("traitementNoirEtBlanc"));
    // The doubled ampersand shows as one; a single one would be taken as a mnemonic marker,
    // underlining the B.
    bouton->setText(QCoreApplication::translate("vantorel::DevelopView", "N&&B"));
    bouton->setCheckable(true);
    bouton->setFixedSize(48, 24);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setAccessibleName(QCoreApplication::translate("vantorel::DevelopView", "Convertir en noir et blanc"));
    bouton->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Noir et blanc"));
    // The sheet is built inside a function that reads the theme tokens each time it runs, so no
    // colour is frozen at construction. %1 is the panel colour, %2 the text colour and %3 the
    // hover background. The checked state swaps the first two, and naming checked:hover as well
    // keeps that inversion under the pointer.
    theme::reappliquerApparence(bouton, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("QToolButton{font-size:11px;min-width:0;min-height:0;padding:0;border:0;border-radius:4px;"
                              "background:transparent;color:%2;}QToolButton:hover{background:%3;}QToolButton:checked,"
                              "QToolButton:checked:hover{background:%2;color:%1;}")
            .arg(j.panel.name(), j.txt.name(), j.hoverbg.name());
    });
    // toggled also fires when code sets the button. The panel's black-and-white state is therefore
    // refreshed before the synchronisation test, so it follows a settings load too, while the edit
    // and its commit are left to changes made outside a load.
    connect(bouton, &QToolButton::toggled, this, [this] {
        if (liens_.majNoirEtBlanc) liens_.majNoirEtBlanc();
        if (synchronisation()) return;
        editer(QCoreApplication::translate("vantorel::DevelopView", "Noir et blanc"));
    });
    pe.noirEtBlanc = bouton;
    // At the right end of the profile row.
    auto* combo = pe.profil.ligneProfil != nullptr
                      ? pe.profil.ligneProfil->findChild<QComboBox*>(QStringLiteral("profilLookCombo"))
                      : nullptr;
    // The combo is looked up by object name, and its direct parent is the widget whose layout is
    // wanted, which may be nested inside the profile row. Without the combo the profile row itself
    // is tried.
    QWidget* rangee = combo != nullptr ? combo->parentWidget() : pe.profil.ligneProfil;
    if (rangee != nullptr)
        if (auto* l = qobject_cast<QHBoxLayout*>(rangee->layout())) {
            bouton->setParent(rangee);
            l->addWidget(bouton);
        }
}

// Creates the editor, connects it, adds its section, then decides when the render settings are
// made. When building is not deferred they are added before the section; when it is, the choice
// waits until the section exists, because it depends on whether that section is open.
void OutilCourbes::construireSectionCourbe() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Courbe");
    // Its contents wait for the first frame while its section is closed.
    const bool differee = liens_.differee && liens_.differee();
    // The tag argument selects the constructor that leaves the editor's contents for later;
    // terminerContenus makes them further down if the section turns out to be open.
    pe.courbe.courbes = differee ? new CurveEditor(pe.page, CurveEditor::ContenusDifferes{}) : new CurveEditor(pe.page);
    // This signal previews without committing, and curvesCommitted commits without previewing.
    // Several edits followed by one commit thus end as a single labelled step.
    connect(pe.courbe.courbes, &CurveEditor::curvesEdited, this, [this] {
        if (!synchronisation() && session().photo() && liens_.modifier) liens_.modifier();
    });
    connect(pe.courbe.courbes, &CurveEditor::curvesCommitted, this, [this] { valider(QCoreApplication::translate("vantorel::DevelopView", "Courbe")); });
    // The editor is the context object, so the connection ends with it and the captured editor
    // pointer is not used after its destruction. The panel is the sender, so its pointer is valid
    // whenever the handler runs. A panel without data clears the drawn histogram instead of
    // leaving the previous one.
    if (HistogramPanel* h = liens_.histogramme ? liens_.histogramme() : nullptr)
        connect(h, &HistogramPanel::histogrammeChange, pe.courbe.courbes, [h, editeur = pe.courbe.courbes] {
            if (h->hasData)
                editeur->definirHistogramme(h->histogram);
            else
                editeur->effacerHistogramme();
        });
    if (!differee) pe.courbe.courbes->ajouterReglagesAvances(construireReglagesRendu());

    if (liens_.ajouterSection) liens_.ajouterSection(QStringLiteral("edition-courbe"), pe.titreEnCours, {pe.courbe.courbes});
    pe.courbe.sectionCourbe = qobject_cast<CollapsibleSection*>(section(QStringLiteral("edition-courbe")));
    // Without a section there is nothing to reset or to watch for opening, so the rest is skipped,
    // including the deferred stage.
    if (pe.courbe.sectionCourbe == nullptr) return;
    pe.courbe.sectionCourbe->reinitAuDoubleClic = true;
    // The curves are reset first, so that the commit and the render that follow see the new state.
    connect(pe.courbe.sectionCourbe, &CollapsibleSection::resetRequested, this, [this] {
        if (PanneauEdition* p = panneau()) p->courbe.courbes->reinitialiser();
        valider(QCoreApplication::translate("vantorel::DevelopView", "Réinitialiser Courbe"));
        rendre();
    });
    if (!differee) return;
    if (pe.courbe.sectionCourbe->isExpanded()) {
        // A section the user left open shows its contents in the first frame
        // (its header takes no focus: the tab order is the one made first).
        pe.courbe.courbes->terminerContenus();
        pe.courbe.courbes->ajouterReglagesAvances(construireReglagesRendu());
        return;
    }
    // For a closed section the owner is told that contents are pending, and the editor is given
    // the section so that it can ask for them before it opens. The render settings are not made on
    // this path, so code using pe.courbe.rendu or the sigmoid rows must allow for their absence
    // until then.
    if (liens_.differerContenus) liens_.differerContenus();
    pe.courbe.courbes->demanderContenusAvantOuverture(pe.courbe.sectionCourbe);
}

// Creates the widgets, stores the combo and the button in the panel, and returns everything in
// display order for ajouterReglagesAvances. Each call makes a new set and overwrites the stored
// pointers, so it belongs once per panel.
QList<QWidget*> OutilCourbes::construireReglagesRendu() {
    if (panneau() == nullptr) return {};
    PanneauEdition& pe = *panneau();
    pe.courbe.rendu = new QComboBox;
    pe.courbe.rendu->addItems({QCoreApplication::translate("vantorel::DevelopView", "Standard"), QCoreApplication::translate("vantorel::DevelopView", "Sigmoïde")});
    pe.courbe.rendu->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Donne aux tons une montée douce, comme un rendu argentique."));
    QWidget* rangeeRendu = rangeeLibelleCombo(QCoreApplication::translate("vantorel::DevelopView", "Rendu\u00a0:"), pe.courbe.rendu, pe.page);
    SliderRow* contraste = creerLigne("renderCurve.sigmoidContrast");
    // Both sigmoid rows start disabled to match the combo, which selects its first entry, index 0,
    // when items are added to it while empty.
    if (contraste != nullptr) contraste->setEnabled(false);
    SliderRow* asymetrie = creerLigne("renderCurve.sigmoidSkew");
    if (asymetrie != nullptr) asymetrie->setEnabled(false);
    // activated is raised by a user's choice, not by setCurrentIndex, so code that selects a mode
    // must set the enabled state of the two rows itself. Index 1, the sigmoid, enables them; index
    // 0 disables them. The order of addItems therefore has to agree with this test.
    connect(pe.courbe.rendu, &QComboBox::activated, this, [this](int index) {
        if (synchronisation() || panneau() == nullptr) return;
        panneau()->ligne("renderCurve.sigmoidContrast")->setEnabled(index == 1);
        panneau()->ligne("renderCurve.sigmoidSkew")->setEnabled(index == 1);
        editer(QCoreApplication::translate("vantorel::DevelopView", "Courbe de rendu"));
    });
    pe.courbe.ajusterSurImage = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Ajuster sur l'image"), pe.page);
    pe.courbe.ajusterSurImage->setCheckable(true);
    pe.courbe.ajusterSurImage->setMinimumHeight(22);
    pe.courbe.ajusterSurImage->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Glissez verticalement sur l'image pour ajuster la courbe à ce ton (Échap pour quitter)."));
    // clicked, unlike toggled, is not raised by setChecked, so code can release the button without
    // starting the on-image adjustment again.
    connect(pe.courbe.ajusterSurImage, &QPushButton::clicked, this, [this] {
        if (liens_.pipetteCourbe) liens_.pipetteCourbe();
    });
    return {rangeeRendu, contraste, asymetrie, pe.courbe.ajusterSurImage};
}

// Makes the profile buttons, the HDR switch, the headroom slider and two notes, hands the HDR
// widgets to their controller, then adds them as one section.
void OutilCourbes::construireSectionVersionRendu() {
    if (panneau() == nullptr) return;
    PanneauEdition& pe = *panneau();
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Profil d'appareil et aperçu HDR");
    auto* rangee = new QWidget(pe.page);
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    pe.profilHdr.profilDcp = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Profil d'appareil (DCP)…"), rangee);
    pe.profilHdr.profilDcp->setMinimumHeight(22);
    pe.profilHdr.profilDcp->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Développe les couleurs avec un profil DCP de votre machine (version de rendu 2)."));
    connect(pe.profilHdr.profilDcp, &QPushButton::clicked, this, [this] {
        if (liens_.choisirProfil) liens_.choisirProfil();
    });
    pe.profilHdr.retirerDcp = new QPushButton(QCoreApplication::translate("vantorel::DevelopView", "Retirer"), rangee);
    pe.profilHdr.retirerDcp->setMinimumHeight(22);
    pe.profilHdr.retirerDcp->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Revenir au rendu couleur intégré"));
    connect(pe.profilHdr.retirerDcp, &QPushButton::clicked, this, [this] {
        if (liens_.retirerProfil) liens_.retirerProfil();
    });
    // The stretch of 1 gives the spare width to the choosing button; the removal button keeps its
    // natural width.
    l->addWidget(pe.profilHdr.profilDcp, 1);
    l->addWidget(pe.profilHdr.retirerDcp);
    pe.profilHdr.infoDcp = indiceCacheCourbes(pe.page);

    pe.profilHdr.caseHdr = new QCheckBox(QCoreApplication::translate("vantorel::DevelopView", "Aperçu HDR (EDR)"), pe.page);
    // Made directly: the headroom is view state, never a history step.
    pe.profilHdr.reserveHdr = new SliderRow(QCoreApplication::translate("vantorel::DevelopView", "Réserve (IL)"), 0, 2, 1, 0.1, pe.page);
    pe.profilHdr.reserveHdr->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Règle la marge au-dessus du blanc SDR, de 0 (rendu SDR) à 2 diaphragmes."));
    // The headroom is stored on every change outside a settings load, but a render is asked only
    // while the preview is active and the render version is above 1. With version 1 the value is
    // kept and nothing is redrawn.
    connect(pe.profilHdr.reserveHdr, &SliderRow::valueChanged, this, [this](double v) {
        ControlesEdr* edr = liens_.edr ? liens_.edr() : nullptr;
        if (synchronisation() || edr == nullptr) return;
        edr->poserReserveIL(v);
        if (edr->actif() && session().params().renderVersion > 1) rendre();
    });
    // The full-resolution request waits for the end of the gesture, so that dragging asks for
    // ordinary renders alone.
    connect(pe.profilHdr.reserveHdr, &SliderRow::editingFinished, this, [this] {
        const ControlesEdr* edr = liens_.edr ? liens_.edr() : nullptr;
        if (edr != nullptr && edr->actif() && session().params().renderVersion > 1 && liens_.pleineResolution)
            liens_.pleineResolution();
    });
    pe.profilHdr.infoHdr = indiceCacheCourbes(pe.page);
    if (ControlesEdr* edr = liens_.edr ? liens_.edr() : nullptr) edr->poserReserve(pe.profilHdr.reserveHdr);
    if (liens_.poserControlesEdr) liens_.poserControlesEdr(pe.profilHdr.caseHdr, pe.profilHdr.infoHdr);
    if (liens_.ajouterSection)
        liens_.ajouterSection(QStringLiteral("edition-version-rendu"), pe.titreEnCours,
                          {rangee, pe.profilHdr.infoDcp, pe.profilHdr.caseHdr, pe.profilHdr.reserveHdr,
                           pe.profilHdr.infoHdr});
    // The longest title of the page: it is cut rather than widen the panel.
    if (auto* s = qobject_cast<CollapsibleSection*>(section(QStringLiteral("edition-version-rendu")))) {
        // Ignored drops the title's width hint from the layout, so a long title no longer sets a
        // minimum width. The vertical policy is copied back unchanged, and the tooltip keeps the
        // whole title readable once it is cut.
        s->titleLabel()->setSizePolicy(QSizePolicy::Ignored, s->titleLabel()->sizePolicy().verticalPolicy());
        s->titleLabel()->setToolTip(pe.titreEnCours);
    }
}

// ---- Links to the page

void OutilCourbes::relier(const HoteOutils& hote, PanneauEdition& panneau, std::function<void()> differerContenus) {
    // The links keep a reference to the panel and copies of the host's functions. The panel must
    // outlive the links, whereas the host structure may go once this returns. Tools such as the
    // optics are fetched at each call, but the zoom and crop members are copied now, so replacing
    // them in the host later has no effect here.
    poserLiens({.panneau = [&panneau] { return &panneau; },
                .synchronisation = [synchronisation = hote.synchronisation] { return synchronisation(); },
                .creerLigne = [&panneau](const char* id) { return panneau.creerLigneEdition(id); },
                .ajouterSection = [&panneau](const QString& id, const QString& titre,
                                             const QList<QWidget*>& widgets) { panneau.ajouterSection(id, titre, widgets); },
                .section = [&panneau](const QString& id) { return panneau.section(id); },
                .differee = [] { return ConstructionPanneau::differee(); },
                .differerContenus = std::move(differerContenus),
                .modifier = hote.editer,
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .rendre = [this] { demanderRenduReglages(); },
                .majNoirEtBlanc = [&panneau] { panneau.majEtatNoirEtBlanc(); },
                .pipetteCourbe = [curseurs = hote.curseurs] { curseurs().armerOutilCible(1); },
                .histogramme = hote.histogramme,
                .choisirProfil = [optique = hote.optique] { optique().chooseDcpProfile(); },
                .retirerProfil = [optique = hote.optique] { optique().clearDcpProfile(); },
                .edr = [aides = hote.aides] { return &aides().edr(); },
                .poserControlesEdr = [aides = hote.aides](QCheckBox* caseEdr,
                                                          QLabel* note) { aides().poserControles(caseEdr, note); },
                .pleineResolution =
                    [this, zoom = hote.zoom, recadrage = hote.recadrage] {
                        // A 1:1 render is asked only when the zoom is active, cropping is not, and
                        // a scheduler exists; in other cases finishing the headroom gesture adds
                        // nothing.
                        if (zoom != nullptr && zoom->zoomActive() && !recadrage().actif() && rendus() != nullptr)
                            rendus()->demanderRendu(session().params(), RaisonRendu::UnPourUn);
                    }});
}

}  // namespace vantorel

#include "moc_outil_courbes.cpp"
