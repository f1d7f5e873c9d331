// Pictures of the model preparation as the user sees it: the indicator at 3
// of 9 and an AI tool's button locked, in the studio style.
//   arl_capture_preparation <dossier>
#include "ai/installation/service_preparation.h"
#include "tests/ai/installation/preparation_retenue.h"
#include "ui/shell/indicateur_preparation.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/modes_apparence.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace vantorel;
    // Exit codes: 2 when the folder argument is missing, 1 when the picture could not be saved, 0
    // otherwise.
    if (argc < 2) return 2;
    qputenv("ARL_PREPARATION", "1");
    QApplication& app = applicationPreparation();
    theme::appliquerStyleApplication(&app, theme::themeDuMode(0), true);
    // The retained preparation works through a pointer to this barrier, so the barrier must stay
    // alive until arreter() has run.
    Barriere b;
    b.prets = 3;
    b.aPreparer = 9;
    ServicePreparation* s = ServicePreparation::instance();
    s->demarrerAvec(std::make_unique<PreparationRetenue>(&b));
    while (!s->bloque(ai::OutilIA::Visage)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QWidget fenetre;
    auto* mise = new QVBoxLayout(&fenetre);
    auto* indicateur = new IndicateurPreparation(&fenetre);
    indicateur->majTexte();
    auto* bouton = new QPushButton(QStringLiteral("Visages"), &fenetre);
    auto* libre = new QPushButton(QStringLiteral("Profondeur"), &fenetre);
    // Lets the depth tool through, so the picture shows a free button beside the locked one.
    b.libreDes = ai::OutilIA::Profondeur;
    s->lierBouton(bouton, ai::OutilIA::Visage);
    s->lierBouton(libre, ai::OutilIA::Profondeur);
    mise->addWidget(indicateur);
    mise->addWidget(bouton);
    mise->addWidget(libre);
    fenetre.resize(420, 160);
    fenetre.show();
    // Handles the events queued by show() before the window is grabbed.
    QCoreApplication::processEvents();
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    const bool ok = fenetre.grab().save(dossier + QStringLiteral("/preparation-indicateur-bouton.png"));
    std::printf("%s\n", indicateur->accessibleName().toUtf8().constData());
    {
        // The flag is changed under the barrier's mutex, and the block releases that mutex before
        // arreter(), so a preparation waiting on the barrier can go on and the service can stop.
        std::lock_guard v(b.m);
        b.libre = true;
    }
    s->arreter();
    return ok ? 0 : 1;
}
