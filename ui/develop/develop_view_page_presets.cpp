// The presets column beside the tool pages: its header, the user's presets
// and the classics, the film simulations when their panel exists, each in a
// collapsible section with its import actions, and the pages installed in
// the view's stack and column.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStackedWidget>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "presets/import_presets_looks.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

QColor couleurActionsPresets() { return QApplication::palette().color(QPalette::PlaceholderText); }

std::pair<CollapsibleSection*, QVBoxLayout*> sectionPresets(const QString& id, const QString& titre, QWidget* page) {
    auto* section = new CollapsibleSection(id, titre, page);
    section->setObjectName(QStringLiteral("section-") + id);
    auto* contenu = new QWidget(section);
    contenu->setObjectName(QStringLiteral("sectionContent-") + id);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(8, 8, 8, 10);
    l->setSpacing(6);
    return {section, l};
}

}  // namespace

void DevelopView::installerPagesOutils() {
    DispositionDeveloppement& dispo = *disposition_;
    correcteur_->reprendreOutilCorrecteur();
    // The pages stay hidden until their tool is picked: made after the first
    // frame, their widgets then take this place in the tab order.
    const QPointer<QWidget> avant(window()->previousInFocusChain());
    constructionPages_ = construirePagesOutils(avant);
    if (!constructionDiffereeActive()) avancerEtapes(constructionPages_, true);
    // The crop page follows the draft when crop mode opens or closes, and
    // the settings when a photo opens or its settings are replaced.
    connect(recadrage_, &OutilRecadrage::modeChange, this, &DevelopView::syncCropControlsFromDraft);
    connect(&session_, &DevelopSession::photoOpened, this, &DevelopView::syncCropControlsFromDraft);
    connect(&session_, &DevelopSession::reglagesRemplaces, this, &DevelopView::syncCropControlsFromDraft);
    if (dispo.colonnePresets != nullptr) {
        auto* l = static_cast<QVBoxLayout*>(dispo.colonnePresets->layout());
        l->addWidget(construireEnteteColonnePresets());
        const HotePageOutil hote(dispo.colonnePresets);
        l->addWidget(buildPresetsPanel(), 1);
    }
}

QWidget* DevelopView::construireEnteteColonnePresets() {
    PagesOutils& pg = *pages_;
    pg.entetePresets = new QWidget;
    pg.entetePresets->setObjectName(QStringLiteral("presetsEntete"));
    auto* l = new QHBoxLayout(pg.entetePresets);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* titre = new QLabel(tr("Presets"), pg.entetePresets);
    titre->setObjectName(QStringLiteral("sectionTitle"));
    l->addWidget(titre, 1);
    titre->hide();
    pg.entetePresets->setMinimumHeight(0);
    return pg.entetePresets;
}

QWidget* DevelopView::buildPresetsPanel() {
    PagesOutils& pg = *pages_;
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, verreflottant::actif() ? 35 : 12, 0, 12);
    l->setSpacing(10);

    {
        auto [section, lc] = sectionPresets(QStringLiteral("presets-classics"), PresetPanel::nomModule(), page);
        QWidget* contenu = lc->parentWidget();
        auto* panneau = new PresetPanel(contenu);
        panneau->fournisseurReglages = [this]() -> std::optional<engine::DevelopParams> {
            if (!session_.photo()) return std::nullopt;
            return session_.params();
        };
        connect(panneau, &PresetPanel::presetHovered, this, &DevelopView::survolerPreset);
        connect(panneau, &PresetPanel::hoverEnded, this, [this] { previewParams(std::nullopt); });
        connect(panneau, &PresetPanel::presetChosen, this, &DevelopView::appliquerPresetSuperpose);
        connect(panneau, &PresetPanel::intensiteChangee, this, [this](double x) { doserPresetChoisi(x, false); });
        connect(panneau, &PresetPanel::intensiteValidee, this, [this](double x) { doserPresetChoisi(x, true); });
        // The intensity row goes with the dose.
        connect(&session_, &DevelopSession::dosagePresetOublie, panneau, &PresetPanel::masquerIntensite);
        compacterCombos(panneau);
        lc->addWidget(panneau);
        disposition_->panneauPresets = panneau;
        section->setContent(contenu);
        pg.importerPresets =
            section->addHeaderAction(iconeOutilTeinte(ToolRail::Import, couleurActionsPresets(), 14),
                                     tr("Importer des presets, profils ou LUT (.xmp, .lrtemplate, .cube, .3dl, .costyle)"),
                                     true);
        pg.importerPresets->setObjectName(QStringLiteral("presetsImporterBtn"));
        connect(pg.importerPresets, &QToolButton::clicked, this, &DevelopView::ouvrirImportPresets);
        l->addWidget(section);
    }

    if (auto* films = qobject_cast<FilmSimPanel*>(disposition_->panneauFilmSim)) {
        auto [section, lc] = sectionPresets(QStringLiteral("presets-simulations"), tr("Simulations de film"), page);
        section->setHeaderToolTip(tr("Survolez pour prévisualiser, cliquez pour appliquer."));
        lc->addWidget(films);
        section->setContent(lc->parentWidget());
        QToolButton* retirer =
            section->addHeaderAction(sf::iconeSf(QStringLiteral("xmark"), 11, sf::Graisse::Medium, couleurActionsPresets()),
                                     tr("Retirer la simulation de film"), true);
        retirer->setObjectName(QStringLiteral("filmsimRetirerEnTete"));
        connect(retirer, &QToolButton::clicked, films, &FilmSimPanel::retirerSimulation);
        QToolButton* importer = section->addHeaderAction(
            iconeOutilTeinte(ToolRail::Import, couleurActionsPresets(), 14), tr("Importer une LUT .cube"), true);
        importer->setObjectName(QStringLiteral("filmsimImporterEnTete"));
        connect(importer, &QToolButton::clicked, films, &FilmSimPanel::importerLut);
        l->addWidget(section);
    }

    l->addStretch(1);
    pg.pagePresets = zonePage;
    return pg.pagePresets;
}

QString DevelopView::dossierImportPresets() {
    const QString cameraRaw = QDir::homePath() + QStringLiteral("/Library/Application Support/Adobe/CameraRaw/Settings");
    return QFileInfo(cameraRaw).isDir() ? cameraRaw : QDir::homePath();
}

void DevelopView::ouvrirImportPresets() {
    const QStringList fichiers = pages_->invites->choisirFichiers(this, tr("Importer des presets, profils ou LUT"),
                                                                  dossierImportPresets(), filtreImportPresets());
    if (!fichiers.isEmpty()) importerFichiersPresets(fichiers);
}

}  // namespace vantorel
