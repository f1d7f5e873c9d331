/*
 * Exercises the command registry from id making to shortcut storage and JSON exchange. Most tests
 * fill a small registry, change shortcuts through it, then compare its answers with the QAction,
 * the "raccourcis" settings group and the shortcutChanged signal, which have to agree. An accepted
 * change goes straight to the action and the settings. A restart is played by filling a second
 * registry in the same process and calling loadOverrides() once its commands are registered. Since
 * the settings outlast a registry, what one block of a test stores is what the next one reads.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/command_registry.h"

#include <QAction>
#include <QJsonArray>
#include <QSignalSpy>

using vantorel::CommandRegistry;

namespace {

// Three action commands and the four speed-edit commands, actions owned here.
struct RegistreEssai {
    // Declared before the actions, so it is destroyed after them. The registry holds pointers to
    // these actions and must not count on them while it is being destroyed.
    CommandRegistry registre;
    QAction ouvrir{QStringLiteral("&Ouvrir…")};
    QAction exporter{QStringLiteral("Exporter…")};
    QAction grille{QStringLiteral("Mode &Grille")};
    RegistreEssai() {
        // The shortcuts are set before registration because the registry records the one it finds
        // on the action as the command's default. With the two steps swapped, "fichier.ouvrir"
        // could not be expected to have Ctrl+O as its default.
        ouvrir.setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        exporter.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
        grille.setShortcut(QKeySequence(QStringLiteral("G")));
        registre.registerAction(QStringLiteral("fichier.ouvrir"), QStringLiteral("Fichier"), &ouvrir);
        registre.registerAction(QStringLiteral("fichier.exporter"), QStringLiteral("Fichier"), &exporter);
        registre.registerAction(QStringLiteral("affichage.mode-grille"), QStringLiteral("Affichage"), &grille);
        // Tests below rely on the default keys this brings: E for exposition, C for contraste and
        // S for saturation.
        vantorel::registerDefaultSpeedEdits(registre);
    }
};

// Portable text reads the same on each platform and in each interface language, while
// QKeySequence's native format depends on both.
QKeySequence seqRe(const char* texte) { return QKeySequence::fromString(QString::fromUtf8(texte), QKeySequence::PortableText); }

// Lists the stored keys without their "raccourcis/" prefix, because allKeys() answers relative to
// the open group. A fresh QSettings sees what other QSettings objects of this process have just
// written.
QStringList clesRaccourcis() {
    QSettings s;
    s.beginGroup(QStringLiteral("raccourcis"));
    return s.allKeys();
}

} // namespace

class CommandRegistryTest : public arl_commandes::CommandesTest {};

TEST_F(CommandRegistryTest, SlugKeepsLowerCaseLettersAndDigitsJoinedByHyphens) {
    // Accented letters lose their accent, a run of other characters becomes one hyphen, and no
    // hyphen stays at either end. Letters that do not split into a plain letter and an accent
    // count as separators. In "Straße Ærø", ß gives a hyphen, the space and Æ together give one
    // more, and the final ø is dropped, which leaves "stra-e-r". A text with no usable character
    // gives an empty slug.
    const struct {
        const char* texte;
        const char* slug;
    } cas[] = {
        {"Copier les réglages…", "copier-les-reglages"},
        {"Développement", "developpement"},
        {"Noir & blanc", "noir-blanc"},
        {"  Exporter…  ", "exporter"},
        {"1:1", "1-1"},
        {"Œuvres", "uvres"},
        {"Straße Ærø", "stra-e-r"},
        {"…!?", ""},
        {"", ""},
        {"Température (K)", "temperature-k"},
    };
    for (const auto& c : cas) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace tells which text failed.
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(CommandRegistry::slug(QString::fromUtf8(c.texte)), QString::fromUtf8(c.slug));
    }
}

TEST_F(CommandRegistryTest, TakenIdsGetTheFirstFreeNumberedSuffix) {
    CommandRegistry r;
    // The return value is the id really given, so a caller has to keep it instead of the id it
    // asked for.
    EXPECT_EQ(r.registerAction("fichier.ouvrir", "Fichier", nullptr), "fichier.ouvrir");
    EXPECT_EQ(r.registerAction("fichier.ouvrir", "Fichier", nullptr), "fichier.ouvrir-2");
    // Actions and speed edits share one set of ids: the plain id and "-2" are both taken by
    // actions, so the speed edit gets "-3".
    EXPECT_EQ(r.registerSpeedEdit("fichier.ouvrir", "x", "exposure", QKeySequence(), 1.0), "fichier.ouvrir-3");

    CommandRegistry autre;
    // Here "-2" is taken by a command registered under that very name. The duplicate has to skip
    // it, so the suffix comes from looking for a free id and not from counting duplicates.
    autre.registerAction("fichier.ouvrir-2", "Fichier", nullptr);
    autre.registerAction("fichier.ouvrir", "Fichier", nullptr);
    EXPECT_EQ(autre.registerAction("fichier.ouvrir", "Fichier", nullptr), "fichier.ouvrir-3");
}

TEST_F(CommandRegistryTest, RecordsTakeTheActionTextShortcutAndKind) {
    RegistreEssai e;
    const CommandRegistry::Command* ouvrir = e.registre.find("fichier.ouvrir");
    ASSERT_NE(ouvrir, nullptr);
    // The "&" that marks the mnemonic in the action's text is not part of the label.
    EXPECT_EQ(ouvrir->label, QString::fromUtf8("Ouvrir…"));
    // Kind 0 is an action command and kind 1, below, a speed edit.
    EXPECT_EQ(ouvrir->kind, 0);
    EXPECT_EQ(ouvrir->defaultShortcut, seqRe("Ctrl+O"));
    EXPECT_EQ(ouvrir->shortcut, seqRe("Ctrl+O"));
    EXPECT_EQ(ouvrir->action, &e.ouvrir);

    const CommandRegistry::Command* expo = e.registre.find("speededit.exposition");
    ASSERT_NE(expo, nullptr);
    EXPECT_EQ(expo->kind, 1);
    EXPECT_EQ(expo->category, QString::fromUtf8("Édition rapide"));
    // A speed edit carries a parameter id and a step where an action command carries its QAction,
    // so its action pointer is null and must be tested before use.
    EXPECT_EQ(expo->paramId, "exposure");
    EXPECT_DOUBLE_EQ(expo->step, 0.005);
    EXPECT_EQ(expo->action, nullptr);
    EXPECT_DOUBLE_EQ(e.registre.find("speededit.temperature")->step, 0.25);

    // With no action there is no text to take, so the id itself serves as the label.
    EXPECT_EQ(e.registre.registerAction("sans.action", "Divers", nullptr), "sans.action");
    EXPECT_EQ(e.registre.find("sans.action")->label, "sans.action");

    // Unknown ids are answered quietly: null from both find methods, an empty sequence from the
    // shortcut getters and false from setShortcut(). An empty sequence therefore does not tell an
    // unknown command from one without a shortcut.
    EXPECT_EQ(e.registre.find("inconnu"), nullptr);
    EXPECT_EQ(e.registre.mutableFind("inconnu"), nullptr);
    EXPECT_TRUE(e.registre.shortcut("inconnu").isEmpty());
    EXPECT_TRUE(e.registre.defaultShortcut("inconnu").isEmpty());
    EXPECT_FALSE(e.registre.setShortcut("inconnu", seqRe("Ctrl+U")));
}

TEST_F(CommandRegistryTest, ConflictsAreJudgedWithinOneKindOnly) {
    RegistreEssai e;
    QSignalSpy changes(&e.registre, &CommandRegistry::shortcutChanged);
    // An action may share its key with a speed-edit command.
    EXPECT_EQ(e.registre.conflictFor(seqRe("E"), "fichier.exporter"), "");
    EXPECT_TRUE(e.registre.setShortcut("fichier.exporter", seqRe("E")));
    // An accepted change also reaches the QAction, which is what makes the new key work in the
    // window.
    EXPECT_EQ(e.exporter.shortcut(), seqRe("E"));
    // A second speed-edit command may not.
    EXPECT_EQ(e.registre.conflictFor(seqRe("E"), "speededit.contraste"), "speededit.exposition");
    // A refusal leaves the command as it was, still on its default C, instead of clearing its key.
    EXPECT_FALSE(e.registre.setShortcut("speededit.contraste", seqRe("E")));
    EXPECT_EQ(e.registre.shortcut("speededit.contraste"), seqRe("C"));
    // Nor may a second action.
    EXPECT_FALSE(e.registre.setShortcut("fichier.ouvrir", seqRe("G")));
    EXPECT_EQ(e.ouvrir.shortcut(), seqRe("Ctrl+O"));
    // Its own key again, or no key, is never a conflict.
    EXPECT_TRUE(e.registre.setShortcut("affichage.mode-grille", seqRe("G")));
    EXPECT_EQ(e.registre.conflictFor(QKeySequence(), "fichier.ouvrir"), "");
    // The two accepted calls signal: exporter taking E, and grille being given the G it already
    // had. So a signal does not prove that the key differs. The two refused calls add nothing.
    EXPECT_EQ(changes.count(), 2);
    // Only exporter counts. An override is a shortcut that differs from the default, and grille is
    // still on its own.
    EXPECT_EQ(e.registre.overrideCount(), 1);
}

TEST_F(CommandRegistryTest, SpeedEditKeyFollowsRebinding) {
    RegistreEssai e;
    EXPECT_EQ(e.registre.speedEditForKey(seqRe("E")), "speededit.exposition");
    EXPECT_EQ(e.registre.speedEditForKey(seqRe("G")), "");  // an action's key
    // No key must match no command, or a command whose shortcut was removed could be found by an
    // empty sequence.
    EXPECT_EQ(e.registre.speedEditForKey(QKeySequence()), "");
    // The lookup goes by the current shortcut and not the default, so E is free as soon as
    // exposition moves to R.
    ASSERT_TRUE(e.registre.setShortcut("speededit.exposition", seqRe("R")));
    EXPECT_EQ(e.registre.speedEditForKey(seqRe("E")), "");
    EXPECT_EQ(e.registre.speedEditForKey(seqRe("R")), "speededit.exposition");
}

TEST_F(CommandRegistryTest, OverridesAreStoredAndSurviveARestart) {
    // These three entries share the group but match no registered id. Loading must not turn them
    // into commands, and resetAll() must not delete them.
    QSettings().setValue("raccourcis/actionPleinEcran", "F11");
    QSettings().setValue(QString::fromUtf8("raccourcis/Basculer avant / après"), "Y");
    QSettings().setValue("raccourcis/commande.disparue", "Ctrl+D");
    {
        // The inner block destroys this registry before the settings are read, so what is checked
        // below no longer depends on it.
        RegistreEssai e;
        ASSERT_TRUE(e.registre.setShortcut("fichier.ouvrir", QKeySequence()));
        ASSERT_TRUE(e.registre.setShortcut("speededit.exposition", seqRe("R")));
        ASSERT_TRUE(e.registre.setShortcut("fichier.exporter", seqRe("Ctrl+Alt+E")));
        ASSERT_TRUE(e.registre.setShortcut("fichier.exporter", seqRe("Ctrl+Shift+E")));  // back to its default
    }
    QSettings s;
    // A removed shortcut is stored as an empty text. toString() is also empty for a missing key,
    // so only contains() on the next line tells "removed by the user" from "never changed".
    EXPECT_EQ(s.value("raccourcis/fichier.ouvrir").toString(), "");
    EXPECT_TRUE(s.contains("raccourcis/fichier.ouvrir"));
    EXPECT_EQ(s.value("raccourcis/speededit.exposition").toString(), "R");
    // Going back to the default deletes the entry instead of storing the default's text.
    EXPECT_FALSE(s.contains("raccourcis/fichier.exporter"));

    RegistreEssai apres;
    QSignalSpy changes(&apres.registre, &CommandRegistry::shortcutChanged);
    apres.registre.loadOverrides();
    // Loading is silent: the actions get their keys, yet listeners hear nothing, so a view that is
    // already open has to be refreshed by other means.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(apres.registre.shortcut("fichier.ouvrir").isEmpty());
    EXPECT_TRUE(apres.ouvrir.shortcut().isEmpty());
    EXPECT_EQ(apres.registre.shortcut("speededit.exposition"), seqRe("R"));
    // The two are the emptied fichier.ouvrir and the rebound speededit.exposition. The three
    // foreign entries are not counted.
    EXPECT_EQ(apres.registre.overrideCount(), 2);
    EXPECT_EQ(apres.registre.find("commande.disparue"), nullptr);

    apres.registre.resetAll();
    // Resetting signals as many times as there are commands, seven here, although only two were
    // overridden.
    EXPECT_EQ(changes.count(), apres.registre.commands().size());
    EXPECT_EQ(apres.registre.overrideCount(), 0);
    EXPECT_EQ(apres.ouvrir.shortcut(), seqRe("Ctrl+O"));
    // The preferences' keys and unknown ones stay; the registry's are gone.
    QStringList attendues{"actionPleinEcran", QString::fromUtf8("Basculer avant / après"), "commande.disparue"};
    // Both lists are sorted before the comparison, so the order in which QSettings lists its keys
    // does not matter.
    QStringList cles = clesRaccourcis();
    cles.sort();
    attendues.sort();
    EXPECT_EQ(cles, attendues);
}

TEST_F(CommandRegistryTest, ResetToDefaultStoresAndSignals) {
    RegistreEssai e;
    ASSERT_TRUE(e.registre.setShortcut("affichage.mode-grille", seqRe("Ctrl+G")));
    // The spy starts after the first change, so it counts the reset alone.
    QSignalSpy changes(&e.registre, &CommandRegistry::shortcutChanged);
    e.registre.resetToDefault("affichage.mode-grille");
    // An unknown id is passed over without a signal, which keeps the count below at one.
    e.registre.resetToDefault("inconnu");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "affichage.mode-grille");
    // The signal carries the id and then the shortcut now in force, here the default G.
    EXPECT_EQ(changes.at(0).at(1).value<QKeySequence>(), seqRe("G"));
    EXPECT_EQ(e.grille.shortcut(), seqRe("G"));
    EXPECT_FALSE(QSettings().contains("raccourcis/affichage.mode-grille"));
}

TEST_F(CommandRegistryTest, JsonSetHoldsOnlyOverrides) {
    RegistreEssai e;
    ASSERT_TRUE(e.registre.setShortcut("speededit.exposition", seqRe("R")));
    ASSERT_TRUE(e.registre.setShortcut("fichier.ouvrir", QKeySequence()));
    const QJsonObject set = e.registre.toJson();
    EXPECT_EQ(set.value("version").toInt(), 1);
    const QJsonObject r = set.value("raccourcis").toObject();
    // QJsonObject keeps its keys sorted, so fichier.ouvrir comes first although it was changed
    // last. Being there with an empty text, it makes a removed shortcut travel with the set.
    EXPECT_EQ(r.keys(), (QStringList{"fichier.ouvrir", "speededit.exposition"}));
    EXPECT_EQ(r.value("speededit.exposition").toString(), "R");
    EXPECT_EQ(r.value("fichier.ouvrir").toString(), "");
}

TEST_F(CommandRegistryTest, InvalidSetsAreRefusedWholeAndChangeNothing) {
    RegistreEssai e;
    // This override is the witness: a valid import starts by resetting, so the shape of the set
    // has to be checked before that reset or Ctrl+Alt+O would be lost.
    ASSERT_TRUE(e.registre.setShortcut("fichier.ouvrir", seqRe("Ctrl+Alt+O")));
    // The key is missing in the first set and has the wrong type in the other two, an array and a
    // plain text. All three get the same error.
    const QJsonObject invalides[] = {
        QJsonObject{{"version", 1}},
        QJsonObject{{"raccourcis", QJsonArray{"fichier.ouvrir"}}},
        QJsonObject{{"raccourcis", "fichier.ouvrir"}},
    };
    for (const QJsonObject& set : invalides) {
        QStringList messages;
        QString erreur;
        QSignalSpy changes(&e.registre, &CommandRegistry::shortcutChanged);
        EXPECT_FALSE(e.registre.applyJson(set, &messages, &erreur));
        EXPECT_EQ(erreur, QString::fromUtf8("Fichier de raccourcis invalide (clé «\u00a0raccourcis\u00a0» absente)."));
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(e.registre.shortcut("fichier.ouvrir"), seqRe("Ctrl+Alt+O"));
    }
    // Both output pointers may be null on the refusing path as well.
    EXPECT_FALSE(e.registre.applyJson(QJsonObject{}, nullptr, nullptr));
}

TEST_F(CommandRegistryTest, ImportResetsFirstAndReportsUnknownIds) {
    RegistreEssai e;
    // The set below does not mention this command, so only the reset at the start of the import
    // can bring it back to G.
    ASSERT_TRUE(e.registre.setShortcut("affichage.mode-grille", seqRe("Ctrl+G")));
    // The version is not a condition: 7 is accepted here, while toJson() writes 1.
    const QJsonObject set{{"version", 7},
                          {"raccourcis", QJsonObject{{"zzz.inconnue", "Ctrl+Z"},
                                                     {"fichier.exporter", 3},
                                                     {"fichier.ouvrir", "Ctrl+Pomme"},
                                                     {"speededit.contraste", "   "},
                                                     {"speededit.saturation", "Y"}}}};
    QStringList messages;
    QString erreur;
    ASSERT_TRUE(e.registre.applyJson(set, &messages, &erreur));
    // One message only: the number and the two unreadable texts are applied as "no shortcut"
    // without a word, and just the unknown id is reported.
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("Commande inconnue ignorée") + vantorel::theme::kNbsp +
                                    ": zzz.inconnue"});
    EXPECT_TRUE(e.registre.shortcut("fichier.exporter").isEmpty());  // a number removes the shortcut
    // So does a text that names no key.
    EXPECT_TRUE(e.registre.shortcut("fichier.ouvrir").isEmpty());
    EXPECT_TRUE(e.registre.shortcut("speededit.contraste").isEmpty());
    EXPECT_EQ(QSettings().value("raccourcis/fichier.ouvrir").toString(), "");
    EXPECT_EQ(e.registre.shortcut("speededit.saturation"), seqRe("Y"));
    EXPECT_EQ(e.registre.shortcut("affichage.mode-grille"), seqRe("G"));  // reset by the import
    // Imported shortcuts are stored at once, so they need no separate save.
    EXPECT_EQ(QSettings().value("raccourcis/speededit.saturation").toString(), "Y");
    EXPECT_FALSE(QSettings().contains("raccourcis/affichage.mode-grille"));
    // Without "version" too, and with null pointers.
    EXPECT_TRUE(e.registre.applyJson(QJsonObject{{"raccourcis", QJsonObject{{"x", "A"}}}}, nullptr, nullptr));
}

// Exported shortcuts come back whole, even when two commands swapped keys.
TEST_F(CommandRegistryTest, AnExportedSetWithSwappedKeysComesBack) {
    RegistreEssai e;
    // setShortcut() refuses a key in use, so a swap needs a spare one. Ouvrir moves to Ctrl+Alt+O
    // and frees Ctrl+O, exporter takes that and frees Ctrl+Shift+E, and ouvrir takes this last
    // one.
    ASSERT_TRUE(e.registre.setShortcut("fichier.ouvrir", seqRe("Ctrl+Alt+O")));
    ASSERT_TRUE(e.registre.setShortcut("fichier.exporter", seqRe("Ctrl+O")));
    ASSERT_TRUE(e.registre.setShortcut("fichier.ouvrir", seqRe("Ctrl+Shift+E")));
    // The same swap among the speed edits, with X as the spare key.
    ASSERT_TRUE(e.registre.setShortcut("speededit.contraste", seqRe("X")));
    ASSERT_TRUE(e.registre.setShortcut("speededit.exposition", seqRe("C")));
    ASSERT_TRUE(e.registre.setShortcut("speededit.contraste", seqRe("E")));
    ASSERT_TRUE(e.registre.setShortcut("affichage.mode-grille", QKeySequence()));
    const QJsonObject set = e.registre.toJson();

    // After the reset, each swapped key is again the default of the other command. An import that
    // compared each entry with the shortcuts of that moment would refuse them, so conflicts have
    // to be judged on the final state.
    e.registre.resetAll();
    QStringList messages;
    ASSERT_TRUE(e.registre.applyJson(set, &messages, nullptr));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(e.registre.toJson(), set);
    EXPECT_EQ(e.ouvrir.shortcut(), seqRe("Ctrl+Shift+E"));
    EXPECT_EQ(e.exporter.shortcut(), seqRe("Ctrl+O"));
    EXPECT_EQ(e.registre.speedEditForKey(seqRe("E")), "speededit.contraste");

    RegistreEssai apres;
    // Loading from the settings has to accept the swap too, whichever of the two commands it meets
    // first.
    apres.registre.loadOverrides();
    EXPECT_EQ(apres.registre.toJson(), set);
}

TEST_F(CommandRegistryTest, MembersStillCollidingAfterTheImportAreRefused) {
    RegistreEssai e;
    // ouvrir asks for G, which grille keeps (not in the set); exporter asks
    // for ouvrir's default, which ouvrir then needs back: both are refused.
    // Of two members asking for one key, the first keeps it.
    const QJsonObject set{{"raccourcis", QJsonObject{{"fichier.ouvrir", "G"},
                                                     {"fichier.exporter", "Ctrl+O"},
                                                     {"speededit.contraste", "Z"},
                                                     {"speededit.saturation", "Z"}}}};
    QStringList messages;
    ASSERT_TRUE(e.registre.applyJson(set, &messages, nullptr));
    // The messages follow the sorted ids, so exporter is named before ouvrir although it fails
    // because of ouvrir. They show the label and the key that was asked for, not the id.
    EXPECT_EQ(messages, (QStringList{QString::fromUtf8("Conflit ignoré pour «\u00a0Exporter…\u00a0» (Ctrl+O)."),
                                     QString::fromUtf8("Conflit ignoré pour «\u00a0Ouvrir…\u00a0» (G)."),
                                     QString::fromUtf8("Conflit ignoré pour «\u00a0Saturation\u00a0» (Z).")}));
    // A refused member falls back to its default, not to an empty shortcut.
    EXPECT_EQ(e.registre.shortcut("fichier.ouvrir"), seqRe("Ctrl+O"));
    EXPECT_EQ(e.registre.shortcut("fichier.exporter"), seqRe("Ctrl+Shift+E"));
    EXPECT_EQ(e.registre.shortcut("speededit.contraste"), seqRe("Z"));
    EXPECT_EQ(e.registre.shortcut("speededit.saturation"), seqRe("S"));
    // Only contraste, now on Z, differs from its default.
    EXPECT_EQ(e.registre.overrideCount(), 1);
}
