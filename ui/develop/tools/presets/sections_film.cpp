// The edit panel's film-look sections: the film-simulation picker with its
// grain suggestion, the grain rows with their presets, the vignette rows,
// and the diffusion and halation modules.

#include "ui/develop/tools/presets/outil_presets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Binds the catalogue's resources to p, or those carried by the photo when no catalogue is open.
// The photo is dereferenced in both cases, so a caller must check that one is open, as the hover
// and preview-source lambdas below do.
void OutilPresets::lierRessources(engine::DevelopParams& p) const {
    const DevelopSession& s = session();
    std::shared_ptr<const resources::CatalogResources> ressources =
        s.catalog() ? s.catalog()->catalogResources() : s.photo()->resources;
    engine::lierRessourcesCatalogue(&p, std::move(ressources), s.photo()->id, s.photo()->file_path.str());
}

// Hands over a section whose rows are built later by `construire`. The last callback synchronises
// the section by its id, since rows made late have missed earlier synchronisations. The id is
// captured by value because the call may come after this method has returned.
void OutilPresets::ajouterSectionFilm(const QString& id, std::function<QList<QWidget*>()> construire) {
    if (!liens_.sectionDifferee) return;
    liens_.sectionDifferee(id, std::move(construire), [this, id] {
        if (liens_.synchroniserSection) liens_.synchroniserSection(id);
    });
}

// Makes the film picker and the two modules at once, while the grain and vignette rows are only
// registered for later building. Does nothing without an edit panel.
void OutilPresets::construireSectionsFilm() {
    PanneauEdition* const panneauEdition = edition();
    if (panneauEdition == nullptr) return;
    PanneauEdition& pe = *panneauEdition;

    // The film-simulation picker, shown by the presets column.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Simulation de film");
    // Until the presets column takes them, the picker and its suggestion
    // wait in a hidden holder of the page.
    auto* hote = new QWidget(pe.page);
    hote->setObjectName(QStringLiteral("hoteSimulationFilm"));
    hote->hide();
    auto* lHote = new QVBoxLayout(hote);
    lHote->setContentsMargins(0, 0, 0, 0);
    pe.film.films = new FilmSimPanel(hote);
    // The strength row is made by the panel's own factory, then moved into the holder and hidden.
    // It is not added to the holder's layout.
    if (SliderRow* force = liens_.creerLigne ? liens_.creerLigne("filmSim.strength") : nullptr) {
        force->setParent(hote);
        force->hide();
    }
    pe.film.suggestionGrain = new QPushButton(hote);
    lHote->addWidget(pe.film.films);
    lHote->addWidget(pe.film.suggestionGrain);
    pe.film.suggestionGrain->setMinimumHeight(22);
    pe.film.suggestionGrain->setCursor(Qt::PointingHandCursor);
    pe.film.suggestionGrain->hide();
    // The style is passed as a function that reads the current theme at each call, so it can be
    // worked out again rather than kept as a fixed string.
    theme::reappliquerApparence(pe.film.suggestionGrain, [] {
        const int t = theme::detail::gTheme;
        if (t == 0)
            return QStringLiteral("QPushButton{background:transparent;border:1px solid #33333b;border-radius:5px;"
                                  "padding:4px 12px;color:#d4a55a;}QPushButton:hover{border-color:#4a4a54;}");
        // The border is translucent, with an alpha of 41 out of 255, or about 16 %. It needs the
        // HexArgb form below, because a plain name() would drop the alpha.
        const QColor bord = t == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
        const theme::Jetons& j = theme::detail::gJetons;
        // The first arg call fills %1 and %2 together, and the next two fill the lowest markers
        // left, %3 with the radius and %4 with the accent colour. Changing the order of the calls
        // would swap them.
        return QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:%3px;"
                              "padding:4px 12px;color:%2;}QPushButton:hover{border-color:%4;}")
            .arg(bord.name(QColor::HexArgb), j.txt.name())
            .arg(6)
            .arg(j.acc.name());
    });
    connect(pe.film.suggestionGrain, &QPushButton::clicked, this, [this] {
        // The panel and the suggested index are read at the click, not when connecting, so the
        // button applies the latest suggestion. A negative index means there is none.
        if (const PanneauEdition* p = edition(); p != nullptr && p->film.suggestionGrainIndex >= 0)
            appliquerPresetGrain(p->film.suggestionGrainIndex);
    });
    // Hovering previews the look on a copy of the parameters, at strength 100 whatever the user's
    // own strength is. The session's parameters stay as they were, so leaving the list has nothing
    // to undo.
    connect(pe.film.films, &FilmSimPanel::lookHovered, this, [this](const QString& id) {
        if (!session().photo()) return;
        engine::DevelopParams copie = session().params();
        copie.filmSim.strength = 100;
        lierRessources(copie);
        copie.filmSim.clut = id.toStdString();
        montrerApercu(copie);
    });
    connect(pe.film.films, &FilmSimPanel::hoverEnded, this, [this] {
        // An empty optional asks for no temporary parameters, which ends the hover preview.
        montrerApercu(std::nullopt);
    });
    connect(pe.film.films, &FilmSimPanel::lookChosen, this, &OutilPresets::choisirFilm);
    if (liens_.filmsFaits) liens_.filmsFaits(pe.film.films);
    // The picker calls this whenever it needs an image to draw its previews from. Until a photo is
    // open and the renderer has a base image, it gets a default-constructed source. The parameters
    // are a copy, so binding the resources does not touch the session.
    pe.film.films->setFournisseurApercu([this] {
        SourceApercuFilms source;
        if (!session().photo() || rendus() == nullptr || !rendus()->base()) return source;
        source.image = rendus()->base();
        source.params = session().params();
        lierRessources(source.params);
        source.iso = session().photo()->iso;
        source.photoId = session().photo()->id;
        return source;
    });

    // Grain and vignetting: their rows wait for the first frame while their
    // sections are closed; the Effects tab's cards borrow them once made.
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Grain");
    // Only the function is handed over here; construireLignesGrain runs when the section is
    // filled, so the grain combo and rows may not exist yet after this method.
    ajouterSectionFilm(QStringLiteral("edition-grain"), [this] { return construireLignesGrain(); });
    pe.titreEnCours = QCoreApplication::translate("vantorel::DevelopView", "Vignettage");
    ajouterSectionFilm(QStringLiteral("edition-vignettage"), [this] { return construireLignesVignettage(); });

    // Diffusion and halation, their own sections.
    const std::pair<ModuleFilmLook::Effet, ModuleFilmLook* LignesFilm::*> modules[] = {
        {ModuleFilmLook::EffetDiffusion, &LignesFilm::diffusion},
        {ModuleFilmLook::EffetHalation, &LignesFilm::halation}};
    // Each pair ties an effect to the LignesFilm member that keeps its module, so one loop builds
    // both and stores each through the member pointer at its end.
    for (const auto& [effet, membre] : modules) {
        const bool diffusion = effet == ModuleFilmLook::EffetDiffusion;
        const QString id = diffusion ? QStringLiteral("edition-diffusion") : QStringLiteral("edition-halation");
        // Made where it will stand (the AI tab's reserve): a filled section moved is restyled whole.
        QWidget* hote = pe.hotesFinaux.value(id);
        auto* module = new ModuleFilmLook(effet, hote != nullptr ? hote : pe.ongletStandard);
        // Only a module without a final host joins the column. The others already have their host
        // as parent.
        if (hote == nullptr) pe.colonne->addWidget(module);
        pe.sections.append({id, diffusion ? QCoreApplication::translate("vantorel::DevelopView", "Diffusion") : QCoreApplication::translate("vantorel::DevelopView", "Halation"), module});
        // Changes under way only notify an edit; the second signal, with its section, is what
        // validates the step.
        connect(module, &ModuleFilmLook::reglageModifie, this, [this] {
            if (liens_.editer) liens_.editer();
        });
        connect(module, &ModuleFilmLook::reglageValide, this, [this](const QString& section) {
            if (liens_.valider) liens_.valider(section);
        });
        pe.film.*membre = module;
    }
}

// Grain, its presets first.
QList<QWidget*> OutilPresets::construireLignesGrain() {
    // Without a panel or a row factory the section gets an empty list, and no combo is made.
    PanneauEdition* const panneauEdition = edition();
    if (panneauEdition == nullptr || !liens_.creerLigne) return {};
    PanneauEdition& pe = *panneauEdition;
    pe.film.presetGrain = new QComboBox(pe.parentLignes());
    pe.film.presetGrain->setMinimumHeight(22);
    pe.film.presetGrain->setToolTip(
        QCoreApplication::translate("vantorel::DevelopView", "Applique un jeu de réglages inspiré d'une pellicule connue, modifiable ensuite."));
    // This entry takes index 0, so preset row i sits at combo index i + 1. Choosing index 4
    // therefore applies row 3, the Tri-X preset.
    pe.film.presetGrain->addItem(QCoreApplication::translate("vantorel::DevelopView", "Personnalisé"));
    for (int i = 0; i < int(presetsGrain().size()); ++i) pe.film.presetGrain->addItem(nomPresetGrain(i));
    connect(pe.film.presetGrain, &QComboBox::activated, this, [this](int index) {
        // Choosing entry 0 changes nothing, as it has no values of its own.
        if (index >= 1 && !(liens_.enSynchronisation && liens_.enSynchronisation())) appliquerPresetGrain(index - 1);
    });
    QList<QWidget*> lignes = {pe.film.presetGrain};
    // The rows must be made before the lookups by id below, whose results are used without a null
    // test.
    for (const char* id : kLignesGrain) lignes << liens_.creerLigne(id);
    pe.ligne("grain.tonal")->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Concentre le grain dans les tons moyens, comme sur film."));
    pe.ligne("grain.chroma")->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Colore légèrement le grain (0 = grain de luminance seule)."));
    // Any change to one of the five values makes the preset combo check again which entry it
    // should show.
    for (const char* id : kLignesGrain)
        connect(pe.ligne(id), &SliderRow::valueChanged, this, &OutilPresets::synchroniserPresetGrain);
    return lignes;
}

QList<QWidget*> OutilPresets::construireLignesVignettage() {
    QList<QWidget*> lignes;
    // Without the row factory the list stays empty; otherwise the rows appear in the order of the
    // ids below.
    if (!liens_.creerLigne) return lignes;
    for (const char* id : {"vignette.amount", "vignette.midpoint", "vignette.feather", "vignette.roundness",
                           "vignette.highlightContrast"})
        lignes << liens_.creerLigne(id);
    return lignes;
}

}  // namespace vantorel
