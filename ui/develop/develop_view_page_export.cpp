// The export page: its buttons ask the main window for its export, print,
// free-layout print and photo-book commands on the selection, or reach the
// annotation tools (the layered PSD and the annotations panel).

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "export/export_settings.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// A section of the export page with its content laid out.
std::pair<CollapsibleSection*, QVBoxLayout*> sectionExport(const QString& id, const char* nom, const QString& titre,
                                                           QWidget* page) {
    // Builds the section and its content widget but leaves them apart: the caller fills the
    // returned layout, reaches the content through its parentWidget(), and must then hand it to
    // setContent and put the section in the page layout.
    auto* section = new CollapsibleSection(id, titre, page, false);
    section->setObjectName(QLatin1String(nom));
    auto* contenu = new QWidget(section);
    // The section id goes into the object name, so the content can be found from the id alone.
    // rangerAnalysesDansMasques does such a lookup with the same prefix.
    contenu->setObjectName(QStringLiteral("sectionContent-") + id);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(10);
    return {section, l};
}

// The help text goes through poserAideWidget, the same call that appliquerSortiesIndisponibles
// later uses to put a reason for unavailability in its place.
QPushButton* boutonPage(const char* nom, const QString& texte, const QString& aide, QWidget* parent) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setMinimumHeight(28);
    b->setCursor(Qt::PointingHandCursor);
    poserAideWidget(b, aide);
    return b;
}

}  // namespace

// Lists the format labels by asking exporter::infoFormat for each enum value and translating it in
// the ExportDialog context, so the tooltip uses the words of that context. Both markers are filled
// by one arg call, so a percent sign inside a label is not taken for a marker.
QString DevelopView::aideExportNumerique() {
    QStringList formats;
    // The bounds cover the seven values 0 to 6 of ExportSettings::Format through a plain cast. A
    // format numbered outside them stays out of the text until the bound is changed.
    for (int i = 0; i <= 6; ++i)
        formats << QCoreApplication::translate("vantorel::ExportDialog",
                                               exporter::infoFormat(exporter::ExportSettings::Format(i)).libelle);
    return tr("Exporte la photo affichée, ou le lot choisi dans le filmstrip, avec ses réglages. Formats "
              "proposés%1: %2.")
        .arg(theme::kNbsp, formats.join(QStringLiteral(", ")));
}

// Fills the page section by section and returns the scroll area around it, not the page itself.
// annotations_ and pages_ must exist by then: the first supplies the PSD slot and the annotations
// panel, the second keeps the widgets that other methods update.
QWidget* DevelopView::buildExportPanel() {
    PagesOutils& pg = *pages_;
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 12);
    l->setSpacing(10);

    {
        auto [section, lc] = sectionExport(QStringLiteral("export-numerique"), "exportBandeauNumerique",
                                           tr("Export numérique"), page);
        QWidget* contenu = lc->parentWidget();
        QPushButton* exporter = boutonPage("exportNumeriqueBtn", tr("Exporter…"), aideExportNumerique(), contenu);
        connect(exporter, &QPushButton::clicked, this, &DevelopView::exportNumeriqueDemande);
        lc->addWidget(exporter);
        pg.exportPsd = new QPushButton(tr("Exporter pour retouche (PSD)…"), contenu);
        pg.exportPsd->setObjectName(QStringLiteral("annotExportPsdBtn"));
        pg.exportPsd->setMinimumHeight(28);
        pg.exportPsd->setToolTip(tr("Écrit un PSD à deux calques, l'image et vos annotations."));
        connect(pg.exportPsd, &QPushButton::clicked, annotations_, &OutilAnnotations::exporterPsd);
        lc->addWidget(pg.exportPsd);
        pg.statutPsd = hintLabel(QString(), contenu);
        pg.statutPsd->setObjectName(QStringLiteral("exportStatutPsd"));
        // Hidden while it has nothing to say, so the layout reserves no room for an empty line
        // under the button.
        pg.statutPsd->hide();
        lc->addWidget(pg.statutPsd);
        section->setContent(contenu);
        l->addWidget(section);
    }
    {
        auto [section, lc] = sectionExport(QStringLiteral("export-impression"), "exportBandeauImpression",
                                           tr("Export pour l'impression"), page);
        QWidget* contenu = lc->parentWidget();
        QPushButton* imprimer = boutonPage("exportImprimerBtn", tr("Imprimer…"),
                                           tr("Impression directe (imprimante ou PDF), rendu pleine résolution"), contenu);
        connect(imprimer, &QPushButton::clicked, this, &DevelopView::impressionDemandee);
        // The position in sortiesImpression carries meaning: 0 and 1 are the two print outputs, 2
        // is the photo book. appliquerSortiesIndisponibles picks the reason by that index.
        pg.sortiesImpression[0] = imprimer;
        lc->addWidget(imprimer);
        QPushButton* libre = boutonPage(
            "exportImpressionLibreBtn", tr("Impression libre…"),
            tr("Mise en page libre%1: placez, redimensionnez et alignez les photos sur la page, gabarits "
               "enregistrables (imprimante ou PDF)")
                .arg(theme::kNbsp),
            contenu);
        connect(libre, &QPushButton::clicked, this, &DevelopView::impressionLibreDemandee);
        pg.sortiesImpression[1] = libre;
        lc->addWidget(libre);
        QPushButton* livre =
            boutonPage("exportLivreBtn", tr("Livre photo…"), tr("Compose un livre photo et l'exporte en PDF"), contenu);
        connect(livre, &QPushButton::clicked, this, &DevelopView::livrePhotoDemande);
        pg.sortiesImpression[2] = livre;
        lc->addWidget(livre);
        section->setContent(contenu);
        l->addWidget(section);
    }
    {
        pg.sectionAnnotations =
            new CollapsibleSection(QStringLiteral("export-annotations"), tr("Annotations"), page, false);
        pg.sectionAnnotations->setObjectName(QStringLiteral("exportSectionAnnotations"));
        pg.sectionAnnotations->setHeaderToolTip(
            tr("Dessinez des repères de retouche sur l'image. Ce sont une surcouche d'affichage%1: jamais dans le "
               "rendu, l'export standard ni l'historique. Exportez un PSD pour les transmettre au retoucheur.")
                .arg(theme::kNbsp));
        pg.sectionAnnotations->setContent(annotations_->construirePanneau(pg.sectionAnnotations));
        // Unfolding enters the annotation mode and folding leaves it, but just while the export
        // module is active. The test of actif() makes a toggle do nothing when the mode already
        // matches, so a change that starts from the mode itself does not loop back.
        connect(pg.sectionAnnotations, &CollapsibleSection::toggled, this, [this](bool deplie) {
            if (disposition_->moduleActif != QLatin1String("export")) return;
            if (deplie && !annotations_->actif())
                enterAnnotMode();
            else if (!deplie && annotations_->actif())
                leaveAnnotMode(false);
        });
        l->addWidget(pg.sectionAnnotations);
    }

    l->addStretch(1);
    annotations_->synchroniserBoutons();
    // Reasons may have been given before this page existed, when there was no button to disable.
    // They are applied here, once the three outputs are in place.
    appliquerSortiesIndisponibles();
    compacterCombos(page);
    return zonePage;
}

// An empty text means the output is available. The reasons are stored first, so the call works
// whether or not the page has been built.
void DevelopView::poserSortiesIndisponibles(const QString& impression, const QString& livre) {
    pages_->sansImpression = impression;
    pages_->sansLivre = livre;
    appliquerSortiesIndisponibles();
}

// Goes through the three outputs and disables those that have a reason, which becomes their help
// text. A button not built yet or without a reason is left as it stands, so this method disables
// and does not enable.
void DevelopView::appliquerSortiesIndisponibles() {
    const PagesOutils& pg = *pages_;
    for (int i = 0; i < 3; ++i) {
        QPushButton* bouton = pg.sortiesImpression[size_t(i)];
        // Indexes 0 and 1 take the printing reason, index 2 the photo-book one.
        const QString& raison = i < 2 ? pg.sansImpression : pg.sansLivre;
        if (bouton == nullptr || raison.isEmpty()) continue;
        bouton->setEnabled(false);
        poserAideWidget(bouton, raison);
    }
}

}  // namespace vantorel
