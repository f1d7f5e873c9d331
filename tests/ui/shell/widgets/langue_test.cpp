/*
 * Tests which language gets installed, how the stored choice is read and what the first-run dialog
 * stores. Only the exact code "fr" means French; the other values tried give English. Installing
 * changes state of the whole application (the property, the default locale and the translators),
 * so tests that install a language finish by going back to "fr". The dialog holds up its caller
 * until it is answered, so the answer has to be queued before the question is asked.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/langue.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QSettings>
#include <QTimer>

using arl_test::ApparenceTest;

namespace {

// A text that belongs to Qt itself, so it shows whether Qt's own translator is active. With none,
// translate returns the source text "Cancel".
QString texteQtAnnuler() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

} // namespace

// The order of the cases matters: French comes back after English and is then replaced again, so
// both adding and removing the translators are tested twice. An unknown code still returns true,
// and the property records what was installed: "de" leaves "en".
TEST_F(ApparenceTest, InstallsTheTranslatorOfTheCode) {
    struct Case {
        const char* code;
        const char* installe;
        QLocale::Language locale;
    } const cases[] = {
        {"fr", "fr", QLocale::French}, {"en", "en", QLocale::English}, {"FR", "en", QLocale::English},
        {"", "en", QLocale::English},  {"fr", "fr", QLocale::French},  {"de", "en", QLocale::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(vantorel::langue::installer(c.code));
        EXPECT_EQ(arl_test::application().property("arlLangueInterface").toString(), c.installe);
        EXPECT_EQ(QLocale().language(), c.locale);
        // Qt's own texts are French only with "fr": the Qt translator is gone otherwise.
        if (QString(c.installe) == "fr") EXPECT_EQ(texteQtAnnuler(), "Annuler");
        else EXPECT_EQ(texteQtAnnuler(), "Cancel");
    }
    vantorel::langue::installer("fr");  // the source texts, for the tests after
}

// An absent setting reads as English, whereas the wording helpers take an absent application
// property as French.
TEST_F(ApparenceTest, StoredLanguageReadsFrenchOnlyForFr) {
    struct Case {
        QVariant valeur;
        const char* lu;
    } const cases[] = {{QVariant(), "en"}, {"fr", "fr"}, {"en", "en"}, {"de", "en"}, {"", "en"}, {"FR", "en"}};
    for (const Case& c : cases) {
        QSettings().clear();
        if (c.valeur.isValid()) QSettings().setValue("interface/langue", c.valeur);
        EXPECT_EQ(vantorel::lireLangueInterface(), c.lu) << c.valeur.toString().toStdString();
    }
}

namespace {

// Answers the first-run dialog once it is up.
void repondrePremierChoix(int index, bool accepter) {
    // The timer fires once an event loop runs, which here is the dialog's own. By then this
    // function has returned, so the lambda must hold copies of its arguments.
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (d == nullptr || d->objectName() != "premierChoixLangue" || !d->isVisible()) continue;
            auto* choix = d->findChild<QComboBox*>("premiereLangue");
            EXPECT_EQ(d->windowTitle(), "Choose your language");
            EXPECT_EQ(choix->accessibleName(), "Language / Langue");
            EXPECT_EQ(choix->itemData(0).toString(), "en");
            EXPECT_EQ(choix->itemData(1).toString(), "fr");
            EXPECT_EQ(choix->currentIndex(), 0);
            choix->setCurrentIndex(index);
            if (accepter) d->accept();
            else d->reject();
            // Returning at the first match keeps the failure below for the case where no visible
            // dialog was found.
            return;
        }
        ADD_FAILURE() << "no first-run dialog";
    });
}

} // namespace

TEST_F(ApparenceTest, FirstRunQuestionStoresTheChoiceOrNothing) {
    repondrePremierChoix(1, false);
    // French was selected before the refusal, so this proves that a rejected choice is dropped. As
    // nothing is stored, the next call asks again.
    EXPECT_FALSE(vantorel::demanderLanguePremierLancement());
    EXPECT_FALSE(QSettings().contains("interface/langue"));

    repondrePremierChoix(1, true);
    EXPECT_TRUE(vantorel::demanderLanguePremierLancement());
    EXPECT_EQ(QSettings().value("interface/langue").toString(), "fr");
    EXPECT_EQ(arl_test::application().property("arlLangueInterface").toString(), "fr");

    // Any stored value, even an unknown one, suppresses the question.
    QSettings().setValue("interface/langue", "de");
    // No answer is queued here, so a dialog opened by mistake would wait with nobody to close it.
    EXPECT_TRUE(vantorel::demanderLanguePremierLancement());
    vantorel::langue::installer("fr");
}
