// The Auto panel as the user sees it, for proofs under Xvfb:
//   arl_capture_panneau_auto <tri|recadrage|rendu> <classique|studio> <ecriture|lecture> <png>
// One page with every section open, in a theme, over a catalogue of three photos opened
// writable or read-only. Settings and files in a temporary folder, never the
// user's.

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
                             "<ecriture|lecture> <png>\n");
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
    QSettings().setValue(QStringLiteral("autoModes/mode"), mode);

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
    panneau->majCompte();
    for (auto* s : panneau->findChildren<CollapsibleSection*>()) {
        s->setExpandedSansPersister(true);
        s->poserContenuImmediatement();
    }
    QCoreApplication::processEvents();
    return panneau->grab().save(QString::fromUtf8(argv[4])) ? 0 : 1;
}
