// Screenshots of the loading bars and the job stack in one appearance mode,
// and of the sample panel before and after a live switch from classic to
// studio glass. Whole-screen grabs, for scripts/captures-travaux.
//   arl_capture_travaux pile <classique|nuit|gris|jour|verre> <out.png>
//   arl_capture_travaux bascule <before.png> <after.png>

#include "tests/ui/shell/widgets/panneau_echantillon.h"

#include "platform/apparence_systeme.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/controles_peints.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Window 0 stands for the whole screen, so pop-ups in windows of their own are caught too. A null
// grab also ends as false, because saving a null pixmap fails. The callers turn the result into an
// exit code.
bool enregistrer(QApplication& app, const QString& sortie) {
    const QPixmap image = app.primaryScreen()->grabWindow(0);
    const bool ok = image.save(sortie, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
    return ok;
}

// Must come before the widgets are built: legende and hoteDePile copy theme colours into style
// sheets as text, and that text does not follow a later theme change.
void styler(QApplication& app, const QString& mode) {
    vantorel::theme::mac::releverSysteme();
    int theme = 0;
    if (mode != QLatin1String("classique")) {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);
    vantorel::theme::rafraichirApparence(true);  // the progress-bar treatment
}

QLabel* legende(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(vantorel::theme::detail::gJetons.txtdim.name()));
    return l;
}

// A host window area with its job stack: three corner bars, one card open.
QWidget* hoteDePile(QWidget* parent, bool enLigne, bool carteComplete, const QString& titre) {
    auto* hote = new QFrame(parent);
    // The name lets the style sheet below target this frame alone. Without the selector, the
    // background and border would also reach the child widgets.
    hote->setObjectName("hotePile");
    hote->setFixedSize(470, 330);
    hote->setStyleSheet(QStringLiteral("#hotePile { background: %1; border: 1px solid %2; }")
                            .arg(vantorel::theme::detail::gJetons.fond.name(), vantorel::theme::detail::gJetons.bord.name()));
    legende(titre, hote)->move(10, 8);
    auto* pile = new vantorel::PileTravaux(hote);
    // A negative level means no measured progress: relever is skipped for the third bar, which
    // stays in its waiting state.
    const double niveaux[] = {0.35, 0.7, -1};
    for (int r = 1; r <= 3; ++r) {
        auto* barre = new vantorel::BarreChargement(QStringLiteral("Travail %1").arg(r), hote, 30000, 10);
        barre->setProperty("arPassagerCoin", true);
        barre->definirRedemarrageALAffichage(false);
        if (niveaux[r - 1] >= 0) barre->relever(niveaux[r - 1]);
        // Captured by value, because the callback is handed to the stack and must stay usable
        // after the loop and this function have ended.
        pile->ajouter(r, barre, [r, carteComplete] {
            vantorel::DetailTravail d;
            if (carteComplete) {
                d.titre = QStringLiteral("Export de 48 photos vers « Sélection mariage »");
                d.etat = QStringLiteral("17 sur 48 · environ 2 min");
                d.annulable = true;
                d.aideAnnuler = QStringLiteral("Arrêter l'export");
                d.actions = {{QStringLiteral("Ouvrir le dossier"), QStringLiteral("ouvrirDossier"), nullptr}};
            } else {
                d.titre = QStringLiteral("Construction des aperçus");
                // Job 2 is the one opened below, so the compact card reads "20 sur 120".
                d.etat = QStringLiteral("%1 sur 120").arg(r * 10);
                d.attente = true;
                d.ininterruptible = true;
            }
            return d;
        });
    }
    // QRect built from two points includes both corners: the anchor is 459 - 10 + 1 = 450 wide and
    // 319 - 290 + 1 = 30 high, which leaves 10 pixels to the sides and bottom of the 470 x 330
    // host.
    if (enLigne) pile->definirAncre([] { return QRect(QPoint(10, 290), QPoint(459, 319)); });
    // A separate loop, so all three jobs are registered and the anchor is set before the first one
    // is shown.
    for (int r = 1; r <= 3; ++r) pile->montrer(r);
    // Runs once the event loop is going, well before the grab at 1200 ms. With the stack as
    // context object, the call is dropped if the stack is destroyed first.
    QTimer::singleShot(200, pile, [pile] { pile->ouvrirInterne(2, true); });
    return hote;
}

// Compares four bars, waiting and measured, in the custom and the plain Qt kind, then two job
// stacks: one in the corner with a compact card, one in an anchor with a full card.
int capturerPile(QApplication& app, const QString& mode, const QString& sortie) {
    styler(app, mode);
    QWidget fenetre;
    fenetre.setWindowTitle("Ardelune Studio");
    auto* v = new QVBoxLayout(&fenetre);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(6);
    // Left without a range or value, so it shows the waiting look. The null parent is replaced
    // when the layout takes the bar in.
    auto* attente = new vantorel::BarreChargement(QStringLiteral("Préparation du modèle"), nullptr, 60000, 18);
    auto* mesuree = new vantorel::BarreChargement(QStringLiteral("Import"), nullptr, 60000, 18);
    mesuree->setRange(0, 100);
    mesuree->setValue(62);
    auto* simpleOccupee = new QProgressBar;
    // Equal minimum and maximum of 0 is Qt's way to ask for a busy indicator without a percentage.
    simpleOccupee->setRange(0, 0);
    auto* simpleMesuree = new QProgressBar;
    simpleMesuree->setRange(0, 100);
    simpleMesuree->setValue(40);
    const std::pair<QString, QWidget*> lignes[] = {
        {QStringLiteral("Barre de chargement 18 px en attente"), attente},
        {QStringLiteral("Barre de chargement mesurée (62 %)"), mesuree},
        {QStringLiteral("Barre de progression simple occupée"), simpleOccupee},
        {QStringLiteral("Barre de progression simple mesurée (40 %)"), simpleMesuree},
    };
    for (const auto& [texte, w] : lignes) {
        v->addWidget(legende(texte, &fenetre));
        v->addWidget(w);
    }
    v->addSpacing(8);
    auto* h = new QHBoxLayout;
    h->setSpacing(12);
    h->addWidget(hoteDePile(&fenetre, false, false, QStringLiteral("Colonne du coin, carte compacte")));
    h->addWidget(hoteDePile(&fenetre, true, true, QStringLiteral("Rangée dans l'ancre, carte complète")));
    v->addLayout(h);
    v->addStretch();
    fenetre.setGeometry(20, 20, 1000, 640);
    fenetre.show();
    fenetre.activateWindow();
    QTimer::singleShot(1200, &app, [&] { app.exit(enregistrer(app, sortie) ? 0 : 1); });
    return app.exec();
}

// Keeps one window alive through the switch, so the second image shows widgets restyled in place,
// not built under the new theme.
int capturerBascule(QApplication& app, const QString& avant, const QString& apres) {
    styler(app, QStringLiteral("classique"));
    QWidget fenetre;
    fenetre.setWindowTitle("Ardelune Studio");
    auto* v = new QVBoxLayout(&fenetre);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(arl_echantillon::construirePanneau());
    fenetre.setGeometry(20, 20, 860, 700);
    fenetre.show();
    fenetre.activateWindow();
    // The server's pointer away from the window: only the samples hover.
    QCursor::setPos(app.primaryScreen()->geometry().bottomRight());
    // Everything up to the switch happens in this callback, in order: hover states, pending
    // paints, first grab, then the theme change. The second timer leaves about a second for the
    // new look to settle.
    QTimer::singleShot(800, &app, [&] {
        arl_echantillon::montrerSurvols(&fenetre);
        app.processEvents();
        // exit only asks the loop to stop, so the rest of this callback still runs; the second
        // capture does not, and the process ends with code 1.
        if (!enregistrer(app, avant)) app.exit(1);
        // The switch as the mode store makes it: store the mode, set the theme, refresh.
        QSettings().setValue("apparence/mode", "verre");
        vantorel::theme::detail::gModeSession = -1;
        vantorel::theme::poserTheme(1);
        // Comes last so that the refresh works from the new mode and theme.
        vantorel::theme::rafraichirApparence(true);
    });
    QTimer::singleShot(1800, &app, [&] {
        // The hover states are applied again just before the grab, so both images show the samples
        // in the same state.
        arl_echantillon::montrerSurvols(&fenetre);
        app.processEvents();
        app.exit(enregistrer(app, apres) ? 0 : 1);
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Both captures take exactly two arguments after their name, a mode and a path or two paths,
    // so one count serves both.
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s pile <mode> <sortie.png> | bascule <avant.png> <apres.png>\n", argv[0]);
        return 2;
    }
    // The bascule capture stores an appearance mode through QSettings; this temporary folder keeps
    // that write out of the user's settings and is removed at the end.
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName("ArdeluneEchantillon");
    app.setApplicationName("capture-travaux");
    const QString quoi = QString::fromLocal8Bit(argv[1]);
    if (quoi == QLatin1String("pile"))
        return capturerPile(app, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (quoi == QLatin1String("bascule"))
        return capturerBascule(app, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "inconnu : %s\n", argv[1]);
    return 2;
}
