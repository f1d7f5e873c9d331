// Screenshots of the develop view on a real RAW file with its crop, heal,
// history and export pages shown in turn (two snapshots made, one restored;
// the dynamic previews built and their result line shown), in one appearance
// mode. Whole-screen grabs under an X server.
// Usage: arl_capture_pages_outils <mode> <folder> <raw file>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "platform/apparence_systeme.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

// Answers each text prompt with the text it proposes, so that no dialog waits for a user and the
// snapshots take their suggested names.
class Noms : public vantorel::InvitesPages {
public:
    std::optional<QString> demanderTexte(QWidget*, const QString&, const QString&, const QString& propose) override {
        return propose;
    }
};

// Runs the event loop in short rounds until the condition holds or the time is up. A condition
// true from the start returns without handling any event. The final call to fini() decides the
// result, so a condition met during the last round still counts.
bool attendre(const std::function<bool()>& fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return fini();
}

// A condition that is never true makes attendre run for the whole time, handling events meanwhile;
// a plain sleep would freeze painting and timers.
void laisser(int ms) {
    attendre([] { return false; }, ms);
}

// Grabs the screen, not the view, so anything that lies over the view is in the picture too.
bool enregistrer(const QString& sortie) {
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
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("pages"));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);
    vantorel::theme::mac::releverSysteme();
    // "classique" keeps theme 0 and leaves the session mode untouched; other names are resolved to
    // a mode first, and the theme follows from it.
    int theme = 0;
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
    vantorel::theme::rafraichirApparence(true);

    // Declared before the catalogue and the view, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir travail;
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(travail.filePath("c.vtcat").toStdString());
    vantorel::PhotoRecord r;
    r.file_path = argv[3];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[3])).fileName().toStdString();
    const auto id = c->addPhoto(r);
    if (!id) return 1;

    vantorel::DevelopView vue;
    // The view takes ownership of the prompts. They must be in place before the snapshot button is
    // clicked further down.
    vue.pagesOutils().invites = std::make_unique<Noms>();
    // The view fills the screen from its top left corner because enregistrer captures the entire
    // screen.
    vue.resize(QGuiApplication::primaryScreen()->size());
    vue.move(0, 0);
    vue.show();
    vue.setCatalog(c);
    vue.setPhoto(*c->photoById(*id));
    // Waits for a first image and for the preview in progress to end. The result is not used:
    // after the time limit the captures are made anyway.
    attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(800);

    if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-presets-classics")))
        s->setExpanded(true);
    bool ok = true;
    // With the mode "nuit" and the folder "out", the first capture is out/nuit-recadrage.png, so
    // runs in several modes can share a folder.
    const QString prefixe = dossier + QLatin1Char('/') + mode + QLatin1Char('-');
    vue.onToolRailSelected(QStringLiteral("crop"));
    if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-crop-transformation")))
        s->setExpanded(true);
    laisser(1200);
    // With &= the right side is evaluated even when ok is already false, so a failed capture does
    // not prevent the later ones; it only shows in the exit code.
    ok &= enregistrer(prefixe + QStringLiteral("recadrage.png"));
    vue.leaveCropMode(false);

    // Both the stored tool and the page's current one are set before the page opens. The setting
    // lands in the temporary folder chosen at the start.
    QSettings().setValue(QStringLiteral("correcteur/outil"), QStringLiteral("corriger"));
    vue.outil<vantorel::OutilCorrecteur>().page().outilCorrecteur = 0;
    vue.onToolRailSelected(QStringLiteral("heal"));
    laisser(800);
    ok &= enregistrer(prefixe + QStringLiteral("correcteur.png"));

    vue.onToolRailSelected(QStringLiteral("history"));
    vue.pagesOutils();
    vue.outil<vantorel::OutilHistorique>().page().nouvelInstantane->click();
    vue.outil<vantorel::OutilHistorique>().page().nouvelInstantane->click();
    vue.outil<vantorel::OutilHistorique>().restaurerInstantane(1);
    vue.outil<vantorel::OutilHistorique>().page().boutonApercus->click();
    // annulationApercus is set while the previews are being built; once it is empty the build has
    // ended and the result line can be captured.
    attendre([&] { return !vue.outil<vantorel::OutilHistorique>().page().annulationApercus; }, 60000);
    laisser(800);
    ok &= enregistrer(prefixe + QStringLiteral("historique.png"));

    vue.onToolRailSelected(QStringLiteral("export"));
    for (const char* nom : {"exportBandeauNumerique", "exportBandeauImpression"})
        if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(true);
    laisser(800);
    ok &= enregistrer(prefixe + QStringLiteral("export.png"));
    return ok ? 0 : 1;
}
