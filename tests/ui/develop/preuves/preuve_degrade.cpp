// The gradient proof scenarios of ARL_PREUVE_DEGRADE_TIRAGE: they replay
// the page's buttons and the canvas gestures and print the state on
// standard error. They act only where the window's write hooks may (proof
// and isolated-settings runs).

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "tests/ui/develop/preuves/preuve_degrade.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

namespace {

// Serves both as the environment variable that lancerPreuveDegrade reads and as the prefix of the
// proof lines, so the output can be filtered by it. The refusal message in lancerPreuveDegrade
// spells the name out as a literal and has to be changed along with it.
constexpr const char* kVar = "ARL_PREUVE_DEGRADE_TIRAGE";

// A drag on the view between two points of the mask frame, by mouse events;
// false when the press started no gradient.
bool tracerDegrade(DevelopView& vue, const QPointF& a, const QPointF& b, bool relacher) {
    // The points come in the mask frame while mouse events need view pixels, so both ends are
    // converted before the press can change anything.
    const QPointF pa = vue.outil<OutilMasques>().pointEcranMasques(a);
    const QPointF pb = vue.outil<OutilMasques>().pointEcranMasques(b);
    const QPointingDevice* souris = QPointingDevice::primaryPointingDevice();
    // sendEvent delivers before it returns, so the tool's state can be read right after each call
    // without going through the event loop.
    const auto envoyer = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton bouton, Qt::MouseButtons boutons) {
        QMouseEvent ev(type, p, vue.mapToGlobal(p), bouton, boutons, Qt::NoModifier, souris);
        QApplication::sendEvent(&vue, &ev);
    };
    envoyer(QEvent::MouseButtonPress, pa, Qt::LeftButton, Qt::LeftButton);
    if (!vue.outil<OutilMasques>().tirageDegradeEnCours()) return false;
    // Moves follow the Qt convention: no button as the cause, the left button as held. The stop
    // halfway gives the drag an intermediate position before its end.
    envoyer(QEvent::MouseMove, (pa + pb) / 2, Qt::NoButton, Qt::LeftButton);
    envoyer(QEvent::MouseMove, pb, Qt::NoButton, Qt::LeftButton);
    // With `relacher` false the gesture stays open with the button held, so the caller can print
    // the state in mid-drag or cancel it; sending the release is then up to the caller.
    if (relacher) envoyer(QEvent::MouseButtonRelease, pb, Qt::LeftButton, Qt::NoButton);
    return true;
}

// Adds no line end, so each caller puts its own. The flush after each line keeps the output in
// order with other writers on standard error, and keeps it if the process dies later.
void ecrire(const QString& ligne) {
    const QByteArray o = ligne.toUtf8();
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

QString nombre(double v, int decimales) { return QString::number(v, 'f', decimales); }

// The open photo's stored steps (their count, the newest one's name) once
// the catalogue's writer ended the writes queued so far: a proof line tells
// what the catalogue holds.
std::pair<int, QString> etapesStockees(const DevelopSession& session) {
    // Without a catalogue or an open photo the answer is zero steps and an empty name, which
    // prints like a photo without history.
    std::pair<int, QString> h{0, {}};
    if (!session.catalog() || !session.photo()) return h;
    // The queued writes must be drained before the read; otherwise a step just committed by a
    // gesture could be absent from the count.
    if (session.ecrivain()) session.ecrivain()->vider(30000);
    const auto liste = session.catalog()->developHistory(session.photo()->id, 200);
    h.first = int(liste.size());
    // Relies on the list coming newest first.
    if (!liste.empty()) h.second = QString::fromStdString(liste.front().label);
    return h;
}

// Position of P along the segment from A to B: 0 at A, 1 at B, clamped beyond the ends. With
// A=(0,0), B=(2,0) and P=(0.5,3) it gives (0.5*2)/4 = 0.25; the distance from the line plays no
// part.
double projection(double ax, double ay, double bx, double by, double px, double py) {
    const double dx = bx - ax;
    const double dy = by - ay;
    // The floor avoids a division by zero when A and B coincide; the numerator is then 0 too, so
    // the result is 0.
    const double d2 = std::max(dx * dx + dy * dy, 1e-12);
    return std::clamp(((px - ax) * dx + (py - ay) * dy) / d2, 0.0, 1.0);
}

}  // namespace

// The view is also the context object, so the connection ends with it. The signal may come many
// times: lancerPreuveDegrade filters the repeats with its own flag.
void brancherPreuveDegrade(DevelopView& vue) {
    DevelopView* v = &vue;
    QObject::connect(v, &DevelopView::affinageAffiche, v, [v] { lancerPreuveDegrade(*v); });
}

void lancerPreuveDegrade(DevelopView& vue) {
    EtatMasques& e = vue.outil<OutilMasques>().etat();
    // The flag lives in the mask tool's state. A call without a photo returns before setting it,
    // so a later render can still start the scenario.
    if (e.preuveLancee || !vue.session().photo()) return;
    const QByteArray scenario = qgetenv(kVar);
    if (scenario.isEmpty()) return;
    // Set before the check on the write hooks, so a refused scenario is not tried again at the
    // next render while the flag stands.
    e.preuveLancee = true;
    if (!crochetsEcritureAutorises()) {
        // Once a process: the scenario writes history and settings.
        static bool dit = false;
        // exchange returns the previous value, so the message goes out at the first refusal only,
        // whichever view caused it.
        if (!std::exchange(dit, true))
            ecrire(QStringLiteral("ARL_PREUVE_DEGRADE_TIRAGE ignore : reserve aux preuves et aux reglages isoles\n"));
        return;
    }
    // Deferred to the next pass of the event loop, so the clicks and drags do not run inside the
    // signal that triggered them. The text is copied into the lambda because `scenario` is gone by
    // then, and the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, &vue, [v = &vue, s = QString::fromUtf8(scenario)] { preuveTirageDegrade(*v, s); });
}

namespace {

// Gives names to the pair returned by etapesStockees: the step count, then the newest label.
struct Historique {
    int nombre = 0;
    QString derniere;
};

}  // namespace

// Prints the state, clicks the gradient button, then plays the step named by the scenario,
// printing again after each stage. A step name it does not know still draws the gradient, but
// leaves the drag open without a release.
void preuveTirageDegrade(DevelopView& vue, const QString& scenario) {
    // Component scenarios start from a mask of their own, so they leave before this function
    // prints or clicks anything.
    if (scenario.startsWith(QLatin1String("add-")) || scenario.startsWith(QLatin1String("sub-"))) {
        preuveComposanteDegrade(vue, scenario);
        return;
    }
    const bool radial = scenario.startsWith(QLatin1String("radial-"));
    // "radial-echap" gives the radial tool and the step "echap"; "echap" alone plays the same step
    // with the linear one.
    const QString etape = radial ? scenario.mid(7) : scenario;
    const auto historique = [&vue] {
        Historique h;
        std::tie(h.nombre, h.derniere) = etapesStockees(vue.session());
        return h;
    };
    const auto etat = [&](const QString& libelle) {
        const Historique h = historique();
        ecrire(QStringLiteral("%1 %2 : %3 masques=%4 historique=%5 derniere=\"%6\" arme=%7 tirage=%8 aide=\"%9\"\n")
                   .arg(QLatin1String(kVar), scenario, libelle)
                   .arg(int(vue.session().params().masks.size()))
                   .arg(h.nombre)
                   .arg(h.derniere)
                   .arg(vue.outil<OutilMasques>().degradeArmeEffectif() ? 1 : 0)
                   .arg(vue.outil<OutilMasques>().tirageDegradeEnCours() ? 1 : 0)
                   .arg(vue.aideCanevas()));
    };
    etat(QStringLiteral("avant"));
    // The button is found by its translated accessible name, so this text has to stay identical to
    // the one the page gives it, in the same translation context.
    const QString nom = radial ? DevelopView::tr("Dégradé radial") : DevelopView::tr("Dégradé linéaire");
    QAbstractButton* bouton = nullptr;
    for (QAbstractButton* b : vue.findChildren<QAbstractButton*>())
        if (b->accessibleName() == nom) {
            bouton = b;
            break;
        }
    if (!bouton) {
        ecrire(QStringLiteral("%1 %2 : bouton introuvable\n").arg(QLatin1String(kVar), scenario));
        return;
    }
    // click() goes through the button's own signals, as a user's click does, and does nothing on a
    // disabled button.
    bouton->click();
    etat(QStringLiteral("apres clic du bouton"));
    const QPointF depart(0.3, 0.2);
    const QPointF arrivee(0.7, 0.8);
    // Sent straight to the view, so the key arrives whatever widget has the focus. Only the press
    // is sent, no key release.
    const auto touche = [&vue](int k) {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&vue, &ev);
    };
    if (etape == QLatin1String("echap")) {
        touche(Qt::Key_Escape);
        etat(QStringLiteral("apres Echap"));
        return;
    }
    // Stops with the tool armed and nothing drawn, so the view stays in that state.
    if (etape == QLatin1String("arme")) return;
    if (etape == QLatin1String("clic")) {
        // Both ends are the same point, so the moves have zero length: this is a click without a
        // drag. The helper is told not to release, and the release is sent by hand below.
        tracerDegrade(vue, depart, depart, false);
        const QPointF p = vue.outil<OutilMasques>().pointEcranMasques(depart);
        QMouseEvent rel(QEvent::MouseButtonRelease, p, vue.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                        QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&vue, &rel);
        etat(QStringLiteral("apres clic sans tirage"));
        return;
    }
    // The "repose-" steps need a finished gradient to press on, so they release the first drag
    // just as "tirer" does.
    const bool relache = etape == QLatin1String("tirer") || etape.startsWith(QLatin1String("repose-"));
    if (!tracerDegrade(vue, depart, arrivee, relache)) {
        ecrire(QStringLiteral("%1 %2 : appui refuse\n").arg(QLatin1String(kVar), scenario));
        return;
    }
    etat(relache ? QStringLiteral("apres tirage et relache") : QStringLiteral("pendant le tirage"));
    if (etape == QLatin1String("echap-tirage")) {
        touche(Qt::Key_Escape);
        // The release comes after Escape, as when a hand lets go of the button late. The state
        // printed next shows whether that late release still had an effect.
        const QPointF p = vue.canvas().dernierPointeur();
        QMouseEvent rel(QEvent::MouseButtonRelease, p, vue.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                        QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&vue, &rel);
        etat(QStringLiteral("apres Echap pendant le tirage, puis relache"));
        return;
    }
    // Linear only: "radial-repose-..." goes on to the geometry line below. "repose-40px" presses
    // and moves 40 pixels, any other suffix clicks in place. The point (0.5, 0.5) is the middle of
    // the drag from (0.3, 0.2) to (0.7, 0.8).
    if (!radial && etape.startsWith(QLatin1String("repose-"))) {
        preuveReposeLineaire(vue, scenario.toUtf8(), QPointF(0.5, 0.5), etape == QLatin1String("repose-40px") ? 40 : 0);
        return;
    }
    engine::LocalMask* m = vue.outil<OutilMasques>().masqueSelectionne();
    if (!m) return;
    if (m->type == engine::LocalMask::Type::Radial) {
        ecrire(QStringLiteral("%1 %2 : radial centre=(%3 ; %4) rx=%5 ry=%6 contour=%7\n")
                   .arg(QLatin1String(kVar), scenario, nombre(m->cx, 3), nombre(m->cy, 3), nombre(m->rx, 3),
                        nombre(m->ry, 3), nombre(m->feather * 100, 0)));
    } else {
        // The weights are the plain projection from the null end to the full end, without feather
        // or rendering. If the drag's start became (x2,y2) and its end (x1,y1), the line reads
        // 1.00 at the start and 0.00 at the arrival.
        ecrire(QStringLiteral("%1 %2 : lineaire plein (x2,y2)=(%3 ; %4) nul (x1,y1)=(%5 ; %6) poids au depart=%7 "
                              "poids a l'arrivee=%8\n")
                   .arg(QLatin1String(kVar), scenario, nombre(m->x2, 3), nombre(m->y2, 3), nombre(m->x1, 3),
                        nombre(m->y1, 3),
                        nombre(projection(m->x1, m->y1, m->x2, m->y2, depart.x(), depart.y()), 2),
                        nombre(projection(m->x1, m->y1, m->x2, m->y2, arrivee.x(), arrivee.y()), 2)));
    }
    // Makes the finished gradient visible in the picture. The value is written straight into the
    // mask with no commit here, so a render has to be asked for, and the lines printed above do
    // not reflect it.
    if (relache) {
        m->adjust.exposure = 2.4;
        vue.scheduleRender();
    }
}

// Same stages as preuveTirageDegrade, but the gradient is added to or subtracted from an existing
// mask through the layer menus. The scenario reads operation, type, step: "sub-radial-tirer"
// subtracts a radial component and releases the drag.
void preuveComposanteDegrade(DevelopView& vue, const QString& scenario) {
    const QStringList parts = scenario.split(QLatin1Char('-'));
    // A scenario with fewer than three words ends without printing anything.
    if (parts.size() < 3) return;
    const bool soustraire = parts[0] == QLatin1String("sub");
    const bool radial = parts[1] == QLatin1String("radial");
    // The step may itself hold a dash: "add-linear-echap-tirage" splits into four words, and the
    // last two are joined back into "echap-tirage".
    const QString etape = parts.mid(2).join(QLatin1Char('-'));
    const auto etat = [&](const QString& libelle) {
        // Inside this lambda `nombre` is the step count and hides the formatting function of the
        // same name.
        const auto [nombre, derniere] = etapesStockees(vue.session());
        QString composantes;
        int n = 0;
        if (const engine::LocalMask* m = vue.outil<OutilMasques>().masqueSelectionne()) {
            n = int(m->components.size());
            for (const auto& k : m->components) {
                // The components are listed in their stored order with the sign of their
                // operation, "x" standing for any operation other than Add and Sub: "+lineaire
                // -radial" for example.
                composantes += k.op == engine::LocalMask::ComponentOp::Add   ? QStringLiteral("+")
                               : k.op == engine::LocalMask::ComponentOp::Sub ? QStringLiteral("-")
                                                                              : QStringLiteral("x");
                composantes += k.type == engine::LocalMask::Type::Linear   ? QStringLiteral("lineaire")
                               : k.type == engine::LocalMask::Type::Radial ? QStringLiteral("radial")
                                                                            : QStringLiteral("autre");
                composantes += QLatin1Char(' ');
            }
        }
        ecrire(QStringLiteral("%1 %2 : %3 masques=%4 historique=%5 derniere=\"%6\" arme=%7 tirage=%8 aide=\"%9\"")
                   .arg(QLatin1String(kVar), scenario, libelle)
                   .arg(int(vue.session().params().masks.size()))
                   .arg(nombre)
                   .arg(derniere)
                   .arg(vue.outil<OutilMasques>().degradeArmeEffectif() ? 1 : 0)
                   .arg(vue.outil<OutilMasques>().tirageDegradeEnCours() ? 1 : 0)
                   .arg(vue.aideCanevas()) +
               QStringLiteral(" composantes=%1 [%2]\n").arg(n).arg(composantes));
    };
    // A component needs a mask to belong to. The base is radial whatever type the scenario asks
    // for, so the component type must be read from the list and not from the mask.
    vue.outil<OutilMasques>().addMask(engine::LocalMask::Type::Radial);
    etat(QStringLiteral("apres le masque de base"));
    const QString nomBouton = soustraire ? QStringLiteral("maskSubCompBtn") : QStringLiteral("maskAddCompBtn");
    // The entry is found by its visible text, so the label comes from the panel itself rather than
    // from a copy that could drift from the menu.
    const QString libelle = MaskLayersPanel::libelleType(radial ? 1 : 0);
    QAction* action = nullptr;
    if (auto* b = vue.findChild<QToolButton*>(nomBouton); b && b->menu())
        for (QAction* a : b->menu()->actions())
            if (a->text() == libelle) {
                action = a;
                break;
            }
    if (!action) {
        ecrire(QStringLiteral("%1 %2 : entree de menu introuvable\n").arg(QLatin1String(kVar), scenario));
        return;
    }
    action->trigger();
    etat(QStringLiteral("apres le choix du menu"));
    const QPointF depart(0.3, 0.3);
    const QPointF arrivee(0.6, 0.6);
    const auto touche = [&vue](int k) {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&vue, &ev);
    };
    if (etape == QLatin1String("echap")) {
        touche(Qt::Key_Escape);
        etat(QStringLiteral("apres Echap"));
        return;
    }
    if (etape == QLatin1String("arme")) return;
    // No "repose-" step here: only "tirer" releases, and any other step left at this point keeps
    // the drag open.
    const bool relache = etape == QLatin1String("tirer");
    if (!tracerDegrade(vue, depart, arrivee, relache)) {
        ecrire(QStringLiteral("%1 %2 : appui refuse\n").arg(QLatin1String(kVar), scenario));
        return;
    }
    etat(relache ? QStringLiteral("apres tirage et relache") : QStringLiteral("pendant le tirage"));
    if (etape == QLatin1String("echap-tirage")) {
        touche(Qt::Key_Escape);
        const QPointF p = vue.canvas().dernierPointeur();
        QMouseEvent rel(QEvent::MouseButtonRelease, p, vue.mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                        QPointingDevice::primaryPointingDevice());
        QApplication::sendEvent(&vue, &rel);
        etat(QStringLiteral("apres Echap pendant le tirage, puis relache"));
        return;
    }
    // The component is looked up after the gesture; with none active, neither the geometry line
    // nor the exposure change below takes place.
    const engine::LocalMask::Component* k = vue.outil<OutilMasques>().activeComponent();
    if (!k) return;
    if (k->type == engine::LocalMask::Type::Radial)
        ecrire(QStringLiteral("%1 %2 : composante radiale centre=(%3 ; %4) rx=%5 ry=%6 contour=%7 selection=%8/%9\n")
                   .arg(QLatin1String(kVar), scenario, nombre(k->cx, 3), nombre(k->cy, 3), nombre(k->rx, 3),
                        nombre(k->ry, 3), nombre(k->feather * 100, 0))
                   .arg(vue.outil<OutilMasques>().selectionne())
                   .arg(vue.outil<OutilMasques>().composantSelectionne()));
    else
        ecrire(QStringLiteral("%1 %2 : composante lineaire plein (x2,y2)=(%3 ; %4) nul (x1,y1)=(%5 ; %6) "
                              "selection=%7/%8\n")
                   .arg(QLatin1String(kVar), scenario, nombre(k->x2, 3), nombre(k->y2, 3), nombre(k->x1, 3),
                        nombre(k->y1, 3))
                   .arg(vue.outil<OutilMasques>().selectionne())
                   .arg(vue.outil<OutilMasques>().composantSelectionne()));
    // The adjustment belongs to the whole mask, not to the component, so the effect shows over the
    // combined shape.
    if (relache) {
        vue.outil<OutilMasques>().masqueSelectionne()->adjust.exposure = 2.4;
        vue.scheduleRender();
    }
}

// Presses on a point of the active linear gradient, moves `deplacement` view pixels to the right,
// releases, and compares geometry and stored history before and after. `point` is a fraction of
// the displayed mask rectangle, and `etiquette` only labels the lines.
void preuveReposeLineaire(DevelopView& vue, const QByteArray& etiquette, const QPointF& point, double deplacement) {
    const QString tag = QString::fromUtf8(etiquette);
    engine::LocalMask* m = vue.outil<OutilMasques>().masqueSelectionne();
    const engine::LocalMask::Component* k0 = vue.outil<OutilMasques>().activeComponent();
    // An active component takes precedence over its mask, here and in `geometrie`, so the type
    // checked is that of the shape being measured.
    if (!m || (k0 ? k0->type : m->type) != engine::LocalMask::Type::Linear) {
        ecrire(QStringLiteral("%1 %2 : pas de lineaire actif\n").arg(QLatin1String(kVar), tag));
        return;
    }
    // Looks up the mask and component at each call and returns copies, so no pointer has to
    // survive the mouse events between the two readings.
    const auto geometrie = [&vue] {
        const engine::LocalMask* mm = vue.outil<OutilMasques>().masqueSelectionne();
        const engine::LocalMask::Component* k = vue.outil<OutilMasques>().activeComponent();
        if (!mm) return std::array<double, 4>{0, 0, 0, 0};
        return k ? std::array<double, 4>{k->x1, k->y1, k->x2, k->y2}
                 : std::array<double, 4>{mm->x1, mm->y1, mm->x2, mm->y2};
    };
    const auto historique = [&vue] {
        return etapesStockees(vue.session());
    };
    const auto avantG = geometrie();
    const auto avantH = historique();
    QRect r;
    // This call also fills `r`, so it must come before the point is computed from that rectangle.
    const QTransform t = vue.outil<OutilMasques>().repereMasquesVersEcran(vue.outil<OutilMasques>().afficheMasques(), &r);
    const QPointF a = t.map(QPointF(r.left() + point.x() * r.width(), r.top() + point.y() * r.height()));
    const QPointingDevice* souris = QPointingDevice::primaryPointingDevice();
    const auto envoyer = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent ev(type, p, vue.mapToGlobal(p), b, bs, Qt::NoModifier, souris);
        QApplication::sendEvent(&vue, &ev);
    };
    // Tested before the press, since the press itself can change what lies under the point.
    const bool touchee = vue.outil<OutilMasques>().hitTestMask(a) != 0;
    envoyer(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // Read between press and release, while the gesture is in progress; the release may end the
    // state it reports.
    const bool engagee = vue.outil<OutilMasques>().etat().poseSauvegarde.has_value();
    QPointF fin = a;
    // At 0 no move is sent and the release falls on the press point, a pure click. At 40 the moves
    // go to 20 and then 40 pixels.
    if (deplacement > 0) {
        envoyer(QEvent::MouseMove, a + QPointF(deplacement / 2, 0), Qt::NoButton, Qt::LeftButton);
        fin = a + QPointF(deplacement, 0);
        envoyer(QEvent::MouseMove, fin, Qt::NoButton, Qt::LeftButton);
    }
    envoyer(QEvent::MouseButtonRelease, fin, Qt::LeftButton, Qt::NoButton);
    // Lets events already queued by the gesture run before the second reading.
    QCoreApplication::processEvents();
    const auto apresG = geometrie();
    const auto apresH = historique();
    const auto texteG = [](const std::array<double, 4>& g) {
        return QStringLiteral("(x1,y1)=(%1 ; %2) (x2,y2)=(%3 ; %4)")
            .arg(nombre(g[0], 3), nombre(g[1], 3), nombre(g[2], 3), nombre(g[3], 3));
    };
    ecrire(QStringLiteral("%1 %2 : re-pose deplacement=%3px poignee_touchee=%4 repose_engagee=%5 selection=%6/%7\n")
               .arg(QLatin1String(kVar), tag, nombre(deplacement, 0))
               .arg(touchee ? 1 : 0)
               .arg(engagee ? 1 : 0)
               .arg(vue.outil<OutilMasques>().selectionne())
               .arg(vue.outil<OutilMasques>().composantSelectionne()));
    ecrire(QStringLiteral("%1 %2 : avant %3 historique=%4 derniere=\"%5\"\n")
               .arg(QLatin1String(kVar), tag, texteG(avantG))
               .arg(avantH.first)
               .arg(avantH.second));
    ecrire(QStringLiteral("%1 %2 : apres %3 historique=%4 derniere=\"%5\"\n")
               .arg(QLatin1String(kVar), tag, texteG(apresG))
               .arg(apresH.first)
               .arg(apresH.second));
    // The tolerance only absorbs rounding: a shift visible at the three printed decimals is far
    // above it and counts as a change.
    bool inchangee = true;
    for (int i = 0; i < 4; ++i) inchangee = inchangee && std::abs(avantG[size_t(i)] - apresG[size_t(i)]) <= 1e-12;
    // The length is in mask-frame units: from (0.7, 0.8) to (0.3, 0.2) it is hypot(0.4, 0.6) =
    // 0.7211. `glisse` is read after the release, so 1 means the tool still holds a part.
    ecrire(QStringLiteral("%1 %2 : geometrie_inchangee=%3 longueur=%4 entrees_ajoutees=%5 glisse=%6\n")
               .arg(QLatin1String(kVar), tag)
               .arg(inchangee ? 1 : 0)
               .arg(nombre(std::hypot(apresG[2] - apresG[0], apresG[3] - apresG[1]), 4))
               .arg(apresH.first - avantH.first)
               .arg(vue.outil<OutilMasques>().partie() != 0 ? 1 : 0));
}

}  // namespace vantorel
