// Screenshots of the develop view on a real RAW file: a preset hovered (the
// preview without storing), the Kelvin read-out beside the Temperature slider
// once the camera's anchor is known, and what the Auto says on the photo.
// Whole-screen grabs under an X server; the states reached go to standard
// error.
// Usage: arl_capture_auto <mode> <folder> <raw file>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "platform/apparence_systeme.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/auto/outil_auto.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

// Turns the event loop until fini holds or ms have passed, so timers, repaints and results queued
// to this thread get through while main waits. A condition already true returns without handling
// events. fini is asked once more at the end, so it runs at least twice and must have no side
// effects.
bool attendre(const std::function<bool()>& fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return fini();
}

// The condition never holds, so attendre runs its whole time; the view goes on painting meanwhile,
// which a plain sleep would prevent.
void laisser(int ms) {
    attendre([] { return false; }, ms);
}

bool enregistrer(const QString& sortie) {
    // Window 0 stands for the whole screen, so what opens in a window of its own is in the picture
    // too.
    const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s <mode> <dossier> <fichier raw>\n", argv[0]);
        return 2;
    }
    // The format and path must be set before the first QSettings is made. They send the settings
    // to a temporary folder, so a run neither reads nor changes the user's own.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("auto"));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);
    vantorel::theme::mac::releverSysteme();
    int theme = 0;
    // "classique" keeps theme 0 and leaves the session mode untouched. Any other name becomes the
    // session mode first, as the theme number is derived from it.
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
    vantorel::theme::rafraichirApparence(true);

    QTemporaryDir travail;
    // The folder is declared before the catalogue, and the view after both, so destruction goes
    // view, catalogue, folder.
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(travail.filePath("c.vtcat").toStdString());
    vantorel::PhotoRecord r;
    r.file_path = argv[3];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[3])).fileName().toStdString();
    const auto id = c->addPhoto(r);
    if (!id) return 1;

    vantorel::DevelopView vue;
    vue.resize(QGuiApplication::primaryScreen()->size());
    vue.move(0, 0);
    vue.show();
    vue.setCatalog(c);
    // The view gets the record read back from the catalogue, not r, in which only the path and
    // name were filled in.
    vue.setPhoto(*c->photoById(*id));
    attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(800);
    bool ok = true;
    // With mode "nuit" and folder "out", the first grab goes to out/nuit-kelvins.png.
    const QString prefixe = dossier + QLatin1Char('/') + mode + QLatin1Char('-');

    // The Kelvin read-out, once the camera's anchor has come.
    vue.onToolRailSelected(QStringLiteral("edit"));
    for (const char* nom : {"section-edition-base", "section-edition-balance-des-blancs"})
        if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(true);
    // The read-out depends on the anchor, so it is refreshed by hand only after this wait.
    attendre([&] { return vue.outil<vantorel::OutilBalanceBlancs>().ancre().valid; }, 30000);
    vue.outil<vantorel::OutilBalanceBlancs>().majKelvins();
    laisser(800);
    if (QDoubleSpinBox* k = vue.panneauEdition().balance.champKelvins)
        std::fprintf(stderr, "kelvins : %s%s (%s)\n", qPrintable(k->prefix()), qPrintable(k->cleanText()),
                     qPrintable(k->toolTip()));
    // A failed write clears ok for good but lets the later grabs run; the exit code then becomes
    // 1.
    ok &= enregistrer(prefixe + QStringLiteral("kelvins.png"));

    // A preset hovered: a cool, muted look shown without being stored.
    vantorel::engine::DevelopParams preset = vue.session().params();
    // The preset starts as a copy of the session's settings, so just these three values can differ
    // from the picture already shown.
    preset.exposure = -0.7;
    preset.saturation = -60;
    preset.temperature = -40;
    // Taken before the hover and compared after it, this text shows whether hovering wrote to the
    // catalogue.
    const std::string stockeAvant = c->photoById(*id)->develop_params.str();
    vue.afficherColonnePresets(true);
    vue.outil<vantorel::OutilPresets>().survoler(preset);
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 30000);
    laisser(1200);
    std::fprintf(stderr, "survol : reglages stockes %s\n",
                 c->photoById(*id)->develop_params.str() == stockeAvant ? "inchanges" : "modifies");
    ok &= enregistrer(prefixe + QStringLiteral("survol-preset.png"));
    // No pointer leaves the preset list here, so the hover is ended by hand: the preview settings
    // are dropped, then a render is asked for before the Auto starts.
    vue.session().paramsApercu().reset();
    vue.afficherColonnePresets(false);
    vue.scheduleRender();
    attendre([&] { return !vue.scheduler().apercuEnCours(); }, 30000);

    // The Auto on the photo, with whatever worker this build installs.
    QString dit;
    // Connected before the Auto is launched, so a message sent during the call itself is caught.
    // Each message replaces the one before, and dit stays empty if none comes.
    QObject::connect(&vue, &vantorel::DevelopView::messageModeAuto, [&](const QString& m) { dit = m; });
    vue.outil<vantorel::OutilAuto>().appliquerAuto();
    attendre([&] { return !vue.autoEnCours(); }, 30000);
    laisser(800);
    std::fprintf(stderr, "auto : %s\n", qPrintable(dit));
    ok &= enregistrer(prefixe + QStringLiteral("auto.png"));
    return ok ? 0 : 1;
}
