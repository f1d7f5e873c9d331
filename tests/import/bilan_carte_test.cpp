/*
 * Checks the wording and decisions around a card import: the sentence that sums up a copy, whether
 * ejecting the card is offered, sizes and ages in words, the warning about photos still in the
 * cloud, and whether a drag carries photos. Tables of cases go through one function each and the
 * French text is compared exactly, with SCOPED_TRACE naming the failing row. Sizes take their
 * locale and ages take both dates from the caller, so neither hangs on the machine's settings or
 * clock. The drag check keeps its last answer between calls, so oublierLeSurvol has to come before
 * a fresh question.
 */
#include "import/bilan_carte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include "tests/import/import_test_support.h"

using namespace vantorel;
using namespace vantorel::import_logic;

namespace {

// Passed explicitly, so the decimal comma in the expected texts does not depend on the locale of
// the machine running the tests.
const QLocale kFr(QLocale::French, QLocale::France);

QString u(const char* texte) { return QString::fromUtf8(texte); }

// Sets found equal to to-copy and leaves the other fields at their defaults, so each case spells
// out just the failure, stop or space values it is about.
BilanCarte bilanDe(int aCopier, int copiees, int verifiees, bool verification = true) {
    BilanCarte b;
    b.trouvees = aCopier;
    b.aCopier = aCopier;
    b.copiees = copiees;
    b.verifiees = verifiees;
    b.verification = verification;
    return b;
}

}  // namespace

TEST(CardSummary, SentencesAndEjection) {
    arl_import::application();
    struct Cas {
        const char* nom;
        BilanCarte bilan;
        const char* texte;
        bool ejection;
    };
    std::vector<Cas> cas;
    {
        // With verification off the count shown is the copied one, and ejection is offered
        // although nothing was verified.
        BilanCarte b = bilanDe(12, 12, 0, false);
        b.dejaAuCatalogue = 3;
        cas.push_back({"sans vérification", b,
                       "Photos\u00a0: 12 sur 12 copiées, sans vérification · 3 déjà au catalogue, non copiées.", true});
    }
    // With verification on the count shown is the verified one: 10 copied but 9 verified reads "9
    // sur 10", and one missing check is enough to withhold ejection.
    cas.push_back({"une vérification manque", bilanDe(10, 10, 9), "Photos\u00a0: 9 sur 10 copiées et vérifiées (SHA-256).",
                   false});
    cas.push_back({"tout vérifié", bilanDe(4, 4, 4), "Photos\u00a0: 4 sur 4 copiées et vérifiées (SHA-256).", true});
    {
        // Nothing left to copy counts as complete, so 0 of 0 still offers ejection.
        BilanCarte b = bilanDe(0, 0, 0);
        b.dejaAuCatalogue = 5;
        cas.push_back({"tout déjà là", b,
                       "Photos\u00a0: 0 sur 0 copiées et vérifiées (SHA-256) · 5 déjà au catalogue, non copiées.", true});
    }
    {
        BilanCarte b = bilanDe(6, 4, 4);
        b.enEchec = 2;
        b.arreteParUtilisateur = true;
        cas.push_back({"échecs et arrêt", b,
                       "Photos\u00a0: 4 sur 6 copiées et vérifiées (SHA-256) · 2 en échec, détail dans le bandeau de la "
                       "fenêtre principale. Copie arrêtée à votre demande, les photos restantes sont sur la carte.",
                       false});
    }
    {
        // A stop asked for by the user withholds ejection by itself, even with 3 of 3 copied and
        // verified.
        BilanCarte b = bilanDe(3, 3, 3);
        b.arreteParUtilisateur = true;
        cas.push_back({"arrêt seul", b,
                       "Photos\u00a0: 3 sur 3 copiées et vérifiées (SHA-256). Copie arrêtée à votre demande, les photos "
                       "restantes sont sur la carte.",
                       false});
    }
    {
        // A lost card replaces the usual sentence: the 3 failures and the 9 photos already
        // catalogued are set here to show that they are left out of the text.
        BilanCarte b = bilanDe(7, 5, 4);
        b.enEchec = 3;
        b.dejaAuCatalogue = 9;
        b.carteDeconnectee = true;
        cas.push_back({"carte retirée", b,
                       "Carte déconnectée pendant la copie\u00a0: 4 sur 7 copiées et vérifiées. Les photos restantes "
                       "sont sur la carte, aucune copie partielle n'a été gardée.",
                       false});
        // push_back stored a copy, so changing b leaves the previous case alone. The count now
        // switches from the 4 verified to the 5 copied.
        b.verification = false;
        cas.push_back({"carte retirée sans vérification", b,
                       "Carte déconnectée pendant la copie\u00a0: 5 sur 7 copiées. Les photos restantes sont sur la "
                       "carte, aucune copie partielle n'a été gardée.",
                       false});
    }
    {
        // Lack of space wins over every other state: the card is also marked as gone and one photo
        // as failed, yet only the space sentence appears. 999950000 bytes is 999.95 Mo, which
        // rounds up to the next unit and reads "1,0 Go".
        BilanCarte b = bilanDe(7, 5, 4);
        b.carteDeconnectee = true;
        b.enEchec = 1;
        b.espaceInsuffisant = true;
        b.octetsACopier = 3200000000;
        b.octetsLibres = 999950000;
        cas.push_back({"espace", b,
                       "Espace insuffisant sur la destination\u00a0: 3,2\u00a0Go à copier, 1,0\u00a0Go libres. Aucune "
                       "photo n'a été copiée.",
                       false});
    }
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(resumeBilanCarte(c.bilan, kFr), u(c.texte));
        EXPECT_EQ(ejectionProposee(c.bilan), c.ejection);
    }
}

TEST(CardSummary, VolumesInDecimalUnits) {
    arl_import::application();
    // Units step by 1000, with one decimal below 10 and none from there on. The unit is settled
    // with rounding in mind: 9960 is 9.96 and reads "10,0 Ko", 10500 reads "11 Ko", 999499 stays
    // at "999 Ko", but 999999 would round to 1000 Ko and so becomes "1,0 Mo". Negative sizes read
    // as zero.
    const struct {
        qint64 octets;
        const char* texte;
    } cas[] = {{-5, "0\u00a0o"},
               {0, "0\u00a0o"},
               {999, "999\u00a0o"},
               {1000, "1,0\u00a0Ko"},
               {9960, "10,0\u00a0Ko"},
               {10500, "11\u00a0Ko"},
               {999499, "999\u00a0Ko"},
               {999999, "1,0\u00a0Mo"},
               {3200000000, "3,2\u00a0Go"},
               {999950000, "1,0\u00a0Go"},
               {1500000000000, "1,5\u00a0To"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.octets);
        EXPECT_EQ(formaterVolume(c.octets, kFr), u(c.texte));
    }
    // Past the last unit the value grows: the locale's grouping.
    EXPECT_EQ(formaterVolume(999999999999999999, kFr), kFr.toString(1000.0, 'f', 0) + u("\u00a0Po"));
    // Close to the top of the qint64 range. The expected number is built by the locale because its
    // grouping character depends on the locale data.
    EXPECT_EQ(formaterVolume(7000000000000000000, kFr), kFr.toString(7000.0, 'f', 0) + u("\u00a0Po"));
    // The locale changes the decimal sign but not the unit, which stays French.
    EXPECT_EQ(formaterVolume(9960, QLocale(QLocale::English)), u("10.0\u00a0Ko"));
}

TEST(CardSummary, AgesInWords) {
    arl_import::application();
    // Pinned to UTC, so adding seconds never crosses a clock change.
    const QDateTime t0(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Each pair sits at or near a change of unit, and partial units are dropped: 3599 seconds is
    // 59 minutes. 2678399 is one second short of 31 days and still reads as 4 weeks; the next
    // second makes it a month.
    const struct {
        qint64 secondes;
        const char* texte;
    } cas[] = {{0, "à l'instant"},          {59, "à l'instant"},
               {60, "il y a 1 minute"},     {3599, "il y a 59 minutes"},
               {7200, "il y a 2 heures"},   {86400, "il y a 1 jour"},
               {3 * 86400, "il y a 3 jours"}, {604800, "il y a 1 semaine"},
               {2678399, "il y a 4 semaines"}, {31 * 86400, "il y a 1 mois"},
               {300 * 86400, "il y a 10 mois"}, {400 * 86400, "il y a 1 an"},
               {800 * 86400, "il y a 2 ans"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.secondes);
        EXPECT_EQ(ageEnClair(t0, t0.addSecs(c.secondes)), u(c.texte));
    }
    // A moment later than the reference gives no text rather than a negative age, and so does an
    // invalid date on either side.
    EXPECT_TRUE(ageEnClair(t0.addSecs(1), t0).isEmpty());
    EXPECT_TRUE(ageEnClair(QDateTime(), t0).isEmpty());
    EXPECT_TRUE(ageEnClair(t0, QDateTime()).isEmpty());
}

TEST(CardSummary, CloudDownloadWarning) {
    arl_import::application();
    // The arguments are the photos still to download, the photos selected and those whose state is
    // unknown. With none to download there is no warning, even if some states are unknown.
    EXPECT_TRUE(avertissementRapatriement(0, 5, 2).isEmpty());
    EXPECT_TRUE(avertissementRapatriement(-1, 5, 0).isEmpty());

    const QString un = avertissementRapatriement(1, 5, 0);
    const QStringList p1 = un.split(QStringLiteral("\n\n"));
    // Stops here on a wrong count, since the paragraphs are read by index below.
    ASSERT_EQ(p1.size(), 3) << un.toStdString();
    EXPECT_EQ(p1[0], u("1 des 5 photos sélectionnées n'est pas encore téléchargée sur cet ordinateur."));
    EXPECT_TRUE(p1[1].startsWith(u("Leur import passera par un téléchargement depuis le nuage")));
    EXPECT_TRUE(p1[2].startsWith(u("Pour aller plus vite")));

    // One unknown state inserts a paragraph at index 2, making four, and puts it in the singular;
    // the case after it checks the plural.
    const QStringList p2 = avertissementRapatriement(3, 8, 1).split(QStringLiteral("\n\n"));
    ASSERT_EQ(p2.size(), 4);
    EXPECT_EQ(p2[0], u("3 des 8 photos sélectionnées ne sont pas encore téléchargées sur cet ordinateur."));
    EXPECT_EQ(p2[2], u("L'état d'une autre photo n'est pas encore connu\u00a0: il s'établit à mesure que les "
                       "vignettes arrivent."));
    const QStringList p3 = avertissementRapatriement(2, 8, 4).split(QStringLiteral("\n\n"));
    ASSERT_EQ(p3.size(), 4);
    EXPECT_TRUE(p3[2].startsWith(u("L'état de 4 autres photos n'est pas encore connu")));
}

TEST(PhotoDrag, RecognisesPhotosAndFoldersAndRemembersTheLastDrag) {
    arl_import::application();
    // The remembered answer outlives a single call, so it is cleared before the first question.
    oublierLeSurvol();
    QTemporaryDir dossier;
    const QString d = dossier.path();
    QDir().mkpath(d + QStringLiteral("/vide"));
    // Creates an empty file, so photos can be recognised by name alone, not by content.
    auto fichier = [&](const char* nom) {
        QFile f(d + QLatin1Char('/') + QString::fromLatin1(nom));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(f.fileName());
    };
    const QUrl texte = fichier("notes.txt"), brut = fichier("DSC_0001.NEF"), jpeg = fichier("IMG.JPEG"),
               heic = fichier("IMG.heic");
    // Never created: a RAW name is accepted even when the file is not on disk yet.
    const QUrl absent = QUrl::fromLocalFile(d + QStringLiteral("/pas-encore.CR3"));
    // Has a photo extension but is not a local file, and is refused for that.
    const QUrl distant(QStringLiteral("https://exemple.org/photo.jpg"));
    const QUrl vide = QUrl::fromLocalFile(d + QStringLiteral("/vide"));

    const struct {
        const char* nom;
        QList<QUrl> urls;
        bool attendu;
    } cas[] = {
        {"texte seul", {texte}, false},
        {"RAW après un texte", {texte, brut}, true},
        {"JPEG majuscules", {jpeg}, true},
        {"HEIC", {heic}, true},
        {"RAW pas encore écrit", {absent}, true},
        {"dossier vide", {vide}, true},
        {"distant seul", {distant}, false},
        {"rien", {}, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Without this, a case could be answered from the one before it.
        oublierLeSurvol();
        QMimeData m;
        m.setUrls(c.urls);
        EXPECT_EQ(depotPorteDesPhotos(&m), c.attendu);
    }
    EXPECT_FALSE(depotPorteDesPhotos(nullptr));

    // The same drag again is answered from memory, without the disk: the
    // folder has gone meanwhile.
    oublierLeSurvol();
    // The text file alone is refused, so the answer rests on the folder.
    QMimeData survol;
    survol.setUrls({texte, vide});
    EXPECT_TRUE(depotPorteDesPhotos(&survol));
    ASSERT_TRUE(QDir(d + QStringLiteral("/vide")).removeRecursively());
    EXPECT_TRUE(depotPorteDesPhotos(&survol));
    oublierLeSurvol();
    // Once the memory is cleared the disk is asked again, and the vanished folder no longer
    // counts.
    EXPECT_FALSE(depotPorteDesPhotos(&survol));
}
