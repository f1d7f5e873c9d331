// The edit page's film-look sections: the film-simulation picker with its
// grain suggestion, the grain and vignette rows, and the diffusion and
// halation modules; the presets tool answers the film and grain choices.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/develop/render_scheduler.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

void DevelopView::construireSectionsFilm() {
    PanneauEdition& pe = *panneau_;

    // The film-simulation picker, shown by the presets column.
    pe.titreEnCours = tr("Simulation de film");
    // Until the presets column takes them, the picker and its suggestion
    // wait in a hidden holder of the page.
    auto* hote = new QWidget(pe.page);
    hote->setObjectName(QStringLiteral("hoteSimulationFilm"));
    hote->hide();
    auto* lHote = new QVBoxLayout(hote);
    lHote->setContentsMargins(0, 0, 0, 0);
    pe.film.films = new FilmSimPanel(hote);
    disposition_->panneauFilmSim = pe.film.films;
    creerLigneEdition("filmSim.strength");
    pe.ligne("filmSim.strength")->setParent(hote);
    pe.ligne("filmSim.strength")->hide();
    pe.film.suggestionGrain = new QPushButton(hote);
    lHote->addWidget(pe.film.films);
    lHote->addWidget(pe.film.suggestionGrain);
    pe.film.suggestionGrain->setMinimumHeight(22);
    pe.film.suggestionGrain->setCursor(Qt::PointingHandCursor);
    pe.film.suggestionGrain->hide();
    theme::reappliquerApparence(pe.film.suggestionGrain, [] {
        const int t = theme::detail::gTheme;
        if (t == 0)
            return QStringLiteral("QPushButton{background:transparent;border:1px solid #33333b;border-radius:5px;"
                                  "padding:4px 12px;color:#d4a55a;}QPushButton:hover{border-color:#4a4a54;}");
        const QColor bord = t == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
        const theme::Jetons& j = theme::detail::gJetons;
        return QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:%3px;"
                              "padding:4px 12px;color:%2;}QPushButton:hover{border-color:%4;}")
            .arg(bord.name(QColor::HexArgb), j.txt.name())
            .arg(6)
            .arg(j.acc.name());
    });
    connect(pe.film.suggestionGrain, &QPushButton::clicked, this, [this] {
        if (panneau_->film.suggestionGrainIndex >= 0) presets_->appliquerPresetGrain(panneau_->film.suggestionGrainIndex);
    });
    const auto lier = [this](engine::DevelopParams& p) {
        std::shared_ptr<const resources::CatalogResources> ressources =
            session_.catalog() ? session_.catalog()->catalogResources() : session_.photo()->resources;
        engine::lierRessourcesCatalogue(&p, std::move(ressources), session_.photo()->id,
                                        session_.photo()->file_path.str());
    };
    connect(pe.film.films, &FilmSimPanel::lookHovered, this, [this, lier](const QString& id) {
        if (!session_.photo()) return;
        engine::DevelopParams copie = session_.params();
        copie.filmSim.strength = 100;
        lier(copie);
        copie.filmSim.clut = id.toStdString();
        previewParams(copie);
    });
    connect(pe.film.films, &FilmSimPanel::hoverEnded, this, [this] { previewParams(std::nullopt); });
    connect(pe.film.films, &FilmSimPanel::lookChosen, this, [this](const QString& id) { presets_->choisirFilm(id); });
    connect(this, &DevelopView::displayImageChanged, pe.film.films, &FilmSimPanel::signalerPhoto);
    connect(this, &DevelopView::paramsCommitted, pe.film.films, &FilmSimPanel::signalerValidation);
    pe.film.films->setFournisseurApercu([this, lier] {
        SourceApercuFilms source;
        if (!session_.photo() || !rendus_->base()) return source;
        source.image = rendus_->base();
        source.params = session_.params();
        lier(source.params);
        source.iso = session_.photo()->iso;
        source.photoId = session_.photo()->id;
        return source;
    });

    // Grain and vignetting: their rows wait for the first frame while their
    // sections are closed; the Effects tab's cards borrow them once made.
    pe.titreEnCours = tr("Grain");
    sectionAuxLignesDifferees(QStringLiteral("edition-grain"), [this] { return construireLignesGrain(); },
                              [this] { synchroniserLignesSection(QStringLiteral("edition-grain")); });
    pe.titreEnCours = tr("Vignettage");
    sectionAuxLignesDifferees(QStringLiteral("edition-vignettage"), [this] { return construireLignesVignettage(); },
                              [this] { synchroniserLignesSection(QStringLiteral("edition-vignettage")); });

    // Diffusion and halation, their own sections.
    const std::pair<ModuleFilmLook::Effet, ModuleFilmLook* LignesFilm::*> modules[] = {
        {ModuleFilmLook::EffetDiffusion, &LignesFilm::diffusion},
        {ModuleFilmLook::EffetHalation, &LignesFilm::halation}};
    for (const auto& [effet, membre] : modules) {
        const bool diffusion = effet == ModuleFilmLook::EffetDiffusion;
        const QString id = diffusion ? QStringLiteral("edition-diffusion") : QStringLiteral("edition-halation");
        // Made where it will stand (the AI tab's reserve): a filled section moved is restyled whole.
        QWidget* hote = pe.hotesFinaux.value(id);
        auto* module = new ModuleFilmLook(effet, hote != nullptr ? hote : pe.ongletStandard);
        if (hote == nullptr) pe.colonne->addWidget(module);
        pe.sections.append({id, diffusion ? tr("Diffusion") : tr("Halation"), module});
        connect(module, &ModuleFilmLook::reglageModifie, this, &DevelopView::onParamsEdited);
        connect(module, &ModuleFilmLook::reglageValide, this, &DevelopView::onParamsCommitted);
        pe.film.*membre = module;
    }
}

// Grain, its presets first.
QList<QWidget*> DevelopView::construireLignesGrain() {
    PanneauEdition& pe = *panneau_;
    pe.film.presetGrain = new QComboBox(pe.parentLignes());
    pe.film.presetGrain->setMinimumHeight(22);
    pe.film.presetGrain->setToolTip(
        tr("Applique un jeu de réglages inspiré d'une pellicule connue, modifiable ensuite."));
    pe.film.presetGrain->addItem(tr("Personnalisé"));
    for (int i = 0; i < int(presetsGrain().size()); ++i) pe.film.presetGrain->addItem(nomPresetGrain(i));
    connect(pe.film.presetGrain, &QComboBox::activated, this, [this](int index) {
        if (index >= 1 && !synchronisationControles_) presets_->appliquerPresetGrain(index - 1);
    });
    QList<QWidget*> lignes = {pe.film.presetGrain};
    for (const char* id : kLignesGrain) lignes << creerLigneEdition(id);
    pe.ligne("grain.tonal")->setToolTip(tr("Concentre le grain dans les tons moyens, comme sur film."));
    pe.ligne("grain.chroma")->setToolTip(tr("Colore légèrement le grain (0 = grain de luminance seule)."));
    for (const char* id : kLignesGrain)
        connect(pe.ligne(id), &SliderRow::valueChanged, presets_, &OutilPresets::synchroniserPresetGrain);
    return lignes;
}

QList<QWidget*> DevelopView::construireLignesVignettage() {
    QList<QWidget*> lignes;
    for (const char* id : {"vignette.amount", "vignette.midpoint", "vignette.feather", "vignette.roundness",
                           "vignette.highlightContrast"})
        lignes << creerLigneEdition(id);
    return lignes;
}

void DevelopView::previewParams(const std::optional<engine::DevelopParams>& params) {
    session_.paramsApercu() = params;
    if (panneau_->film.films != nullptr) panneau_->film.films->differerVignettes(1500);
    scheduleRender();
    scheduleDragPreview();
}

}  // namespace vantorel
