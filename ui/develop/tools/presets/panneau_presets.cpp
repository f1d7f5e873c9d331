// The presets column beside the tool pages: its header, the user's presets
// and the classics, the film simulations when their panel exists, each in a
// collapsible section with its import actions.

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "presets/import_presets_looks.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/presets/outil_presets.h"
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

void ajouterSimulations(FilmSimPanel* films, QWidget* page, QVBoxLayout* l) {
    auto [section, lc] = sectionPresets(QStringLiteral("presets-simulations"), OutilPresets::tr("Simulations de film"), page);
    section->setHeaderToolTip(OutilPresets::tr("Survolez pour prévisualiser, cliquez pour appliquer."));
    lc->addWidget(films);
    section->setContent(lc->parentWidget());
    QToolButton* retirer =
        section->addHeaderAction(sf::iconeSf(QStringLiteral("xmark"), 11, sf::Graisse::Medium, couleurActionsPresets()),
                                 OutilPresets::tr("Retirer la simulation de film"), true);
    retirer->setObjectName(QStringLiteral("filmsimRetirerEnTete"));
    QObject::connect(retirer, &QToolButton::clicked, films, &FilmSimPanel::retirerSimulation);
    QToolButton* importer = section->addHeaderAction(iconeOutilTeinte(ToolRail::Import, couleurActionsPresets(), 14),
                                                     OutilPresets::tr("Importer une LUT .cube"), true);
    importer->setObjectName(QStringLiteral("filmsimImporterEnTete"));
    QObject::connect(importer, &QToolButton::clicked, films, &FilmSimPanel::importerLut);
    l->addWidget(section);
}

}  // namespace

QWidget* OutilPresets::construireEntete() {
    entete_ = new QWidget;
    entete_->setObjectName(QStringLiteral("presetsEntete"));
    auto* l = new QHBoxLayout(entete_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* titre = new QLabel(QCoreApplication::translate("vantorel::DevelopView", "Presets"), entete_);
    titre->setObjectName(QStringLiteral("sectionTitle"));
    l->addWidget(titre, 1);
    titre->hide();
    entete_->setMinimumHeight(0);
    return entete_;
}

QWidget* OutilPresets::construirePanneau(FilmSimPanel* filmSim) {
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, verreflottant::actif() ? 35 : 12, 0, 12);
    l->setSpacing(10);

    auto [section, lc] = sectionPresets(QStringLiteral("presets-classics"), PresetPanel::nomModule(), page);
    QWidget* contenu = lc->parentWidget();
    auto* panneau = new PresetPanel(contenu);
    panneau->fournisseurReglages = [this]() -> std::optional<engine::DevelopParams> {
        if (!session().photo()) return std::nullopt;
        return session().params();
    };
    connect(panneau, &PresetPanel::presetHovered, this, &OutilPresets::survoler);
    connect(panneau, &PresetPanel::hoverEnded, this, [this] {
        montrerApercu(std::nullopt);
    });
    connect(panneau, &PresetPanel::presetChosen, this, &OutilPresets::appliquerSuperpose);
    connect(panneau, &PresetPanel::intensiteChangee, this, [this](double x) { doser(x, false); });
    connect(panneau, &PresetPanel::intensiteValidee, this, [this](double x) { doser(x, true); });
    // The intensity row goes with the dose.
    connect(&session(), &DevelopSession::dosagePresetOublie, panneau, &PresetPanel::masquerIntensite);
    compacterCombos(panneau);
    lc->addWidget(panneau);
    panneau_ = panneau;
    section->setContent(contenu);
    importer_ = section->addHeaderAction(iconeOutilTeinte(ToolRail::Import, couleurActionsPresets(), 14),
                                         tr("Importer des presets, profils ou LUT (.xmp, .lrtemplate, .cube, .3dl, .costyle)"),
                                         true);
    importer_->setObjectName(QStringLiteral("presetsImporterBtn"));
    connect(importer_, &QToolButton::clicked, this, &OutilPresets::ouvrirImport);
    l->addWidget(section);

    if (filmSim != nullptr) ajouterSimulations(filmSim, page, l);

    l->addStretch(1);
    page_ = zonePage;
    return page_;
}

QString OutilPresets::dossierImport() {
    const QString cameraRaw = QDir::homePath() + QStringLiteral("/Library/Application Support/Adobe/CameraRaw/Settings");
    return QFileInfo(cameraRaw).isDir() ? cameraRaw : QDir::homePath();
}

void OutilPresets::ouvrirImport() {
    InvitesPages* invites = liens_.invites ? liens_.invites() : nullptr;
    if (invites == nullptr) return;
    const QStringList fichiers = invites->choisirFichiers(liens_.hote ? liens_.hote() : nullptr,
                                                         tr("Importer des presets, profils ou LUT"), dossierImport(),
                                                         filtreImportPresets());
    if (!fichiers.isEmpty()) importerFichiers(fichiers);
}

}  // namespace vantorel
