// Screenshots of the develop side-panel widgets in one appearance mode: the
// "Standard"/"Effets" bar with a keyboard focus ring above the effects tab
// (open, closed, modified and direct-access cards), the mask panel with three
// masks, the depth pad on a depth ramp under a warm light (enabled and
// disabled) and the history timeline with two sessions and every kind of
// edit; then the open add menu, and a real drag of a mask header driven
// through the X server's XTest extension, grabbed while the drop marker shows
// and after the drop. Whole-screen grabs, for scripts/captures-volets.

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/apparence_systeme.h"
#include "platform/fenetre_native.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/history_timeline.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/segment_onglet.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace {

using vantorel::MaskLayersPanel;

// Window 0 is the root window, so the grab takes in what sits in other top-level windows too, such
// as the open menu and the dragged header. The steps in capturer leave the result unused; the
// stderr line is their record of a failed write.
bool enregistrer(const QString& sortie) {
    const QPixmap image = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

// Must run before construire, because legende reads a colour out of gJetons at the moment it
// builds a label. "classique" stays on theme 0 and leaves gModeSession as it was; another name is
// first turned into a mode, then into its theme.
void styler(QApplication& app, const QString& mode) {
    vantorel::theme::mac::releverSysteme();
    int theme = 0;
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
    vantorel::theme::rafraichirApparence(true);
}

QLabel* legende(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    // The colour is frozen here as text in the style sheet, so a later change of gJetons does not
    // reach a label already made.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(vantorel::theme::detail::gJetons.txtdim.name()));
    return l;
}

// A small photo-like thumbnail: sky, hills and a sun.
QImage vignette(int teinte) {
    QImage im(64, 64, QImage::Format_RGB32);
    QPainter p(&im);
    QLinearGradient ciel(0, 0, 0, 64);
    ciel.setColorAt(0, QColor::fromHsv(teinte, 120, 230));
    // The hue is wrapped because fromHsv takes 0 to 359: 280 gives 320 at the bottom of the sky,
    // while 330 would give 10.
    ciel.setColorAt(1, QColor::fromHsv((teinte + 40) % 360, 80, 120));
    // A QImage built from a size starts with undefined pixels; this fill covers the whole image
    // before the shapes go on top.
    p.fillRect(im.rect(), ciel);
    p.setBrush(QColor(40, 70, 50));
    p.setPen(Qt::NoPen);
    // The two hills are ellipses that run past the image and get clipped. This one spans x from
    // -20 to 50 and y from 38 to 88, so just its upper arc shows in the 64 pixels.
    p.drawEllipse(QRectF(-20, 38, 70, 50));
    p.drawEllipse(QRectF(24, 44, 70, 50));
    p.setBrush(QColor(250, 230, 170));
    p.drawEllipse(QRectF(40, 10, 12, 12));
    return im;
}

// The steps in capturer ask the panel for rows 0 and 1 and for the names of layers 0 to 2, so they
// rely on three layers being here.
QList<MaskLayersPanel::Layer> troisMasques() {
    MaskLayersPanel::Layer ciel;
    ciel.type = 0;
    ciel.opacity = 100;
    ciel.thumbnail = vignette(210);
    MaskLayersPanel::Layer sujet;
    sujet.type = 2;
    sujet.name = QStringLiteral("Visage et chevelure du sujet au premier plan");
    sujet.opacity = 72;
    sujet.components = {{2, 0, false}, {3, 1, true}};
    sujet.thumbnail = vignette(20);
    MaskLayersPanel::Layer fond;
    fond.type = 1;
    fond.name = QStringLiteral("Vignette douce");
    fond.opacity = 45;
    fond.visible = false;
    fond.expanded = false;
    fond.thumbnail = vignette(280);
    return {ciel, sujet, fond};
}

// Ids rise from 1 while the times go back, so the first entry is the newest.
QList<vantorel::HistoryTimeline::Step> etapes() {
    const char* libelles[] = {"Exposition",       "Balance des blancs", "Courbe (ajustement ciblé)", "Clarté",
                              "Netteté",          "Recadrage",          "Optique : profil",          "Masque ajouté",
                              "Preset : Portrait", "Instantané : avant", "Retour : Courbe",          "TSL (ajustement ciblé)"};
    QList<vantorel::HistoryTimeline::Step> l;
    // A fixed start in UTC, written out without a zone, gives the same texts on whatever machine
    // runs the capture.
    QDateTime t(QDate(2026, 3, 2), QTime(17, 40), QTimeZone::utc());
    // The bound is the number of labels above; both change together.
    for (int i = 0; i < 12; ++i) {
        // Steps are 140 s apart except for a three-hour gap before the seventh, which makes the
        // two sessions: the first six run from 17:37:40 back to 17:26:00, the other six from
        // 14:26:00 back to 14:14:20.
        t = t.addSecs(i == 6 ? -3 * 3600 : -140);
        l.append({i + 1, t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), QString::fromUtf8(libelles[i]),
                  QStringLiteral("{}")});
    }
    return l;
}

// Both sizes must be above 1, since the ramp divides by w - 1 and h - 1.
std::shared_ptr<const vantorel::engine::ops::CarteFlou> rampe(int w, int h) {
    auto c = std::make_shared<vantorel::engine::ops::CarteFlou>();
    c->largeur = w;
    c->hauteur = h;
    c->profondeurs.resize(std::size_t(w) * h);
    // Values are stored row by row, at y * w + x. Depth goes from 0.15 at the top left to 0.85 at
    // the top right, 0.30 at the bottom left and 1.0 at the bottom right, where min keeps rounding
    // from passing 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c->profondeurs[std::size_t(y) * w + x] = std::min(1.0f, 0.15f + 0.7f * float(x) / float(w - 1) +
                                                                         0.15f * float(y) / float(h - 1));
    return c;
}

// The raw pointers are borrowed: the widgets belong to fenetre through Qt's parent links, and the
// pointers stay null until construire has run. The steps hold the scene by reference, so it has to
// outlive the event loop.
struct Scene {
    QWidget fenetre;
    MaskLayersPanel* masques = nullptr;
    // Kept in the order last given to setLayers, because the panel reports a reorder as positions
    // in that list.
    QList<MaskLayersPanel::Layer> couches;
    QWidget* standard = nullptr;
};

void construire(Scene& s) {
    s.fenetre.setWindowTitle(QStringLiteral("Volets"));
    s.fenetre.setAutoFillBackground(true);
    auto* l = new QHBoxLayout(&s.fenetre);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(18);

    auto* col1 = new QVBoxLayout;
    col1->addWidget(legende(QStringLiteral("Onglets et effets"), &s.fenetre));
    auto* barre = new vantorel::BarreOnglets(&s.fenetre);
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(2, 0, 2, 0);
    lb->setSpacing(0);
    auto* standard = new vantorel::SegmentOnglet(QStringLiteral("Standard"), barre);
    auto* effets = new vantorel::SegmentOnglet(QStringLiteral("Effets"), barre);
    lb->addWidget(standard, 1);
    lb->addWidget(effets, 1);
    // The checked segment is this one, while the keyboard focus later goes to "Standard", so the
    // selection and the ring show on different segments.
    effets->setChecked(true);
    col1->addWidget(barre);
    auto* onglet = new vantorel::OngletIA(&s.fenetre);
    auto contenu = [&](const QString& t) {
        auto* w = new QLabel(t);
        w->setMinimumHeight(60);
        w->setAlignment(Qt::AlignCenter);
        return w;
    };
    onglet->ajouterCarte(QStringLiteral("grain"), QStringLiteral("Grain"), vantorel::ToolRail::Grain,
                         QStringLiteral("Grain argentique"), contenu(QStringLiteral("Quantité, taille, rugosité")));
    onglet->ajouterCarte(QStringLiteral("film"), QStringLiteral("Simulation de film"), vantorel::ToolRail::Film,
                         QStringLiteral("Looks de film"), contenu(QStringLiteral("Film")));
    onglet->ajouterCarte(QStringLiteral("voile"), QStringLiteral("Voile atmosphérique"), vantorel::ToolRail::Haze,
                         QStringLiteral("Voile"), contenu(QStringLiteral("Voile")));
    vantorel::CarteIA* direct = onglet->ajouterCarte(QStringLiteral("debruit"), QStringLiteral("Réduction du bruit IA"),
                                                     vantorel::ToolRail::Denoise, QStringLiteral("Ouvre l'outil"),
                                                     nullptr);
    direct->setAccesDirect(true);
    // Cards are found again by the key given to ajouterCarte, and the result is used at once, so
    // the keys here must match those above.
    onglet->carte(QStringLiteral("film"))->setModifiee(true);
    onglet->carte(QStringLiteral("voile"))->setModifiee(true);
    onglet->ouvrirCarte(QStringLiteral("grain"), true);
    col1->addWidget(onglet);
    col1->addStretch(1);
    l->addLayout(col1, 3);

    auto* col2 = new QVBoxLayout;
    col2->addWidget(legende(QStringLiteral("Masques"), &s.fenetre));
    s.masques = new MaskLayersPanel(&s.fenetre);
    s.couches = troisMasques();
    s.masques->setLayers(s.couches, 1, 1);
    // Each number in ordre is the old position of the layer that now takes that place: {1, 0, 2}
    // turns ciel, sujet, fond into sujet, ciel, fond. The new list is built apart because the old
    // one is still being read, then handed back to the panel.
    QObject::connect(s.masques, &MaskLayersPanel::reordered, s.masques, [&s](const QList<int>& ordre) {
        QList<MaskLayersPanel::Layer> nouvelles;
        for (int p : ordre) nouvelles.append(s.couches[p]);
        s.couches = nouvelles;
        s.masques->setLayers(s.couches, -1, -1);
    });
    col2->addWidget(s.masques);
    col2->addStretch(1);
    l->addLayout(col2, 3);

    auto* col3 = new QVBoxLayout;
    col3->addWidget(legende(QStringLiteral("Lumière en profondeur"), &s.fenetre));
    vantorel::PaveLumiere::Reglage r;
    r.sourceX = 0.3;
    r.sourceY = 0.4;
    r.sourceProfondeur = 0.35;
    r.chaleurSource = 80;
    r.porteeImage = 55;
    // Both pads get the same ramp and settings, so the enabled state alone tells them apart.
    for (bool actif : {true, false}) {
        auto* pave = new vantorel::PaveLumiere(&s.fenetre);
        pave->setFixedSize(260, 176);
        pave->setCarte(rampe(300, 200));
        pave->setReglage(r);
        pave->setEnabled(actif);
        col3->addWidget(pave);
    }
    col3->addStretch(1);
    l->addLayout(col3, 3);

    auto* col4 = new QVBoxLayout;
    col4->addWidget(legende(QStringLiteral("Historique"), &s.fenetre));
    auto* chrono = new vantorel::HistoryTimeline(&s.fenetre);
    chrono->setSteps(etapes());
    chrono->liste()->setCurrentRow(2);
    chrono->setMinimumHeight(480);
    col4->addWidget(chrono);
    col4->addStretch(1);
    l->addLayout(col4, 3);

    s.fenetre.setGeometry(0, 0, 1280, 780);
    s.fenetre.show();
    s.standard = standard;
}

// The X server's test extension, loaded at run time (the program links no X
// library of its own): a real pointer the server and Qt's drag both see.
struct XTest {
    using OuvrirFn = void* (*)(const char*);
    using FermerFn = int (*)(void*);
    using VidangerFn = int (*)(void*);
    using MouvementFn = int (*)(void*, int, int, int, unsigned long);
    using BoutonFn = int (*)(void*, unsigned int, int, unsigned long);
    // With the major version given, QLibrary looks for the versioned library file, so the
    // unversioned development link need not be installed.
    QLibrary x11{QStringLiteral("X11"), 6};
    QLibrary xtst{QStringLiteral("Xtst"), 6};
    void* affichage = nullptr;
    FermerFn fermer = nullptr;
    VidangerFn vidanger = nullptr;
    MouvementFn mouvement = nullptr;
    BoutonFn bouton = nullptr;

    // Opening the display comes last: when a library or a symbol is missing, affichage is still
    // null and the destructor has nothing to close. On false, aller and presser must not be
    // called, as they use the pointers unchecked.
    bool charger() {
        if (!x11.load() || !xtst.load()) return false;
        auto ouvrir = reinterpret_cast<OuvrirFn>(x11.resolve("XOpenDisplay"));
        fermer = reinterpret_cast<FermerFn>(x11.resolve("XCloseDisplay"));
        vidanger = reinterpret_cast<VidangerFn>(x11.resolve("XFlush"));
        mouvement = reinterpret_cast<MouvementFn>(xtst.resolve("XTestFakeMotionEvent"));
        bouton = reinterpret_cast<BoutonFn>(xtst.resolve("XTestFakeButtonEvent"));
        if (!ouvrir || !fermer || !vidanger || !mouvement || !bouton) return false;
        // A null name means the display named by the DISPLAY variable. This connection is separate
        // from Qt's own; the fake input reaches Qt through the server, like that of a real mouse.
        affichage = ouvrir(nullptr);
        return affichage != nullptr;
    }
    ~XTest() {
        if (affichage) fermer(affichage);
    }
    void aller(const QPoint& p) {
        // Screen -1 means the one the pointer is on, and the last 0 asks for no delay. The
        // position is in root window pixels, which equal the mapToGlobal results passed in at a
        // device pixel ratio of 1.
        mouvement(affichage, -1, p.x(), p.y(), 0);
        // Xlib buffers requests and no event loop serves this connection, so without the flush the
        // move could stay unsent.
        vidanger(affichage);
    }
    void presser(bool bas) {
        bouton(affichage, 1, bas ? 1 : 0, 0);
        vidanger(affichage);
    }
};

// Runs `etapes` one after the other, `ms` apart, inside whatever event loop
// runs (the drag's own included).
void enchainer(std::shared_ptr<QList<std::function<void()>>> etapes, int ms) {
    if (etapes->isEmpty()) {
        QApplication::quit();
        return;
    }
    QTimer::singleShot(ms, qApp, [etapes, ms] {
        const auto f = etapes->takeFirst();
        f();
        enchainer(etapes, ms);
    });
}

int capturer(QApplication& app, const QString& mode, const QString& dossier) {
    styler(app, mode);
    Scene s;
    construire(s);
    auto x = std::make_shared<XTest>();
    const bool glisser = x->charger();
    if (!glisser) std::fprintf(stderr, "XTest absent : pas de glisser reel\n");
    auto etapes = std::make_shared<QList<std::function<void()>>>();
    const QString base = dossier + QStringLiteral("/volets-") + mode;
    etapes->append([&s] {
        // No window manager runs on the server: the window asks for the
        // input focus itself; once active, the segment is reached as by Tab
        // (a focus given back by the activation shows no ring).
        s.fenetre.activateWindow();
    });
    // A step of its own, because the activation comes back from the server asynchronously and
    // needs the pause to arrive.
    etapes->append([&s] {
        s.standard->setFocus(Qt::TabFocusReason);
    });
    etapes->append([base] { enregistrer(base + QStringLiteral(".png")); });
    etapes->append([&s] {
        auto* ajouter = s.masques->rowWidget(1)->findChild<QPushButton*>(QStringLiteral("maskAddCompBtn"));
        // popup returns at once, where exec would hold this step until the menu closed, and the
        // later step that closes it would not be reached.
        ajouter->menu()->popup(ajouter->mapToGlobal(QPoint(0, ajouter->height())));
    });
    etapes->append([base] { enregistrer(base + QStringLiteral("-menu.png")); });
    // An open popup takes the mouse input, so the menus must be gone before the drag presses the
    // button.
    etapes->append([&s] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w)) m->hide();
    });
    if (glisser) {
        // The top header, dragged down over the lower half of the block below.
        auto depart = std::make_shared<QPoint>();
        // The two points are shared because the moves are queued now, while the positions are
        // worked out later, by a step that runs once the window is laid out.
        auto arrivee = std::make_shared<QPoint>();
        etapes->append([&s, x, depart, arrivee] {
            QWidget* tete = s.masques->rowWidget(0)->findChild<QWidget*>(QStringLiteral("maskRowHeader"));
            *depart = tete->mapToGlobal(QPoint(tete->width() / 2, tete->height() / 2));
            QWidget* dessous = s.masques->rowWidget(1);
            *arrivee = dessous->mapToGlobal(QPoint(dessous->width() / 2, dessous->height() / 2 + 20));
            x->aller(*depart);
        });
        etapes->append([x] { x->presser(true); });
        for (int i = 1; i <= 8; ++i)
            etapes->append([x, depart, arrivee, i] {
                // Multiplying before dividing makes the last move land exactly on arrivee: over
                // 200 pixels the moves are 25 apart and i = 8 gives the full 200.
                x->aller(*depart + (*arrivee - *depart) * i / 8);
            });
        // The button is still down here, so the drag is in progress during the grab; the release
        // that follows makes the drop.
        etapes->append([base] { enregistrer(base + QStringLiteral("-glisser.png")); });
        etapes->append([x] { x->presser(false); });
        // Moves the pointer to 10 pixels inside the bottom right corner of the 1280 by 780 window,
        // off the mask panel, so that no hover state marks its rows in the last grab.
        etapes->append([x] { x->aller(QPoint(1270, 770)); });
        etapes->append([base, &s] {
            std::fprintf(stderr, "ordre apres depot : %s / %s / %s\n",
                         qPrintable(s.masques->nomAffiche(2)), qPrintable(s.masques->nomAffiche(1)),
                         qPrintable(s.masques->nomAffiche(0)));
            enregistrer(base + QStringLiteral("-depose.png"));
        });
    }
    // This arms just the first timer; the steps run inside exec, while s is still alive on this
    // stack frame.
    enchainer(etapes, 350);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <mode> <dossier>\n", argv[0]);
        return 2;
    }
    // Declared before the application so that it is destroyed after it: the settings directory
    // exists until the application is gone.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The path applies to QSettings objects created later, so it is set before the application and
    // its widgets. Settings in the default format then go to the temporary directory and leave the
    // user's own untouched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCaptures"));
    app.setApplicationName(QStringLiteral("volets"));
    // Saving an image does not create directories, so the output path is made first; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(QString::fromLocal8Bit(argv[2]));
    return capturer(app, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
}
