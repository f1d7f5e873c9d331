// Screenshots of the annotations panel on a real photo: strokes of each
// colour and width, the eraser's work, the overlay hidden, the PSD hand-off's
// status line, then the "Profil" row with a look from the user's folder and
// with one that is gone. Whole-screen grabs under an X server.
// Usage: arl_capture_annotations <folder> <photo> <psd out>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "engine/looks/look_profile.h"
#include "engine/model/develop_json.h"
#include "presets/profils_look.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

// Runs the event loop until fini holds or ms has passed. The last call of fini catches a condition
// met during the final pass and gives the result, so fini may run again after it was already true
// and must have no side effects.
bool attendre(const std::function<bool()>& fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as the queue is empty, so without this pause the loop
        // would spin at full load.
        QThread::msleep(10);
    }
    return fini();
}

// The condition never holds, so the full delay is spent. Events still run meanwhile, so timers,
// animations and paints go on, which a plain sleep would block.
void laisser(int ms) { attendre([] { return false; }, ms); }

// Window 0 is the root window: the grab takes whatever the screen shows at that moment. Nothing is
// pumped here, so callers let the interface settle first.
bool enregistrer(const QString& sortie) {
    const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

// A stroke drawn with the mouse's path, in normalised image coordinates.
void tracer(vantorel::DevelopView& vue, const QList<QPointF>& points) {
    // The same rectangle converts the points and goes to the tool, so both sides agree on the
    // mapping. With left 100 and width 800, x = 0.25 lands at 300.
    const QRect r = vue.zoom().annotTargetRect();
    auto ecran = [&](const QPointF& q) { return QPointF(r.left() + q.x() * r.width(), r.top() + q.y() * r.height()); };
    vue.outil<vantorel::OutilAnnotations>().appuyer(ecran(points.first()), r);
    // points must not be empty. With a single point this loop does nothing, and the stroke is a
    // press followed by a release.
    for (const QPointF& q : points.mid(1)) vue.outil<vantorel::OutilAnnotations>().deplacer(ecran(q), r);
    vue.outil<vantorel::OutilAnnotations>().relacher();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s <dossier> <photo> <psd>\n", argv[0]);
        return 2;
    }
    // Declared first so that it is destroyed last, after the catalog and the view that use files
    // in it.
    QTemporaryDir maison;
    // Set before any path is asked for: on Linux, Qt's generic data location follows this
    // variable, so the run stays out of the user's own data.
    qputenv("XDG_DATA_HOME", QFile::encodeName(maison.path()));
    // Both calls come before any QSettings object is made, since setPath doesn't affect existing
    // ones.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, maison.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("annotations"));
    vantorel::theme::appliquerStyleApplication(&app, 1, false);
    vantorel::theme::rafraichirApparence(true);
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dossier);

    // A look of the user's folder, and one whose file is gone.
    QDir().mkpath(vantorel::dossierProfilsLook());
    const QString look = vantorel::dossierProfilsLook() + QStringLiteral("/Portrait-doux.json");
    {
        vantorel::engine::looks::ProfilLookDonnees d;
        d.nom = "Portrait doux";
        d.table.teintes = 6;
        d.table.saturations = 2;
        d.table.valeurs = 1;
        // 6 x 2 x 1 makes 12 entries of three floats, 36 in all. The count has to follow the three
        // sizes above. The first float runs from 0 to 11, so no two entries are alike.
        for (int i = 0; i < 12; ++i) d.table.donnees.insert(d.table.donnees.end(), {float(i), 0.9f, 1.0f});
        // The enclosing block closes the file, and so flushes it, before a photo refers to it.
        QFile f(look);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(vantorel::engine::looks::ecrireJson(d)));
    }

    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(maison.filePath("c.vtcat").toStdString());
    // Adds the photo given on the command line with settings naming this look, then reads the
    // record back from the catalog so that the view gets the stored one, not the local draft. The
    // settings are written before the view sees the photo.
    auto ajouter = [&](const std::string& idLook) {
        vantorel::PhotoRecord r;
        r.file_path = argv[2];
        r.file_name = QFileInfo(QString::fromLocal8Bit(argv[2])).fileName().toStdString();
        const auto id = c->addPhoto(r);
        vantorel::engine::DevelopParams p;
        p.exposure = 0.2;
        p.profilLookId = idLook;
        p.profilLookIntensite = 80;
        c->setDevelopParams(*id, vantorel::engine::toJson(p));
        return *c->photoById(*id);
    };

    vantorel::DevelopView vue;
    // The window covers the screen because the captures take the whole screen, not the widget.
    vue.resize(QGuiApplication::primaryScreen()->size());
    vue.move(0, 0);
    vue.show();
    vue.setCatalog(c);
    vue.setPhoto(ajouter(look.toStdString()));
    // The result is ignored: after a minute without a render, the captures are still taken.
    attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    laisser(800);
    bool ok = true;
    const QString prefixe = dossier + QStringLiteral("/annotations-");
    // Sections are found by object name, and one that doesn't exist is skipped. The delay lets the
    // unfolding end before the grab.
    auto montrerProfil = [&] {
        vue.ouvrirReglage(QStringLiteral("edition-profil"));
        for (const char* nom : {"section-edition-base", "section-edition-profil"})
            if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(true);
        laisser(800);
    };
    montrerProfil();
    // &= doesn't short-circuit, so a failed write never stops the later captures but still shows
    // in the exit code.
    ok &= enregistrer(prefixe + QStringLiteral("profil-importe.png"));

    vue.onToolRailSelected(QStringLiteral("export"));
    for (const char* nom : {"exportSectionAnnotations", "exportBandeauNumerique"})
        if (auto* s = vue.findChild<vantorel::CollapsibleSection*>(QLatin1String(nom))) s->setExpanded(true);
    laisser(600);
    for (int couleur = 0; couleur < 4; ++couleur)
        for (int largeur = 0; largeur < 3; ++largeur) {
            vue.outil<vantorel::OutilAnnotations>().setAnnotColor(couleur);
            vue.outil<vantorel::OutilAnnotations>().setAnnotWidth(largeur);
            // Columns start at x = 0.12, 0.32, 0.52 and 0.72, rows at y = 0.2, 0.45 and 0.7. Each
            // stroke is 0.15 wide and swings by 0.05 at most, so the twelve strokes stay apart and
            // inside the image.
            const double x = 0.12 + 0.2 * couleur, y = 0.2 + 0.25 * largeur;
            QList<QPointF> points;
            for (int i = 0; i <= 40; ++i) points << QPointF(x + 0.15 * i / 40.0, y + 0.05 * std::sin(i / 6.0));
            tracer(vue, points);
        }
    // A one-point stroke, in the last colour and width set by the loops.
    tracer(vue, {{0.5, 0.9}});
    vue.outil<vantorel::OutilAnnotations>().choisirGomme(true);
    // Aims at the exact first point of the first stroke: there i = 0, the sine is 0, and the point
    // is (0.12, 0.2).
    vue.outil<vantorel::OutilAnnotations>().appuyer(QPointF(vue.zoom().annotTargetRect().left() + 0.12 * vue.zoom().annotTargetRect().width(),
                                      vue.zoom().annotTargetRect().top() + 0.2 * vue.zoom().annotTargetRect().height()),
                              vue.zoom().annotTargetRect());
    vue.outil<vantorel::OutilAnnotations>().choisirGomme(false);
    laisser(400);
    ok &= enregistrer(prefixe + QStringLiteral("traits.png"));
    vue.outil<vantorel::OutilAnnotations>().setAnnotationsVisible(false);
    laisser(400);
    ok &= enregistrer(prefixe + QStringLiteral("masquees.png"));
    // Shown again before the export, so the hidden state lasts for one capture only.
    vue.outil<vantorel::OutilAnnotations>().setAnnotationsVisible(true);

    // The output path goes through the environment, set just for the export and its capture.
    qputenv("ARL_PSD_OUT", QByteArray(argv[3]));
    vue.outil<vantorel::OutilAnnotations>().exporterPsd();
    laisser(600);
    ok &= enregistrer(prefixe + QStringLiteral("psd.png"));
    qunsetenv("ARL_PSD_OUT");

    QFile::remove(look);
    // Retire.json was never written, so this look id points to a file that doesn't exist.
    vue.setPhoto(ajouter((vantorel::dossierProfilsLook() + QStringLiteral("/Retire.json")).toStdString()));
    attendre([&] { return !vue.scheduler().image().isNull() && !vue.scheduler().apercuEnCours(); }, 60000);
    // The rail was left on the export tool, so the edit tool is selected before its sections are
    // opened.
    vue.onToolRailSelected(QStringLiteral("edit"));
    montrerProfil();
    ok &= enregistrer(prefixe + QStringLiteral("profil-absent.png"));
    // Only failed image writes count here; a wait that timed out does not.
    return ok ? 0 : 1;
}
