// The scripted audit of the HSL mixer and curve sections: synthetic key and
// mouse events on the real widgets, one line on standard error per step
// (outside scripts read them), pictures of the curve widget, and what the
// catalogue stored 1.2 s later.

#include "tests/ui/develop/preuves/audit_a.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/options_developpement.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/curve_plot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the
// conversion because casting a double outside the range of int is undefined.
int arrondiBorne(double v) {
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    return int(std::clamp(r, double(INT_MIN), double(INT_MAX)));
}

// A left click at `local` (the centre when null), said on standard error.
void cliquer(QWidget* w, const QPointF* local = nullptr) {
    // Callers pass the result of a lookup straight in; a missing widget leaves a line in the
    // output instead of stopping the audit.
    if (w == nullptr) {
        std::fprintf(stderr, "preuve A : widget absent\n");
        return;
    }
    const QPointF p = local != nullptr ? *local : QPointF(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p);
    // Only the global position is rounded to whole pixels; the local one keeps its fractions.
    const QPointF global(arrondiBorne(g.x()), arrondiBorne(g.y()));
    QMouseEvent appui(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, without the event queue, so the widget's handlers have run when
    // it returns and isAccepted() gives their answer.
    const bool livreAppui = QApplication::sendEvent(w, &appui);
    const bool accepteAppui = appui.isAccepted();
    // The left button caused this event but is no longer held, hence NoButton as the state of the
    // buttons.
    QMouseEvent relache(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    const bool livreRelache = QApplication::sendEvent(w, &relache);
    const bool accepteRelache = relache.isAccepted();
    // Stays null for a widget that is not a button, which the line below shows as an empty text
    // and a checked state of -1.
    auto* bouton = qobject_cast<QAbstractButton*>(w);
    std::fprintf(stderr, "preuve A, clic sur %s « %s » (visible %d, actif %d, %dx%d) : appui %d/%d, relacher %d/%d, coche %d\n",
                 w->metaObject()->className(), bouton != nullptr ? qPrintable(bouton->text()) : "", int(w->isVisible()),
                 int(w->isEnabled()), w->width(), w->height(), int(livreAppui), int(accepteAppui), int(livreRelache),
                 int(accepteRelache), bouton != nullptr ? int(bouton->isChecked()) : -1);
}

// Keys are sent straight to the widget, so it needs no keyboard focus. A null widget is passed
// over silently, unlike in cliquer().
void touchesDroite(QWidget* w, int n) {
    if (w == nullptr) return;
    for (int i = 0; i < n; ++i) {
        QKeyEvent appui(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(w, &appui);
        QKeyEvent relache(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(w, &relache);
    }
}

}  // namespace

void brancherAuditA(DevelopView& vue) {
    DevelopView* v = &vue;
    QObject::connect(v, &DevelopView::basePrete, v, [v] {
        // Tested each time a base is ready, not once at connection. The write check matters
        // because the audit moves real controls on the open photo and their values end up in the
        // catalogue.
        if (!optionsDeveloppement().preuveAuditA || !crochetsEcritureAutorises()) return;
        v->onToolRailSelected(QStringLiteral("edit"));
        QTimer::singleShot(1500, v, [v] { preuveAuditA(*v); });
    });
}

void preuveAuditA(DevelopView& vue) {
    DevelopSession& session = vue.session();
    if (!session.photo() || !session.catalog()) return;
    // Has to come before the lookups below: findChild only finds widgets that already exist.
    vue.construction().avancerTout(true);
    for (const char* nom : {"edition-melangeur-hsl", "edition-courbe"}) {
        const QString id = QLatin1String(nom);
        // A section is accepted under its bare name or with the "section-" prefix, so
        // "edition-courbe" also matches "section-edition-courbe".
        for (CollapsibleSection* s : vue.findChildren<CollapsibleSection*>())
            if (s->objectName() == id || s->objectName() == QStringLiteral("section-") + id)
                s->setExpandedSansPersister(true);
    }
    ColorPanel* couleurs = vue.findChild<ColorPanel*>();
    QStackedWidget* pages = couleurs != nullptr ? couleurs->pagesMelangeur() : nullptr;
    // The current page is read again at each call, since the mode clicks between calls may change
    // it. Without a page the text stays "?" and the index is -1 if the stack itself is missing.
    const auto etatHsl = [pages]() {
        QWidget* page = pages != nullptr ? pages->currentWidget() : nullptr;
        QWidget* ligne = nullptr;
        // children() also lists layouts and other plain objects, so the first one that casts to a
        // widget is taken.
        if (page != nullptr)
            for (QObject* o : page->children())
                if (auto* w = qobject_cast<QWidget*>(o)) {
                    ligne = w;
                    break;
                }
        QString texte = QStringLiteral("?");
        if (ligne != nullptr) {
            // A "text" property comes first, then the accessible name; a SliderRow's full label
            // replaces either.
            const QVariant t = ligne->property("text");
            texte = t.isValid() ? t.toString() : ligne->accessibleName();
            if (auto* rangee = qobject_cast<SliderRow*>(ligne)) texte = rangee->fullLabel();
        }
        return QStringLiteral("page %1, premiere ligne « %2 » (%3)")
            .arg(pages != nullptr ? pages->currentIndex() : -1)
            .arg(texte, ligne != nullptr ? ligne->toolTip() : QString());
    };
    // Looks in the page shown at the time of the call, so the same call reaches another slider
    // once a mode click has changed the page.
    const auto premierCurseur = [pages]() -> QWidget* {
        QWidget* page = pages != nullptr ? pages->currentWidget() : nullptr;
        return page != nullptr ? page->findChild<QSlider*>() : nullptr;
    };
    const auto nomme = [&vue](const char* nom) { return vue.findChild<QWidget*>(QLatin1String(nom)); };

    std::fprintf(stderr, "preuve A, HSL au depart : %s\n", qPrintable(etatHsl()));
    // The counts differ from page to page, 5 then 8 then 12, which lets each stored value be
    // traced back to the page that received the keys.
    touchesDroite(premierCurseur(), 5);
    cliquer(nomme("hslModeTeinte"));
    std::fprintf(stderr, "preuve A, HSL apres clic Teinte : %s\n", qPrintable(etatHsl()));
    touchesDroite(premierCurseur(), 8);
    cliquer(nomme("hslModeLuminance"));
    std::fprintf(stderr, "preuve A, HSL apres clic Luminance : %s\n", qPrintable(etatHsl()));
    touchesDroite(premierCurseur(), 12);

    CurveEditor* courbes = vue.findChild<CurveEditor*>();
    CurvePlot* trace = courbes != nullptr ? courbes->plot() : nullptr;
    const QString dossier = qEnvironmentVariable("ARL_PREUVE_AUDIT_A_DIR");
    // Without a plot or a target folder no picture is written, and the rest of the audit goes on.
    // "r" becomes courbe-r.png in that folder.
    const auto enregistrer = [trace, dossier](const char* nom) {
        if (trace == nullptr || dossier.isEmpty()) return;
        trace->grab().save(dossier + QStringLiteral("/courbe-") + QLatin1String(nom) + QStringLiteral(".png"), "PNG");
    };
    // -1 stands for a missing plot, which keeps it apart from a curve with no points.
    const auto points = [trace] { return trace != nullptr ? int(trace->points().size()) : -1; };
    enregistrer("maitre-avant");
    cliquer(nomme("courbeCanalR"));
    if (trace != nullptr) {
        // Given as fractions so the spot holds at any size: on a 400 by 200 plot it is (140, 150),
        // in the lower part since y grows downwards.
        const QPointF p(trace->width() * 0.35, trace->height() * 0.75);
        cliquer(trace, &p);
    } else {
        // Prints the missing-widget line, so this step leaves a trace in the output too.
        cliquer(nullptr);
    }
    std::fprintf(stderr, "preuve A, courbe apres clic R : %d points sur le trace\n", points());
    enregistrer("r");
    // Back on the master curve, the count and the picture can be set against "maitre-avant" to
    // tell whether the click made on R also changed this curve.
    cliquer(nomme("courbeCanalMaitre"));
    std::fprintf(stderr, "preuve A, courbe apres retour Maitre : %d points sur le trace\n", points());
    enregistrer("maitre-apres");

    // The id and the catalogue are taken now and copied into the timer: the view may show another
    // photo 1.2 s later, and the shared pointer keeps the catalogue alive until the read.
    const qint64 id = session.photo()->id;
    const std::shared_ptr<Catalog> catalogue = session.catalog();
    QTimer::singleShot(1200, &vue, [id, catalogue] {
        engine::DevelopParams p;
        const std::optional<PhotoRecord> r = catalogue->photoById(id);
        // A photo no longer found and settings that do not parse end in the same message.
        if (!r || !engine::fromCatalogJson(r->develop_params.str(), &p, nullptr)) {
            std::fprintf(stderr, "preuve A : catalogue illisible\n");
            return;
        }
        // The 8 key presses followed the Teinte click and the 12 the Luminance click, so hue and
        // lum are where to look for them.
        std::fprintf(stderr, "preuve A, catalogue hsl rouge : hue=%g sat=%g lum=%g ; orange : hue=%g sat=%g lum=%g\n",
                     p.hsl[0].hue, p.hsl[0].sat, p.hsl[0].lum, p.hsl[1].hue, p.hsl[1].sat, p.hsl[1].lum);
        std::fprintf(stderr, "preuve A, catalogue courbes : maitre %zu points, rouge %zu, vert %zu, bleu %zu\n",
                     p.master.size(), p.red.size(), p.green.size(), p.blue.size());
        // Only red is listed point by point, as the plot was clicked after the R channel button.
        for (const engine::CurvePoint& k : p.red) std::fprintf(stderr, "preuve A, rouge : (%g, %g)\n", k.x, k.y);
    });
}

}  // namespace vantorel
