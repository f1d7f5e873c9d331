// The edit page: its frame and first sections, the two-way copy between the
// rows and the settings, one history step per gesture, nudges, activity marks.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/develop/aides_panneau.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Every row of the four sections: label, setting, range, step, section.
struct CasLigne {
    // Compared with the row's fullLabel() after UTF-8 decoding, so accents, dots and spaces must
    // match the screen text exactly.
    const char* libelle;
    // Pointer to member, so one loop can write and read each setting as p.*l.champ without naming
    // it.
    double engine::DevelopParams::*champ;
    double min, max, pas;
    // The bare section id; ligne() puts "sectionContent-" in front of it to find the widget that
    // holds the rows.
    const char* section;
};

// The order counts: the sync test gives row n the value 0.37 + 1.1 * n. "Exposition" is third and
// gets 3.67, inside its range of -5 to 5; from the fifth place on it would get 5.87 or more,
// beyond its maximum.
const CasLigne kLignes[] = {
    {"Température", &engine::DevelopParams::temperature, -250, 250, 1, "edition-balance-des-blancs"},
    {"Teinte", &engine::DevelopParams::tint, -100, 100, 1, "edition-balance-des-blancs"},
    {"Exposition", &engine::DevelopParams::exposure, -5, 5, 0.05, "edition-tons"},
    {"Contraste", &engine::DevelopParams::contrast, -100, 100, 1, "edition-tons"},
    {"Hautes lumières", &engine::DevelopParams::highlights, -100, 100, 1, "edition-tons"},
    {"Ombres", &engine::DevelopParams::shadows, -100, 100, 1, "edition-tons"},
    {"Blancs", &engine::DevelopParams::whites, -100, 100, 1, "edition-tons"},
    {"Noirs", &engine::DevelopParams::blacks, -100, 100, 1, "edition-tons"},
    {"Saturation", &engine::DevelopParams::saturation, -100, 100, 1, "edition-presence"},
    {"Vibrance", &engine::DevelopParams::vibrance, -100, 100, 1, "edition-presence"},
    {"Texture", &engine::DevelopParams::texture, -100, 100, 1, "edition-presence"},
    {"Clarté", &engine::DevelopParams::clarity, -100, 100, 1, "edition-presence"},
    {"Corr. du voile", &engine::DevelopParams::dehaze, -100, 100, 1, "edition-presence"},
};

// Looks for the label inside one section's content only, so an equal label in another section
// cannot be picked. Gives nullptr when the section or the label does not exist.
SliderRow* ligne(DevelopView& vue, const char* section, const char* libelle) {
    auto* contenu = vue.findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(section));
    if (contenu == nullptr) return nullptr;
    for (SliderRow* r : contenu->findChildren<SliderRow*>())
        if (r->fullLabel() == QString::fromUtf8(libelle)) return r;
    return nullptr;
}

// The page may register further sections after these four: mid(0, 4) checks the head of the list
// and leaves the rest free.
TEST_F(PanneauTest, ThePageHoldsItsSectionsInOrderInTheBaseGroup) {
    const QStringList ids = {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence"};
    QStringList enregistrees;
    for (const SectionEnregistree& s : pe().sections) enregistrees << s.id;
    EXPECT_EQ(enregistrees.mid(0, 4), ids);
    EXPECT_EQ(vue->panneauEdition().idsSectionsDansLOrdre().mid(0, 4), ids);
    // An unknown id must give nullptr, not some default section, since callers test the pointer.
    EXPECT_EQ(vue->panneauEdition().section(QStringLiteral("edition-inconnue")), nullptr);
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        // The cast gives null both for an unregistered id and for a widget of another type, so the
        // assertion below covers the two cases.
        auto* section = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(id));
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->objectName(), QStringLiteral("section-") + id);
        EXPECT_EQ(section->content()->objectName(), QStringLiteral("sectionContent-") + id);
        // Members of the base group, inside its container.
        auto* groupe = vue->findChild<CollapsibleSection*>(QStringLiteral("section-edition-base"));
        ASSERT_NE(groupe, nullptr);
        EXPECT_TRUE(groupe->isAncestorOf(section));
    }
    auto* base = vue->findChild<CollapsibleSection*>(QStringLiteral("section-edition-base"));
    EXPECT_EQ(base->titre(), QStringLiteral("Réglages de base"));
    EXPECT_FALSE(base->isHidden());
    auto* avance = vue->findChild<CollapsibleSection*>(QStringLiteral("section-edition-avance"));
    ASSERT_NE(avance, nullptr);
    EXPECT_EQ(avance->titre(), QStringLiteral("Avancé"));
    // The reserve holds the accent row while staying hidden: the row exists and can be reached by
    // its key although the user does not see it.
    auto* reserve = vue->findChild<QWidget*>(QStringLiteral("reserveOngletIA"));
    ASSERT_NE(reserve, nullptr);
    EXPECT_TRUE(reserve->isHidden());
    EXPECT_EQ(pe().ligne("accent.intensite")->parentWidget(), reserve);
    EXPECT_EQ(pe().ligne("accent.intensite")->objectName(), QStringLiteral("accentRow"));

    EXPECT_EQ(pe().page->objectName(), QStringLiteral("devPageEdition"));
    EXPECT_EQ(pe().page->layout()->spacing(), 10);
    EXPECT_EQ(pe().colonne->spacing(), 0);
    EXPECT_EQ(pe().zone->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(pe().zone->verticalScrollBar()->singleStep(), 32);
    EXPECT_EQ(pe().page->styleSheet(), QStringLiteral("#devPageEdition{background:%1;}")
                                           .arg(theme::detail::gJetons.panel.name()));
    auto* action = vue->findChild<QAction*>(QStringLiteral("baseSettingsAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->toolTip(), vue->panneauEdition().infobulleBase);
    // The quotation marks hold no-break spaces; ordinary ones would make this comparison fail.
    EXPECT_TRUE(action->toolTip().contains(QStringLiteral("«\u00a0Réglages de la base…\u00a0»")));

    for (const CasLigne& l : kLignes) {
        SCOPED_TRACE(l.libelle);
        SliderRow* r = ligne(*vue, l.section, l.libelle);
        ASSERT_NE(r, nullptr);
        // 1000 past the bound is outside every range of the table, so the row has to clamp:
        // "Exposition" is asked for 1005 and must hold 5, then asked for -1005 and must hold -5.
        r->setValue(l.max + 1000);
        EXPECT_EQ(r->value(), l.max);
        r->setValue(l.min - 1000);
        EXPECT_EQ(r->value(), l.min);
    }
    // The dose has nothing to dose without a look that loads.
    for (const auto& [look, dosable] : {std::pair{"", false}, std::pair{"ardelune-rgb", true},
                                        std::pair{"look-portra", false}, std::pair{"", false}}) {
        // The settings are changed behind the panel's back, so montrerReglages() must be called
        // before the row's enabled state can follow the look. The empty look comes back at the end
        // of the list to check the row after other looks have been through it.
        engine::DevelopParams p = vue->session().params();
        p.profilLookId = look;
        vue->session().params() = p;
        vue->panneauEdition().montrerReglages();
        EXPECT_EQ(pe().ligne("profilLook.intensite")->isEnabled(), dosable) << look;
    }
}

// Settings into the rows and back: every value as stored, even one the
// row's step cannot show, and no edit while the rows are written.
TEST_F(PanneauTest, SyncThenCollectGivesBackEverySettingExactly) {
    // Works on a copy, then stores it whole: the rows know nothing of these values until
    // montrerReglages() runs.
    engine::DevelopParams p = vue->session().params();
    double v = 0.37;
    // The values fall between steps on purpose: the temperature gets 1.47 while its row moves by
    // whole units. A row that rounded what it was given would fail the exact comparisons below.
    for (const CasLigne& l : kLignes) p.*l.champ = (v += 1.1);
    p.accent.intensite = 12.5;
    p.profilLookIntensite = 150;
    p.filmSim.strength = 40;
    vue->session().params() = p;
    // The spy and the revision number are both taken after the settings are stored and just before
    // the rows are written, so any commit or render request counted afterwards comes from the sync
    // itself.
    QSignalSpy commits(vue.get(), &DevelopView::paramsCommitted);
    const quint64 demandes = vue->scheduler().revisions().demandee;
    vue->panneauEdition().montrerReglages();
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(vue->scheduler().revisions().demandee, demandes);
    for (const CasLigne& l : kLignes) EXPECT_EQ(ligne(*vue, l.section, l.libelle)->value(), p.*l.champ) << l.libelle;

    // Back to default settings first, so the values read afterwards can only have come from the
    // rows and not from what was left in the session.
    vue->session().params() = engine::DevelopParams();
    vue->panneauEdition().lireReglages();
    const engine::DevelopParams& lu = vue->session().params();
    // Exact equality, without tolerance: the rows must return the very double they were given, not
    // the one they display.
    for (const CasLigne& l : kLignes) EXPECT_EQ(lu.*l.champ, p.*l.champ) << l.libelle;
    EXPECT_EQ(lu.accent.intensite, 12.5);
    EXPECT_EQ(lu.profilLookIntensite, 150);
    // Set to 40 above but 100 here: this strength does not make the round trip through the rows as
    // the other values do.
    EXPECT_EQ(lu.filmSim.strength, 100);
}

// SetUp() calls reglagesInitiaux() while creating the photo, so this override decides what is
// stored before the view opens it. The call is made from SetUp() and not from a constructor, which
// is why the override is reached.
class TeinteImporteeTest : public PanneauTest {
protected:
    // Both values lie between the steps of their rows: 3.7 with a step of 1, and 0.33 with a step
    // of 0.05, between 0.30 and 0.35.
    std::string reglagesInitiaux() override {
        engine::DevelopParams p;
        p.tint = 3.7;
        p.exposure = 0.33;
        return engine::toJson(p);
    }
};

// An unrelated gesture commits the imported tint as it was, not rounded.
TEST_F(TeinteImporteeTest, AnUnrelatedCommitKeepsAnImportedTintExactly) {
    montrerTons();
    // The drag goes through the real track, so the view has to be shown and laid out first for the
    // handle's position to mean anything.
    glisser(pe().ligne("contrast"), 40);
    ASSERT_EQ(etapes(), std::vector<std::string>({"Tons"}));
    // Read back from the catalogue's JSON, not from the session: the two imported values must also
    // survive being written and parsed again.
    const engine::DevelopParams p = stockes();
    EXPECT_GT(p.contrast, 0);
    EXPECT_EQ(p.tint, 3.7);
    EXPECT_EQ(p.exposure, 0.33);
}

TEST_F(PanneauTest, AGestureIsOneHistoryStepUnderItsSectionsTitle) {
    montrerTons();
    struct Cas {
        SliderRow* ligne;
        const char* libelle;
    };
    // One row from each of three sections, because the step is named after the section and not
    // after the row that moved.
    const Cas cas[] = {
        {pe().ligne("exposure"), "Tons"}, {pe().ligne("tint"), "Balance des blancs"}, {pe().ligne("clarity"), "Présence"}};
    std::vector<std::string> attendues;
    // In this loop c is the case and hides the fixture's catalogue of the same name; etapes()
    // still reads the catalogue.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.libelle);
        // Both other sections are opened again on each pass and their contents put in place at
        // once, since glisser() aims at the handle where the style places it at that moment.
        vue->ouvrirReglage(QStringLiteral("balance-teinte"));
        vue->ouvrirReglage(QStringLiteral("presence-clarte"));
        for (auto* s : vue->findChildren<CollapsibleSection*>()) s->poserContenuImmediatement();
        glisser(c.ligne, 30);
        attendues.push_back(c.libelle);
        // The whole list is compared each time, so a drag that added a step for each of its four
        // mouse moves would fail here: after the second drag it must be exactly "Tons", "Balance
        // des blancs".
        EXPECT_EQ(etapes(), attendues);
    }
    EXPECT_GT(stockes().exposure, 0);
    EXPECT_GT(stockes().tint, 0);
    EXPECT_GT(stockes().clarity, 0);

    // Key steps: one commit once the burst ends.
    QSlider* s = arl_dev::piste(pe().ligne("shadows"));
    s->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(s, Qt::Key_Right);
    // Three key presses leave one commit pending; flushing it ends the burst now, so the test need
    // not wait for it.
    pe().ligne("shadows")->flushPendingCommit();
    attendues.push_back("Tons");
    EXPECT_EQ(etapes(), attendues);
    // The stored value is compared with the row's own, which also proves that the commit took the
    // last of the three presses and not the first.
    EXPECT_EQ(stockes().shadows, pe().ligne("shadows")->value());
    EXPECT_GT(stockes().shadows, 0);
}

// Alt held while a marked row is held down asks for its clipped side.
TEST_F(PanneauTest, MarkedToneRowsShowTheirClippingSideWhileHeldWithAlt) {
    montrerTons();
    struct Cas {
        SliderRow* ligne;
        int cote;
    };
    // Contrast is the odd one out: it belongs to the tone section but has no clipping side, so
    // holding Alt on it must show nothing.
    const Cas cas[] = {{pe().ligne("exposure"), ecretage::HautesLumieres},
                       {pe().ligne("contrast"), ecretage::Aucun},
                       {pe().ligne("highlights"), ecretage::HautesLumieres},
                       {pe().ligne("shadows"), ecretage::BassesLumieres},
                       {pe().ligne("whites"), ecretage::HautesLumieres},
                       {pe().ligne("blacks"), ecretage::BassesLumieres}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ligne->fullLabel().toStdString());
        // arl_dev::souris() sends its events without modifiers, so Alt is supplied through the
        // row's modifier reader instead.
        c.ligne->poserLecteurModificateurs([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
        QSlider* s = arl_dev::piste(c.ligne);
        const QPointF a = arl_dev::centrePoignee(s);
        arl_dev::souris(s, QEvent::MouseButtonPress, a);
        arl_dev::souris(s, QEvent::MouseMove, a + QPointF(10, 0));
        // Makes the row read the modifiers again during the gesture, while the button is still
        // down; the side is only expected between press and release.
        c.ligne->majOptionGeste();
        EXPECT_EQ(vue->calques().coteGeste(), c.cote);
        arl_dev::souris(s, QEvent::MouseButtonRelease, a + QPointF(10, 0));
        // The release must clear the side. Each case also relies on it, as the next one starts
        // from no side shown.
        EXPECT_EQ(vue->calques().coteGeste(), ecretage::Aucun);
    }
}

// The temperature track maps its width to the row's whole range (-250 to
// 250), Alt moves it at a tenth of the pointer's speed, and a press away
// from the handle puts the handle under the pointer.
TEST_F(PanneauTest, TheTemperatureTrackSpansItsRangeAndAltDragsAtATenth) {
    vue->resize(1400, 900);
    vue->show();
    // The tracks are measured below, so the section has to be open and its content in place before
    // any rectangle is read.
    ASSERT_TRUE(vue->ouvrirReglage(QStringLiteral("balance-teinte")));  // the section of both rows
    for (auto* sec : vue->findChildren<CollapsibleSection*>()) sec->poserContenuImmediatement();
    QCoreApplication::processEvents();
    SliderRow* t = pe().ligne("temperature");
    ASSERT_NE(t, nullptr);
    QSlider* s = arl_dev::piste(t);
    ASSERT_TRUE(s->isVisible());
    const QRect rainure = arl_dev::partiePiste(s, QStyle::SC_SliderGroove);
    const QRect poignee = arl_dev::partiePiste(s, QStyle::SC_SliderHandle);
    // The handle stays inside the groove, so its travel is the groove's width less its own. With a
    // groove of 210 and a handle of 10, 200 pixels cover 500 units, or 2.5 units per pixel.
    const double etendue = rainure.width() - poignee.width();
    // Keeps the drags off the upper bound. At 100 pixels a unit step is 5 per pixel: from zero, 43
    // pixels give 215 and the Alt drag 21.5 more, or 236.5, still under 250.
    ASSERT_GT(etendue, 100);
    // Returns the change in value, not the value, so the second drag can start from wherever the
    // first one ended.
    const auto glisse = [&](int dx, Qt::KeyboardModifiers m) {
        const double avant = t->value();
        const QPointF a = arl_dev::centrePoignee(s);
        // Two moves and then a release at the last place, so the release adds no distance. dx / 2
        // is an integer division: 43 goes through 21.
        for (const auto& [type, x] : {std::pair{QEvent::MouseButtonPress, 0}, {QEvent::MouseMove, dx / 2},
                                      {QEvent::MouseMove, dx}, {QEvent::MouseButtonRelease, dx}}) {
            const QPointF p = a + QPointF(x, 0);
            // As Qt reports it, a move names no changed button but lists the left one as held,
            // while a release names the left one and lists none.
            QMouseEvent e(type, p, s->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, m);
            QApplication::sendEvent(s, &e);
        }
        return t->value() - avant;
    };
    // The row shows whole units: each value is rounded to one.
    const double parPixel = 500.0 / etendue;
    // The tolerance is half a unit for rounding plus one pixel's worth, as the handle itself sits
    // on whole pixels. At 2.5 units per pixel the drag must give 107.5, within 3.
    EXPECT_NEAR(glisse(43, Qt::NoModifier), 43 * parPixel, 0.5 + parPixel);
    EXPECT_NEAR(glisse(43, Qt::AltModifier), 4.3 * parPixel, 0.5 + 0.1 * parPixel);
    // A press at the track's far right end puts the handle there.
    arl_dev::souris(s, QEvent::MouseButtonPress, QPointF(rainure.right(), s->height() / 2.0));
    arl_dev::souris(s, QEvent::MouseButtonRelease, QPointF(rainure.right(), s->height() / 2.0));
    // The groove's right edge is past the furthest centre the handle can reach, so the value has
    // to stop at the maximum.
    EXPECT_NEAR(t->value(), 250.0, parPixel);
}

TEST_F(PanneauTest, NoEditWhileSyncingOrWithoutAPhoto) {
    montrerTons();
    // From here no photo is open, but the rows are still on screen and still take the mouse.
    vue->clearPhoto();
    QSignalSpy commits(vue.get(), &DevelopView::paramsCommitted);
    glisser(pe().ligne("exposure"), 40);
    // The row itself did move. Without this check the zeros below would also hold if the drag had
    // missed the handle.
    EXPECT_GT(pe().ligne("exposure")->value(), 0);
    EXPECT_EQ(vue->session().params().exposure, 0);
    EXPECT_EQ(commits.count(), 0);
    EXPECT_TRUE(etapes().empty());
}

TEST_F(PanneauTest, NudgesAreMeasuredFromTheGesturesBase) {
    engine::DevelopParams p = vue->session().params();
    p.exposure = 0.5;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    // Each amount counts from the value the gesture began with and replaces the one before: three
    // pushes of 0.1 from 0.5 give 0.6, not 0.8. With false as last argument nothing is recorded
    // yet.
    for (int i = 0; i < 3; ++i) vue->panneauEdition().pousser(QStringLiteral("exposure"), 0.1, false);
    EXPECT_NEAR(vue->panneauEdition().valeurNudge(QStringLiteral("exposure")), 0.6, 1e-12);
    EXPECT_TRUE(etapes().empty());
    // The last argument ends the gesture and records it as one step: 0.5 + 0.2 gives 0.7, and not
    // 0.8 as it would if added to the 0.6 already shown.
    vue->panneauEdition().pousser(QStringLiteral("exposure"), 0.2, true);
    EXPECT_NEAR(stockes().exposure, 0.7, 1e-12);
    EXPECT_EQ(etapes(), std::vector<std::string>({"Exposition"}));
    // A new gesture starts from the stored value.
    vue->panneauEdition().pousser(QStringLiteral("contrast"), 10, false);
    // Same rule from a base of 0: 10 and then 15 ends at 15, not 25.
    vue->panneauEdition().pousser(QStringLiteral("contrast"), 15, true);
    EXPECT_EQ(stockes().contrast, 15);
    EXPECT_EQ(etapes(), std::vector<std::string>({"Exposition", "Contraste"}));

    struct Cas {
        const char* id;
        SliderRow* ligne;
    };
    // Clarity has a row in the panel but none for nudging, hence nullptr; its value reads 0 and
    // pushing it records nothing, so the history keeps its two steps.
    for (const Cas& c : {Cas{"temperature", pe().ligne("temperature")}, Cas{"exposure", pe().ligne("exposure")},
                         Cas{"contrast", pe().ligne("contrast")}, Cas{"saturation", pe().ligne("saturation")},
                         Cas{"clarity", nullptr}})
        EXPECT_EQ(vue->panneauEdition().ligneNudge(QString::fromLatin1(c.id)), c.ligne) << c.id;
    EXPECT_EQ(vue->panneauEdition().valeurNudge(QStringLiteral("clarity")), 0.0);
    vue->panneauEdition().pousser(QStringLiteral("clarity"), 10, true);
    EXPECT_EQ(etapes().size(), 2u);
}

TEST_F(PanneauTest, TheToneSectionShowsActivityAndItsResetIsAStep) {
    auto* tons = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section(QStringLiteral("edition-tons")));
    ASSERT_NE(tons, nullptr);
    EXPECT_FALSE(tons->hasActivity());
    engine::DevelopParams p = vue->session().params();
    // One step of the row, and a negative one: the smallest move must already mark the section.
    // Clarity belongs to another section and has to come through this one's reset unchanged.
    p.exposure = -0.05;
    p.clarity = 20;
    vue->session().params() = p;
    vue->panneauEdition().montrerReglages();
    EXPECT_TRUE(tons->hasActivity());

    emit tons->resetRequested();
    EXPECT_FALSE(tons->hasActivity());
    EXPECT_EQ(stockes().exposure, 0);
    EXPECT_EQ(stockes().clarity, 20);
    // Resetting a section that is already at rest still records a step, so the list ends with the
    // same label twice.
    emit tons->resetRequested();
    EXPECT_EQ(etapes(), std::vector<std::string>({"Réinitialiser Tons", "Réinitialiser Tons"}));
}

TEST_F(PanneauTest, BlackAndWhiteStatesAndBusyButtons) {
    vue->panneauEdition().majEtatNoirEtBlanc();
    EXPECT_TRUE(pe().ligne("saturation")->isEnabled());
    EXPECT_TRUE(pe().balance.autoBlancs->isEnabled());
    EXPECT_EQ(pe().balance.autoBlancs->toolTip(),
              QStringLiteral("Neutralise automatiquement la dominante et règle température et teinte."));

    QPushButton* b = pe().balance.autoBlancs;
    // Marking twice must leave one entry: a second one would keep the button busy after a single
    // unmarking.
    vue->marquerBoutonCalcul(b, true);
    vue->marquerBoutonCalcul(b, true);
    EXPECT_EQ(pe().occupes.boutonsOccupes.size(), 1);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_TRUE(pe().occupes.contient(b));
    EXPECT_FALSE(pe().occupes.contient(nullptr));
    // The same refresh left this button enabled a few lines above; while it is busy the refresh
    // must not touch it.
    vue->panneauEdition().majEtatNoirEtBlanc();
    EXPECT_FALSE(b->isEnabled());  // a busy button keeps its state
    vue->marquerBoutonCalcul(b, false);
    // Unmarking a button that is no longer busy has to do nothing.
    vue->marquerBoutonCalcul(b, false);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(b->icon().isNull());
    EXPECT_TRUE(pe().occupes.boutonsOccupes.isEmpty());
    EXPECT_FALSE(pe().occupes.contient(b));

    // A destroyed busy button drops out; the spinner stops at the next tick.
    auto* ephemere = new QPushButton(vue.get());
    vue->marquerBoutonCalcul(ephemere, true);
    ASSERT_NE(pe().occupes.minuteurRond, nullptr);
    // Read before the delete. If the spinner is not running there is nothing to wait for, and the
    // wait is skipped.
    const bool tourne = pe().occupes.minuteurRond->isActive();
    // The button is a child of the view; deleting it here takes it off the parent's list, so the
    // view does not delete it again.
    delete ephemere;
    if (tourne) {
        EXPECT_TRUE(arl_dev::attendre([&] { return !pe().occupes.minuteurRond->isActive(); }));
    }
    EXPECT_FALSE(pe().occupes.contient(ephemere));
}

TEST_F(PanneauTest, PanelHelpersStyleFromTheCurrentTheme) {
    EXPECT_EQ(hintStyleSheet(), theme::feuilleStyleTexte(QStringLiteral("QLabel"), QColor(0x83, 0x86, 0x8e), 11, {}));
    QWidget page;
    page.setObjectName(QStringLiteral("pageAMoi"));
    // A page that already has a name keeps it, and the style rule is written for that name; a page
    // without one is given "devPageOutil" so that the rule has something to select.
    fondPageOutil(&page);
    EXPECT_EQ(page.objectName(), QStringLiteral("pageAMoi"));
    EXPECT_TRUE(page.styleSheet().startsWith(QStringLiteral("#pageAMoi{background:")));
    QWidget anonyme;
    fondPageOutil(&anonyme);
    EXPECT_EQ(anonyme.objectName(), QStringLiteral("devPageOutil"));
    // A null page is accepted: the test only requires the call to return.
    fondPageOutil(nullptr);
    // %1 stands twice in the sheet, for the bar and for its page areas, and one arg() call fills
    // both with the theme's panel colour.
    EXPECT_EQ(feuilleBarreReservee(),
              QStringLiteral("QScrollArea{border:none;background:transparent;}QScrollBar:vertical{width:9px;background:%1;"
                             "margin:0;}QScrollBar::handle:vertical{background:#3a3a42;border-radius:4px;min-height:"
                             "28px;}QScrollBar::handle:vertical:hover{background:#4a4a54;}QScrollBar::handle:vertical:"
                             "disabled{background:transparent;}QScrollBar::add-line:vertical,QScrollBar::sub-line:"
                             "vertical{height:0;}QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{"
                             "background:%1;}")
                  .arg(theme::detail::gJetons.panel.name()));
    const QIcon icone = iconeOutilTeinte(ToolRail::Crop, Qt::white, 16);
    // 16 logical pixels at a ratio of 2 give a pixmap 32 pixels wide and high.
    const QPixmap pm = icone.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(pm.size(), QSize(32, 32));
}

}  // namespace
}  // namespace vantorel
