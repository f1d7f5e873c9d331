// The Auto panel: its construction and modes, the pages and their controls,
// the settings of each mode with the saved sets, and the state display.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <functional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPointer>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ai/face_models.h"
#include "ai/image_tools.h"
#include "auto/edition_auto.h"
#include "auto/vues/panneau_auto_reglages.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {
namespace {

using essaispanneau::Contexte;

// A no-break space, kept as a constant so that it shows in the expected texts. The comparisons
// below are exact, so an ordinary space before a colon or a unit would make them fail.
const QString kNbsp = QStringLiteral("\u00a0");

// Looks a descendant up by type and object name, at any depth. A missing name is recorded as a
// failure but the null pointer is still returned, so a test that dereferences the result at once
// relies on the name existing; one that must stop cleanly adds ASSERT_NE.
template <typename T>
T* enfant(const QWidget& w, const char* nom) {
    T* t = w.findChild<T*>(QLatin1String(nom));
    EXPECT_NE(t, nullptr) << nom;
    return t;
}

// The marker keeps a missing label apart from an empty one: a check that a note's text is empty
// would otherwise pass when the label is gone.
QString texteDe(const QWidget& w, const char* nom) {
    auto* l = w.findChild<QLabel*>(QLatin1String(nom));
    return l != nullptr ? l->text() : QStringLiteral("<absent>");
}

// Every TEST_F starts from emptied settings. The panel reads them when it is built, so a test
// writes the keys it needs first, then calls panneau(), then acts on the child widgets found by
// object name and compares labels, settings and signals.
class PanneauAutoTest : public ::testing::Test {
protected:
    void SetUp() override { essaispanneau::preparer(); }
    // Without a Contexte the panel gets an empty context and so has no catalogue. With one,
    // fabriquer() hands out lambdas that hold the Contexte's address: it must stay in place and
    // outlive the panel, and a later change to its lists is what the panel reads at its next
    // recount.
    std::unique_ptr<PanneauAuto> panneau(Contexte* c = nullptr) {
        return std::make_unique<PanneauAuto>(c != nullptr ? c->fabriquer() : ContextePanneauAuto(), nullptr);
    }
};

// The first panel folds the auto sections that were stored as open and leaves a marker key. The
// second panel finds the marker and changes no section, so what the user opens afterwards stays
// open.
TEST_F(PanneauAutoTest, TheAutoSectionsFoldOnceAndKeysAddedLaterStayAsTheyAre) {
    QSettings().setValue("sections/auto-essentiel-photos", true);
    QSettings().setValue("sections/auto-tri-details", true);
    // The control: a section outside the Auto panel, which the folding must leave open.
    QSettings().setValue("sections/develop-tone", true);
    { auto p = panneau(); }
    QSettings s;
    EXPECT_FALSE(s.value("sections/auto-essentiel-photos").toBool());
    EXPECT_FALSE(s.value("sections/auto-tri-details").toBool());
    EXPECT_TRUE(s.value("sections/develop-tone").toBool());
    EXPECT_TRUE(s.value("autoModes/repliModules-2026-10-28").toBool());
    // One key the first panel did not meet and one it folded, both set to open. QSettings objects
    // on the same store share their values within the process, so the next panel sees these
    // without a sync.
    s.setValue("sections/auto-essentiel-jeux", true);
    s.setValue("sections/auto-essentiel-photos", true);
    { auto p = panneau(); }
    EXPECT_TRUE(QSettings().value("sections/auto-essentiel-jeux").toBool());
    EXPECT_TRUE(QSettings().value("sections/auto-essentiel-photos").toBool());
}

// Checks the stored mode from reading to writing: 7 is brought down to 2 and -3 up to 0, and the
// corrected value is stored back. The second half uses the identity of the settings file to tell a
// write from no write.
TEST_F(PanneauAutoTest, TheStoredModeIsClampedAndOnlyTheShownPageTakesHeight) {
    const struct {
        int stocke, attendu;
    } cas[] = {{7, 2}, {-3, 0}, {1, 1}, {0, 0}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.stocke);
        QSettings().setValue("autoModes/mode", k.stocke);
        auto p = panneau();
        EXPECT_EQ(p->modeCourant(), k.attendu);
        EXPECT_EQ(QSettings().value("autoModes/mode").toInt(), k.attendu);
        auto* pages = enfant<QStackedWidget>(*p, "autoPages");
        EXPECT_EQ(pages->currentIndex(), k.attendu);
        // Counting the checked buttons, instead of testing one, also catches two modes checked at
        // once.
        int coches = 0;
        for (const char* nom : {"autoModeCulling", "autoModeEditing", "autoModeRetouching"}) {
            auto* b = enfant<QToolButton>(*p, nom);
            coches += b->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(coches, 1);
        // A stacked widget takes its size hint from the largest of its pages. An Ignored vertical
        // policy takes a page out of that reckoning, so a tall hidden page does not stretch a
        // short shown one.
        for (int i = 0; i < pages->count(); ++i)
            EXPECT_EQ(pages->widget(i)->sizePolicy().verticalPolicy(),
                      i == k.attendu ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // A panel that opens on the stored mode leaves the settings file as it
    // is: a rewrite would replace it by a new file.
    QSettings().sync();
    // The sync just before flushes what the loop wrote, so the inode read here belongs to a
    // settled file. The last case left mode 0 stored, which is valid and needs no correction by
    // the next panel.
    const QString fichier = QSettings().fileName();
    struct stat avant {};
    ASSERT_EQ(::stat(fichier.toLocal8Bit().constData(), &avant), 0);
    auto p = panneau();
    QSettings().sync();
    struct stat apres {};
    ASSERT_EQ(::stat(fichier.toLocal8Bit().constData(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    // The counterpart of the check above: a real change of mode must give the file a new inode.
    // Without it, the equality would also pass on a system where a rewrite keeps the inode.
    enfant<QToolButton>(*p, "autoModeRetouching")->click();
    EXPECT_EQ(p->modeCourant(), PanneauAuto::Retouching);
    EXPECT_FALSE(enfant<QToolButton>(*p, "autoModeCulling")->isChecked());
    EXPECT_EQ(QSettings().value("autoModes/mode").toInt(), 2);
    QSettings().sync();
    ASSERT_EQ(::stat(fichier.toLocal8Bit().constData(), &apres), 0);
    EXPECT_NE(apres.st_ino, avant.st_ino);
}

// nomMode gives the word shown to the user and cleMode the word used in settings keys and object
// names. A change to a key would cut users off from the settings stored under it. Both return an
// empty string outside 0 to 2.
TEST_F(PanneauAutoTest, ModeNamesAndWords) {
    EXPECT_EQ(PanneauAuto::nomMode(0), "Tri");
    EXPECT_EQ(PanneauAuto::nomMode(1), "Recadrage");
    EXPECT_EQ(PanneauAuto::nomMode(2), "Rendu");
    EXPECT_EQ(PanneauAuto::cleMode(0), "culling");
    EXPECT_EQ(PanneauAuto::cleMode(1), "editing");
    EXPECT_EQ(PanneauAuto::cleMode(2), "retouching");
    EXPECT_TRUE(PanneauAuto::nomMode(3).isEmpty());
    EXPECT_TRUE(PanneauAuto::cleMode(-1).isEmpty());
}

// The label texts of the editing page's rows, in order.
QStringList textesEditing(const QWidget& page) {
    QStringList t;
    // Only labels exactly two levels below the page are kept: the label sits in a row and the row
    // in the page. A label placed elsewhere, such as autoEditingAttente, is left out and has to be
    // checked by its own name.
    for (QLabel* l : page.findChildren<QLabel*>())
        if (l->parentWidget() != nullptr && l->parentWidget()->parentWidget() == &page) t << l->text();
    return t;
}

// Whether the page of each mode is built: its widget is in the panel.
std::array<bool, 3> pagesConstruites(const PanneauAuto& p) {
    // Starts with all three at false. The inner page names are searched for because the stack
    // holds three entries from the start, built or not, so its count says nothing.
    std::array<bool, 3> b{};
    const char* const noms[3] = {"autoPageCulling", "autoPageEditing", "autoPageRetouching"};
    for (int m = 0; m < 3; ++m) b[std::size_t(m)] = p.findChild<QWidget*>(QLatin1String(noms[m])) != nullptr;
    return b;
}

// Each row starts a panel in one mode, makes one gesture and names the single page that gesture
// must add. For the first row the built pages go from {false, false, true} to {true, false, true}.
TEST_F(PanneauAutoTest, OnlyTheShownPageIsBuiltUntilAnotherIsNeeded) {
    essaisvues::CatalogueEssai cat({"a.jpg"});
    // Stored before the loop but checked after it: the late-built culling page at the end must
    // show these values, which also proves that no gesture in the table overwrote them.
    QSettings().setValue("autoModes/culling/courant", QByteArray(R"({"flou":false,"seuilSombre":9})"));
    const struct {
        const char* geste;
        int depart;
        std::function<void(PanneauAuto&)> faire;
        int page;
    } cas[] = {
        {"mode button", 2, [](PanneauAuto& p) { enfant<QToolButton>(p, "autoModeCulling")->click(); }, 0},
        {"mode chosen", 0, [](PanneauAuto& p) { p.choisirMode(PanneauAuto::Editing); }, 1},
        {"page filled", 0, [](PanneauAuto& p) { p.lireReglagesDansLaPage(PanneauAuto::Retouching); }, 2},
        {"retouching page asked", 0, [](PanneauAuto& p) { p.montrerPageRendu(); }, 2},
        {"defaults restored", 1, [](PanneauAuto& p) { ASSERT_TRUE(p.revenirAuDefaut()); }, 2},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.geste);
        QSettings().setValue("autoModes/mode", k.depart);
        Contexte c;
        // The last row needs this: revenirAuDefaut() refuses to work without a writable catalogue,
        // and the ASSERT in its lambda would fail.
        c.catalogue = cat.catalogue;
        auto p = panneau(&c);
        std::array<bool, 3> attendu{};
        attendu[std::size_t(k.depart)] = true;
        EXPECT_EQ(pagesConstruites(*p), attendu);
        auto* pages = enfant<QStackedWidget>(*p, "autoPages");
        ASSERT_EQ(pages->count(), 3);
        EXPECT_EQ(pages->currentIndex(), k.depart);
        // Mode changes elsewhere build nothing.
        p->majEtat();
        p->afficherReference();
        EXPECT_EQ(pagesConstruites(*p), attendu);

        k.faire(*p);
        attendu[std::size_t(k.page)] = true;
        EXPECT_EQ(pagesConstruites(*p), attendu);
        EXPECT_EQ(pages->count(), 3);
        // The built section takes over the index of the entry that stood for it. The count stays
        // at three, so the mode number and the page index remain the same number.
        EXPECT_EQ(pages->widget(k.page)->objectName(), "autoSection-" + PanneauAuto::cleMode(k.page));
        // Compared with the panel's own mode and not with k.page, because a gesture may fill a
        // page without the table claiming that it becomes the shown one.
        EXPECT_EQ(pages->currentIndex(), int(p->modeCourant()));
        for (int i = 0; i < pages->count(); ++i)
            EXPECT_EQ(pages->widget(i)->sizePolicy().verticalPolicy(),
                      i == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // A page built late holds the stored settings and writes its changes.
    QSettings().setValue("autoModes/mode", 2);
    auto p = panneau();
    enfant<QToolButton>(*p, "autoModeCulling")->click();
    EXPECT_FALSE(enfant<QCheckBox>(*p, "autoCritereFlou")->isChecked());
    // The blur slider follows its tick box: with "flou" stored as false it must be disabled from
    // the moment the page is built, not only after a click.
    EXPECT_FALSE(enfant<QSlider>(*p, "autoSensFlou")->isEnabled());
    EXPECT_EQ(enfant<QSlider>(*p, "autoSeuilSombre")->value(), 9);
    // Moving a slider writes the mode's current settings at once; there is no separate save step
    // to call before reading them back on the next line.
    enfant<QSlider>(*p, "autoSeuilSombre")->setValue(12);
    EXPECT_EQ(reglagesCourantsModeAuto("culling").value("seuilSombre").toInt(), 12);
    // The summary lists the ticked criteria only. Blur is off in the stored settings, so three of
    // the four appear.
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-culling")->summary(),
              "Yeux fermés · Exposition ratée · Rafales et quasi-doublons");
}

// A mode given while its page is not built must be kept, not used to build the page early. The
// page made later by choisirMode() then has to come from this mode and not from the placeholder.
TEST_F(PanneauAutoTest, AnEditingModeSetBeforeItsPageIsShownIsTheOneItShows) {
    auto p = panneau();
    ModeEditing m;
    m.reglagesParDefaut = QJsonObject{{"format", "1/1"}};
    m.resume = [](const QJsonObject& o) {
        // Each pair becomes one row of two labels, name then value, so this single pair is read
        // back as the two texts "Format" and "1/1".
        return QList<std::pair<QString, QString>>{{"Format", o.value("format").toString()}};
    };
    m.calculer = [](const PhotoRecord&, const QJsonObject&, engine::DevelopParams*) { return true; };
    p->setModeEditing(std::move(m));
    EXPECT_EQ(pagesConstruites(*p), (std::array<bool, 3>{true, false, false}));
    p->choisirMode(PanneauAuto::Editing);
    auto* page = enfant<QWidget>(*p, "autoPageEditing");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(textesEditing(*page), QStringList({"Format", "1/1"}));
    EXPECT_EQ(page->findChild<QLabel*>("autoEditingAttente"), nullptr);
}

// Covers the other order: the placeholder page is already built and shown when the real mode
// arrives, so it has to be swapped under the user without moving the current index or changing the
// number of pages.
TEST_F(PanneauAutoTest, ThePlaceholderEditingPageIsReadOnlyAndAReplacedModeKeepsIndexOne) {
    QSettings().setValue("autoModes/mode", 1);
    auto p = panneau();
    auto* pages = enfant<QStackedWidget>(*p, "autoPages");
    auto* page = enfant<QWidget>(*p, "autoPageEditing");
    // Three pairs give six labels, in row order. The notice checked next is not among them, as it
    // does not sit in a row.
    EXPECT_EQ(textesEditing(*page), QStringList({"Format", "4/5", "Ligne des yeux", "au tiers haut",
                                                 "Redresser l'horizon", "oui"}));
    EXPECT_EQ(texteDe(*p, "autoEditingAttente"),
              "Recadrage automatique branché à l'intégration" + kNbsp + ": réglages en lecture seule.");
    auto* section = enfant<CollapsibleSection>(*p, "autoSection-editing");
    // The same pairs in one line: " · " joins a name to its value and " / " separates the pairs.
    EXPECT_EQ(section->summary(), "Format · 4/5 / Ligne des yeux · au tiers haut / Redresser l'horizon · oui");
    EXPECT_EQ(p->raisonInactif(), "Auto" + kNbsp + ": ouvrez d'abord un catalogue.");

    ModeEditing m;
    m.reglagesParDefaut = QJsonObject{{"format", "1/1"}};
    m.resume = [](const QJsonObject& o) {
        return QList<std::pair<QString, QString>>{{"Format", o.value("format").toString()}};
    };
    m.calculer = [](const PhotoRecord&, const QJsonObject&, engine::DevelopParams*) { return true; };
    m.titre = "Essai";
    // The new section must be in place at index 1 when this call returns, since the checks below
    // run without the event loop. The mode is moved from, so m is not read again.
    p->setModeEditing(std::move(m));
    QWidget* neuve = pages->widget(1);
    ASSERT_NE(neuve, nullptr);
    EXPECT_EQ(neuve->objectName(), "autoSection-editing");
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->currentWidget(), neuve);
    EXPECT_EQ(pages->count(), 3);
    EXPECT_EQ(p->reglagesEditingCourants().value("format").toString(), "1/1");
    auto* pageNeuve = neuve->findChild<QWidget*>("autoPageEditing");
    ASSERT_NE(pageNeuve, nullptr);
    EXPECT_EQ(textesEditing(*pageNeuve), QStringList({"Format", "1/1"}));
    for (QLabel* l : pageNeuve->findChildren<QLabel*>()) EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(pageNeuve->findChild<QLabel*>("autoEditingAttente"), nullptr);
    // The former page goes with the event loop.
    QPointer<QWidget> ancienne = section;
    // The QPointer above is taken after the swap, which relies on the former section still being
    // alive at that point: its deletion is deferred. The pointer turns null when the widget is
    // destroyed, and the deadline keeps a leaked page from hanging the test.
    const QDeadlineTimer limite(5000);
    while (!ancienne.isNull() && !limite.hasExpired()) {
        // Deferred deletions are delivered by hand, because processEvents() called outside a
        // running event loop leaves them in the queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(ancienne.isNull());
}

// The values sit on both sides of each change of word: 33 and 34 separate the first two, 66 and 67
// the last two. An off-by-one in a limit shows up in exactly one row.
TEST_F(PanneauAutoTest, TheCullingControlsReadTheirValues) {
    auto p = panneau();
    const struct {
        const char* curseur;
        int valeur;
        QString texte;
    } cas[] = {
        {"autoSensFlou", 33, "indulgent"},       {"autoSensFlou", 34, "modéré"},
        {"autoSensYeux", 66, "modéré"},          {"autoSensYeux", 67, "strict"},
        {"autoRessemblance", 33, "quasi identiques"}, {"autoRessemblance", 50, "proches"},
        {"autoRessemblance", 67, "larges"},      {"autoEcartRafale", 1, "1" + kNbsp + "s"},
        {"autoEcartRafale", 30, "30" + kNbsp + "s"}, {"autoSeuilSombre", 3, "3" + kNbsp + "%"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.curseur) + " " + std::to_string(k.valeur));
        auto* s = enfant<QSlider>(*p, k.curseur);
        s->setValue(k.valeur);
        // A slider's reading is a label named after the slider with "Valeur" added; the table
        // depends on that naming. The temporary string lives until the end of the full expression,
        // so the pointer from c_str() is valid during the call.
        EXPECT_EQ(texteDe(*p, (std::string(k.curseur) + "Valeur").c_str()), k.texte);
    }
    EXPECT_EQ(enfant<QSlider>(*p, "autoEcartRafale")->minimum(), 1);
}

// One step of the slider is 50 K, so its ends at 30 and -30 read 30 x 50 = 1500 K either way. Zero
// reads as a word and not as "0 K".
TEST_F(PanneauAutoTest, TheWarmthSliderShowsTheCameraAtZeroAndFifteenHundredKelvinsAtItsEnds) {
    auto p = panneau();
    p->choisirMode(PanneauAuto::Retouching);
    auto* s = enfant<QSlider>(*p, "autoRetoucheChaleur");
    EXPECT_EQ(s->minimum(), -30);
    EXPECT_EQ(s->maximum(), 30);
    s->setValue(0);
    EXPECT_EQ(texteDe(*p, "autoRetoucheChaleurValeur"), "boîtier");
    s->setValue(30);
    EXPECT_EQ(texteDe(*p, "autoRetoucheChaleurValeur"), "+1" + kNbsp + "500" + kNbsp + "K");
    s->setValue(-30);
    // The negative value uses the true minus sign U+2212, not a hyphen, and a no-break space both
    // between the thousands and before the unit.
    EXPECT_EQ(texteDe(*p, "autoRetoucheChaleurValeur"), QString::fromUtf8("\u22121") + kNbsp + "500" + kNbsp + "K");
}

// Works in both directions: a chosen severity sets the blur, eyes and similarity sliders to one
// value, and the three values read together decide which severity the list displays.
TEST_F(PanneauAutoTest, SeverityPresetsMoveTheThreeSensitivitiesOnly) {
    auto p = panneau();
    QSignalSpy sensibilite(p.get(), &PanneauAuto::sensibiliteCullingChanged);
    auto* severite = enfant<QComboBox>(*p, "autoSeverite");
    EXPECT_EQ(severite->currentText(), "Modérée");
    enfant<QSlider>(*p, "autoSeuilSombre")->setValue(12);
    // activated is the signal of a user's choice, which setCurrentIndex() does not send, so it is
    // emitted by hand. Emitting it does not move the list's own index: the "Stricte" checked below
    // was therefore put there by the panel.
    emit severite->activated(2);
    for (const char* nom : {"autoSensFlou", "autoSensYeux", "autoRessemblance"})
        EXPECT_EQ(enfant<QSlider>(*p, nom)->value(), 75) << nom;
    EXPECT_EQ(enfant<QSlider>(*p, "autoSeuilSombre")->value(), 12);
    // Still at its default of 25. Like the dark threshold set to 12 above, it is outside the reach
    // of the severity.
    EXPECT_EQ(enfant<QSlider>(*p, "autoSeuilBrule")->value(), 25);
    const QJsonObject stocke = reglagesCourantsModeAuto("culling");
    EXPECT_EQ(stocke.value("sensibiliteFlou").toInt(), 75);
    EXPECT_EQ(stocke.value("ressemblance").toInt(), 75);
    EXPECT_EQ(stocke.value("seuilSombre").toInt(), 12);
    // Only the fact of a signal is required, not a number, since one severity moves several
    // sliders.
    EXPECT_GT(sensibilite.count(), 0);
    EXPECT_EQ(severite->currentText(), "Stricte");

    auto* details = enfant<CollapsibleSection>(*p, "autoSeuilsDetails");
    details->setExpandedSansPersister(false);
    // Index 3 is the custom entry. It has no values of its own: it opens the details so that the
    // user can set them, and leaves the sliders at the 75 from before. The section is folded first
    // so that the opening can be seen.
    emit severite->activated(3);
    EXPECT_TRUE(details->isExpanded());
    EXPECT_EQ(enfant<QSlider>(*p, "autoSensFlou")->value(), 75);

    // A named severity needs all three values equal and equal to one of its levels. 50, 50, 75
    // fails on the first point and 100, 100, 100 on the second, so both read as custom.
    const struct {
        int flou, yeux, ressemblance;
        QString attendu;
    } cas[] = {{50, 50, 50, "Modérée"}, {25, 25, 25, "Souple"}, {50, 50, 75, "Personnalisée"},
               {50, 50, 60, "Personnalisée"}, {100, 100, 100, "Personnalisée"}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.attendu.toStdString());
        QJsonObject o = reglagesCourantsModeAuto("culling");
        o["sensibiliteFlou"] = k.flou;
        o["sensibiliteYeux"] = k.yeux;
        o["ressemblance"] = k.ressemblance;
        // The settings are changed behind the panel's back. Choosing mode 0 again, although it is
        // already current, makes the page read them again.
        QSettings().setValue("autoModes/culling/courant", QJsonDocument(o).toJson(QJsonDocument::Compact));
        p->choisirMode(0);
        EXPECT_EQ(severite->currentText(), k.attendu);
        EXPECT_EQ(details->summary(), k.attendu);
    }
}

// Putting values into widgets raises the same change signals as a user does. If they were not held
// back during filling, the short stored object would come back completed with defaults, so it is
// compared byte for byte.
TEST_F(PanneauAutoTest, FillingAPageWritesNothing) {
    QSettings().setValue("autoModes/culling/courant", QByteArray(R"({"flou":false,"seuilSombre":9})"));
    QSettings().setValue("auto/preset", "Doux");
    auto p = panneau();
    QSignalSpy sensibilite(p.get(), &PanneauAuto::sensibiliteCullingChanged);
    p->lireReglagesDansLaPage(0);
    p->lireReglagesDansLaPage(2);
    EXPECT_EQ(QSettings().value("autoModes/culling/courant").toByteArray(), QByteArray(R"({"flou":false,"seuilSombre":9})"));
    // The retouching page is filled from auto/preset, yet it must not create a current-settings
    // object of its own as a side effect.
    EXPECT_FALSE(QSettings().contains("autoModes/retouching/courant"));
    EXPECT_EQ(sensibilite.count(), 0);
    EXPECT_FALSE(enfant<QCheckBox>(*p, "autoCritereFlou")->isChecked());
    EXPECT_FALSE(enfant<QSlider>(*p, "autoSensFlou")->isEnabled());
    EXPECT_EQ(enfant<QSlider>(*p, "autoSeuilSombre")->value(), 9);
}

// Follows one mode's saved sets through saving, listing, replacing and choosing, and checks each
// time which name the list displays.
TEST_F(PanneauAutoTest, SetNamesAreEncodedTrimmedListedBackAndReplaced) {
    Contexte c;
    auto p = panneau(&c);
    const QString nom = QString::fromUtf8("Mariage / été");
    ASSERT_TRUE(p->enregistrerJeu(nom));
    // A slash separates groups in a settings key, so a name is percent-encoded in UTF-8: the slash
    // becomes %2F, a space %20 and é the two bytes %C3%A9. jeux() must decode it to the very same
    // name.
    EXPECT_TRUE(QSettings().contains("autoModes/culling/jeux/Mariage%20%2F%20%C3%A9t%C3%A9"));
    EXPECT_EQ(cleJeu("culling", nom), "autoModes/culling/jeux/Mariage%20%2F%20%C3%A9t%C3%A9");
    EXPECT_EQ(p->jeux(), QStringList({nom}));
    EXPECT_EQ(c.messages.value(0), QString::fromUtf8("Réglages Tri enregistrés sous «\u00a0Mariage / été\u00a0»"));

    // A name made of spaces is empty once trimmed and is refused. The size check makes sure
    // nothing was stored on the way to the refusal.
    EXPECT_FALSE(p->enregistrerJeu("   "));
    EXPECT_EQ(p->jeux().size(), 1);
    ASSERT_TRUE(p->enregistrerJeu("  Bal  "));
    EXPECT_TRUE(p->jeux().contains("Bal"));
    auto* combo = enfant<QComboBox>(*p, "autoJeux");
    EXPECT_EQ(combo->currentText(), "Bal");
    EXPECT_TRUE(enfant<QPushButton>(*p, "autoJeuSupprimer")->isEnabled());

    // Touching a control detaches the page from the chosen set: the list goes back to the current
    // settings and the stored "Bal" keeps its 25. Only saving under the same name, below, brings
    // it to 60, and it replaces the set without adding a second entry.
    enfant<QSlider>(*p, "autoSeuilBrule")->setValue(60);
    EXPECT_EQ(combo->currentText(), "Réglages courants");
    EXPECT_EQ(lireObjetJsonReglage(cleJeu("culling", "Bal")).value("seuilBrule").toInt(), 25);
    ASSERT_TRUE(p->enregistrerJeu("Bal"));
    EXPECT_EQ(lireObjetJsonReglage(cleJeu("culling", "Bal")).value("seuilBrule").toInt(), 60);
    EXPECT_EQ(p->jeux().count("Bal"), 1);

    ASSERT_TRUE(p->choisirJeu(nom));
    EXPECT_EQ(combo->currentText(), nom);
    EXPECT_EQ(enfant<QSlider>(*p, "autoSeuilBrule")->value(), 25);
    // Names are matched with their case: "Bal" exists, "bal" does not.
    EXPECT_FALSE(p->choisirJeu("bal"));
    // Choosing the mode drops the link to the set chosen above, even though the values may still
    // be the same.
    p->choisirMode(0);
    EXPECT_EQ(combo->currentText(), "Réglages courants");
}

// A set is stored complete even when the current settings are partial: one stored key gives ten,
// with ecartRafale filled in at its default of 2. A set therefore does not change its meaning if a
// default changes later.
TEST_F(PanneauAutoTest, CullingSetsHoldTenKeysAndRetouchingSetsThree) {
    QSettings().setValue("autoModes/culling/courant", QByteArray(R"({"flou":false})"));
    auto p = panneau();
    ASSERT_TRUE(p->enregistrerJeu("tri"));
    const QJsonObject tri = lireObjetJsonReglage(cleJeu("culling", "tri"));
    EXPECT_EQ(tri.keys().size(), 10);
    // The fallback is true on purpose, so a missing key fails the check instead of passing as
    // false.
    EXPECT_FALSE(tri.value("flou").toBool(true));
    EXPECT_EQ(tri.value("ecartRafale").toInt(), 2);
    p->choisirMode(2);
    ASSERT_TRUE(p->enregistrerJeu("rendu"));
    QStringList cles = lireObjetJsonReglage(cleJeu("retouching", "rendu")).keys();
    cles.sort();
    EXPECT_EQ(cles, QStringList({"balance", "chaleurKelvins", "preset"}));
    // Sets belong to a mode: "tri", saved in culling mode, is not listed here.
    EXPECT_EQ(p->jeux(), QStringList({"rendu"}));
}

// Sets up two entries that look alike: a raw key whose slash makes a subgroup, and a set really
// named "a/b", stored as a%2Fb. The methods must reach the second only, whatever name they are
// given.
TEST_F(PanneauAutoTest, NamesFromOutsideNeverReachARawKey) {
    auto p = panneau();
    QSettings().setValue("autoModes/culling/jeux/a/b", QByteArray(R"({"flou":false})"));
    EXPECT_FALSE(p->jeux().contains("a/b"));
    EXPECT_FALSE(p->choisirJeu("a/b"));
    EXPECT_FALSE(p->supprimerJeu("a/b"));
    EXPECT_TRUE(QSettings().contains("autoModes/culling/jeux/a/b"));

    ASSERT_TRUE(p->enregistrerJeu("a/b"));
    ASSERT_TRUE(p->enregistrerJeu(".."));
    EXPECT_TRUE(QSettings().contains("autoModes/culling/jeux/a%2Fb"));
    QStringList listes = p->jeux();
    listes.sort();
    EXPECT_EQ(listes, QStringList({"..", "a/b"}));
    ASSERT_TRUE(p->choisirJeu("a/b"));
    // Tells the two entries apart: the raw one holds "flou" as false, while the saved set took the
    // default, true. A ticked box proves that the encoded key was read.
    EXPECT_TRUE(enfant<QCheckBox>(*p, "autoCritereFlou")->isChecked());
    EXPECT_FALSE(p->choisirJeu("../.."));
    // The set ".." exists at this point, but a name is taken as plain text: its encoded spelling
    // is not a second way to reach it.
    EXPECT_FALSE(p->choisirJeu("%2E%2E"));
    ASSERT_TRUE(p->supprimerJeu(".."));
    EXPECT_EQ(p->jeux(), QStringList({"a/b"}));
    // Deleting ".." must take away that one set. Read as a path it would climb out of the group,
    // so the neighbours and the current settings are checked as well.
    EXPECT_TRUE(QSettings().contains("autoModes/culling/jeux/a/b"));
    EXPECT_TRUE(QSettings().contains("autoModes/culling/courant"));
    // With an empty name the key would end at the group that holds the mode's sets, so the
    // deletion has to be refused.
    EXPECT_FALSE(p->supprimerJeu(""));
}

// Runs `geste` and, from inside the dialog it may open, `dansLaBoite` on the
// message box; returns whether one opened.
bool avecBoite(const std::function<void()>& geste, const std::function<void(QMessageBox*)>& dansLaBoite) {
    bool ouverte = false;
    // Queued before the gesture, because a modal dialog blocks geste() until it closes. The
    // zero-delay timer then fires inside the dialog's own event loop, the one moment when the box
    // can be driven.
    QTimer::singleShot(0, [&] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ouverte = true;
            dansLaBoite(b);
        }
    });
    geste();
    // When no box opened, the timer is still pending and its lambda refers to locals of this
    // function. It has to run here, before they go out of scope.
    QCoreApplication::processEvents();
    return ouverte;
}

TEST_F(PanneauAutoTest, DeletingASetAsksFirstAndEscapeKeepsIt) {
    auto p = panneau();
    auto* supprimer = enfant<QPushButton>(*p, "autoJeuSupprimer");
    EXPECT_FALSE(supprimer->isEnabled());
    // Enabled by force while no set is chosen, to reach the click handler itself: it must open no
    // box even when the button's state fails to protect it. The reject() is there so that an
    // unexpected box cannot block the test.
    supprimer->setEnabled(true);
    EXPECT_FALSE(avecBoite([&] { supprimer->click(); }, [](QMessageBox* b) { b->reject(); }));

    ASSERT_TRUE(p->enregistrerJeu("x"));
    ASSERT_TRUE(supprimer->isEnabled());
    QString texte, nom;
    EXPECT_TRUE(avecBoite([&] { supprimer->click(); },
                          [&](QMessageBox* b) {
                              texte = b->text();
                              nom = b->objectName();
                              QTest::keyClick(b, Qt::Key_Escape);
                          }));
    EXPECT_EQ(nom, "autoJeuSupprimerConfirmation");
    EXPECT_EQ(texte, QString::fromUtf8("Supprimer le jeu «\u00a0x\u00a0»\u00a0? Cette action ne peut pas être annulée."));
    EXPECT_EQ(p->jeux(), QStringList({"x"}));
    EXPECT_TRUE(avecBoite([&] { supprimer->click(); },
                          [](QMessageBox* b) {
                              // The button is found by its text, so this also fixes the wording.
                              // If no button matched, the box would stay open and the gesture
                              // would not return.
                              for (QAbstractButton* bouton : b->buttons())
                                  if (bouton->text() == "Supprimer") bouton->click();
                          }));
    EXPECT_TRUE(p->jeux().isEmpty());
    EXPECT_EQ(enfant<QComboBox>(*p, "autoJeux")->currentText(), "Réglages courants");
}

// A stored preset name with no matching entry must not be lost or silently replaced: it is added
// as the last entry and stays selected. The warmth row belongs to balance 2 alone.
TEST_F(PanneauAutoTest, TheRetouchingPageShowsTheStoredPresetAndTheWarmthRowForBalanceTwo) {
    QSettings().setValue("auto/preset", "Preset disparu");
    QSettings().setValue("auto/balance", 2);
    QSettings().setValue("auto/chaleurKelvins", 300);
    QSettings().setValue("autoModes/mode", 2);
    auto p = panneau();
    auto* preset = enfant<QComboBox>(*p, "autoRetouchePreset");
    EXPECT_EQ(preset->itemText(0), "Aucun preset");
    EXPECT_EQ(preset->itemText(1), "Par défaut" + kNbsp + ": " + libellePresetDefaut());
    // The text is for the reader and the item data is what gets stored. For the default preset the
    // two differ, so code must compare the data.
    EXPECT_EQ(preset->itemData(1).toString(), kPresetAutoDefaut);
    EXPECT_EQ(preset->currentText(), "Preset disparu");
    EXPECT_EQ(preset->currentData().toString(), "Preset disparu");
    EXPECT_EQ(preset->currentIndex(), preset->count() - 1);
    // 300 K at 50 K a step puts the slider at 6.
    EXPECT_EQ(enfant<QSlider>(*p, "autoRetoucheChaleur")->value(), 6);
    // isHidden() is used because the panel is not shown in this test: isVisible() would be false
    // for every child, while isHidden() tells whether this row itself was hidden.
    EXPECT_FALSE(enfant<QWidget>(*p, "autoRetoucheLigneChaleur")->isHidden());
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-retouching")->summary(),
              "Preset disparu · Boîtier ajusté · +300" + kNbsp + "K");

    auto* balance = enfant<QComboBox>(*p, "autoRetoucheBalance");
    // Two steps stand for one user choice: the first moves the list, the second sends the signal
    // that makes the panel store the value and refresh the row and the summary.
    balance->setCurrentIndex(1);
    emit balance->activated(1);
    EXPECT_TRUE(enfant<QWidget>(*p, "autoRetoucheLigneChaleur")->isHidden());
    EXPECT_EQ(QSettings().value("auto/balance").toInt(), 1);
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-retouching")->summary(), "Preset disparu · Automatique");

    preset->setCurrentIndex(0);
    emit preset->activated(0);
    EXPECT_EQ(QSettings().value("auto/preset").toString(), "");
    EXPECT_EQ(reglagesCourantsModeAuto("retouching").value("preset").toString(), "");
}

// Runs the same call twice on the same stored reference, first through a read-only catalogue and
// then through a writable one. The refusal must come before any change, or the settings and the
// reference would end up half reset.
TEST_F(PanneauAutoTest, ReturningToTheDefaultsNeedsAWritableCatalogueAndNamesThePresetSet) {
    essaisvues::CatalogueEssai cat({"a.jpg"});
    ASSERT_TRUE(cat.catalogue);
    const QString chemin = QString::fromStdString(cat.cheminCatalogue());
    ReferenceAuto ref;
    ref.valide = true;
    ref.photoId = cat.ids[0];
    ref.nomFichier = "a.jpg";
    ref.reglages = QString::fromStdString(engine::toJson(engine::DevelopParams{}));
    ref.medianeNeutre = 0.4;
    ASSERT_TRUE(ref.enregistrer(chemin));
    ASSERT_TRUE(ReferenceAuto::charger(chemin).valide);
    QSettings().setValue("auto/preset", "Doux");
    QSettings().setValue("auto/balance", 1);

    // A second connection to the same catalogue file, so the reference stored for that path is
    // visible here too.
    Contexte lecture;
    lecture.catalogue = Catalog::openReadOnly(cat.cheminCatalogue());
    ASSERT_TRUE(lecture.catalogue);
    {
        auto p = panneau(&lecture);
        QSignalSpy defaut(p.get(), &PanneauAuto::defautRetabli);
        EXPECT_FALSE(p->revenirAuDefaut());
        EXPECT_EQ(defaut.count(), 0);
        EXPECT_EQ(QSettings().value("auto/preset").toString(), "Doux");
        EXPECT_EQ(QSettings().value("auto/balance").toInt(), 1);
        EXPECT_TRUE(ReferenceAuto::charger(chemin).valide);
        p->choisirMode(2);
        // A valid reference takes precedence: the summary names its photo and not the stored
        // preset "Doux".
        EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-retouching")->summary(), "Référence" + kNbsp + ": a.jpg");
        EXPECT_EQ(p->raisonInactif(), "Auto" + kNbsp + ": le catalogue est en lecture seule.");
    }
    Contexte ecriture;
    ecriture.catalogue = cat.catalogue;
    auto p = panneau(&ecriture);
    QSignalSpy defaut(p.get(), &PanneauAuto::defautRetabli);
    // On success the reference is cleared, the preset and the balance return to their defaults,
    // and one signal and one message report it. The preset controls reappear, since the preset is
    // the source again.
    ASSERT_TRUE(p->revenirAuDefaut());
    EXPECT_EQ(defaut.count(), 1);
    EXPECT_FALSE(ReferenceAuto::charger(chemin).valide);
    EXPECT_EQ(QSettings().value("auto/preset").toString(), kPresetAutoDefaut);
    EXPECT_EQ(QSettings().value("auto/balance").toInt(), 0);
    ASSERT_FALSE(ecriture.messages.isEmpty());
    EXPECT_EQ(ecriture.messages.last(), "Auto par défaut" + kNbsp + ": preset «" + kNbsp + libellePresetDefaut() +
                                            kNbsp + "», posemètre, balance du boîtier.");
    // The message was built with the label, so this holds only while the label contains the
    // preset's stored name.
    EXPECT_TRUE(ecriture.messages.last().contains(kPresetAutoDefaut));
    EXPECT_TRUE(enfant<QToolButton>(*p, "autoRevenirDefaut")->toolTip().contains("«" + kNbsp + libellePresetDefaut() + kNbsp + "»"));
    EXPECT_TRUE(enfant<QToolButton>(*p, "autoSourcePreset")->toolTip().contains(libellePresetDefaut()));
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-retouching")->summary(),
              libellePresetDefaut() + " · Boîtier");
    EXPECT_FALSE(enfant<QWidget>(*p, "autoControlesPreset")->isHidden());
}

TEST_F(PanneauAutoTest, TheApplyButtonCountsTheScopeAndGivesItsReason) {
    essaisvues::CatalogueEssai cat({"a.jpg", "b.jpg", "c.jpg"});
    Contexte c;
    c.catalogue = cat.catalogue;
    auto p = panneau(&c);
    auto* appliquer = enfant<QPushButton>(*p, "autoAppliquerLot");
    auto* portee = enfant<QComboBox>(*p, "autoPortee");
    // Scope 0 takes the selection, 1 the displayed photos and 2 the last import. The import list
    // stays empty throughout, so the third row has no target in spite of its selection: a scope
    // does not fall back on another.
    const struct {
        int portee;
        QList<qint64> selection, affichees;
        QString texte, raison;
        int cible;
    } cas[] = {
        {1, {}, {}, "Appliquer", "Aucune photo affichée dans la grille.", 0},
        {0, {}, {cat.ids[0]}, "Appliquer",
         "Aucune photo sélectionnée" + kNbsp +
             ": sélectionnez des photos dans la grille, ou choisissez la portée «" + kNbsp + "Photos affichées" +
             kNbsp + "».",
         0},
        {2, {cat.ids[0]}, {}, "Appliquer", "Aucune séance d'import récente" + kNbsp + ": choisissez une autre portée.",
         0},
        {0, {cat.ids[0]}, {}, "Appliquer à 1 photo", "", 1},
        {1, {}, {cat.ids[0], cat.ids[1], cat.ids[2]}, "Appliquer à 3 photos", "", 3},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.texte.toStdString() + " " + std::to_string(k.portee));
        c.selection = k.selection;
        c.affichees = k.affichees;
        portee->setCurrentIndex(k.portee);
        // The context gives the lists only when asked, so after changing them the panel has to be
        // told to count again.
        p->majCompte();
        EXPECT_EQ(appliquer->text(), k.texte);
        EXPECT_EQ(p->raisonInactif(), k.raison);
        // Culling mode: the button is usable exactly when there is no reason.
        EXPECT_EQ(appliquer->isEnabled(), k.raison.isEmpty());
        EXPECT_EQ(appliquer->toolTip(), k.raison.isEmpty() ? "Applique le mode à la portée indiquée ci-dessus." : k.raison);
        EXPECT_EQ(appliquer->property("applicationPossible").toBool(), k.raison.isEmpty());
        EXPECT_EQ(p->cible().size(), k.cible);
        EXPECT_EQ(p->nombreDansLaPortee(), k.cible);
    }
    // The last row is still in force here: scope 1 with three displayed photos.
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSectionPhotos")->summary(), "3 photos · Photos affichées");
    EXPECT_EQ(texteDe(*p, "autoResumePied"), "3 photos");
    EXPECT_EQ(texteDe(*p, "autoProtectionPied"), "Retouches manuelles remplaçables");
    enfant<QCheckBox>(*p, "autoProtegerRetouches")->setChecked(true);
    EXPECT_EQ(texteDe(*p, "autoProtectionPied"), "Retouches manuelles préservées");
    p->choisirMode(1);
    // The three photos are still in scope, so the reason comes from the mode itself: no editing
    // mode was set on this panel.
    EXPECT_EQ(p->raisonInactif(), "Le recadrage automatique n'est pas disponible dans cette version.");
}

TEST(PanneauAutoRaison, TheFirstMatchingConditionGivesTheReason) {
    essaispanneau::preparer();
    const QString lecture = "Auto" + kNbsp + ": le catalogue est en lecture seule.";
    const QString calage = QString::fromUtf8("Calage de l\u2019Auto sur la référence en cours…");
    // The order of the reasons is what matters. The fourth row is both read-only and without an
    // editing mode, and gets the read-only text; the fifth lifts the first obstacle and uncovers
    // the second. The first two rows differ in their first field only, which is enough to silence
    // the calibration text.
    const struct {
        EntreesRaison e;
        QString attendu;
    } cas[] = {
        {{true, true, false, false, true, 0, true}, ""},
        {{false, true, false, false, true, 0, true}, calage},
        {{false, false, false, false, false, 0, false}, "Auto" + kNbsp + ": ouvrez d'abord un catalogue."},
        {{false, false, true, false, true, 0, false}, lecture},
        {{false, false, true, true, true, 0, false}, "Le recadrage automatique n'est pas disponible dans cette version."},
        {{false, false, true, true, false, 1, false}, ""},
        {{false, false, true, true, false, 1, true}, "Aucune photo affichée dans la grille."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.attendu.toStdString());
        EXPECT_EQ(raisonInactifPour(k.e), k.attendu);
    }
    // A calibration without a pass: the progress help keeps its straight apostrophe.
    EXPECT_EQ(aideProgression(false, true, "Rendu 2/9"), "Calage de l'Auto…");
    // With the first flag set, the given text comes back as it is even if the second is set too.
    // With neither, there is no calibration line to show.
    EXPECT_EQ(aideProgression(true, true, "Rendu 2/9"), "Rendu 2/9");
    EXPECT_EQ(aideProgression(false, false, QString()), QString());
}

TEST(PanneauAutoAnnulation, TheUndoTargetIsTheTopRecordOfTheMode) {
    const QList<EcritureAuto> une = {{1, "{}", "{\"v\":1}"}};
    // Three earlier passes, at indices 0 to 2, for modes 1, 2 and 2; the last one wrote nothing.
    const QList<PassagePrecedent> passages = {{1, une}, {2, une}, {2, {}}};
    // The current pass counts as lying on top of the list, at index passages.size(): 3 when it is
    // valid, has writings and belongs to the mode. Otherwise the search goes down the list and
    // skips passes without writings, so mode 2 gives 1 and not 2, and mode 1 gives 0 when the
    // current pass is invalid or empty. -1 means nothing to undo.
    const struct {
        int mode;
        QList<PassagePrecedent> passages;
        QList<EcritureAuto> ecritures;
        int modeDernier;
        bool valide;
        int attendu;
    } cas[] = {
        {0, passages, une, 0, true, -1}, {1, passages, une, 1, true, 3}, {2, passages, une, 1, true, 1},
        {1, passages, une, 1, false, 0}, {1, passages, {}, 1, true, 0},  {2, {}, {}, 2, true, -1},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.attendu);
        EXPECT_EQ(dernierLotPour(k.mode, k.passages, k.ecritures, k.modeDernier, k.valide), k.attendu);
    }
}

TEST_F(PanneauAutoTest, NoCriterionTickedReadsAsSuch) {
    auto p = panneau();
    for (const char* nom : {"autoCritereFlou", "autoCritereYeux", "autoCritereExpo", "autoCritereRafales"})
        enfant<QCheckBox>(*p, nom)->setChecked(false);
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-culling")->summary(), "Aucun critère actif");
    enfant<QCheckBox>(*p, "autoCritereYeux")->setChecked(true);
    enfant<QCheckBox>(*p, "autoCritereRafales")->setChecked(true);
    EXPECT_EQ(enfant<CollapsibleSection>(*p, "autoSection-culling")->summary(),
              "Yeux fermés · Rafales et quasi-doublons");
    // Each group of sliders follows its own tick box: exposure is still unticked, while bursts
    // were ticked just above.
    EXPECT_FALSE(enfant<QSlider>(*p, "autoSeuilSombre")->isEnabled());
    EXPECT_TRUE(enfant<QSlider>(*p, "autoEcartRafale")->isEnabled());
}

// An empty models folder brings the note up; a detector given to the panel removes the need for
// it. majEtat() is called after each change because it is what looks at the models again.
TEST_F(PanneauAutoTest, TheEyesNoteFollowsTheModels) {
    QTemporaryDir vide;
    auto p = panneau();
    p->setRacineModeles(vide.path());
    p->majEtat();
    EXPECT_FALSE(enfant<QLabel>(*p, "autoNoteYeux")->isHidden());
    EXPECT_EQ(texteDe(*p, "autoNoteYeux"), tri::texteYeuxNonEvalues());
    p->setDetecteurVisages([](const ai::PlanF32&, std::vector<ai::Visage>*, std::string*) { return true; });
    p->majEtat();
    EXPECT_TRUE(enfant<QLabel>(*p, "autoNoteYeux")->isHidden());
    // The text is cleared as well as hidden, so nothing stale is left in the label.
    EXPECT_TRUE(texteDe(*p, "autoNoteYeux").isEmpty());
}

// The culling pass is written to its file by a separate store before the panel exists, so the
// panel can only learn of it from the disk. The button's text, visibility and state then have to
// change with each mode.
TEST_F(PanneauAutoTest, TheUndoButtonFollowsTheMode) {
    essaisvues::CatalogueEssai cat({"a.jpg"});
    autotri::MagasinCulling memoire;
    memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(cat.cheminCatalogue())));
    memoire.poserPassage({{cat.ids[0], 0, -1, QString(), "floue"}});
    ASSERT_TRUE(memoire.enregistrer());
    Contexte c;
    c.catalogue = cat.catalogue;
    auto p = panneau(&c);
    auto* annuler = enfant<QPushButton>(*p, "autoAnnulerPassage");
    EXPECT_EQ(annuler->text(), "Annuler le dernier tri");
    EXPECT_FALSE(annuler->isHidden());
    EXPECT_TRUE(annuler->isEnabled());
    EXPECT_TRUE(p->triAnnulable(*cat.catalogue));
    p->choisirMode(1);
    EXPECT_EQ(annuler->text(), "Annuler le dernier recadrage");
    // The recorded pass is a culling one. The other two modes have nothing to undo, and the button
    // is hidden there instead of being greyed.
    EXPECT_TRUE(annuler->isHidden());
    EXPECT_EQ(p->dernierLotDuMode(1), -1);
    p->choisirMode(2);
    EXPECT_EQ(annuler->text(), "Annuler le dernier rendu");
    EXPECT_TRUE(annuler->isHidden());
    p->choisirMode(0);
    EXPECT_EQ(annuler->text(), "Annuler le dernier tri");
    EXPECT_FALSE(annuler->isHidden());

    Contexte lecture;
    lecture.catalogue = Catalog::openReadOnly(cat.cheminCatalogue());
    auto q = panneau(&lecture);
    q->choisirMode(0);
    auto* annulerLecture = enfant<QPushButton>(*q, "autoAnnulerPassage");
    // In a read-only catalogue the pass still exists, so the button stays in view but cannot be
    // used.
    EXPECT_FALSE(annulerLecture->isHidden());
    EXPECT_FALSE(annulerLecture->isEnabled());
}

// CompteRetenues updates its count from the changed ids alone; a fresh count after each gesture is
// the reference. An update that added or removed one without knowing the photo's former flag would
// drift here.
TEST_F(PanneauAutoTest, TheKeptCountOfAReviewFollowsFlagChangesAsAFreshReadWould) {
    essaisvues::CatalogueEssai cat({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    const QList<qint64> ids(cat.ids.begin(), cat.ids.end());
    CompteRetenues suivi;
    suivi.recharger(cat.catalogue.get(), ids.mid(0, 3));
    EXPECT_EQ(suivi.retenues(), 0);
    const struct {
        int photo, drapeau;
    } gestes[] = {{0, 1}, {1, 1}, {0, -1}, {3, 1}, {1, 1}, {2, 1}, {1, 0}};
    for (const auto& g : gestes) {
        SCOPED_TRACE(g.photo * 10 + g.drapeau);
        ASSERT_TRUE(cat.catalogue->setFlag(cat.ids[g.photo], g.drapeau));
        suivi.drapeauxChanges(cat.catalogue.get(), {cat.ids[g.photo]});
        CompteRetenues frais;
        frais.recharger(cat.catalogue.get(), ids.mid(0, 3));
        EXPECT_EQ(suivi.retenues(), frais.retenues());
    }
    EXPECT_EQ(suivi.retenues(), 1);
    // Without a catalogue the flag cannot be read, so the reported photo, the last one kept, stops
    // counting.
    suivi.drapeauxChanges(nullptr, {cat.ids[2]});
    EXPECT_EQ(suivi.retenues(), 0);
    suivi.vider();
    EXPECT_EQ(suivi.retenues(), 0);
}

// Each mode has its own preview button and only the current one's is in view. Whether it can act
// is kept in the property apercuPossible: false with nothing in scope, true once a photo is
// selected and the count is redone.
TEST_F(PanneauAutoTest, ThePreviewOfRetouchingFollowsTheScopeOutsideAReview) {
    essaisvues::CatalogueEssai cat({"a.jpg"});
    Contexte c;
    c.catalogue = cat.catalogue;
    QSettings().setValue("autoModes/mode", 2);
    auto p = panneau(&c);
    auto* apercu = enfant<QPushButton>(*p, "autoApercuRetouching");
    EXPECT_FALSE(apercu->isHidden());
    EXPECT_TRUE(enfant<QPushButton>(*p, "autoApercuEditing")->isHidden());
    EXPECT_FALSE(apercu->property("apercuPossible").toBool());
    c.selection = {cat.ids[0]};
    p->majCompte();
    EXPECT_TRUE(apercu->property("apercuPossible").toBool());
}

TEST_F(PanneauAutoTest, TheServiceShapeDocksThePanelOnTheRightHiddenWithItsReviewBar) {
    QMainWindow fenetre;
    // The panel comes back as a raw pointer owned by the window through its Qt parent, so the test
    // must not delete it.
    PanneauAuto* p = creerPanneauAuto(&fenetre, {});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->objectName(), "dockAuto");
    EXPECT_EQ(fenetre.dockWidgetArea(p), Qt::RightDockWidgetArea);
    EXPECT_TRUE(p->isHidden());
    EXPECT_EQ(p->minimumWidth(), 338);
    ASSERT_NE(p->barreDeRevue(), nullptr);
    EXPECT_EQ(p->barreDeRevue()->objectName(), "autoRevueBibliotheque");
    EXPECT_TRUE(p->barreDeRevue()->isHidden());
    EXPECT_TRUE(p->barreDeRevue()->styleSheet().contains("QPushButton#autoValiderTri"));
    // The style rules select widgets by object name. Renaming one of these buttons would lose its
    // style without any error.
    EXPECT_TRUE(p->widget()->styleSheet().contains("QWidget#autoPanneau QPushButton#autoAppliquerLot"));
    EXPECT_EQ(p->widget()->contentsMargins(), QMargins());
    for (int v : {1, -1, 0})
        EXPECT_NE(p->findChild<QPushButton*>(QStringLiteral("autoChoixRevue_%1").arg(v)), nullptr) << v;
    QSignalSpy quittee(p, &PanneauAuto::revueQuittee);
    // Shown by hand, as no review is running. Quitting must hide the bar and send revueQuittee
    // exactly once.
    p->barreDeRevue()->show();
    enfant<QPushButton>(*p, "autoQuitterRevue")->click();
    EXPECT_EQ(quittee.count(), 1);
    EXPECT_TRUE(p->barreDeRevue()->isHidden());
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

TEST_F(PanneauAutoTest, TheStateReadsTheSideFilesOncePerChangeOfStateNotPerRecount) {
    essaisvues::CatalogueEssai cat({"a.jpg", "b.jpg"});
    Contexte c;
    c.catalogue = cat.catalogue;
    QSettings().setValue("autoModes/mode", 2);
    QMainWindow fenetre;
    PanneauAuto* p = creerPanneauAuto(&fenetre, c.fabriquer());
    auto* section = enfant<CollapsibleSection>(*p, "autoSection-retouching");
    EXPECT_EQ(section->summary(), libellePresetDefaut() + " · Boîtier");
    // The reference is stored after the panel was built and without telling it, so the summary
    // reveals whether the file has been read since.
    ReferenceAuto ref;
    ref.valide = true;
    ref.photoId = cat.ids[1];
    ref.nomFichier = "b.jpg";
    ref.reglages = QString::fromStdString(engine::toJson(engine::DevelopParams{}));
    ref.medianeNeutre = 0.5;
    ASSERT_TRUE(ref.enregistrer(QString::fromStdString(cat.cheminCatalogue())));
    // Selection changes recount without reading the reference file again.
    for (int i = 0; i < 3; ++i) {
        // The selection is counted anew each time, giving 1, while the summary keeps the old text.
        // Reading the side files here would cost a disk access at every click in the grid.
        c.selection = {cat.ids[0]};
        p->majCompte();
        EXPECT_EQ(p->nombreDansLaPortee(), 1);
        EXPECT_EQ(section->summary(), libellePresetDefaut() + " · Boîtier");
    }
    // Showing the dock is a change of state: the file is read again.
    fenetre.show();
    p->show();
    // Showing may need several turns of the event loop; the wait ends as soon as the panel is
    // visible and after five seconds at the latest.
    const QDeadlineTimer limite(5000);
    while (!p->isVisible() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(section->summary(), "Référence" + kNbsp + ": b.jpg");
    EXPECT_TRUE(p->referenceAuto().valide);
}

}  // namespace
}  // namespace vantorel
