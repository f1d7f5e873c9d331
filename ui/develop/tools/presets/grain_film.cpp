// The grain presets of the edit panel: the combo following the five grain
// rows, a preset applied from it, the preset matched to a black-and-white
// film offered; and a film chosen from the simulation list.

#include "ui/develop/tools/presets/outil_presets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <array>
#include <iterator>

#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

void OutilPresets::synchroniserPresetGrain() {
    const PanneauEdition* pe = edition();
    if (pe == nullptr || pe->film.presetGrain == nullptr || pe->ligne("grain.chroma") == nullptr) return;
    std::array<double, 5> valeurs{};
    for (std::size_t i = 0; i < valeurs.size(); ++i) valeurs[i] = pe->ligne(kLignesGrain[i])->value();
    const int rang = presetGrainDesValeurs(valeurs);
    const bool bloque = pe->film.presetGrain->blockSignals(true);
    pe->film.presetGrain->setCurrentIndex(rang + 1);
    pe->film.presetGrain->blockSignals(bloque);
}

void OutilPresets::appliquerPresetGrain(int index) {
    if (liens_.terminerLignes) liens_.terminerLignes(QStringLiteral("edition-grain"));
    PanneauEdition* pe = edition();
    if (pe == nullptr || index < 0 || index >= int(presetsGrain().size()) || pe->ligne("grain.chroma") == nullptr)
        return;
    const auto& v = presetsGrain()[std::size_t(index)].valeurs;
    for (std::size_t i = 0; i < std::size(kLignesGrain); ++i) pe->ligne(kLignesGrain[i])->setValue(v[i]);
    synchroniserPresetGrain();
    if (liens_.editer) liens_.editer();
    session().commit(QCoreApplication::translate("vantorel::DevelopView", "Grain"));
    majSuggestionGrain();
}

void OutilPresets::majSuggestionGrain() {
    PanneauEdition* pe = edition();
    if (pe == nullptr || pe->film.suggestionGrain == nullptr) return;
    pe->film.suggestionGrainIndex = -1;
    const engine::DevelopParams& p = session().params();
    const QString film = QString::fromStdString(p.filmSim.clut);
    if (!film.isEmpty() && pe->film.films != nullptr && pe->film.films->lookIsBlackAndWhite(film)) {
        const int rang = presetGrainPourFilm(pe->film.films->lookName(film));
        const std::array<double, 5> actuel = {p.grain.amount, p.grain.size, p.grain.frequency, p.grain.tonal,
                                              p.grain.chroma};
        if (actuel != presetsGrain()[std::size_t(rang)].valeurs) {
            pe->film.suggestionGrainIndex = rang;
            const QString nom = nomPresetGrain(rang);
            const qsizetype virgule = nom.indexOf(QStringLiteral(", "));
            pe->film.suggestionGrain->setText(
                QCoreApplication::translate("vantorel::DevelopView", "Appliquer le grain assorti (%1)")
                    .arg(virgule >= 0 ? nom.mid(virgule + 2) : nom));
            pe->film.suggestionGrain->setToolTip(
                QCoreApplication::translate("vantorel::DevelopView", "Pose les curseurs de grain assortis au preset %1.")
                    .arg(nom));
        }
    }
    pe->film.suggestionGrain->setVisible(pe->film.suggestionGrainIndex >= 0);
}

void OutilPresets::choisirFilm(const QString& id) {
    if (liens_.enSynchronisation && liens_.enSynchronisation()) return;
    DevelopSession& s = session();
    engine::FilmSimulation& f = s.params().filmSim;
    f.clut = id.toUtf8().toStdString();
    f.strength = 100;
    if (PanneauEdition* pe = edition(); pe != nullptr && pe->ligne("filmSim.strength") != nullptr)
        pe->ligne("filmSim.strength")->setValue(100);
    // A film chosen ends the dose of the last preset.
    if (!id.isEmpty()) s.oublierDosagePreset();
    if (s.photo() && liens_.editer) liens_.editer();
    s.commit(QCoreApplication::translate("vantorel::DevelopView", "Simulation de film"));
    majSuggestionGrain();
}

}  // namespace vantorel
