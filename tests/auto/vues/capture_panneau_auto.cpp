// The Auto panel as the user sees it, for proofs under Xvfb:
//   arl_capture_panneau_auto <tri|recadrage|rendu> <classique|studio> <ecriture|lecture> <png> [bouton]
// One page with every section open, in a theme, over a catalogue of three photos opened
// writable or read-only. With "bouton", the panel opens on another page and the
// page asked is reached by its mode button (built then). Settings and files in a
// temporary folder, never the user's.

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"

using namespace vantorel;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: arl_capture_panneau_auto <tri|recadrage|rendu> <classique|studio> "
                             "<ecriture|lecture> <png> [bouton]\n");
        return 2;
    }
    const QString page = QString::fromUtf8(argv[1]);
    const bool studio = QString::fromUtf8(argv[2]) == QLatin1String("studio");
    const bool lecture = QString::fromUtf8(argv[3]) == QLatin1String("lecture");
    QTemporaryDir reglages;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    theme::appliquerStyleApplication(&app, studio ? 1 : 0, true);

    essaisvues::CatalogueEssai c({"mariage-001.jpg", "mariage-002.jpg", "mariage-003.jpg"});
    std::shared_ptr<Catalog> ouvert = c.catalogue;
    if (lecture) ouvert = Catalog::openReadOnly(c.cheminCatalogue());
    if (!ouvert) return 1;
    const int mode = page == QLatin1String("rendu") ? 2 : page == QLatin1String("recadrage") ? 1 : 0;
    const bool parBouton = argc > 5 && QString::fromUtf8(argv[5]) == QLatin1String("bouton");
    QSettings().setValue(QStringLiteral("autoModes/mode"), parBouton ? (mode + 1) % 3 : mode);

    QMainWindow fenetre;
    fenetre.resize(900, 980);
    ContextePanneauAuto ctx;
    ctx.catalogue = [ouvert] { return ouvert.get(); };
    ctx.selection = [&c] { return QList<qint64>(c.ids.begin(), c.ids.end()); };
    PanneauAuto* panneau = creerPanneauAuto(&fenetre, std::move(ctx));
    fenetre.setCentralWidget(new QWidget);
    panneau->show();
    fenetre.show();
    fenetre.resizeDocks({panneau}, {380}, Qt::Horizontal);
    if (parBouton) {
        const char* const boutons[3] = {"autoModeCulling", "autoModeEditing", "autoModeRetouching"};
        if (auto* b = panneau->findChild<QAbstractButton*>(QLatin1String(boutons[mode]))) b->click();
        QCoreApplication::processEvents();
    }
    panneau->majCompte();
    for (auto* s : panneau->findChildren<CollapsibleSection*>()) {
        s->setExpandedSansPersister(true);
        s->poserContenuImmediatement();
    }
    QCoreApplication::processEvents();
    return panneau->grab().save(QString::fromUtf8(argv[4])) ? 0 : 1;
}
