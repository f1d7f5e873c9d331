// An Auto retouching pass as the user sees it, for proofs under Xvfb:
//   arl_capture_passages <passage|resultat|repris> <png>
// passage: eight photos, three done, the others held by the tests' worker
// double; resultat: the pass ended, its review bar open; repris: the journal
// of a pass cut short read back by a new panel. Settings and files in a
// temporary folder, never the user's.

#include <QAbstractAnimation>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "tests/auto/vues/ouvrier_auto_double.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

namespace capturepassages {

bool attendre(const std::function<bool()>& fait) {
    const QDeadlineTimer limite(60000);
    while (!fait() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return fait();
}

// A window with the panel on the right and its review bar above the centre.
struct Fenetre {
    QMainWindow fenetre;
    PanneauAuto* panneau = nullptr;
    QWidget* centre = nullptr;

    Fenetre(const essaisvues::CatalogueEssai& c, QStringList* messages) {
        fenetre.resize(1100, 900);
        ContextePanneauAuto ctx;
        ctx.catalogue = [&c] { return c.catalogue.get(); };
        ctx.selection = [&c] { return QList<qint64>(c.ids.begin(), c.ids.end()); };
        ctx.montrerPhotos = [](const QList<qint64>&) {};
        ctx.message = [messages](const QString& m) { messages->append(m); };
        panneau = creerPanneauAuto(&fenetre, std::move(ctx));
        centre = new QWidget;
        auto* colonne = new QVBoxLayout(centre);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(panneau->barreDeRevue());
        colonne->addStretch();
        fenetre.setCentralWidget(centre);
        panneau->show();
        fenetre.show();
        fenetre.resizeDocks({panneau}, {380}, Qt::Horizontal);
        // Stored open (in the capture's own settings): a state read again
        // later keeps them so.
        for (auto* s : panneau->findChildren<CollapsibleSection*>()) {
            s->setExpanded(true);
            s->poserContenuImmediatement();
        }
        QCoreApplication::processEvents();
    }
    // Until no animation of the window runs any more.
    void poser() {
        attendre([this] {
            for (auto* a : fenetre.findChildren<QAbstractAnimation*>())
                if (a->state() == QAbstractAnimation::Running) return false;
            return true;
        });
        QCoreApplication::processEvents();
    }
};

}  // namespace capturepassages

int main(int argc, char** argv) {
    using namespace capturepassages;
    if (argc < 3) {
        std::fprintf(stderr, "usage: arl_capture_passages <passage|resultat|repris> <png>\n");
        return 2;
    }
    const QString scene = QString::fromUtf8(argv[1]);
    QTemporaryDir reglages;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // The proof mode: sections open and fold without their animation.
    std::vector<char*> arguments(argv, argv + argc);
    char preuve[] = "--snapshot";
    arguments.push_back(preuve);
    int nombre = int(arguments.size());
    QApplication app(nombre, arguments.data());
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    theme::appliquerStyleApplication(&app, 0, true);
    QSettings().setValue(QStringLiteral("autoModes/mode"), int(PanneauAuto::Retouching));
    auto ouvrier = std::make_shared<essaispanneau::OuvrierDouble>();
    installerOuvrierAuto(ouvrier);
    PanneauAuto::imposerNombreFils(2);

    std::vector<std::string> noms;
    for (int i = 1; i <= 8; ++i) noms.push_back("mariage-00" + std::to_string(i) + ".jpg");
    essaisvues::CatalogueEssai c(noms);
    if (!c.catalogue) return 1;
    const QList<qint64> ids(c.ids.begin(), c.ids.end());
    QStringList messages;
    int rc = 1;
    {
        auto f = std::make_unique<Fenetre>(c, &messages);
        ouvrier->retenirApres(3);
        if (!f->panneau->appliquerA(ids)) return 1;
        if (!attendre([&] { return f->panneau->etatDuPassage()->recues >= 3; })) return 1;
        QCoreApplication::processEvents();
        if (scene == QLatin1String("passage")) {
            rc = f->fenetre.grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
            ouvrier->lacher();
            f->panneau->attendreFil();
            return rc;
        }
        if (scene == QLatin1String("resultat")) {
            ouvrier->lacher();
            if (!attendre([&] { return !f->panneau->passageEnCours(); })) return 1;
            f->panneau->montrerRapport();
            f->poser();
            return f->fenetre.grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
        }
        // Cut short: the journal marked interrupted, as after a crash.
        f->panneau->attendreParcours();
        if (!f->panneau->sauverParcours(true)) return 1;
        // The window goes as a killed program's would: the pass let go first.
        ouvrier->lacher();
        f->panneau->attendreFil();
        f->panneau->attendreParcours();
        if (!f->panneau->sauverParcours(true)) return 1;
    }
    Fenetre f(c, &messages);
    f.panneau->chargerParcoursSiNecessaire();
    if (!attendre([&] { return !f.panneau->parcoursEnLecture(); })) return 1;
    f.panneau->majEtat();
    f.panneau->montrerRapport();
    f.poser();
    rc = f.fenetre.grab().save(QString::fromUtf8(argv[2])) ? 0 : 1;
    installerOuvrierAuto(nullptr);
    return rc;
}
