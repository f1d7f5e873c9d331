/*
 * Checks the wording helpers against fixed French and English strings, and the help helper on live
 * widgets. The interface language travels through the application property arlLangueInterface,
 * which the helpers have to read at call time, since the tests change it from one case to the
 * next. LangueDeTest sets it for one scope and clears it at the end, so no case decides the
 * language of the next. The help test needs a shown and active window, because it moves real focus
 * between two fields and watches the one tooltip that Qt shares across the application.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/formulation.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include "tests/support/attente_evenements.h"

using namespace vantorel;

namespace {

// The destructor clears the property by storing an invalid QVariant and does not put an earlier
// value back. A guard nested in another would therefore leave the outer scope with no language.
struct LangueDeTest {
    explicit LangueDeTest(const char* code) { arl_test::application().setProperty("arlLangueInterface", code); }
    ~LangueDeTest() { arl_test::application().setProperty("arlLangueInterface", QVariant()); }
};

} // namespace

// French takes the plural from 2 upwards, so 0, 1 and -3 keep the singular, and the s goes on
// blindly ("seriess"). English takes the singular for 1 alone, so 0 and -1 are plural. The last
// English rows pin the case rules: endings match in lower case only ("EPOCH" gives "EPOCHs"),
// while the vowel before a final y counts in either case ("tOy" gives "tOys", "TRy" gives
// "TRies").
TEST(Formulation, CountsAgreeInFrenchAndEnglish) {
    arl_test::application();
    struct Case {
        const char* langue;  // nullptr: no property
        int n;
        const char* mot;
        const char* attendu;
    } const cases[] = {
        {"fr", 0, "photo", "0 photo"},
        {"fr", 1, "photo", "1 photo"},
        {"fr", 2, "photo", "2 photos"},
        {"fr", -3, "photo", "-3 photo"},
        {"fr", 5, "photo ajoutée", "5 photos ajoutées"},
        {"fr", 2, "photo retirée", "2 photos retirées"},
        {"fr", 2, "mot-clé", "2 mots-clés"},
        {"fr", 2, "series", "2 seriess"},
        {nullptr, 0, "photo", "0 photo"},
        {"de", 2, "mot-clé", "2 mots-clés"},
        {"en", 0, "photo", "0 photos"},
        {"en", 1, "photo", "1 photo"},
        {"en", -1, "photo", "-1 photos"},
        {"en", 5, "photo ajoutée", "5 photo ajoutées"},
        {"en", 3, "series", "3 series"},
        {"en", 2, "person", "2 people"},
        {"en", 2, "Person", "2 People"},
        {"en", 2, "day", "2 days"},
        {"en", 2, "key", "2 keys"},
        {"en", 2, "entry", "2 entries"},
        {"en", 2, "category", "2 categories"},
        {"en", 2, "match", "2 matches"},
        {"en", 2, "flash", "2 flashes"},
        {"en", 2, "lens", "2 lenses"},
        {"en", 2, "box", "2 boxes"},
        {"en", 2, "quiz", "2 quizes"},
        {"en", 2, "y", "2 ys"},
        {"en", 2, "DAY", "2 DAYs"},
        {"en", 2, "EPOCH", "2 EPOCHs"},
        {"en", 2, "bOY", "2 bOYs"},
        {"en", 2, "TRy", "2 TRies"},
        {"en", 2, "tOy", "2 tOys"},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, hence the "-" for the case without
        // a language.
        SCOPED_TRACE(std::string(c.langue ? c.langue : "-") + " " + c.mot);
        LangueDeTest langue(c.langue);
        // LangueDeTest turns a null code into a valid QVariant that holds a null string, so the
        // property still exists. Clearing it here tests its real absence.
        if (c.langue == nullptr) arl_test::application().setProperty("arlLangueInterface", QVariant());
        EXPECT_EQ(compteEtNom(c.n, QString::fromUtf8(c.mot)), QString::fromUtf8(c.attendu));
    }
}

// French puts the adjective after the noun and both agree; English puts it first and leaves it
// unchanged, so 3 still gives "selected".
TEST(Formulation, NounsWithAdjectives) {
    arl_test::application();
    {
        LangueDeTest fr("fr");
        EXPECT_EQ(compteNomEtAdjectif(2, "photo", QString::fromUtf8("sélectionnée")),
                  QString::fromUtf8("2 photos sélectionnées"));
        EXPECT_EQ(compteNomEtAdjectif(1, "photo", QString::fromUtf8("sélectionnée")),
                  QString::fromUtf8("1 photo sélectionnée"));
        EXPECT_EQ(accorderAdjectif(3, "rejeté"), QString::fromUtf8("rejetés"));
    }
    LangueDeTest en("en");
    EXPECT_EQ(compteNomEtAdjectif(2, "photo", "selected"), "2 selected photos");
    EXPECT_EQ(compteNomEtAdjectif(1, "photo", "selected"), "1 selected photo");
    EXPECT_EQ(accorderAdjectif(3, "selected"), "selected");
}

TEST(Formulation, HelpReachesMouseKeyboardAndAssistiveTechnologies) {
    arl_test::application();
    // No expectation follows: returning from a null widget without a crash is the whole check.
    poserAideWidget(nullptr, "rien");
    QWidget fenetre;
    auto* mise = new QVBoxLayout(&fenetre);
    auto* premier = new QLineEdit(&fenetre);
    auto* aide = new QLineEdit(&fenetre);
    mise->addWidget(premier);
    mise->addWidget(aide);
    // Two calls on one widget: the second text must replace the first, and the second call must
    // not add another FiltreFocus under the application.
    poserAideWidget(aide, "ancien");
    poserAideWidget(aide, "Nom du fichier exporté");
    EXPECT_EQ(aide->toolTip(), "Nom du fichier exporté");
    EXPECT_EQ(aide->accessibleDescription(), "Nom du fichier exporté");
    EXPECT_TRUE(aide->property("aideSurvol").toBool());
    using vantorel::aide::detail::FiltreFocus;
    EXPECT_EQ(arl_test::application().findChildren<FiltreFocus*>().size(), 1);

    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    // Qt delivers focus events only in the active window, so the steps below mean nothing unless
    // this succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    // Focus by program or mouse shows nothing.
    aide->setFocus(Qt::MouseFocusReason);
    // A tooltip queued by the focus change would appear during this call, so its absence is tested
    // afterwards.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    premier->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    // Tab brings the focus and the tooltip, below the bottom-left corner.
    aide->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(arl_attente::attendreQue([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), "Nom du fichier exporté");
    // Leaving hides it.
    premier->setFocus(Qt::BacktabFocusReason);
    // No events are processed after the focus change, so the tooltip has to be hidden within the
    // focus handling itself.
    EXPECT_FALSE(QToolTip::isVisible());
}

// An absent property reads as French: 0 keeps the singular, and the adjective follows the noun and
// agrees.
TEST(Formulation, FrenchWithoutAnApplicationProperty) {
    arl_test::application().setProperty("arlLangueInterface", QVariant());
    EXPECT_EQ(compteEtNom(0, "photo"), "0 photo");
    EXPECT_EQ(compteNomEtAdjectif(2, "photo", "choisie"), "2 photos choisies");
}

// French sets a no-break space (U+00A0) before the sign and English sets none. Codes other than
// "en" take the French form.
TEST(Formulation, PercentagesFollowTheLanguage) {
    arl_test::application();
    struct Case {
        const char* langue;
        int n;
        QString attendu;
    } const cases[] = {
        {"fr", 58, QStringLiteral("58\u00a0%")},
        {"de", -3, QStringLiteral("-3\u00a0%")},
        {"EN", 0, QStringLiteral("0\u00a0%")},  // only "en" exactly is English
        {"en", 100, QStringLiteral("100%")},
    };
    for (const Case& c : cases) {
        LangueDeTest langue(c.langue);
        EXPECT_EQ(textePourcentage(c.n), c.attendu) << c.langue;
    }
    arl_test::application().setProperty("arlLangueInterface", QVariant());
    // The suffix alone, for callers that show the number themselves, follows the same rule and
    // falls back to French too.
    EXPECT_EQ(suffixePourcentage(), QStringLiteral("\u00a0%"));
}
