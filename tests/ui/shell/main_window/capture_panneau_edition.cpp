// Screenshot of the develop view in the main window on a real X server: a
// catalogue made here around one real photo, opened on the develop page in an
// appearance mode, with the edit page shown ("edition"), the "Exposition"
// row dragged with Alt held so the clipped highlights show ("glisser"), the
// panel customisation dialog open ("personnaliser"), the effects tab
// ("effets"), the column with the base group closed ("liste"), the curve and
// the HSL mixer open ("courbe-hsl"), a colour
// negative converted ("negatif") or black and white ("nb").
//   arl_capture_panneau_edition <photo> <mode> <edition|glisser|personnaliser|effets|liste|negatif|nb|courbe-hsl> <png>
#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <QAbstractButton>
#include <QComboBox>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void attendre(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
}

// Sends one synthetic left-button event to w, at a position in its own coordinates. Qt expects a
// move to name no button as its cause while still listing the left one as held, and a release to
// list none as held; a slider relies on this to follow a drag.
void souris(QWidget* w, QEvent::Type type, QPointF pos, Qt::KeyboardModifiers mods) {
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons,
                  mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: arl_capture_panneau_edition <photo> <mode> "
                             "<edition|glisser|personnaliser|effets|liste|negatif|nb|avance|bascule> <png>\n");
        return 2;
    }
    // Holds both the settings and the catalogue. Declared before the application and the window,
    // it is destroyed after them, so the folder outlives their use of it.
    QTemporaryDir dossier;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    vantorel::theme::enregistrerModeApparence(vantorel::theme::modeDepuisNom(QString::fromLocal8Bit(argv[2])));

    const std::string cheminCatalogue = dossier.filePath(QStringLiteral("capture.vtcat")).toStdString();
    {
        std::string erreur;
        // The enclosing block drops this handle once the photo is added, before the window opens
        // the same file.
        auto catalogue = vantorel::Catalog::open(cheminCatalogue, &erreur);
        if (!catalogue) return 1;
        vantorel::PhotoRecord r;
        r.file_path = argv[1];
        const std::string chemin = argv[1];
        // "/photos/a.nef" gives "a.nef". Without a slash, find_last_of returns npos, and npos + 1
        // wraps to 0, so the whole string is kept.
        r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
        if (!catalogue->addPhoto(r, &erreur)) return 1;
    }
    vantorel::MainWindow f;
    f.setGeometry(0, 0, 1600, 1000);
    f.appliquerApparence();
    f.show();
    if (!f.openCatalogPath(QString::fromStdString(cheminCatalogue))) return 1;
    attendre(1500);
    if (!f.espaceDeveloppement().openDevelopOnFirstPhoto(QString())) return 1;
    auto* vue = f.findChild<vantorel::DevelopView*>();
    if (vue == nullptr) return 1;
    attendre(3000);
    // Asked for before the mode word is read, so every variant starts from the same panel state.
    vue->ouvrirReglage(QStringLiteral("balance-teinte"));
    vue->ouvrirReglage(QStringLiteral("presence-clarte"));
    vue->ouvrirReglage(QStringLiteral("tons-ombres"));
    attendre(800);
    const QString quoi = QString::fromLocal8Bit(argv[3]);
    const QString sortie = QString::fromLocal8Bit(argv[4]);
    if (quoi == QLatin1String("personnaliser")) {
        bool ecrite = false;
        // The dialog blocks openPanelCustomize() in its own loop, so the grab and the closing are
        // scheduled first.
        QTimer::singleShot(1000, &f, [&] {
            ecrite = f.screen()->grabWindow(0, 0, 0, 1600, 1000).save(sortie);
            if (QWidget* d = QApplication::activeModalWidget()) d->close();
        });
        vue->openPanelCustomize();
        return ecrite ? 0 : 1;
    }
    if (quoi == QLatin1String("glisser")) {
        vantorel::SliderRow* ligne = vue->panneauEdition().ligne("exposure");
        // Events sent by hand do not change the keyboard state that Qt reports, so the row is
        // given a reader that answers Alt for the whole drag.
        ligne->poserLecteurModificateurs([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
        auto* piste = ligne->findChild<QSlider*>();
        // The option is filled by hand because QSlider's own initStyleOption() is protected. The
        // style needs the range, the position and the orientation to place the handle, and the
        // press has to fall on the handle to begin a drag.
        QStyleOptionSlider opt;
        opt.initFrom(piste);
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_Horizontal;
        opt.maximum = piste->maximum();
        opt.minimum = piste->minimum();
        opt.sliderPosition = piste->sliderPosition();
        opt.sliderValue = piste->value();
        const QPointF a = QPointF(
            piste->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, piste).center());
        souris(piste, QEvent::MouseButtonPress, a, Qt::AltModifier);
        // Twenty moves of 60 pixels, 1200 in all. The event loop runs between them so the image
        // can follow, as it would during a real drag.
        for (int i = 1; i <= 20; ++i) {
            souris(piste, QEvent::MouseMove, a + QPointF(60.0 * i, 0), Qt::AltModifier);
            attendre(60);
        }
        attendre(2500);
        // Grabbed while the button is still down, since the clipped highlights belong to the drag.
        // The release comes afterwards, at the point of the last move (60 x 20 = 1200).
        const bool ok = f.screen()->grabWindow(0, 0, 0, 1600, 1000).save(sortie);
        souris(piste, QEvent::MouseButtonRelease, a + QPointF(1200, 0), Qt::AltModifier);
        return ok ? 0 : 1;
    }
    vantorel::PanneauEdition& pe = vue->panneauEdition();
    if (quoi == QLatin1String("bascule")) {
        // A live switch to the other theme, the hidden widgets' deferred
        // passes through the event loop, then folded sections opened.
        const bool classique = vantorel::theme::detail::gTheme == 0;
        // Goes to the other side whatever the starting mode: "classique" leads to "nuit", any
        // other mode leads to "classique".
        vantorel::theme::enregistrerModeApparence(
            vantorel::theme::modeDepuisNom(classique ? QStringLiteral("nuit") : QStringLiteral("classique")));
        vantorel::theme::rafraichirApparence(true);
        while (vantorel::theme::detail::apparenceEnAttente()) attendre(20);
    }
    // A separate test rather than an else, so that "bascule" comes through here too and opens its
    // sections after the theme has changed.
    if (quoi == QLatin1String("bascule") || quoi == QLatin1String("avance")) {
        // The base group is folded to leave room for the sections opened next. Sections are found
        // by object name, and a name that is not found is skipped without an error, so a renamed
        // section shows only in the picture.
        if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-edition-base")))
            s->setExpanded(false);
        for (const char* id : {"section-edition-avance", "section-edition-negatif"})
            if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QLatin1String(id))) s->setExpanded(true);
    } else if (quoi == QLatin1String("effets")) {
        // The tab is brought forward first, then the card inside it is opened.
        vue->choisirOngletEdition(true);
        pe.onglets.ongletIA->ouvrirCarte(QStringLiteral("grain"), true);
    } else if (quoi == QLatin1String("courbe-hsl")) {
        // The curve's pre-curve menu and the HSL mixer's mode buttons.
        if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-edition-base")))
            s->setExpanded(false);
        for (const char* id : {"section-edition-courbe", "section-edition-melangeur-hsl", "section-edition-couleur"})
            if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QLatin1String(id))) s->setExpanded(true);
        // Expanding sections changes the height of the column. The layout has to settle before the
        // scroll below, which works from the widget's current position and keeps 120 pixels around
        // it vertically.
        attendre(800);
        if (auto* hsl = vue->findChild<QWidget*>(QStringLiteral("hslModeSaturation")))
            pe.zone->ensureWidgetVisible(hsl, 0, 120);
    } else if (quoi == QLatin1String("liste")) {
        if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-edition-base")))
            s->setExpanded(false);
    } else if (quoi == QLatin1String("negatif")) {
        if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QStringLiteral("section-edition-base")))
            s->setExpanded(false);
        for (const char* id : {"section-edition-avance", "section-edition-negatif"})
            if (auto* s = vue->findChild<vantorel::CollapsibleSection*>(QLatin1String(id))) s->setExpanded(true);
        attendre(800);
        pe.zone->ensureWidgetVisible(pe.negatif.infoNegatif);
        pe.negatif.modeNegatif->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user.
        // It is emitted by hand so that whatever listens to it runs as well.
        emit pe.negatif.modeNegatif->activated(1);
    } else if (quoi == QLatin1String("nb")) {
        pe.noirEtBlanc->click();
    }
    // Shared by the branches that have not returned. "edition" matches none of them and arrives
    // here with the panel as first prepared.
    attendre(2500);
    return f.screen()->grabWindow(0, 0, 0, 1600, 1000).save(sortie) ? 0 : 1;
}
