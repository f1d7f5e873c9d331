#pragma once
// The main window's side of the develop space: the page's photo across the
// model's resets (`photo`), what the window's commands ask of the develop
// view, the filmstrip bar and the settings copied for pasting. Owned by the
// window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/cible_developpement.h"
#include "ui/shell/controleur_developpement.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace vantorel {

class BarreFilmstrip;

struct EtatDeveloppement {
    ControleurDeveloppement photo;  // the develop page's photo, kept across the model's resets
    std::unique_ptr<CibleDeveloppement> cibleDeveloppement;
    // ---- the filmstrip bar
    QPointer<BarreFilmstrip> filmstripBar;  // held by the develop view once it takes it in
    bool barreEnFile = false;               // a refresh of the filmstrip bar is queued
    int noteBarre = -1;                     // the rating the bar shows, -1 mixed or none
    // ---- copy and paste
    QString reglagesCopies;
    quint32 groupesCopies = 0;
};

}  // namespace vantorel
