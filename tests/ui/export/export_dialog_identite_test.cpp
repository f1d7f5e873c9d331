// The dialog's side of the photographer identity: the identity box, the
// watermark field's suggestion and the one-time question on its focus, and
// the watermark kind's fields.
#include "tests/ui/export/dialogue_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

namespace vantorel {
namespace {

using arl_export::DialogueTest;

// Without a stored author the box is disabled and the watermark field has no suggestion. Once an
// identity is stored, a new dialog offers both, and the box decides whether the identity reaches
// settings().
TEST_F(DialogueTest, TheIdentityBoxFollowsTheStoredAuthor) {
    {
        QSettings().setValue(QStringLiteral("export/completerIdentite"), false);
        ExportDialog sans(1, nullptr);
        EXPECT_EQ(enfant<QLineEdit>(sans, "watermarkText")->completer(), nullptr);
        sans.saveToSettings();  // a disabled box leaves the stored value alone
        EXPECT_FALSE(QSettings().value(QStringLiteral("export/completerIdentite")).toBool());
        // The stored refusal is removed so that the next dialog finds no earlier choice and starts
        // with the box checked.
        QSettings().remove(QStringLiteral("export/completerIdentite"));
    }
    identite::memoriserParDefaut(QStringLiteral("Ana Lune"), QStringLiteral("© Studio Lune"));
    ExportDialog d(1, nullptr);
    auto* boite = enfant<QCheckBox>(d, "exportIdentite");
    EXPECT_TRUE(boite->isEnabled());
    EXPECT_TRUE(boite->isChecked());
    EXPECT_EQ(boite->text(), QString::fromUtf8("Compléter auteur et copyright vides\u00a0: © Studio Lune"));
    exporter::ExportSettings s = d.settings();
    EXPECT_EQ(s.auteur, QStringLiteral("Ana Lune"));
    EXPECT_EQ(s.copyright, QStringLiteral("© Studio Lune"));
    // The identity is added by settings() only. The image settings read from the form stay without
    // it, even with the box checked.
    EXPECT_TRUE(d.imageSettingsFromForm().auteur.isEmpty());
    EXPECT_EQ(d.findChild<CollapsibleSection*>(QStringLiteral("exportSectionMetadonnees"))->summary(),
              QString::fromUtf8("Toutes, identité ajoutée"));
    // The box is enabled now, so saving does write its state, and the refusal reaches the store.
    boite->setChecked(false);
    EXPECT_TRUE(d.settings().auteur.isEmpty());
    d.saveToSettings();
    EXPECT_FALSE(QSettings().value(QStringLiteral("export/completerIdentite")).toBool());

    auto* filigrane = enfant<QLineEdit>(d, "watermarkText");
    EXPECT_EQ(filigrane->placeholderText(), QStringLiteral("© Studio Lune"));
    ASSERT_NE(filigrane->completer(), nullptr);
    // In this mode the popup lists its entries whatever has been typed. A filtering mode would tie
    // the suggestion to the text in the field, which is empty when the user arrives.
    EXPECT_EQ(filigrane->completer()->completionMode(), QCompleter::UnfilteredPopupCompletion);
}

TEST_F(DialogueTest, FocusingTheEmptyWatermarkFieldSuggestsAndAsksOnce) {
    identite::memoriserParDefaut(QString(), QStringLiteral("© Studio"));
    int appels = 0;
    identite::demandeurCourant() = [&](QWidget* parent, QString* a, QString* c) {
        ++appels;
        EXPECT_NE(qobject_cast<ExportDialog*>(parent), nullptr);
        *a = QStringLiteral("Ana");
        *c = QString();
        return true;
    };
    ExportDialog d(1, nullptr);
    d.show();
    auto* filigrane = enfant<QLineEdit>(d, "watermarkText");
    ASSERT_NE(filigrane->completer(), nullptr);
    // The focus event is sent by hand, so the test does not depend on the window system giving the
    // dialog the focus.
    QFocusEvent entree(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(filigrane, &entree);
    // The question and the popup may come in a later turn of the event loop, so both are waited
    // for, up to three seconds each.
    ASSERT_TRUE(arl_export::attendre([&] { return appels == 1; }, 3000));
    EXPECT_TRUE(arl_export::attendre([&] { return filigrane->completer()->popup()->isVisible(); }, 3000));
    // The answer is stored as the default author, not just kept by this dialog.
    EXPECT_EQ(identite::auteurParDefaut(), QStringLiteral("Ana"));
    EXPECT_TRUE(enfant<QCheckBox>(d, "exportIdentite")->isEnabled());
    // With text in the field nothing more happens, and the question is asked once.
    filigrane->completer()->popup()->hide();
    filigrane->setText(QStringLiteral("Lune"));
    QCoreApplication::sendEvent(filigrane, &entree);
    filigrane->clear();
    QCoreApplication::sendEvent(filigrane, &entree);
    // Pending events are handled before the count is read, otherwise a second question still in
    // the queue would be missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);
}

TEST_F(DialogueTest, TheWatermarkKindSwapsTextAndImageFields) {
    ExportDialog d(1, nullptr);
    auto* genre = enfant<QComboBox>(d, "watermarkKind");
    auto* texte = enfant<QLineEdit>(d, "watermarkText");
    auto* image = enfant<QLineEdit>(d, "watermarkImage");
    auto* choisir = enfant<QPushButton>(d, "watermarkImageChoisir");
    EXPECT_FALSE(texte->isHidden());
    EXPECT_TRUE(image->isHidden() && choisir->isHidden());
    genre->setCurrentIndex(genre->findData(1));
    EXPECT_TRUE(texte->isHidden());
    EXPECT_FALSE(image->isHidden() || choisir->isHidden());
    // The PNG chooser: an answer fills the field, a cancel keeps it.
    QString reponse = QStringLiteral("/tmp/logo.png");
    ExportDialog::Invites invites;
    // The answer is captured by reference, so clearing it between two clicks turns the same double
    // from a chosen file into a cancel.
    invites.fichier = [&](QWidget*, const QString& titre, const QString&, const QString& filtre) {
        EXPECT_EQ(titre, QStringLiteral("Image du filigrane"));
        EXPECT_EQ(filtre, QStringLiteral("Images PNG (*.png)"));
        return reponse;
    };
    // The colour has an alpha of 128, but the store keeps only red, green and blue: 10, 20 and 30
    // become 0a, 14 and 1e.
    invites.couleur = [](const QColor&, QWidget*, const QString&) { return QColor(10, 20, 30, 128); };
    d.definirInvites(invites);
    choisir->click();
    reponse.clear();
    choisir->click();
    EXPECT_EQ(d.settings().watermarkImage, QStringLiteral("/tmp/logo.png"));
    enfant<QPushButton>(d, "borderColor")->click();
    d.saveToSettings();
    EXPECT_EQ(QSettings().value(QStringLiteral("export/borderColor")).toString(), QStringLiteral("#0a141e"));
}

}  // namespace
}  // namespace vantorel
