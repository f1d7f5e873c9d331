// The export page: its buttons ask the main window for its export, print,
// free-layout print and photo-book commands on the selection, or reach the
// annotation tools (the layered PSD and the annotations panel).

#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/hote_outils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "export/export_settings.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// A section of the export page with its content laid out.
std::pair<CollapsibleSection*, QVBoxLayout*> sectionExport(const QString& id, const char* nom, const QString& titre,
                                                           QWidget* page) {
    // The section comes back without its content: the caller adds widgets to the returned layout,
    // then hands the layout's parent widget to setContent and adds the section to the page.
    auto* section = new CollapsibleSection(id, titre, page, false);
    section->setObjectName(QLatin1String(nom));
    auto* contenu = new QWidget(section);
    // The content's name follows the section's id: "export-numerique" gives
    // "sectionContent-export-numerique".
    contenu->setObjectName(QStringLiteral("sectionContent-") + id);
    // Built on the content widget, the layout installs itself there, which is why
    // lc->parentWidget() later gives the builders that same widget back.
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(10);
    return {section, l};
}

// The help goes through poserAideWidget, the same call that appliquerSortiesIndisponibles uses to
// put a reason in its place when the button is disabled.
QPushButton* boutonPage(const char* nom, const QString& texte, const QString& aide, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(28);
    b->setCursor(Qt::PointingHandCursor);
    poserAideWidget(b, aide);
    return b;
}

}  // namespace

OutilExport::OutilExport(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {}

OutilExport::OutilExport(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilExport::~OutilExport() = default;

QString OutilExport::aideExportNumerique() {
    QStringList formats;
    // The bounds 0 to 6 are the seven values cast to ExportSettings::Format; a format added to or
    // removed from that enum has to be matched here. The names are looked up under the
    // ExportDialog context, so they read as they do in that dialog, in the current language.
    for (int i = 0; i <= 6; ++i)
        formats << QCoreApplication::translate("vantorel::ExportDialog",
                                               exporter::infoFormat(exporter::ExportSettings::Format(i)).libelle);
    // Both arguments go in one arg() call, so a percent sign in a format name cannot be taken for
    // a place marker. The first is the non-breaking space that French puts before a colon.
    return tr("Exporte la photo affichée, ou le lot choisi dans le filmstrip, avec ses réglages. Formats "
              "proposés%1: %2.")
        .arg(theme::kNbsp, formats.join(QStringLiteral(", ")));
}

// The annotations link is read while the page is being built, so the links have to be set before
// this call; without them that section stays without content. The page starts with no parent and
// is returned inside its scroll area, for the caller to place.
QWidget* OutilExport::construirePanneau() {
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 12);
    l->setSpacing(10);
    construireNumerique(page, l);
    construireImpression(page, l);
    construireAnnotations(page, l);
    // The stretch takes the height left over, which keeps the sections packed at the top.
    l->addStretch(1);
    // Comes after construireAnnotations because the buttons to bring in line with the tool's state
    // are made there.
    if (liens_.synchroniserAnnotations) liens_.synchroniserAnnotations();
    // The reasons may have been given before the page existed, when there was no button to
    // disable; they are applied now that the three buttons are built.
    appliquerSortiesIndisponibles();
    compacterCombos(page);
    return zonePage;
}

void OutilExport::construireNumerique(QWidget* page, QVBoxLayout* l) {
    auto [section, lc] =
        sectionExport(QStringLiteral("export-numerique"), "exportBandeauNumerique", tr("Export numérique"), page);
    QWidget* contenu = lc->parentWidget();
    QPushButton* exporter = boutonPage("exportNumeriqueBtn", tr("Exporter…"), aideExportNumerique(), contenu);
    // One signal is wired straight to another: the click is passed on without its checked
    // argument, and whoever owns the tool does the export.
    connect(exporter, &QPushButton::clicked, this, &OutilExport::exportNumeriqueDemande);
    lc->addWidget(exporter);
    exportPsd_ = new QPushButton(tr("Exporter pour retouche (PSD)…"), contenu);
    exportPsd_->setObjectName(QStringLiteral("annotExportPsdBtn"));
    exportPsd_->setMinimumHeight(28);
    exportPsd_->setToolTip(tr("Écrit un PSD à deux calques, l'image et vos annotations."));
    connect(exportPsd_, &QPushButton::clicked, this, [this] {
        // The link is tested at the click and not at the connection, so one set after the page is
        // built still works, and a missing one makes the click do nothing.
        if (liens_.exporterPsd) liens_.exporterPsd();
    });
    lc->addWidget(exportPsd_);
    // Starts empty and hidden, so it takes no room in the layout. Nothing in this class writes to
    // it afterwards: the owner fills and shows it through statutPsd().
    statutPsd_ = hintLabel(QString(), contenu);
    statutPsd_->setObjectName(QStringLiteral("exportStatutPsd"));
    statutPsd_->hide();
    lc->addWidget(statutPsd_);
    section->setContent(contenu);
    l->addWidget(section);
}

void OutilExport::construireImpression(QWidget* page, QVBoxLayout* l) {
    auto [section, lc] = sectionExport(QStringLiteral("export-impression"), "exportBandeauImpression",
                                       tr("Export pour l'impression"), page);
    QWidget* contenu = lc->parentWidget();
    QPushButton* imprimer = boutonPage("exportImprimerBtn", tr("Imprimer…"),
                                       tr("Impression directe (imprimante ou PDF), rendu pleine résolution"), contenu);
    connect(imprimer, &QPushButton::clicked, this, &OutilExport::impressionDemandee);
    // The index matters: appliquerSortiesIndisponibles ties places 0 and 1 to the printing reason
    // and place 2 to the book's, so a button moved to another place would follow the wrong reason.
    sortiesImpression_[0] = imprimer;
    lc->addWidget(imprimer);
    QPushButton* libre = boutonPage(
        "exportImpressionLibreBtn", tr("Impression libre…"),
        tr("Mise en page libre%1: placez, redimensionnez et alignez les photos sur la page, gabarits "
           "enregistrables (imprimante ou PDF)")
            .arg(theme::kNbsp),
        contenu);
    connect(libre, &QPushButton::clicked, this, &OutilExport::impressionLibreDemandee);
    sortiesImpression_[1] = libre;
    lc->addWidget(libre);
    QPushButton* livre =
        boutonPage("exportLivreBtn", tr("Livre photo…"), tr("Compose un livre photo et l'exporte en PDF"), contenu);
    connect(livre, &QPushButton::clicked, this, &OutilExport::livrePhotoDemande);
    sortiesImpression_[2] = livre;
    lc->addWidget(livre);
    section->setContent(contenu);
    l->addWidget(section);
}

void OutilExport::construireAnnotations(QWidget* page, QVBoxLayout* l) {
    // Not made with sectionExport, since the content here is a whole widget supplied by the link
    // and not a layout to fill. The section is the parent given to that widget, and so owns it.
    sectionAnnotations_ = new CollapsibleSection(QStringLiteral("export-annotations"), tr("Annotations"), page, false);
    sectionAnnotations_->setObjectName(QStringLiteral("exportSectionAnnotations"));
    sectionAnnotations_->setHeaderToolTip(
        tr("Dessinez des repères de retouche sur l'image. Ce sont une surcouche d'affichage%1: jamais dans le "
           "rendu, l'export standard ni l'historique. Exportez un PSD pour les transmettre au retoucheur.")
            .arg(theme::kNbsp));
    if (liens_.panneauAnnotations) sectionAnnotations_->setContent(liens_.panneauAnnotations(sectionAnnotations_));
    connect(sectionAnnotations_, &CollapsibleSection::toggled, this, [this](bool deplie) {
        if (liens_.annotationsDepliees) liens_.annotationsDepliees(deplie);
    });
    l->addWidget(sectionAnnotations_);
}

// May be called before or after construirePanneau: the texts are kept, and while the buttons are
// still null the call below changes nothing.
void OutilExport::poserSortiesIndisponibles(const QString& impression, const QString& livre) {
    sansImpression_ = impression;
    sansLivre_ = livre;
    appliquerSortiesIndisponibles();
}

void OutilExport::appliquerSortiesIndisponibles() {
    for (int i = 0; i < 3; ++i) {
        QPushButton* bouton = sortiesImpression_[size_t(i)];
        // For example, with a printing reason and an empty book reason, i = 0 and i = 1 are
        // disabled and show the printing reason, while i = 2 is passed over and the book button
        // stays usable.
        const QString& raison = i < 2 ? sansImpression_ : sansLivre_;
        if (bouton == nullptr || raison.isEmpty()) continue;
        bouton->setEnabled(false);
        poserAideWidget(bouton, raison);
    }
}

// ---- Links to the page

void OutilExport::relier(const HoteOutils& hote) {
    // The lambdas hold copies of the host's accessors, not a reference to the host, so it need not
    // outlive this call. Each accessor is called when its link is used, which means the tools are
    // looked up at that moment and not here. The call replaces the whole set of links, including
    // those given earlier through poserLiens.
    poserLiens({.panneauAnnotations = [annotations = hote.annotations](
                                          QWidget* parent) { return annotations().construirePanneau(parent); },
                .exporterPsd = [annotations = hote.annotations] { annotations().exporterPsd(); },
                .annotationsDepliees =
                    [annotations = hote.annotations, curseurs = hote.curseurs, module = hote.moduleActif](bool deplie) {
                        // A section toggled while another module is shown must not start or stop
                        // the annotation tool there.
                        if (module() != QLatin1String("export")) return;
                        // The section and the tool are brought together just when they differ:
                        // opened with the tool off enters it, closed with the tool on leaves it.
                        // The two other cases do nothing, so a toggle that merely follows the
                        // tool's own change does not enter or leave it a second time.
                        if (deplie && !annotations().actif())
                            curseurs().entrerAnnotations();
                        else if (!deplie && annotations().actif())
                            curseurs().quitterAnnotations(false);
                    },
                .synchroniserAnnotations = [annotations = hote.annotations] { annotations().synchroniserBoutons(); }});
}

}  // namespace vantorel

#include "moc_outil_export.cpp"
