// The photographer's identity: defaults derived from the settings, the
// one-time question with its asker, and the identity dialog answered by the
// test.
#include "tests/ui/library/views/vues_test_support.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/library/views/identite.h"

namespace vantorel {
namespace {

// The settings and the current asker are shared by the whole process, so each test starts with
// both cleared.
class IdentiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because a default QSettings finds its storage through the names set on the
        // application.
        arl_vues::application();
        QSettings().clear();
        identite::demandeurCourant() = nullptr;
    }
    // The askers set by the tests capture locals by reference, so none may stay installed once the
    // test body has returned.
    void TearDown() override { identite::demandeurCourant() = nullptr; }
    static QString annee() { return QString::number(QDate::currentDate().year()); }
};

TEST_F(IdentiteTest, DefaultsAreTrimmedAndTheCopyrightDerivesFromTheAuthor) {
    EXPECT_TRUE(identite::auteurParDefaut().isEmpty());
    EXPECT_TRUE(identite::copyrightParDefaut().isEmpty());
    EXPECT_EQ(identite::indicationCopyright(), QStringLiteral("© %1 Votre nom").arg(annee()));

    identite::memoriserParDefaut(QStringLiteral("  Ana Lune  "), QStringLiteral("   "));
    EXPECT_EQ(QSettings().value(QStringLiteral("import/auteurDefaut")).toString(), QStringLiteral("Ana Lune"));
    EXPECT_EQ(QSettings().value(QStringLiteral("import/copyrightDefaut")).toString(), QString());
    EXPECT_EQ(identite::copyrightParDefaut(), QStringLiteral("© %1 Ana Lune").arg(annee()));
    EXPECT_EQ(identite::indicationCopyright(), identite::copyrightParDefaut());

    identite::memoriserParDefaut(QStringLiteral("Ana Lune"), QStringLiteral(" Studio Lune "));
    EXPECT_EQ(identite::copyrightParDefaut(), QStringLiteral("Studio Lune"));
}

TEST_F(IdentiteTest, TheQuestionIsAskedOnceAndOnlyWithoutAnAuthor) {
    int appels = 0;
    // Offscreen with no asker: nothing asked, nothing marked.
    EXPECT_FALSE(identite::demanderUneFois(nullptr));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("identite/demandee")));

    // "Plus tard": marked, nothing stored, never asked again.
    identite::demandeurCourant() = [&](QWidget*, QString*, QString*) {
        ++appels;
        EXPECT_TRUE(identite::dejaDemandee());  // marked before asking
        return false;
    };
    EXPECT_FALSE(identite::demanderUneFois(nullptr));
    EXPECT_EQ(appels, 1);
    EXPECT_TRUE(identite::dejaDemandee());
    EXPECT_TRUE(identite::auteurParDefaut().isEmpty());
    // The mark alone stops this call: the author is still empty, yet the asker is not called and
    // the count stays at 1.
    EXPECT_FALSE(identite::demanderUneFois(nullptr));
    EXPECT_EQ(appels, 1);

    // An answer is stored trimmed.
    QSettings().remove(QStringLiteral("identite/demandee"));
    // The asker writes its answers through the two pointers, and returning true is what gets them
    // stored.
    identite::demandeurCourant() = [&](QWidget*, QString* a, QString* c) {
        ++appels;
        *a = QStringLiteral(" Ana ");
        *c = QStringLiteral(" © Ana ");
        return true;
    };
    EXPECT_TRUE(identite::demanderUneFois(nullptr));
    EXPECT_EQ(identite::auteurParDefaut(), QStringLiteral("Ana"));
    EXPECT_EQ(identite::copyrightParDefaut(), QStringLiteral("© Ana"));

    // With an author stored, nothing is asked and the mark is left as it is.
    QSettings().remove(QStringLiteral("identite/demandee"));
    EXPECT_FALSE(identite::demanderUneFois(nullptr));
    // Still 2: one call for the refusal and one for the answer.
    EXPECT_EQ(appels, 2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("identite/demandee")));
}

TEST_F(IdentiteTest, TheDialogSavesOnlyANonBlankName) {
    // One run of the dialog: the texts typed, whether the save button is clicked or the dialog
    // rejected, and the expected return value.
    struct Cas {
        const char* nom;
        const char* copyright;
        bool enregistrer;
        bool attendu;
    };
    const Cas cas[] = {
        {"  Ana Lune ", " © Studio ", true, true},
        {"Ana", "", false, false},  // "Plus tard"
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        bool boutonInactifAVide = false;
        QString indication;
        // Queued before the dialog opens, because demanderParDialogue blocks in its own event loop
        // and the lambda runs inside it. The locals captured by reference are still alive then.
        QTimer::singleShot(0, [&] {
            auto* boite = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(boite, nullptr);
            EXPECT_EQ(boite->objectName(), QStringLiteral("identiteDialogue"));
            auto* nom = boite->findChild<QLineEdit*>(QStringLiteral("identiteNom"));
            auto* droits = boite->findChild<QLineEdit*>(QStringLiteral("identiteCopyright"));
            auto* boutons = boite->findChild<QDialogButtonBox*>();
            // The order of the buttons depends on the platform, so the save button is found by its
            // text.
            QPushButton* enregistrer = boutons->buttons()[0]->text() == QStringLiteral("Enregistrer")
                                           ? qobject_cast<QPushButton*>(boutons->buttons()[0])
                                           : qobject_cast<QPushButton*>(boutons->buttons()[1]);
            // Blanks alone do not count as a name, so the button must be disabled at this point,
            // before the real name is typed.
            nom->setText(QStringLiteral("   "));
            boutonInactifAVide = !enregistrer->isEnabled();
            nom->setText(QString::fromUtf8(c.nom));
            // Read once the name is in, as the hint follows it: "  Ana Lune " gives the year and
            // "Ana Lune", trimmed.
            indication = droits->placeholderText();
            droits->setText(QString::fromUtf8(c.copyright));
            // Either branch closes the dialog, which lets the blocked call return.
            if (c.enregistrer)
                enregistrer->click();
            else
                boite->reject();
        });
        // Marker values: after a refusal the author must still hold this text, which shows that
        // the output was not written.
        QString auteur = QStringLiteral("inchangé");
        QString copyright = QStringLiteral("inchangé");
        EXPECT_EQ(identite::demanderParDialogue(nullptr, &auteur, &copyright), c.attendu);
        EXPECT_TRUE(boutonInactifAVide);
        EXPECT_EQ(indication, QStringLiteral("© %1 %2").arg(annee(), QString::fromUtf8(c.nom).trimmed()));
        if (c.attendu) {
            EXPECT_EQ(auteur, QStringLiteral("Ana Lune"));
            EXPECT_EQ(copyright, QStringLiteral("© Studio"));
        } else {
            EXPECT_EQ(auteur, QStringLiteral("inchangé"));
        }
    }
}

}  // namespace
}  // namespace vantorel
