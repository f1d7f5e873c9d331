// The colour and tone tools on the colour chart, for their screenshots: the
// white-balance eyedropper over a grey patch before and after its click, the
// HSL targeted tool's hint beside the pointer while dragging over the red
// patch (the screen, and the view alone without the colour loupe's window),
// the defects view in heal mode at thresholds 0 and 100, and the revealed
// defects turned into retouches. The view is driven by its operations, its
// heal page's controls and mouse events sent to it; the colours measured on
// the displayed picture and the settings reached go to standard error.
// Usage: arl_capture_couleur <colorchart.dng> <output folder> (under Xvfb)

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "tests/ui/develop/capture_support.h"
#include "catalog/catalog.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/shell/widgets/slider_row.h"

using namespace vantorel;

namespace {

using arl_capture::attendre;

// The threshold the revealed defects are taken at.
constexpr int kSeuilRetouche = 60;
// How far the targeted tool is dragged right, in pixels: +40 of saturation,
// the pointer staying on the red patch.
constexpr double kGlisse = 30;

void pause(int ms) {
    attendre([] { return false; }, ms);
}

// The screen under the view (the colour loupe is a window of its own), with
// the pointer drawn where the events put it, as screen grabs leave it out.
void enregistrer(DevelopView& vue, const QString& chemin, std::optional<QPointF> pointeur = std::nullopt) {
    vue.update();
    pause(400);
    const QPoint o = vue.mapToGlobal(QPoint(0, 0));
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0, o.x(), o.y(), vue.width(), vue.height()).toImage();
    if (pointeur) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF q = *pointeur;
        const QPolygonF fleche({q, q + QPointF(0, 17), q + QPointF(4.5, 13), q + QPointF(8, 20), q + QPointF(10.5, 19),
                                q + QPointF(7, 12), q + QPointF(12, 12)});
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawPolygon(fleche);
    }
    const bool ok = image.save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

void souris(DevelopView& vue, QEvent::Type t, const QPointF& p, Qt::MouseButtons tenus) {
    const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, p, vue.mapToGlobal(p), b, tenus, Qt::NoModifier);
    QApplication::sendEvent(&vue, &e);
}

void survoler(DevelopView& vue, const QPointF& p) { souris(vue, QEvent::MouseMove, p, Qt::NoButton); }

void cliquer(DevelopView& vue, const QPointF& p) {
    souris(vue, QEvent::MouseButtonPress, p, Qt::LeftButton);
    souris(vue, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// The widget point over the normalised point (x, y) of the displayed picture.
QPointF ecran(const DevelopView& vue, double x, double y) {
    const std::array<double, 4> o = vue.zoom().imagePointAtDev(QPointF(0, 0));
    const std::array<double, 4> u = vue.zoom().imagePointAtDev(QPointF(1, 1));
    return QPointF((x - o[0]) / (u[0] - o[0]), (y - o[1]) / (u[1] - o[1]));
}

// The mean colour of the displayed picture's 9 x 9 pixels around (x, y).
QRgb couleurAffichee(const DevelopView& vue, const QPointF& q) {
    const QImage& im = vue.scheduler().image();
    const int cx = int(q.x() * im.width()), cy = int(q.y() * im.height());
    long s[3] = {0, 0, 0}, n = 0;
    for (int y = std::max(0, cy - 4); y <= std::min(im.height() - 1, cy + 4); ++y)
        for (int x = std::max(0, cx - 4); x <= std::min(im.width() - 1, cx + 4); ++x) {
            const QRgb c = im.pixel(x, y);
            s[0] += qRed(c);
            s[1] += qGreen(c);
            s[2] += qBlue(c);
            ++n;
        }
    return qRgb(int(s[0] / n), int(s[1] / n), int(s[2] / n));
}

void direCouleur(const char* quand, const DevelopView& vue, const QPointF& q) {
    const QRgb c = couleurAffichee(vue, q);
    std::fprintf(stderr, "%s : %d %d %d\n", quand, qRed(c), qGreen(c), qBlue(c));
}

// Waits for the render of the current settings to reach the screen.
void attendreRendu(DevelopView& vue) {
    pause(300);
    attendre([&] { return vue.scheduler().revisions().affichee >= vue.scheduler().revisions().demandee; }, 60000);
    pause(500);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage : arl_capture_couleur <colorchart.dng> <dossier>\n");
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(dossier);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    PhotoRecord r;
    r.file_path = argv[1];
    r.file_name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    const auto id = catalogue->addPhoto(r, &erreur);
    if (!id) {
        std::fprintf(stderr, "photo : %s\n", erreur.c_str());
        return 1;
    }
    r = *catalogue->photoById(*id);

    QSettings().setValue(QStringLiteral("correcteur/outil"), QStringLiteral("corriger"));
    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    vue.setPhoto(r);
    if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 120000)) {
        std::fprintf(stderr, "pas de rendu\n");
        return 1;
    }
    pause(1000);

    // Patches of the chart, normalised in the displayed picture.
    const QPointF gris(0.469, 0.804);  // neutral 8 of the classic chart
    const QPointF rouge(0.518, 0.712);  // the red of the classic chart, left of its middle

    // The eyedropper: armed from its toggle, a click on the grey patch, then
    // the loupe over the same patch of the re-rendered, neutral picture.
    direCouleur("gris avant", vue, gris);
    direCouleur("autre gris avant", vue, QPointF(0.697, 0.314));
    vue.outilsCurseur().basculerBlancs();
    survoler(vue, ecran(vue, gris.x(), gris.y()));
    enregistrer(vue, dossier + QStringLiteral("/1-pipette-gris-avant.png"), ecran(vue, gris.x(), gris.y()));
    {
        // The click to its committed, re-rendered preview on screen.
        QElapsedTimer chrono;
        chrono.start();
        cliquer(vue, ecran(vue, gris.x(), gris.y()));
        const qint64 pipette = chrono.elapsed();
        attendre([&] { return vue.scheduler().revisions().affichee >= vue.scheduler().revisions().demandee; }, 60000);
        std::fprintf(stderr, "pipette : clic %lld ms, apercu rendu %lld ms\n", static_cast<long long>(pipette),
                     static_cast<long long>(chrono.elapsed()));
    }
    attendreRendu(vue);
    std::fprintf(stderr, "balance : temperature %.1f, teinte %.1f\n", vue.session().params().temperature,
                 vue.session().params().tint);
    direCouleur("gris apres", vue, gris);
    direCouleur("autre gris apres", vue, QPointF(0.697, 0.314));
    if (!vue.outilsCurseur().pipetteArmee()) vue.outilsCurseur().basculerBlancs();
    std::fprintf(stderr, "pipette armee %d, loupe %d\n", int(vue.outilsCurseur().pipetteArmee()), int(vue.outil<OutilPipettes>().loupeVisible()));
    survoler(vue, ecran(vue, gris.x(), gris.y()) + QPointF(1, 0));
    survoler(vue, ecran(vue, gris.x(), gris.y()));
    enregistrer(vue, dossier + QStringLiteral("/1-pipette-gris.png"), ecran(vue, gris.x(), gris.y()));
    vue.outilsCurseur().desarmerPipettes();
    // Back to the shot's balance for the other tools.
    vue.undo();
    attendreRendu(vue);
    std::fprintf(stderr, "annule : temperature %.1f, teinte %.1f\n", vue.session().params().temperature,
                 vue.session().params().tint);

    // The HSL targeted tool: pressed on the red patch and dragged right, the
    // picture taken while the button is held.
    vue.outilsCurseur().armerOutilCible(2);
    const QPointF appui = ecran(vue, rouge.x(), rouge.y());
    survoler(vue, appui);
    souris(vue, QEvent::MouseButtonPress, appui, Qt::LeftButton);
    const QPointF glisse(kGlisse, 0);
    for (int i = 1; i <= 10; ++i) {
        souris(vue, QEvent::MouseMove, appui + glisse * (i / 10.0), Qt::LeftButton);
        pause(20);
    }
    attendreRendu(vue);
    std::fprintf(stderr, "outil cible : %s\n", qPrintable(vue.outil<OutilPipettes>().texteEtatTsl()));
    enregistrer(vue, dossier + QStringLiteral("/2-outil-cible-rouge.png"), appui + glisse);
    // The view's own painting, without the colour loupe's window over the hint.
    {
        QImage seule = vue.grab().toImage();
        QPainter p(&seule);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF q = appui + glisse;
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({q, q + QPointF(0, 17), q + QPointF(4.5, 13), q + QPointF(8, 20),
                                 q + QPointF(10.5, 19), q + QPointF(7, 12), q + QPointF(12, 12)}));
        p.end();
        const QString chemin = dossier + QStringLiteral("/2-outil-cible-rouge-vue-seule.png");
        std::fprintf(stderr, "%s %s\n", seule.save(chemin) ? "capture" : "echec de", qPrintable(chemin));
    }
    souris(vue, QEvent::MouseButtonRelease, appui + glisse, Qt::NoButton);
    attendreRendu(vue);
    vue.outilsCurseur().armerOutilCible(2);  // the same mode again disarms

    // The defects view in heal mode, from the heal page's box and threshold.
    vue.outilsCurseur().ouvrirCorrecteur();
    pause(300);
    QCheckBox* afficher = nullptr;
    for (QCheckBox* b : vue.findChildren<QCheckBox*>())
        if (b->text() == QStringLiteral("Afficher les défauts")) afficher = b;
    SliderRow* seuil = nullptr;
    if (afficher != nullptr)
        for (SliderRow* s : afficher->parentWidget()->findChildren<SliderRow*>(Qt::FindDirectChildrenOnly))
            if (s->fullLabel() == QStringLiteral("Seuil")) seuil = s;
    if (afficher == nullptr || seuil == nullptr) {
        std::fprintf(stderr, "vue des defauts introuvable\n");
        return 1;
    }
    const auto montrer = [&] {
        for (QWidget* w = afficher; w != nullptr; w = w->parentWidget())
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                zone->ensureWidgetVisible(afficher, 50, 200);
                break;
            }
    };
    const auto attendreCarte = [&] {
        attendre([&] {
            return !vue.canvas().masqueDefauts().isNull() &&
                   vue.calques().cleDefautsAffiches() == vue.calques().cleDefautsDemandes();
        }, 60000);
        pause(300);
    };
    afficher->setChecked(true);
    const auto regler = [&](int v) {
        seuil->setValue(v);
        vue.calques().poserSeuilDefauts(v);
        vue.outil<OutilCorrecteur>().defauts().lancer();
        attendreCarte();
    };
    regler(0);
    montrer();
    survoler(vue, ecran(vue, 0.5, 0.5));
    std::fprintf(stderr, "defauts visibles : %d\n", int(vue.defectsVisible()));
    enregistrer(vue, dossier + QStringLiteral("/3-defauts-seuil-0.png"));
    regler(100);
    montrer();
    enregistrer(vue, dossier + QStringLiteral("/4-defauts-seuil-100.png"));

    // The revealed defects turned into retouches by the page's button.
    regler(kSeuilRetouche);
    QPushButton* retoucher = vue.findChild<QPushButton*>(QStringLiteral("healDefectsBtn"));
    if (retoucher == nullptr || !retoucher->isEnabled()) {
        std::fprintf(stderr, "bouton des defauts indisponible\n");
        return 1;
    }
    const size_t avant = vue.session().params().heals.size();
    retoucher->click();
    std::fprintf(stderr, "retouches : %zu -> %zu, %s\n", avant, vue.session().params().heals.size(),
                 qPrintable(vue.scheduler().messageRendu()));
    afficher->setChecked(false);
    attendreRendu(vue);
    montrer();
    survoler(vue, ecran(vue, 0.5, -0.1));
    enregistrer(vue, dossier + QStringLiteral("/5-defauts-retouches.png"));
    return 0;
}
