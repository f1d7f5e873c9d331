// The window's catalogue backups: a dated copy when the window closes, on the
// closing cadence, and the session tour's copy once one is due.
#include "tests/ui/shell/main_window/services_support.h"
#include "ui/shell/controleur_zone_etat.h"

#include "upkeep/sauvegarde_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <optional>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using S = SauvegardeCatalogue;
using testsservices::texte;

class SauvegardesFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
        chemin = testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}, {"b.jpg"}});
    }
    void TearDown() override { QSettings().clear(); }

    // The copies in backups/ whose names have the given middle ("-" or "-session-").
    QStringList copies(const QString& milieu) const {
        const QRegularExpression forme(QStringLiteral("^services") + QRegularExpression::escape(milieu) +
                                       QStringLiteral("\\d{8}-\\d{6}(-\\d+)?\\.vtcat$"));
        QStringList noms;
        for (const QString& n : QDir(dossier.filePath(QStringLiteral("backups"))).entryList(QDir::Files))
            if (forme.match(n).hasMatch()) noms << n;
        return noms;
    }
    QStringList tout() const { return QDir(dossier.filePath(QStringLiteral("backups"))).entryList(QDir::Files); }
    // The copy is a whole catalogue of the two photos, private to its owner.
    void entiere(const QString& nom) const {
        const QString copie = dossier.filePath(QStringLiteral("backups/") + nom);
        EXPECT_EQ(QFileInfo(copie).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
        std::string erreur;
        std::unique_ptr<Catalog> lue = Catalog::openReadOnly(copie.toStdString(), &erreur);
        ASSERT_TRUE(lue) << erreur;
        EXPECT_TRUE(lue->checkIntegrity());
        EXPECT_EQ(lue->listPhotos(PhotoFilter{}).size(), 2u);
    }
    static QTimer* minuterie(MainWindow& f) { return prive(f).sauvegardeSessionTimer; }
    static S* service(MainWindow& f) { return prive(f).sauvegarde; }

    QTemporaryDir dossier;
    QString chemin;
};

TEST_F(SauvegardesFenetreTest, ClosingTheWindowLeavesADatedCopyOnTheDailyCadence) {
    {
        testsservices::Fenetre w;
        w.ouvrir(chemin, 2);
        EXPECT_TRUE(tout().isEmpty()) << "no copy while the window is open";
        EXPECT_TRUE(w.f.close());
    }
    const QStringList premieres = copies(QStringLiteral("-"));
    ASSERT_EQ(premieres.size(), 1) << tout().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tout(), premieres) << "no temporary file left";
    entiere(premieres.first());
    const S::Etat etat = S::lireEtat();
    EXPECT_EQ(QFileInfo(etat.reussiteChemin).fileName(), premieres.first());
    EXPECT_EQ(QFileInfo(etat.catalogue).absoluteFilePath(), QFileInfo(chemin).absoluteFilePath());

    // Closed again the same day: the daily copy is already there.
    {
        testsservices::Fenetre w;
        w.ouvrir(chemin, 2);
        EXPECT_TRUE(w.f.close());
    }
    EXPECT_EQ(copies(QStringLiteral("-")), premieres);

    // At every closing when asked so.
    QSettings().setValue(S::cleCadenceFermeture(), QStringLiteral("fermeture"));
    {
        testsservices::Fenetre w;
        w.ouvrir(chemin, 2);
        EXPECT_TRUE(w.f.close());
    }
    EXPECT_EQ(copies(QStringLiteral("-")).size(), 2) << tout().join(QLatin1Char(' ')).toStdString();
}

TEST_F(SauvegardesFenetreTest, TheSessionTourCopiesOnceACopyIsDue) {
    QSettings().setValue(S::cleSessionHeures(), 1);
    QSettings().setValue(S::cleCadenceFermeture(), QStringLiteral("jamais"));
    testsservices::Fenetre w;
    w.ouvrir(chemin, 2);
    QTimer* tour = minuterie(w.f);
    ASSERT_NE(tour, nullptr);
    EXPECT_TRUE(tour->isActive());
    EXPECT_EQ(tour->interval(), 5 * 60 * 1000);

    // Just opened: the hour has not gone by, the tour copies nothing.
    ASSERT_TRUE(QMetaObject::invokeMethod(tour, "timeout"));
    EXPECT_FALSE(service(w.f)->enCours());
    EXPECT_TRUE(tout().isEmpty());

    // An hour and more into the session: the tour's copy runs on the worker
    // and its outcome reaches the status line.
    service(w.f)->poserDebutSession(QDateTime::currentDateTime().addSecs(-2 * 3600));
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    ASSERT_TRUE(QMetaObject::invokeMethod(tour, "timeout"));
    EXPECT_TRUE(service(w.f)->enCours()) << "the copy runs off the window's thread";
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !service(w.f)->enCours(); }, 30000));
    ASSERT_TRUE(w.attendreEtat(texte("Sauvegarde du catalogue faite à"))) << testsservices::etat(w.f).toStdString();
    const QStringList session = copies(QStringLiteral("-session-"));
    ASSERT_EQ(session.size(), 1) << tout().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tout(), session);
    entiere(session.first());
    EXPECT_EQ(QFileInfo(S::lireEtat().reussiteChemin).fileName(), session.first());

    // Nothing changed since: the next tour copies nothing more.
    ASSERT_TRUE(QMetaObject::invokeMethod(tour, "timeout"));
    EXPECT_FALSE(service(w.f)->enCours());
    EXPECT_EQ(copies(QStringLiteral("-session-")), session);
}

// A session copy still running when the window closes is waited for and
// recorded, then the closing copy is made.
TEST_F(SauvegardesFenetreTest, ClosingWaitsForTheSessionCopyThenCopies) {
    QSettings().setValue(S::cleSessionHeures(), 1);
    std::optional<testsservices::Fenetre> w;
    w.emplace();
    w->ouvrir(chemin, 2);
    service(w->f)->poserDebutSession(QDateTime::currentDateTime().addSecs(-2 * 3600));
    QSignalSpy issues(service(w->f), &S::etatChange);
    ASSERT_TRUE(QMetaObject::invokeMethod(minuterie(w->f), "timeout"));
    ASSERT_TRUE(service(w->f)->enCours());
    EXPECT_TRUE(w->f.close());
    w.reset();
    ASSERT_EQ(issues.count(), 2);
    EXPECT_EQ(issues.at(0).at(0).value<S::Resultat>().raison, S::Session);
    EXPECT_EQ(issues.at(1).at(0).value<S::Resultat>().raison, S::Fermeture);
    const QStringList session = copies(QStringLiteral("-session-")), fermeture = copies(QStringLiteral("-"));
    ASSERT_EQ(session.size(), 1) << tout().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(fermeture.size(), 1) << tout().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tout().size(), 2) << "no temporary file left";
    entiere(session.first());
    entiere(fermeture.first());
    // The closing's outcome recorded last.
    EXPECT_EQ(QFileInfo(S::lireEtat().reussiteChemin).fileName(), fermeture.first());
}

}  // namespace
}  // namespace vantorel
