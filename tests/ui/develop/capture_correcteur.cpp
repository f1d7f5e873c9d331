// The heal tool and sensor dust on the canvas, for their screenshots and the
// time a photographer waits: circular and brushed spots with their sources
// and links, the aim following the pointer, a selected stroke, then a dust
// detection on a sky photo with kept and dropped circles and the apply
// button's count, timed with the longest UI event while it runs. First the
// picture shown before and after three "Corriger" clicks, without overlay.
// Usage: arl_capture_correcteur <photo.dng> <sky.dng> <output folder> (under Xvfb)
//        arl_capture_correcteur --ciel <sky.jpg>   writes a sky with dark soft spots

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

using namespace vantorel;

namespace {

bool attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fait()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void enregistrer(DevelopView& vue, const QString& chemin) {
    vue.update();
    attendre([] { return false; }, 300);
    const bool ok = vue.grab().save(chemin);
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de", qPrintable(chemin));
}

void souris(DevelopView& vue, QEvent::Type t, const QPointF& p) {
    const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons tenus = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, p, vue.mapToGlobal(p), b, tenus, Qt::NoModifier);
    QApplication::sendEvent(&vue, &e);
}

QPointF ecran(const DevelopView& vue, double u, double v) {
    QPointF e;
    vue.outil<OutilCorrecteur>().pointEcranDepuisCorrecteur(QPointF(u, v), &e);
    return e;
}

// A blue sky, lighter towards the horizon, with soft dust shadows.
int ecrireCiel(const QString& chemin) {
    QImage ciel(3000, 2000, QImage::Format_RGB32);
    const double taches[][3] = {{700, 420, 14},  {1650, 300, 10}, {2400, 640, 18}, {1100, 1150, 12},
                                {2050, 1380, 9}, {500, 1600, 16}, {2700, 1700, 11}};
    for (int y = 0; y < ciel.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(ciel.scanLine(y));
        const double t = double(y) / ciel.height();
        for (int x = 0; x < ciel.width(); ++x) {
            double f = 1.0;
            for (const auto& k : taches) {
                const double d2 = (x - k[0]) * (x - k[0]) + (y - k[1]) * (y - k[1]);
                f -= 0.12 * std::exp(-d2 / (2.0 * k[2] * k[2] / 4.0));
            }
            ligne[x] = qRgb(int((70 + 110 * t) * f), int((130 + 80 * t) * f), int((215 + 30 * t) * f));
        }
    }
    return ciel.save(chemin, "JPG", 95) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--ciel") return ecrireCiel(QString::fromLocal8Bit(argv[2]));
    if (argc < 4) {
        std::fprintf(stderr, "usage : arl_capture_correcteur <photo> <ciel> <dossier>\n");
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    const QString dossier = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(dossier);

    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::open(QDir(reglages.path()).filePath(QStringLiteral("c.vtcat")).toStdString(), &erreur);
    if (!catalogue) {
        std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
        return 1;
    }
    const auto ajouter = [&](const char* chemin) {
        PhotoRecord r;
        r.file_path = chemin;
        r.file_name = QFileInfo(QString::fromLocal8Bit(chemin)).fileName().toStdString();
        const auto id = catalogue->addPhoto(r, &erreur);
        return id ? *catalogue->photoById(*id) : r;
    };
    const PhotoRecord photo = ajouter(argv[1]);
    const PhotoRecord ciel = ajouter(argv[2]);

    QSettings().setValue(QStringLiteral("correcteur/outil"), QStringLiteral("corriger"));
    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    vue.setCatalog(catalogue);
    const auto ouvrir = [&](const PhotoRecord& r) {
        vue.setPhoto(r);
        if (!attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 120000)) {
            std::fprintf(stderr, "pas de rendu\n");
            return false;
        }
        attendre([] { return false; }, 800);
        return true;
    };
    if (!ouvrir(photo)) return 1;
    vue.outilsCurseur().ouvrirCorrecteur();

    // Three clicks with the heal tool, the picture before and once rendered
    // after; the spots go again.
    const QImage avant = vue.scheduler().image();
    avant.save(dossier + QStringLiteral("/correcteur-avant.png"));
    for (const QPointF& q : {QPointF(0.45, 0.35), QPointF(0.05, 0.5), QPointF(0.2, 0.92)}) {
        souris(vue, QEvent::MouseButtonPress, ecran(vue, q.x(), q.y()));
        souris(vue, QEvent::MouseButtonRelease, ecran(vue, q.x(), q.y()));
    }
    if (!attendre([&] { return vue.scheduler().image() != avant; }, 120000)) std::fprintf(stderr, "pas de rendu\n");
    attendre([] { return false; }, 1500);
    vue.scheduler().image().save(dossier + QStringLiteral("/correcteur-apres.png"));
    for (int i = 0; i < 3; ++i) vue.outil<OutilCorrecteur>().deleteSelectedHeal();

    // Two circular spots by click, one near the right edge (its source goes
    // left), and a brushed stroke; the stroke stays selected.
    for (const QPointF& q : {QPointF(0.3, 0.35), QPointF(0.9, 0.6)}) {
        souris(vue, QEvent::MouseButtonPress, ecran(vue, q.x(), q.y()));
        souris(vue, QEvent::MouseButtonRelease, ecran(vue, q.x(), q.y()));
    }
    souris(vue, QEvent::MouseButtonPress, ecran(vue, 0.35, 0.75));
    for (int i = 1; i <= 40; ++i) {
        const double t = i / 40.0;
        souris(vue, QEvent::MouseMove, ecran(vue, 0.35 + 0.3 * t, 0.75 - 0.12 * std::sin(t * 3.1)));
    }
    souris(vue, QEvent::MouseButtonRelease, ecran(vue, 0.65, 0.75 - 0.12 * std::sin(3.1)));
    attendre([] { return false; }, 1500);
    vue.outil<OutilCorrecteur>().poserPointeur(ecran(vue, 0.55, 0.4));
    enregistrer(vue, dossier + QStringLiteral("/correcteur-trait-choisi.png"));

    // The circular spot selected, with its source and link; the aim elsewhere.
    vue.outil<OutilCorrecteur>().selectHeal(0);
    vue.outil<OutilCorrecteur>().poserPointeur(ecran(vue, 0.6, 0.3));
    enregistrer(vue, dossier + QStringLiteral("/correcteur-cercle-source.png"));

    // Dust on the sky photo: the detection, timed, and the longest UI event.
    if (!ouvrir(ciel)) return 1;
    vue.outilsCurseur().ouvrirCorrecteur();
    QElapsedTimer horloge, evenement;
    qint64 plusLong = 0;
    QTimer battement;
    battement.setInterval(1);
    QObject::connect(&battement, &QTimer::timeout, [&] {
        plusLong = std::max(plusLong, evenement.restart());
    });
    auto* detecter = vue.findChild<QPushButton*>(QStringLiteral("poussieresDetecter"));
    if (detecter == nullptr || !detecter->isEnabled()) {
        std::fprintf(stderr, "detection indisponible\n");
        return 1;
    }
    horloge.start();
    evenement.start();
    battement.start();
    detecter->click();
    attendre([&] { return !vue.outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours(); }, 120000);
    const qint64 duree = horloge.elapsed();
    battement.stop();
    std::printf("detection des poussieres : %lld ms, %zu taches, plus long evenement %lld ms\n",
                static_cast<long long>(duree), vue.outil<OutilCorrecteur>().poussieres().poussieresCandidates().size(), static_cast<long long>(plusLong));
    // Drop every other candidate by a click on its circle.
    const auto candidats = vue.outil<OutilCorrecteur>().poussieres().poussieresCandidates();
    for (size_t i = 1; i < candidats.size(); i += 2) {
        QPointF c;
        double r = 0;
        if (!vue.outil<OutilCorrecteur>().cercleCorrecteurDepuisTrame(QPointF(candidats[i].cx, candidats[i].cy), candidats[i].radius, &c, &r))
            continue;
        souris(vue, QEvent::MouseButtonPress, c);
        souris(vue, QEvent::MouseButtonRelease, c);
    }
    vue.outil<OutilCorrecteur>().poserPointeur(ecran(vue, 0.5, 0.5));
    // The heal page scrolled to the dust section's text.
    const auto montrerTexte = [&] {
        auto* texte = vue.findChild<QLabel*>(QStringLiteral("poussieresInfo"));
        for (QWidget* w = texte; w != nullptr; w = w->parentWidget())
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                zone->ensureWidgetVisible(texte);
                break;
            }
    };
    montrerTexte();
    enregistrer(vue, dossier + QStringLiteral("/poussieres-carte.png"));
    if (auto* appliquer = vue.findChild<QPushButton*>(QStringLiteral("poussieresAppliquer"))) appliquer->click();
    attendre([] { return false; }, 1500);
    montrerTexte();
    enregistrer(vue, dossier + QStringLiteral("/poussieres-appliquees.png"));
    return 0;
}
