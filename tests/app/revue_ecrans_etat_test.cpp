// The screen review's recorder on real widgets, offscreen: picture names,
// headings, refusals, the controls table, the row order and the menus.
#include "app/revue_ecrans_etat.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "tests/support/texte_qt_gtest.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {
namespace revue_ecrans_etat_test {

// No-break space that the expected headings and reasons carry before a colon or semicolon. An
// ordinary space there looks the same on screen but makes the string comparisons fail.
const QString kNb = QStringLiteral("\u00a0");

// Ensures that a QApplication exists and says whether widgets may be used. Qt allows one
// application object per process, so an existing non-widget application cannot be replaced and
// gives false. The instance created here is never deleted, and later tests find it through the
// first check.
bool applicationWidgets() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return true;
    if (QCoreApplication::instance() != nullptr) return false;
    // Has to come before the constructor, which picks the platform plugin. A value already set in
    // the environment is kept, so a run can still be sent to another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps a reference to argc and goes on using argv for its whole
    // life, well after this function has returned.
    static int argc = 1;
    static char nom[] = "vt_app_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
    return true;
}

// A macro and not a function because GTEST_SKIP returns from the function it is written in, which
// must be the test body itself. It goes before any widget is built, and the do/while form makes it
// a single statement.
#define REVUE_APPLICATION()                                                       \
    do {                                                                          \
        if (!applicationWidgets()) GTEST_SKIP() << "pas d'application à widgets"; \
    } while (false)

// Builds the three lines expected for a missing proof: a blank line, a heading without a number,
// then the reason. For the title "Premier" the heading is "## Premier : preuve absente", with the
// no-break space before the colon.
QStringList absente(const QString& titre, const QString& raison) {
    return {QString(), QStringLiteral("## ") + titre + kNb + QStringLiteral(": preuve absente"), raison};
}

// The single reason expected from capturer whether the target is null, hidden, too small or
// destroyed, or its scope destroyed, so the cases below can share it.
const QString kNonVisible =
    QStringLiteral("Widget réel non visible") + kNb + QStringLiteral("; état non conforme à la recette.");

// A shown top-level window with nothing inside.
std::unique_ptr<QWidget> fenetreMontree(int largeur = 200, int hauteur = 120) {
    auto w = std::make_unique<QWidget>();
    w->resize(largeur, hauteur);
    w->show();
    return w;
}

// A file that cannot be opened gives a null string, which compares equal to an empty one. Compare
// the result with non-empty text if a missing file has to make the test fail.
QString lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One control in a scope and the entries the scan gives for it.
struct CasControle {
    const char* nom;
    // Parents each control to the scope, directly or not, so that destroying the scope frees them
    // and the builder has nothing to return.
    std::function<void(QWidget* portee)> construire;
    // The initialisers give y before x, then type, label and help: the rail moved to (10, 20) is
    // expected as {20, 10, ...}.
    QList<EntreeInventaire> attendu;  // in row order
};

// Joins "photo 0" to "photo n-1" with " / ", so joindre(3) is "photo 0 / photo 1 / photo 2".
QString joindre(int n) {
    QStringList t;
    for (int i = 0; i < n; ++i) t << QStringLiteral("photo %1").arg(i);
    return t.join(QStringLiteral(" / "));
}

TEST(RevueEcransEtat, TheCellRuleDropsAmpersandsAndKeepsTableRowsWhole) {
    struct Cas {
        QString entree, attendu;
    };
    // Whitespace has to be collapsed after the ampersand goes: "un & deux" first leaves two
    // spaces, then one. Bars are replaced one by one, so "a||b" keeps two characters, and a line
    // break becomes a space because it would cut a table row in two.
    const Cas cas[] = {
        {QStringLiteral("&Fichier | a\nb"), QStringLiteral("Fichier / a b")},
        {QStringLiteral("  un \t  deux\n\n"), QStringLiteral("un deux")},
        {QStringLiteral("un & deux"), QStringLiteral("un deux")},
        {QStringLiteral("a||b"), QStringLiteral("a//b")},
        {QString(), QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(texteNettoye(c.entree), c.attendu);
    }
}

TEST(RevueEcransEtat, TheWaitEndsWhenTheStateHoldsOrAtItsDelay) {
    REVUE_APPLICATION();
    struct Cas {
        const char* nom;
        int devientVraiApres;  // ms, -1: never
        int delai;
        bool attendu;
    };
    const Cas cas[] = {
        {"déjà vrai", 0, 5000, true},
        {"vrai pendant l'attente", 150, 20000, true},
        {"jamais vrai", -1, 400, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A delay of 0 stands for a state that is true before the wait begins, so no timer is
        // armed for it.
        bool etat = c.devientVraiApres == 0;
        // Declared after etat and so destroyed before it. A timer still pending when the case ends
        // is dropped with its context instead of writing to a variable that is gone. The timer can
        // only fire if attendreQue handles events while it waits.
        QObject contexte;
        if (c.devientVraiApres > 0) QTimer::singleShot(c.devientVraiApres, &contexte, [&etat] { etat = true; });
        QElapsedTimer duree;
        duree.start();
        // The bounds leave wide margins for a slow machine: the state that turns true at 150 ms
        // has until 10000 ms to be noticed, half its delay of 20000. The state that never holds
        // must use up its full 400 ms.
        EXPECT_EQ(attendreQue([&etat] { return etat; }, c.delai), c.attendu);
        // Returns at the state, long before the delay; or not before it.
        if (c.attendu)
            EXPECT_LT(duree.elapsed(), c.delai / 2);
        else
            EXPECT_GE(duree.elapsed(), c.delai);
    }
}

TEST(RevueEcransEtat, PicturesAreNumberedOnTwoDigitsAtLeastAndHeadingsWithout) {
    REVUE_APPLICATION();
    struct Cas {
        // Counter value before the capture, which uses the next one: 9 gives the file "10-vue.png"
        // and the heading "## 10. Vue". Two digits are a minimum, so 99 leads to "100" uncut, and
        // the heading for 1 has no leading zero.
        int avant;
        QString nom, titre;
    };
    const Cas cas[] = {
        {0, QStringLiteral("01-vue.png"), QStringLiteral("## 1. Vue")},
        {9, QStringLiteral("10-vue.png"), QStringLiteral("## 10. Vue")},
        {99, QStringLiteral("100-vue.png"), QStringLiteral("## 100. Vue")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        QTemporaryDir dossier;
        EtatTour etat;
        etat.dossier = dossier.path();
        etat.numero = c.avant;
        // A line already present shows that capturer appends to the inventory and leaves what came
        // before in place.
        etat.lignes << QStringLiteral("# Inventaire");
        const auto w = fenetreMontree();
        etat.capturer(w.get(), QStringLiteral("vue"), QStringLiteral("Vue"));
        EXPECT_EQ(etat.numero, c.avant + 1);
        EXPECT_FALSE(etat.arrete);
        const QImage image(dossier.filePath(c.nom));
        ASSERT_FALSE(image.isNull()) << "image illisible";
        // Compared with a fresh grab and not with w->size(), since a grab is measured in device
        // pixels and the two differ when the screen is scaled.
        EXPECT_EQ(image.size(), w->grab().size());
        // The window has no children, so the sentence for an empty inventory stands where the
        // table would be.
        const QStringList attendu{QStringLiteral("# Inventaire"),
                                  QString(),
                                  c.titre,
                                  QString(),
                                  QStringLiteral("![Vue](") + c.nom + QStringLiteral(")"),
                                  QString(),
                                  QStringLiteral("(aucune commande ni texte)")};
        EXPECT_EQ(etat.lignes, attendu);
    }
}

TEST(RevueEcransEtat, AnExistingPictureIsNeverOverwrittenAndStopsAllRecording) {
    REVUE_APPLICATION();
    QTemporaryDir dossier;
    {
        // The inner block closes the file before the capture, so its bytes are on disk when the
        // picture is refused and when the content is read back.
        QFile existante(dossier.filePath(QStringLiteral("01-x.png")));
        ASSERT_TRUE(existante.open(QIODevice::WriteOnly));
        existante.write("déjà là");
    }
    EtatTour etat;
    etat.dossier = dossier.path();
    const auto w = fenetreMontree();
    testing::internal::CaptureStderr();
    etat.capturer(w.get(), QStringLiteral("x"), QStringLiteral("Premier"));
    const std::string erreur = testing::internal::GetCapturedStderr();
    EXPECT_EQ(erreur, "ARL_REVUE_ECRANS : écriture PNG refusée, arrêt des écritures\n");
    EXPECT_TRUE(etat.arrete);
    // A refused write uses up its number, unlike a widget that is not visible, although the
    // heading of the missing proof shows none.
    EXPECT_EQ(etat.numero, 1);
    // Reading the old text back proves that the refusal came before the file was opened for
    // writing, which would have emptied it.
    EXPECT_EQ(lire(dossier.filePath(QStringLiteral("01-x.png"))), QStringLiteral("déjà là"));
    const QStringList attendu = absente(QStringLiteral("Premier"), QStringLiteral("Écriture PNG refusée."));
    EXPECT_EQ(etat.lignes, attendu);

    // Later calls write nothing, and the menu is never opened.
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    int ouvertures = 0;
    // aboutToShow is emitted for each popup, so the counter would catch a menu opened and closed
    // again within the call, which isVisible() afterwards would miss.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&ouvertures] { ++ouvertures; });
    // Both calls use names that are free in the folder, so only the stop flag can hold them back.
    // The lines, the counter and the folder must stay exactly as the refusal left them.
    etat.capturer(w.get(), QStringLiteral("y"), QStringLiteral("Second"));
    etat.menuTexte(&menu, QStringLiteral("m"), QStringLiteral("Menu"));
    EXPECT_EQ(etat.lignes, attendu);
    EXPECT_EQ(etat.numero, 1);
    EXPECT_EQ(ouvertures, 0);
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{QStringLiteral("01-x.png")});
}

TEST(RevueEcransEtat, AWidgetNullHiddenTinyOrGoneIsAMissingProofWithoutANumber) {
    REVUE_APPLICATION();
    struct Cas {
        // The guard owns a target that outlives the capture. Targets that delete themselves are
        // left out of it, because owning them here too would delete them twice.
        const char* nom;
        // Makes the target (and the scope, null for none); may arm a deletion.
        std::function<std::pair<QWidget*, QWidget*>(std::unique_ptr<QWidget>& garde)> preparer;
    };
    const Cas cas[] = {
        {"nul",
         [](std::unique_ptr<QWidget>&) {
             return std::pair<QWidget*, QWidget*>{nullptr, nullptr};
         }},
        {"cache",
         [](std::unique_ptr<QWidget>& garde) {
             // Never shown, so the capture waits for its whole delaiVisible before it gives up.
             garde = std::make_unique<QWidget>();
             garde->resize(100, 100);
             return std::pair<QWidget*, QWidget*>{garde.get(), nullptr};
         }},
        {"un pixel",
         [](std::unique_ptr<QWidget>& garde) {
             garde = std::make_unique<QWidget>();
             // Shown, yet one pixel wide: being visible is not enough for a proof, the widget also
             // needs a usable size.
             garde->setFixedSize(1, 40);
             garde->show();
             return std::pair<QWidget*, QWidget*>{garde.get(), nullptr};
         }},
        {"détruit pendant l'attente",
         [](std::unique_ptr<QWidget>&) {
             auto* w = new QWidget;
             w->resize(100, 100);
             // The widget is never shown, so the capture is still waiting for it when the deletion
             // comes at 150 ms. The wait has to notice that the target is gone and not touch the
             // old pointer.
             QTimer::singleShot(150, w, &QObject::deleteLater);
             return std::pair<QWidget*, QWidget*>{w, nullptr};
         }},
        {"détruit pendant le repos",
         [](std::unique_ptr<QWidget>&) {
             auto* w = new QWidget;
             w->resize(100, 100);
             w->show();
             // The target is already visible, so the wait for it ends at once and the deletion at
             // 50 ms falls in the pause before the picture. The target therefore has to be checked
             // again after that pause.
             QTimer::singleShot(50, w, &QObject::deleteLater);
             return std::pair<QWidget*, QWidget*>{w, nullptr};
         }},
        {"portée détruite pendant le repos",
         [](std::unique_ptr<QWidget>& garde) {
             garde = std::make_unique<QWidget>();
             garde->resize(100, 100);
             // Only the inner scope dies, and a dying child leaves its parent's list, so the guard
             // does not delete it again. The target itself could still be pictured, but without
             // its scope there is nothing to inventory and the whole proof is refused.
             auto* portee = new QWidget(garde.get());
             garde->show();
             QTimer::singleShot(50, portee, &QObject::deleteLater);
             return std::pair<QWidget*, QWidget*>{garde.get(), portee};
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        EtatTour etat;
        etat.dossier = dossier.path();
        // Starting from 4 and not from 0 tells a counter left alone from one that was reset.
        etat.numero = 4;
        etat.delaiVisible = 400;  // past the deletion armed at 150 ms
        std::unique_ptr<QWidget> garde;
        // In the deletion cases cible or portee dangles once capturer has returned, so the checks
        // below look only at etat and the folder.
        const auto [cible, portee] = c.preparer(garde);
        etat.capturer(cible, QStringLiteral("x"), QStringLiteral("Écran"), portee);
        EXPECT_EQ(etat.numero, 4);
        // A missing proof leaves the recorder running, whereas a refused PNG stops it.
        EXPECT_FALSE(etat.arrete);
        EXPECT_EQ(etat.lignes, absente(QStringLiteral("Écran"), kNonVisible));
        EXPECT_TRUE(QDir(dossier.path()).isEmpty());
    }
}

TEST(RevueEcransEtat, TheScanListsEachKindOfControlWithWhatTheUserSees) {
    REVUE_APPLICATION();
    const QString tiret = QStringLiteral("-");
    const CasControle cas[] = {
        {"liste de 60",
         [](QWidget* p) {
             auto* l = new QListWidget(p);
             l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             // Of these 60 items the entry keeps the first 40, photo 0 to photo 39, and nothing in
             // its text tells that 20 were left out.
             for (int i = 0; i < 60; ++i) l->addItem(QStringLiteral("photo %1").arg(i));
         },
         {{0, 0, QStringLiteral("liste"), joindre(40), tiret}}},
        {"menu déroulant",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             // The label is the current choice followed by all the choices, each one cleaned: "&b"
             // becomes "b", and "c | d" becomes "c / d", which then reads like two choices in the
             // joined list.
             c->addItems({QStringLiteral("a"), QStringLiteral("&b"), QStringLiteral("c | d")});
             c->setCurrentIndex(0);
         },
         {{0, 0, QStringLiteral("menu déroulant"),
           QStringLiteral("a (choix") + QStringLiteral("\u00a0: a / b / c / d)"), tiret}}},
        {"menu déroulant modifiable sans son champ",
         [](QWidget* p) {
             auto* c = new QComboBox(p);
             // An editable combo box holds a line edit of its own. One entry is expected, so that
             // inner field must not be listed a second time as "champ".
             c->setEditable(true);
             c->addItems({QStringLiteral("x"), QStringLiteral("y")});
         },
         {{0, 0, QStringLiteral("menu déroulant"), QStringLiteral("x (choix\u00a0: x / y)"), tiret}}},
        {"bouton icône seule, actif et grisé",
         [](QWidget* p) {
             // The button has no text, hence "(icône seule)". The state marks follow the label in
             // a fixed order, [actif] before [grisé].
             auto* b = new QPushButton(p);
             b->setCheckable(true);
             b->setChecked(true);
             b->setEnabled(false);
         },
         {{0, 0, QStringLiteral("bouton"), QStringLiteral("(icône seule) [actif] [grisé]"), tiret}}},
        {"bouton et bulles",
         [](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("&Appliquer"), p);
             // The help goes through the same cleaning as labels and also loses its markup, so the
             // bar and the line break cannot split the table row.
             b->setToolTip(QStringLiteral("<b>Applique</b> | tout\nde suite"));
         },
         {{0, 0, QStringLiteral("bouton"), QStringLiteral("Appliquer"), QStringLiteral("Applique / tout de suite")}}},
        {"boutons à menu",
         [](QWidget* p) {
             // The menu is a child of the scope too, but it is a popup that is never shown, so it
             // adds no entry of its own.
             auto* menu = new QMenu(p);
             auto* outil = new QToolButton(p);
             outil->setText(QStringLiteral("Outil"));
             outil->setMenu(menu);
             auto* instantane = new QToolButton(p);
             instantane->setText(QStringLiteral("Instant"));
             // This button has no menu attached: the InstantPopup mode alone makes it a "bouton à
             // menu". The last button has neither a menu nor that mode and stays a plain "bouton".
             instantane->setPopupMode(QToolButton::InstantPopup);
             instantane->move(0, 40);
             auto* poussoir = new QPushButton(QStringLiteral("Choisir"), p);
             poussoir->setMenu(menu);
             poussoir->move(0, 80);
             auto* simple = new QToolButton(p);
             simple->setText(QStringLiteral("Simple"));
             simple->move(0, 120);
         },
         {{0, 0, QStringLiteral("bouton à menu"), QStringLiteral("Outil"), QStringLiteral("-")},
          {40, 0, QStringLiteral("bouton à menu"), QStringLiteral("Instant"), QStringLiteral("-")},
          {80, 0, QStringLiteral("bouton à menu"), QStringLiteral("Choisir"), QStringLiteral("-")},
          {120, 0, QStringLiteral("bouton"), QStringLiteral("Simple"), QStringLiteral("-")}}},
        {"case et option",
         [](QWidget* p) {
             auto* c = new QCheckBox(QStringLiteral("&Net"), p);
             c->setChecked(true);
             // An unchecked box gets no mark at all, so only "[cochée]" tells the two boxes apart.
             auto* d = new QCheckBox(QStringLiteral("Flou"), p);
             d->move(0, 40);
             auto* o = new QRadioButton(QStringLiteral("O&ption"), p);
             o->move(0, 80);
         },
         {{0, 0, QStringLiteral("case"), QStringLiteral("Net [cochée]"), tiret},
          {40, 0, QStringLiteral("case"), QStringLiteral("Flou"), tiret},
          {80, 0, QStringLiteral("option"), QStringLiteral("Option"), tiret}}},
        {"champs",
         [](QWidget* p) {
             auto* s = new QSpinBox(p);
             s->setPrefix(QStringLiteral("≈ "));
             s->setSuffix(QStringLiteral(" px"));
             // The entry shows the text as displayed, with prefix and suffix: "≈ 5 px" and not 5.
             // The spin box also holds an inner line edit, which must not give a second entry.
             s->setValue(5);
             auto* vide = new QLineEdit(p);
             // An empty field is listed by its placeholder, since that is what the user reads in
             // it. Once it has text, as in the next field, the placeholder is ignored.
             vide->setPlaceholderText(QStringLiteral("Rechercher…"));
             vide->move(0, 40);
             auto* plein = new QLineEdit(QStringLiteral("mer | ciel"), p);
             plein->setPlaceholderText(QStringLiteral("ignoré"));
             plein->move(0, 80);
         },
         {{0, 0, QStringLiteral("champ numérique"), QStringLiteral("≈ 5 px"), tiret},
          {40, 0, QStringLiteral("champ"), QStringLiteral("Rechercher…"), tiret},
          {80, 0, QStringLiteral("champ"), QStringLiteral("mer / ciel"), tiret}}},
        {"curseurs, onglets",
         [](QWidget* p) {
             auto* s = new QSlider(Qt::Horizontal, p);
             auto* nomme = new QSlider(Qt::Horizontal, p);
             // A slider draws no text, so its label comes from the accessible name. The first
             // slider has none and is listed as "(sans libellé)".
             nomme->setAccessibleName(QStringLiteral("Zoom"));
             nomme->move(0, 40);
             auto* onglets = new QTabBar(p);
             onglets->addTab(QStringLiteral("&Réglages"));
             onglets->addTab(QStringLiteral("Historique"));
             // Wide enough for both tabs. A bar that is too narrow shows scroll buttons, which are
             // tool buttons inside it and could be taken for controls.
             onglets->resize(400, 30);
             onglets->move(0, 80);
             static_cast<void>(s);
         },
         {{0, 0, QStringLiteral("curseur"), QStringLiteral("(sans libellé)"), tiret},
          {40, 0, QStringLiteral("curseur"), QStringLiteral("Zoom"), tiret},
          {80, 0, QStringLiteral("onglets"), QStringLiteral("Réglages / Historique"), tiret}}},
        {"rangée de curseur sans ses parties",
         [](QWidget* p) {
             // The composite widget gives one entry, placed at its own corner and labelled with
             // its title. The label and slider it is made of are not listed again.
             auto* r = new SliderRow(QStringLiteral("Exposition"), -5, 5, 0, 0.01, p);
             r->resize(300, 40);
         },
         {{0, 0, QStringLiteral("curseur"), QStringLiteral("Exposition"), tiret}}},
        {"rail d'outils",
         [](QWidget* p) {
             auto* rail = new ToolRail(p);
             // One widget gives one entry per tool, each at the rail's corner (x 10, y 20). As the
             // positions are equal, only a stable sort keeps the tools in this order. The third
             // string ends up as the help, and an empty one becomes "-".
             rail->setTools(
                 {{QStringLiteral("e"), QStringLiteral("Édition & réglages"), QStringLiteral("E"), ToolRail::Edit},
                  {QStringLiteral("r"), QStringLiteral("Recadrer"), QString(), ToolRail::Crop}});
             rail->resize(37, 100);
             rail->move(10, 20);
         },
         {{20, 10, QStringLiteral("outil du rail"), QStringLiteral("Édition réglages"), QStringLiteral("E")},
          {20, 10, QStringLiteral("outil du rail"), QStringLiteral("Recadrer"), tiret}}},
        {"textes",
         [](QWidget* p) {
             new QLabel(QStringLiteral("<b>Gras</b>"), p);
             auto* et = new QLabel(QStringLiteral("Noir & blanc"), p);
             et->move(0, 40);
             // Nothing is left once the markup is removed, so this label gives no entry, just like
             // the hidden one and the one that is 1 px wide.
             auto* vide = new QLabel(QStringLiteral("<img src=\"x\">"), p);
             vide->move(0, 80);
             auto* cache = new QLabel(QStringLiteral("caché"), p);
             cache->move(0, 120);
             // Hiding it explicitly matters: showing the parent later reveals its children except
             // those hidden this way.
             cache->hide();
             auto* minuscule = new QLabel(QStringLiteral("minuscule"), p);
             minuscule->setGeometry(0, 160, 1, 20);
         },
         {{0, 0, QStringLiteral("texte"), QStringLiteral("Gras"), tiret},
          {40, 0, QStringLiteral("texte"), QStringLiteral("Noir blanc"), tiret}}},
    };
    for (const CasControle& c : cas) {
        SCOPED_TRACE(c.nom);
        QWidget portee;
        portee.resize(600, 400);
        // The controls are added before the scope is shown, so they appear with it. A child added
        // to a window already on screen stays hidden until its own show().
        c.construire(&portee);
        portee.show();  // laid out as the tour sees its screens
        QList<EntreeInventaire> trouve = inventaireControles(&portee);
        trierParRangees(trouve);
        // Readable dump of all the entries, printed when the count is wrong, because the assertion
        // then ends the test before any entry is compared.
        QString vu;
        for (const EntreeInventaire& e : trouve)
            vu += QStringLiteral("(%1, %2) %3 | %4 | %5\n").arg(e.y).arg(e.x).arg(e.type, e.libelle, e.aide);
        // An assertion and not an expectation: the loop below reads c.attendu at the same index
        // and would run past its end if more entries were found.
        ASSERT_EQ(trouve.size(), c.attendu.size()) << vu.toStdString();
        for (qsizetype i = 0; i < trouve.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(trouve[i].type, c.attendu[i].type);
            EXPECT_EQ(trouve[i].libelle, c.attendu[i].libelle);
            EXPECT_EQ(trouve[i].aide, c.attendu[i].aide);
            EXPECT_EQ(trouve[i].y, c.attendu[i].y);
            EXPECT_EQ(trouve[i].x, c.attendu[i].x);
        }
    }
}

// Entries whose y differs by at most 6 share a row and are ordered by x; otherwise the smaller y
// goes first. So (50, 0) and (10, 6) swap, while (50, 0) and (10, 7) stay. No widget is involved,
// hence no application is needed.
TEST(RevueEcransEtat, TheRowOrderIsAFixedStableMergeSort) {
    struct Cas {
        const char* nom;
        QList<QPoint> entree;  // (x, y)
        QList<int> ordre;      // indices of the input, in the sorted order
    };
    // The chain pins the order of the merges. Sorting 0 and 1 first gives 1, 0; then 2 shares a
    // row with 1 and lies to its left, which gives 2, 1, 0. Splitting as 0 against 1 and 2 would
    // give 0, 2, 1, because 0 is compared with 2 and lies a row above. std::sort must not replace
    // the merge, as its behaviour is undefined for such a comparison.
    const Cas cas[] = {
        // 0 and 5 share a row, 5 and 10 too, 0 and 10 do not: no strict weak order.
        {"chaîne de trois", {{30, 0}, {20, 5}, {10, 10}}, {2, 1, 0}},
        {"6 px : même rangée", {{50, 0}, {10, 6}}, {1, 0}},
        {"7 px : rangées distinctes", {{50, 0}, {10, 7}}, {0, 1}},
        {"égaux dans l'ordre du parcours", {{5, 5}, {5, 5}, {5, 5}, {0, 40}}, {0, 1, 2, 3}},
        {"rangées puis colonnes", {{90, 40}, {10, 40}, {50, 0}, {0, 3}, {70, 80}}, {3, 2, 1, 0, 4}},
        {"vide", {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QList<EntreeInventaire> entrees;
        // The input index travels in the label, so the resulting order can be read back even for
        // entries at the same position.
        for (qsizetype i = 0; i < c.entree.size(); ++i)
            entrees.append(
                {c.entree[i].y(), c.entree[i].x(), QStringLiteral("texte"), QString::number(i), QStringLiteral("-")});
        trierParRangees(entrees);
        QList<int> ordre;
        for (const EntreeInventaire& e : entrees) ordre << e.libelle.toInt();
        EXPECT_EQ(ordre, c.ordre);
    }
}

TEST(RevueEcransEtat, ACaptureWritesItsTableInRowOrderWithOnePassSubstitution) {
    REVUE_APPLICATION();
    QTemporaryDir dossier;
    EtatTour etat;
    etat.dossier = dossier.path();
    auto w = fenetreMontree(400, 200);
    // Texts that look like place markers must come out untouched. With chained arg() calls, the
    // "%2" of this label could be replaced by a later argument, so the row has to be filled in one
    // pass.
    auto* droite = new QPushButton(QStringLiteral("%2 droite"), w.get());
    // Created first and 6 px lower than the other button, yet within the same row, so x decides:
    // Gauche at 10 goes before this one at 200. The label at y 60 starts a new row.
    droite->setGeometry(200, 6, 80, 24);
    auto* gauche = new QPushButton(QStringLiteral("Gauche"), w.get());
    gauche->setGeometry(10, 0, 80, 24);
    gauche->setToolTip(QStringLiteral("%1"));
    auto* bas = new QLabel(QStringLiteral("Bas"), w.get());
    bas->setGeometry(0, 60, 80, 24);
    // The window is already on screen, so each child needs its own show(); without it the
    // inventory would skip them.
    droite->show();
    gauche->show();
    bas->show();
    etat.capturer(w.get(), QStringLiteral("table"), QStringLiteral("Table"));
    const QStringList attendu{QString(),
                              QStringLiteral("## 1. Table"),
                              QString(),
                              QStringLiteral("![Table](01-table.png)"),
                              QString(),
                              QStringLiteral("| Type | Libellé tel qu'affiché | Aide au survol |"),
                              QStringLiteral("|---|---|---|"),
                              QStringLiteral("| bouton | Gauche | %1 |"),
                              QStringLiteral("| bouton | %2 droite | - |"),
                              QStringLiteral("| texte | Bas | - |")};
    EXPECT_EQ(etat.lignes, attendu);
}

TEST(RevueEcransEtat, MenuLinesShowShortcutsStatesAndDifferingHelp) {
    REVUE_APPLICATION();
    QMenu menu;
    QAction* ouvrir = menu.addAction(QStringLiteral("&Ouvrir"));
    ouvrir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* grille = menu.addAction(QStringLiteral("Grille"));
    // A checkable action that is not checked is marked "[case]", so the reader knows it can be
    // ticked. Checked, it reads "[cochée]" instead.
    grille->setCheckable(true);
    QAction* infos = menu.addAction(QStringLiteral("Infos"));
    infos->setCheckable(true);
    infos->setChecked(true);
    infos->setEnabled(false);
    menu.addSeparator();
    QAction* meme = menu.addAction(QStringLiteral("Même"));
    // Help equal to the text adds nothing and is left out; only help that differs is written after
    // the colon, as for the next action.
    meme->setToolTip(QStringLiteral("Même"));
    QAction* aide = menu.addAction(QStringLiteral("Aide"));
    aide->setToolTip(QStringLiteral("Ouvre | le\nmanuel"));
    menu.addAction(QStringLiteral("Invisible"))->setVisible(false);
    QMenu* sous = menu.addMenu(QStringLiteral("&Récents"));
    sous->addAction(QStringLiteral("a.jpg"));
    // Sub-menus are listed below their own line, each level indented by two more spaces, so
    // "b.jpg" at the third level starts after four.
    sous->addMenu(QStringLiteral("Plus"))->addAction(QStringLiteral("b.jpg"));
    const QStringList attendu{
        QStringLiteral("- Ouvrir (") + QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText) +
            QStringLiteral(")"),
        QStringLiteral("- Grille [case]"),
        QStringLiteral("- Infos [cochée] [grisée]"),
        QStringLiteral("- ---"),
        QStringLiteral("- Même"),
        QStringLiteral("- Aide\u00a0: Ouvre / le manuel"),
        QStringLiteral("- Récents"),
        QStringLiteral("  - a.jpg"),
        QStringLiteral("  - Plus"),
        QStringLiteral("    - b.jpg"),
    };
    EXPECT_EQ(lignesMenu(&menu, 0), attendu);
    // The expected list builds the shortcut with the same Qt call as a menu would, so it fits any
    // platform. This line pins the text to "Ctrl+O"; it would fail on macOS, where native text
    // uses symbols.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText), QStringLiteral("Ctrl+O"));
    // The second argument is the starting depth: 2 gives four spaces, and the nested menu then
    // gets six.
    EXPECT_EQ(lignesMenu(sous, 2), (QStringList{QStringLiteral("    - a.jpg"), QStringLiteral("    - Plus"),
                                                QStringLiteral("      - b.jpg")}));
}

TEST(RevueEcransEtat, AMenuAlreadySeenIsNeitherOpenedNorClosedNorWritten) {
    REVUE_APPLICATION();
    const auto fenetre = fenetreMontree();
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    int ouvertures = 0, fermetures = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&ouvertures] { ++ouvertures; });
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&fermetures] { ++fermetures; });
    QTemporaryDir dossier;
    EtatTour etat;
    etat.fenetre = fenetre.get();
    etat.dossier = dossier.path();
    // The set already holds the menu, so menuTexte has to return before it pops anything up.
    // Counting both signals also catches a menu that was opened and closed within the call.
    QSet<QMenu*> vus{&menu};
    etat.menuTexte(&menu, QStringLiteral("m"), QStringLiteral("Menu"), &vus);
    EXPECT_TRUE(etat.lignes.isEmpty());
    EXPECT_EQ(etat.numero, 0);
    EXPECT_EQ(ouvertures, 0);
    EXPECT_EQ(fermetures, 0);
    EXPECT_TRUE(QDir(dossier.path()).isEmpty());
}

TEST(RevueEcransEtat, AMenuAndItsFirstSubMenuAreEachPicturedAndListed) {
    REVUE_APPLICATION();
    const auto fenetre = fenetreMontree(400, 300);
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    QMenu* cache = menu.addMenu(QStringLiteral("Caché"));
    cache->addAction(QStringLiteral("rien"));
    // Hiding the action that stands for the sub-menu removes its line from the list and also keeps
    // the sub-menu from being opened for a picture.
    cache->menuAction()->setVisible(false);
    // Shown but never wider than 0 px: no entry, no number.
    menu.addMenu(QStringLiteral("Vide"));
    // Its picture takes the suffix "sous-1" although two sub-menus stand before it, as neither the
    // hidden nor the empty one uses up an index. The cleaned title "Récents / tous" goes into the
    // heading but not into the file name.
    QMenu* recents = menu.addMenu(QStringLiteral("&Récents | tous"));
    recents->addAction(QStringLiteral("a.jpg"));
    QTemporaryDir dossier;
    EtatTour etat;
    etat.fenetre = fenetre.get();
    etat.dossier = dossier.path();
    etat.delaiVisible = 400;  // the empty sub-menu never shows
    QSet<QMenu*> vus;
    etat.menuTexte(&menu, QStringLiteral("menu-fichier"), QStringLiteral("Menu « Fichier »"), &vus);
    // Actions are not child widgets, so the control scan finds nothing in a menu and writes its
    // empty sentence; the action lines then follow. "Vide" keeps its line in the list though it
    // gets no picture, and the sub-menu's own listing starts again without indentation.
    const QStringList attendu{QString(),
                              QStringLiteral("## 1. Menu « Fichier »"),
                              QString(),
                              QStringLiteral("![Menu « Fichier »](01-menu-fichier.png)"),
                              QString(),
                              QStringLiteral("(aucune commande ni texte)"),
                              QStringLiteral("- Ouvrir"),
                              QStringLiteral("- Vide"),
                              QStringLiteral("- Récents / tous"),
                              QStringLiteral("  - a.jpg"),
                              QString(),
                              QStringLiteral("## 2. Menu « Fichier » / Récents / tous"),
                              QString(),
                              QStringLiteral("![Menu « Fichier » / Récents / tous](02-menu-fichier-sous-1.png)"),
                              QString(),
                              QStringLiteral("(aucune commande ni texte)"),
                              QStringLiteral("- a.jpg")};
    EXPECT_EQ(etat.lignes, attendu);
    EXPECT_EQ(etat.numero, 2);
    EXPECT_FALSE(QImage(dossier.filePath(QStringLiteral("01-menu-fichier.png"))).isNull());
    EXPECT_FALSE(QImage(dossier.filePath(QStringLiteral("02-menu-fichier-sous-1.png"))).isNull());
    EXPECT_EQ(vus, (QSet<QMenu*>{&menu, recents}));  // the empty one never showed
    // Both popups must be closed on return, or they would keep grabbing input and cover the next
    // screen.
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(recents->isVisible());
}

TEST(RevueEcransEtat, AMenuWhosePictureIsRefusedListsNothingAfterTheRefusal) {
    REVUE_APPLICATION();
    const auto fenetre = fenetreMontree();
    QTemporaryDir dossier;
    {
        // The file is left empty: that the name exists is enough to refuse the picture, whatever
        // it contains.
        QFile existante(dossier.filePath(QStringLiteral("01-m.png")));
        ASSERT_TRUE(existante.open(QIODevice::WriteOnly));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    QMenu* sous = menu.addMenu(QStringLiteral("Récents"));
    sous->addAction(QStringLiteral("a.jpg"));
    int sousOuvertures = 0;
    QObject::connect(sous, &QMenu::aboutToShow, sous, [&sousOuvertures] { ++sousOuvertures; });
    EtatTour etat;
    etat.fenetre = fenetre.get();
    etat.dossier = dossier.path();
    testing::internal::CaptureStderr();
    etat.menuTexte(&menu, QStringLiteral("m"), QStringLiteral("Menu"));
    // The text is dropped, but the capture must still be ended, since Google Test allows only one
    // at a time and the next CaptureStderr would abort.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(etat.arrete);
    // Exactly the refusal and nothing after it: the flag has to be checked again between the
    // picture and the listing, or "- Ouvrir" would follow a heading that has no proof.
    EXPECT_EQ(etat.lignes, absente(QStringLiteral("Menu"), QStringLiteral("Écriture PNG refusée.")));
    EXPECT_EQ(sousOuvertures, 0);
    EXPECT_FALSE(menu.isVisible());
}

TEST(RevueEcransEtat, AMenuThatNeverShowsIsAMissingProofAndIsClosed) {
    REVUE_APPLICATION();
    const auto fenetre = fenetreMontree();
    QMenu vide;  // pops up 0 px wide
    QTemporaryDir dossier;
    EtatTour etat;
    etat.fenetre = fenetre.get();
    etat.dossier = dossier.path();
    etat.delaiVisible = 400;
    etat.menuTexte(&vide, QStringLiteral("m"), QStringLiteral("Menu vide"));
    // A menu has its own reason text, distinct from that of a widget that is not visible.
    EXPECT_EQ(etat.lignes, absente(QStringLiteral("Menu vide"), QStringLiteral("Menu réel non visible.")));
    // Numbers are taken only once there is something to picture, so the next capture would still
    // be number 1.
    EXPECT_EQ(etat.numero, 0);
    EXPECT_FALSE(vide.isVisible());
    EXPECT_TRUE(QDir(dossier.path()).isEmpty());
}

}  // namespace revue_ecrans_etat_test
}  // namespace vantorel
