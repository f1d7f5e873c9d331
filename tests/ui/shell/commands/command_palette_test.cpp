/*
 * Checks the command palette through its widgets: which entries it lists and in what order, how
 * the search text filters them, and how keys and clicks choose one. PaletteEssai builds a palette
 * over a few actions and a registry; a test changes the search field, reads the rows back with
 * visibleLabels() and the choice with result(), chosenAction() and chosenId(). Expected labels are
 * French except in the test that installs English, which must put French back for the others. The
 * last test leaves the palette aside and paints one row on a device that records the texts drawn.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/command_delegate.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/reglages_noms.h"
#include "ui/shell/commands/speed_edit.h"
#include "ui/shell/widgets/langue.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using vantorel::CommandPalette;
using vantorel::CommandRegistry;

namespace {

QString u8(const char* texte) { return QString::fromUtf8(texte); }

// Window actions, a registry holding one of them, one of its own and speed edit.
struct PaletteEssai {
    CommandRegistry registre;
    QAction importer{u8("&Importer des photos…")};
    QAction copier{u8("Copier les réglages…")};
    QAction separateur;
    // Nothing is left of this label once the shortcut mark and the spaces are removed, so it must
    // not become an entry.
    QAction vide{u8(" & ")};
    QAction ranger{u8("Ranger la fenêtre")};
    // Declared last and so destroyed first, while the actions and the registry it points to still
    // exist.
    std::unique_ptr<CommandPalette> palette;
    PaletteEssai() {
        separateur.setSeparator(true);
        importer.setShortcut(QKeySequence(u8("Ctrl+Shift+I")));
        registre.registerAction("fichier.importer-des-photos", "Fichier", &importer);
        registre.registerAction("espaces-de-travail.ranger-la-fenetre", "Espaces de travail", &ranger);
        vantorel::registerDefaultSpeedEdits(registre);
        // Of these six items only two make entries: the null pointer, the separator, the empty
        // label and the repeated action are left out. The imported action is also in the registry,
        // and the two sources must merge into one row.
        palette = std::make_unique<CommandPalette>(
            QList<QAction*>{&importer, nullptr, &separateur, &vide, &copier, &importer}, &registre);
        palette->ajouterEntrees(CommandPalette::entriesReglages());
    }
    QLineEdit* champ() const { return palette->findChild<QLineEdit*>(); }
    QListWidget* liste() const { return palette->findChild<QListWidget*>(); }
};

QStringList libellesReglages() {
    QStringList l;
    // Reads the same table as the palette, so the expected rows follow its content and order. The
    // names are passed with their size, without relying on a terminating zero.
    for (const auto& r : vantorel::reglagesnoms::equivalents)
        l << QString::fromUtf8(r.nomFrancais.data(), qsizetype(r.nomFrancais.size())) + u8(" (réglage)");
    return l;
}

} // namespace

class CommandPaletteTest : public arl_commandes::CommandesTest {};

TEST_F(CommandPaletteTest, EntriesFollowTheActionsThenTheRegistryThenTheSettings) {
    PaletteEssai e;
    const QStringList attendus = QStringList{u8("Importer des photos…"), u8("Copier les réglages…"),
                                             u8("Ranger la fenêtre"), u8("Exposition (Édition rapide)"),
                                             u8("Contraste (Édition rapide)"), u8("Saturation (Édition rapide)"),
                                             u8("Température (Édition rapide)")} +
                                 libellesReglages();
    EXPECT_EQ(e.palette->visibleLabels(), attendus);
    EXPECT_EQ(e.liste()->currentRow(), 0);
    // The action listed by the window carries the registry's id and shortcut text.
    EXPECT_TRUE(e.palette->chooseByLabel(u8("Importer des photos…")));
    EXPECT_EQ(e.palette->chosenAction(), &e.importer);
    EXPECT_EQ(e.palette->chosenId(), "fichier.importer-des-photos");
    EXPECT_EQ(e.liste()->item(0)->data(vantorel::CommandDelegate::kRoleRaccourci).toString(),
              QKeySequence(u8("Ctrl+Shift+I")).toString(QKeySequence::NativeText));
    // Row 3 is the first speed edit, after two window actions and one action known only to the
    // registry; row 7 is the first develop setting, after the four speed edits.
    EXPECT_EQ(e.liste()->item(3)->data(vantorel::CommandDelegate::kRoleAlias).toString(), "Exposure");
    EXPECT_EQ(e.liste()->item(7)->data(vantorel::CommandDelegate::kRoleAlias).toString(), "Highlights");
}

// The English interface names the develop settings and the speed-edit
// settings in English: no French name, no raw key.
TEST_F(CommandPaletteTest, TheEnglishInterfaceNamesSettingsInEnglish) {
    struct Francais {
        // The language is shared by the whole process. The destructor puts French back even when
        // an ASSERT leaves the test early.
        ~Francais() { vantorel::langue::installer(QStringLiteral("fr")); }
    } retour;
    ASSERT_TRUE(vantorel::langue::installer(QStringLiteral("en")));
    PaletteEssai e;
    e.champ()->setText(u8("dehaze"));
    EXPECT_EQ(e.palette->visibleLabels(), QStringList{u8("Dehaze (setting)")});
    // The label is already in English, so there is no second name to show beside it.
    EXPECT_TRUE(e.liste()->item(0)->data(vantorel::CommandDelegate::kRoleAlias).toString().isEmpty());
    e.champ()->setText(u8("voile"));
    // The French name must not remain searchable behind the English label.
    EXPECT_TRUE(e.palette->visibleLabels().isEmpty()) << e.palette->visibleLabels().join(u8(", ")).toStdString();
    e.champ()->setText(u8("exposure"));
    EXPECT_EQ(e.palette->visibleLabels(), QStringList{u8("Exposure (Speed Edit)")});
    e.champ()->clear();
    for (const auto& r : vantorel::reglagesnoms::equivalents) {
        const QString francais = QString::fromUtf8(r.nomFrancais.data(), qsizetype(r.nomFrancais.size()));
        const QString anglais = QString::fromUtf8(r.nomLightroom.data(), qsizetype(r.nomLightroom.size()));
        // A name spelled the same in both languages cannot show which one was used.
        if (francais == anglais) continue;
        EXPECT_FALSE(e.palette->visibleLabels().contains(francais + u8(" (setting)"))) << francais.toStdString();
    }

    QWidget fenetre;
    fenetre.resize(600, 400);
    vantorel::SpeedEdit vitesse(&e.registre, &fenetre);
    vitesse.setActiveContextPredicate([] { return true; });
    ASSERT_TRUE(vitesse.keyPressed(QKeySequence(Qt::Key_E), false, 0));
    // No movement has followed the key press, so the difference is still zero.
    EXPECT_EQ(vitesse.overlay()->text(), QString::fromUtf8("Exposure   Δ +0.00"));
    EXPECT_EQ(e.registre.speedEditLabel(u8("exposure")), u8("Exposure"));
    EXPECT_TRUE(e.registre.speedEditLabel(u8("inconnu")).isEmpty());
}

TEST_F(CommandPaletteTest, SearchFoldsCaseAndAccentsAndLooksAtAliases) {
    PaletteEssai e;
    // "CLARTE" finds "Clarté" by folding case and accents, "dehaze" finds a French label through
    // its English alias, and outer spaces are dropped. "réglage" matches inside "réglages" and in
    // the suffix carried by every develop setting, hence the long list.
    const struct {
        const char* texte;
        QStringList attendus;
    } cas[] = {
        {"CLARTE", {u8("Clarté (réglage)")}},
        {"exposure", {u8("Exposition (Édition rapide)")}},
        {"dehaze", {u8("Corr. du voile (réglage)")}},
        {"  Dehaze ", {u8("Corr. du voile (réglage)")}},
        {"temp", {u8("Température (Édition rapide)")}},
        {"réglage", QStringList{u8("Copier les réglages…")} + libellesReglages()},
        {"zzz", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        e.champ()->setText(u8(c.texte));
        EXPECT_EQ(e.palette->visibleLabels(), c.attendus);
    }
    e.champ()->setText("   ");
    // Spaces alone count as no search. The 7 are two window actions, one registry action and four
    // speed edits; the 20 are the settings in the table, so adding a setting means changing this
    // number.
    EXPECT_EQ(e.palette->visibleLabels().size(), 7 + 20);
}

TEST_F(CommandPaletteTest, EntriesAreAddedOnceAndOnlyFillAMissingAlias) {
    PaletteEssai e;
    e.palette->ajouterEntrees(CommandPalette::entriesReglages());
    EXPECT_EQ(e.palette->visibleLabels().size(), 7 + 20);
    // Recognised as an existing entry by its action, not by its label: "Autre" is ignored, but the
    // alias is taken because the entry had none.
    CommandPalette::Entry copie{u8("Autre"), {}, &e.copier, {}, u8("Copy Settings")};
    // Recognised by its id, since it has no action.
    CommandPalette::Entry reglage{u8("Autre"), {}, nullptr, u8("reglage.presence-voile"), u8("Haze")};
    e.palette->ajouterEntrees({copie, reglage});
    e.champ()->setText("copy settings");
    EXPECT_EQ(e.palette->visibleLabels(), QStringList{u8("Copier les réglages…")});
    e.champ()->setText("haze");
    EXPECT_EQ(e.palette->visibleLabels(), QStringList{u8("Corr. du voile (réglage)")});  // kept "Dehaze"
}

TEST_F(CommandPaletteTest, KeysMoveChooseAndClose) {
    PaletteEssai e;
    e.palette->show();
    QLineEdit* champ = e.champ();
    QTest::keyClicks(champ, "ure");  // Exposure, Température, Texture
    ASSERT_EQ(e.palette->visibleLabels().size(), 3);
    EXPECT_EQ(champ->text(), "ure");
    // Keys go to the search field and yet move the selection in the list, so typing and choosing
    // need no change of focus.
    QTest::keyClick(champ, Qt::Key_Down);
    EXPECT_EQ(e.liste()->currentRow(), 1);
    QTest::keyClick(champ, Qt::Key_PageDown);
    // With three rows, a page down from row 1 stops at the last one, row 2, and a page up returns
    // to row 0. Up on the first row stays there and does not wrap.
    EXPECT_EQ(e.liste()->currentRow(), 2);
    QTest::keyClick(champ, Qt::Key_PageUp);
    EXPECT_EQ(e.liste()->currentRow(), 0);
    QTest::keyClick(champ, Qt::Key_Up);
    EXPECT_EQ(e.liste()->currentRow(), 0);
    QTest::keyClick(champ, Qt::Key_Down);
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(e.palette->result(), QDialog::Accepted);
    // A speed edit has no QAction behind it, so only the id tells the caller what was chosen.
    EXPECT_EQ(e.palette->chosenAction(), nullptr);
    EXPECT_EQ(e.palette->chosenId(), "speededit.temperature");

    PaletteEssai vide;
    vide.palette->show();
    QTest::keyClicks(vide.champ(), "zzz");
    QTest::keyClick(vide.champ(), Qt::Key_Down);
    QTest::keyClick(vide.champ(), Qt::Key_Enter);
    // With no row to choose, Enter leaves the palette open and the id empty.
    EXPECT_TRUE(vide.palette->isVisible());
    EXPECT_TRUE(vide.palette->chosenId().isEmpty());
    QTest::keyClick(vide.champ(), Qt::Key_Escape);
    EXPECT_FALSE(vide.palette->isVisible());
    EXPECT_EQ(vide.palette->result(), QDialog::Rejected);
}

TEST_F(CommandPaletteTest, AClickChoosesTheClickedRow) {
    PaletteEssai e;
    e.palette->show();
    e.champ()->setText("voile");
    QListWidget* liste = e.liste();
    const QRect zone = liste->visualItemRect(liste->item(0));
    // visualItemRect() is in viewport coordinates, so the click is sent to the viewport and not to
    // the list.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zone.center());
    EXPECT_EQ(e.palette->result(), QDialog::Accepted);
    EXPECT_EQ(e.palette->chosenId(), "reglage.presence-voile");
}

TEST_F(CommandPaletteTest, DisabledActionsLeaveAtTheNextKey) {
    PaletteEssai e;
    e.copier.setEnabled(false);
    // Disabling an action does not touch the list by itself; the row stays until the filter runs
    // again.
    EXPECT_EQ(e.palette->visibleLabels().at(1), u8("Copier les réglages…"));
    // "c" occurs in the label, so the row disappears because its action is disabled and not
    // because the text fails to match.
    QTest::keyClicks(e.champ(), "c");
    EXPECT_FALSE(e.palette->visibleLabels().contains(u8("Copier les réglages…")));
    EXPECT_FALSE(e.palette->chooseByLabel(u8("Copier les réglages…")));
}

TEST_F(CommandPaletteTest, OpensNearTheTopOfItsParentWindow) {
    QWidget fenetre;
    fenetre.setGeometry(100, 200, 1000, 700);
    fenetre.show();
    // An empty action list and a null registry are accepted.
    CommandPalette palette({}, nullptr, &fenetre);
    palette.show();
    // Centred across the parent: 100 + (1000 - 560) / 2 = 320. The top is 80 below the parent's
    // top, 200 + 80 = 280.
    EXPECT_EQ(palette.pos(), QPoint(100 + (1000 - 560) / 2, 280));
    EXPECT_EQ(palette.width(), 560);
    EXPECT_TRUE(palette.styleSheet().contains(vantorel::theme::detail::gJetons.panel.name()));
}

TEST_F(CommandPaletteTest, DemoOpensFilteredOnDehaze) {
    std::unique_ptr<CommandPalette> demo(CommandPalette::demo());
    EXPECT_EQ(demo->findChild<QLineEdit*>()->text(), "dehaze");
    EXPECT_EQ(demo->visibleLabels(), QStringList{u8("Corr. du voile (réglage)")});
    demo->findChild<QLineEdit*>()->clear();
    const QStringList tout = demo->visibleLabels();
    // Five window actions, one registry action, four speed edits and 20 settings make 30, which
    // puts the registry action at row 5.
    ASSERT_EQ(tout.size(), 5 + 1 + 4 + 20);
    EXPECT_EQ(tout.at(3), u8("Carte…"));
    EXPECT_EQ(tout.at(5), u8("Ranger la fenêtre"));
    // The demo's registry is a child of the palette, so it lives as long as the palette and is
    // deleted with it.
    EXPECT_NE(demo->findChild<CommandRegistry*>(), nullptr);
}

namespace {

// Records the texts a painter draws.
class MoteurTextes : public QPaintEngine {
public:
    // Declaring all features keeps QPainter from replacing operations with simpler ones, so text
    // arrives in drawTextItem() as text.
    MoteurTextes() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Returning false here would leave the painter inactive and nothing would be recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { textes << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList textes;
};

class SurfaceTextes : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &moteur; }
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 600;
        case PdmHeight: return 60;
        // The resolution must not be zero, since fonts are scaled by it.
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
    // paintEngine() is const but must return an engine that can be changed, hence mutable.
    mutable MoteurTextes moteur;
};

QStringList textesPeints(const QString& label, const QString& raccourci, const QString& alias, int largeur) {
    QStandardItemModel modele;
    auto* item = new QStandardItem(label);
    item->setData(raccourci, vantorel::CommandDelegate::kRoleRaccourci);
    item->setData(alias, vantorel::CommandDelegate::kRoleAlias);
    modele.appendRow(item);
    vantorel::CommandDelegate delegue;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, largeur, 30);
    option.font.setPixelSize(13);
    // The option does not update its metrics when its font changes; the old ones would measure the
    // text at another size than the 13 pixels painted.
    option.fontMetrics = QFontMetrics(option.font);
    SurfaceTextes surface;
    QPainter peintre(&surface);
    delegue.paint(&peintre, option, modele.index(0, 0));
    peintre.end();
    EXPECT_GE(delegue.sizeHint(option, modele.index(0, 0)).height(), 30);
    return surface.moteur.textes;
}

} // namespace

// The same row is painted at two widths. At 560 both texts fit whole; at 260 the shortcut must
// still be complete and only the alias may shrink.
TEST_F(CommandPaletteTest, AnAliasTooLongBesideItsShortcutIsElidedNotTheShortcut) {
    const QString raccourci = u8("Ctrl+Alt+Shift+Meta+F12");
    const QStringList large = textesPeints("A", raccourci, "Noise Reduction", 560);
    EXPECT_TRUE(large.contains("Noise Reduction")) << large.join('|').toStdString();
    EXPECT_TRUE(large.contains(raccourci));

    const QStringList etroit = textesPeints("A", raccourci, "Noise Reduction", 260);
    EXPECT_TRUE(etroit.contains(raccourci)) << etroit.join('|').toStdString();
    bool elide = false;
    // "Noise Reduction" has 15 characters, so a text that begins with "No", ends with an ellipsis
    // and is shorter than 15 has really been cut.
    for (const QString& t : etroit) elide |= t.startsWith("No") && t.endsWith(QChar(0x2026)) && t.size() < 15;
    EXPECT_TRUE(elide) << etroit.join('|').toStdString();
}
