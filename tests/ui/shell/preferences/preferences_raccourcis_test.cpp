/*
 * Exercises the shortcuts section of the preferences dialog through its own widgets: key editors,
 * conflict note, search field and reset button. The tests built on Demo edit rows, call apply()
 * and compare the editor, the action's live shortcut and the key under "raccourcis/" in QSettings.
 * An edit stays in its editor until apply(), which stores rows that differ from their default,
 * drops the key of a row set back to it and holds back rows in conflict. The last test gives its
 * own actions to a plain dialog instead.
 */
#include "tests/ui/shell/preferences/application_preferences.h"

#include "ui/shell/preferences/preferences_dialog.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using arl_preferences::PreferencesTest;
using arl_preferences::u8;
using vantorel::PreferencesDialog;

namespace {


// The dialog over its eight demonstration actions.
struct Demo {
    // Held by pointer because the options must be posted before the dialog is constructed; a
    // direct member would be built before the constructor's body runs.
    std::unique_ptr<PreferencesDialog> d;
    Demo() {
        vantorel::OptionsPreferences o;
        o.demoRaccourcis = true;
        o.section = QStringLiteral("raccourcis");
        vantorel::poserOptionsPreferences(o);
        d = std::make_unique<PreferencesDialog>();
    }
    QList<QKeySequenceEdit*> editeurs() const { return d->findChildren<QKeySequenceEdit*>(); }
    // Compares the action's full text and gives the first match, or null when no action carries
    // it.
    QAction* action(const char* texte) const {
        for (QAction* a : d->findChildren<QAction*>())
            if (a->text() == u8(texte)) return a;
        return nullptr;
    }
    // The form is reached through the first editor's parent, so the rows must all sit in that one
    // layout. A row is identified by its label's text; one whose label is not a QLabel is passed
    // over.
    QKeySequenceEdit* editeur(const char* texte) const {
        auto* forme = qobject_cast<QFormLayout*>(d->findChild<QKeySequenceEdit*>()->parentWidget()->layout());
        for (int i = 0; i < forme->rowCount(); ++i) {
            auto* libelle = qobject_cast<QLabel*>(forme->itemAt(i, QFormLayout::LabelRole)->widget());
            if (libelle != nullptr && libelle->text() == u8(texte))
                return qobject_cast<QKeySequenceEdit*>(forme->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        return nullptr;
    }
    QLabel* note() const { return d->findChild<QLabel*>(QStringLiteral("noteConflitsRaccourcis")); }
    bool ligneVisible(const char* texte) const {
        auto* forme = qobject_cast<QFormLayout*>(d->findChild<QKeySequenceEdit*>()->parentWidget()->layout());
        // The layout's own row flag is asked, as widget visibility would be false throughout in a
        // dialog that is never shown.
        return forme->isRowVisible(editeur(texte));
    }
};

}  // namespace

TEST_F(PreferencesTest, DemonstrationRows) {
    Demo demo;
    EXPECT_EQ(demo.d->currentSection(), QStringLiteral("raccourcis"));
    ASSERT_EQ(demo.editeurs().size(), 8);
    ASSERT_NE(demo.editeur("Basculer avant / après"), nullptr);
    EXPECT_EQ(demo.editeur("Basculer avant / après")->keySequence(), QKeySequence(Qt::Key_Backslash));
    EXPECT_EQ(demo.editeur("Recadrer")->keySequence(), QKeySequence(Qt::Key_C));
    EXPECT_TRUE(demo.note()->isHidden());
    EXPECT_EQ(PreferencesDialog::cleRaccourci(nullptr), QString());
    // An action's settings key is its object name when it has one, otherwise its text without the
    // mnemonic "&". A null action gives an empty key.
    QAction nommee(QStringLiteral("&Nommée"));
    EXPECT_EQ(PreferencesDialog::cleRaccourci(&nommee), u8("Nommée"));
    nommee.setObjectName(QStringLiteral("actionNommee"));
    EXPECT_EQ(PreferencesDialog::cleRaccourci(&nommee), QStringLiteral("actionNommee"));
}

// Recadrer (default C) and Corriger (default H) are both set to K, so neither is applied nor
// stored and the note names the pair. The third row has no conflict and goes through in the same
// apply().
TEST_F(PreferencesTest, ConflictIsNotStoredAndClearingOneAppliesTheOther) {
    Demo demo;
    demo.editeur("Recadrer")->setKeySequence(QKeySequence(Qt::Key_K));
    demo.editeur("Corriger (retouche)")->setKeySequence(QKeySequence(Qt::Key_K));
    demo.editeur("Ouvrir en Développement")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+D")));
    demo.d->apply();
    EXPECT_FALSE(demo.note()->isHidden());
    EXPECT_EQ(demo.note()->text(), u8("Conflit, non enregistré\u00a0: K (Recadrer / Corriger (retouche))"));
    EXPECT_EQ(demo.action("Recadrer")->shortcut(), QKeySequence(Qt::Key_C));
    EXPECT_EQ(demo.action("Corriger (retouche)")->shortcut(), QKeySequence(Qt::Key_H));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("raccourcis/Recadrer")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("raccourcis/Corriger (retouche)")));
    EXPECT_EQ(QSettings().value(u8("raccourcis/Ouvrir en Développement")).toString(), QStringLiteral("Ctrl+D"));
    EXPECT_EQ(demo.action("Ouvrir en Développement")->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));

    // H is this row's default, so it ends the conflict and needs no key. K was still waiting in
    // Recadrer's editor and is applied by the next apply() without being typed again.
    demo.editeur("Corriger (retouche)")->setKeySequence(QKeySequence(Qt::Key_H));
    demo.d->apply();
    EXPECT_TRUE(demo.note()->isHidden());
    EXPECT_TRUE(demo.note()->text().isEmpty());
    EXPECT_EQ(demo.action("Recadrer")->shortcut(), QKeySequence(Qt::Key_K));
    EXPECT_EQ(QSettings().value(QStringLiteral("raccourcis/Recadrer")).toString(), QStringLiteral("K"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("raccourcis/Corriger (retouche)"))) << "unchanged, no key";
}

TEST_F(PreferencesTest, ClearedKeyStoredEmptyThenRemovedWhenSetBack) {
    Demo demo;
    demo.editeur("Recadrer")->clear();
    demo.d->apply();
    // A stored empty value means "no shortcut" and an absent key means "default", so contains() is
    // checked as well as the value: toString() gives an empty string in both cases.
    ASSERT_TRUE(QSettings().contains(QStringLiteral("raccourcis/Recadrer")));
    EXPECT_EQ(QSettings().value(QStringLiteral("raccourcis/Recadrer")).toString(), QString());
    EXPECT_TRUE(demo.action("Recadrer")->shortcut().isEmpty());
    demo.editeur("Recadrer")->setKeySequence(QKeySequence(Qt::Key_C));
    demo.d->apply();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("raccourcis/Recadrer")));
    EXPECT_EQ(demo.action("Recadrer")->shortcut(), QKeySequence(Qt::Key_C));
}

TEST_F(PreferencesTest, UnchangedRowsWriteNothing) {
    Demo demo;
    demo.d->apply();
    QSettings r;
    r.beginGroup(QStringLiteral("raccourcis"));
    EXPECT_TRUE(r.allKeys().isEmpty());
}

TEST_F(PreferencesTest, SearchMatchesTextOrShortcutInAnyCase) {
    Demo demo;
    auto* recherche = demo.d->findChild<QLineEdit*>(QStringLiteral("raccourcisRecherche"));
    ASSERT_NE(recherche, nullptr);
    EXPECT_EQ(recherche->placeholderText(), u8("Rechercher une commande ou un raccourci"));
    // The capitals match the shortcut "Ctrl+G" of the grid row, while "photo" further down matches
    // the capitalised texts of two rows. Clearing the field brings hidden rows back.
    recherche->setText(QStringLiteral("CTRL+G"));
    EXPECT_TRUE(demo.ligneVisible("Afficher la grille de composition"));
    EXPECT_FALSE(demo.ligneVisible("Recadrer"));
    EXPECT_FALSE(demo.ligneVisible("Photo suivante"));
    recherche->setText(QStringLiteral("photo"));
    EXPECT_TRUE(demo.ligneVisible("Photo suivante"));
    EXPECT_TRUE(demo.ligneVisible("Photo précédente"));
    EXPECT_FALSE(demo.ligneVisible("Recadrer"));
    recherche->clear();
    EXPECT_TRUE(demo.ligneVisible("Recadrer"));
}

TEST_F(PreferencesTest, ResetThenCancelLeavesEverything) {
    Demo demo;
    demo.editeur("Recadrer")->setKeySequence(QKeySequence(Qt::Key_J));
    // J is applied and stored first, so that the reset has something to differ from; the clearing
    // of the next row stays in its editor only.
    demo.d->apply();
    ASSERT_EQ(QSettings().value(QStringLiteral("raccourcis/Recadrer")).toString(), QStringLiteral("J"));
    demo.editeur("Photo suivante")->clear();
    auto* retablir = demo.d->findChild<QPushButton*>(QStringLiteral("raccourcisRetablir"));
    ASSERT_NE(retablir, nullptr);
    retablir->click();
    // The reset fills the editors with the defaults, C and Right, not with the last applied
    // values. Nothing reaches the actions or the settings before apply(), so reject() leaves J in
    // force.
    EXPECT_EQ(demo.editeur("Recadrer")->keySequence(), QKeySequence(Qt::Key_C));
    EXPECT_EQ(demo.editeur("Photo suivante")->keySequence(), QKeySequence(Qt::Key_Right));
    demo.d->reject();
    EXPECT_EQ(demo.action("Recadrer")->shortcut(), QKeySequence(Qt::Key_J)) << "cancel restores no shortcut";
    EXPECT_EQ(QSettings().value(QStringLiteral("raccourcis/Recadrer")).toString(), QStringLiteral("J"));
    EXPECT_EQ(demo.action("Photo suivante")->shortcut(), QKeySequence(Qt::Key_Right));
}

TEST_F(PreferencesTest, RowsForActionsWithATextOnly) {
    PreferencesDialog d;
    // This text is empty once the mnemonic mark is taken out, so the action gets no row; neither
    // does the null one. Three entries therefore give a single editor.
    QAction vide(QStringLiteral("&"));
    QAction ouvrir(QStringLiteral("&Ouvrir"));
    ouvrir.setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    d.setRaccourcisActions({nullptr, &vide, &ouvrir});
    const auto editeurs = d.findChildren<QKeySequenceEdit*>();
    ASSERT_EQ(editeurs.size(), 1);
    EXPECT_EQ(editeurs.at(0)->keySequence(), QKeySequence(QStringLiteral("Ctrl+O")));
    // A second combination typed after the first is dropped.
    editeurs.at(0)->setKeySequence(QKeySequence(QStringLiteral("Ctrl+K, Ctrl+L")));
    EXPECT_EQ(editeurs.at(0)->keySequence(), QKeySequence(QStringLiteral("Ctrl+K")));
}
