// External editing and reveal from the window: the TIFF of the first
// selected photo opened in an editor given as a desktop entry (a small
// script), a burst of saves giving one library refresh, the refusals and the
// chooser, and the reveal that falls back on opening the folder.
#include "tests/ui/shell/main_window/services_support.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/options_fenetre.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsservices::texte;

// Keeps every address the desktop services are asked to open.
class AttrapeAdressesExterne : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public slots:
    void ouvrir(const QUrl& url) { ouvertes << url; }
};

class ExterneFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG"),
                                dossier.filePath(QStringLiteral("vrai.jpg"))));
        QFile(dossier.filePath(QStringLiteral("vrai.jpg"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void TearDown() override {
        QSettings().clear();
        poserOptionsFenetre(optionsAvant);
    }

    // A desktop entry whose program writes its arguments, one a line.
    QString editeur(const char* nom, const QString& programme) {
        const QString entree = dossier.filePath(QString::fromLatin1(nom) + QStringLiteral(".desktop"));
        QFile e(entree);
        EXPECT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Éditeur %1\nExec=\"%2\" %f\n")
                    .arg(QString::fromLatin1(nom), programme)
                    .toUtf8());
        return entree;
    }
    QString script() {
        const QString chemin = dossier.filePath(QStringLiteral("editeur.sh"));
        QFile s(chemin);
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n")
                    .arg(arguments())
                    .toUtf8());
        s.close();
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
        return chemin;
    }
    QString arguments() const { return dossier.filePath(QStringLiteral("arguments.txt")); }
    QStringList argumentsRecus() const {
        QFile f(arguments());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dossier;
    const OptionsFenetre optionsAvant = optionsFenetre();
};

// Wall time: the refresh's delay runs from the last save seen, over saves
// spaced within a second.
TEST_F(ExterneFenetreTest, FirstPhotoOpensAsTiffAndABurstOfSavesRefreshesOnceEnTempsReel) {
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"vrai.jpg"}, {"zz-autre.jpg"}}), 2);
    const QString tiff = dossier.filePath(QStringLiteral("vrai-modif.tif"));
    struct Cas {
        const char* editeur;
        bool programmeExiste;
        const char* etat;
    } cas[] = {
        {"ok", true, "Édition externe\u00a0: vrai-modif.tif ouvert dans Éditeur ok, la modification sera détectée "
                     "automatiquement"},
        // The TIFF is there already and reused; the launch fails and says so.
        {"absent", false, "Édition externe\u00a0: Programme introuvable"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.editeur);
        QSettings().setValue(QStringLiteral("editionExterne/app"),
                             editeur(c.editeur, c.programmeExiste ? script() : dossier.filePath(QStringLiteral("rien"))));
        w.choisir({QStringLiteral("vrai.jpg"), QStringLiteral("zz-autre.jpg")});
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        w.f.espaceSynchro().editInExternalApp();
        EXPECT_TRUE(ServicesTestAccess::preparation(w.f));
        EXPECT_EQ(w.f.tachesEnCours(), QStringList{texte("Édition externe")});
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Édition externe\u00a0: préparation du TIFF")));
        w.f.espaceSynchro().editInExternalApp();
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Édition externe\u00a0: une préparation est déjà en cours")));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !ServicesTestAccess::preparation(w.f); }, 60000));
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte(c.etat))) << testsservices::etat(w.f).toStdString();
        EXPECT_TRUE(QFileInfo::exists(tiff));
        EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.modele()->rowCount() == 3; }, 5000))
            << "the TIFF joined the catalogue once";
        EXPECT_EQ(ServicesTestAccess::fichiersSurveilles(w.f), QStringList{tiff}) << "watched once";
    }
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !argumentsRecus().isEmpty(); }, 5000));
    EXPECT_EQ(argumentsRecus(), QStringList{tiff}) << "only the first photo, its TIFF as the one argument";

    // Three saves within a second: one refresh, 1200 ms after the last one.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.listeur()->enCours() == 0; }, 5000)) << "the listings of the returns";
    QTest::qWait(50);
    int rechargements = 0;
    QObject::connect(w.f.modele(), &QAbstractItemModel::modelReset, &w.f, [&] { ++rechargements; });
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    QElapsedTimer montre;
    for (int i = 0; i < 3; ++i) {
        QFile f(tiff);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        montre.start();
        QTest::qWait(300);
    }
    ASSERT_TRUE(arl_attente::attendreQue([&] { return rechargements > 0; }, 5000));
    EXPECT_GE(montre.elapsed(), 1100);
    // The refresh came its delay after the last save seen: none is left to come.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ServicesTestAccess::retourEnAttente(w.f));
    EXPECT_EQ(rechargements, 1);
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Retour d'édition\u00a0: vrai-modif.tif actualisé au catalogue")));

    // A save that replaces the file: the path is watched again.
    ASSERT_TRUE(QFile::remove(tiff));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return ServicesTestAccess::fichiersSurveilles(w.f).isEmpty(); }, 5000))
        << "the removal is seen";
    ASSERT_TRUE(QFile::copy(dossier.filePath(QStringLiteral("vrai.jpg")), tiff));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return rechargements == 2; }, 5000));
    EXPECT_EQ(ServicesTestAccess::fichiersSurveilles(w.f), QStringList{tiff});

    // Saves that write a temporary file and rename it over the TIFF, twice:
    // the rename drops the watch each time, and each save is seen. The
    // renamed file is whole when seen: a short quiet time will do.
    OptionsFenetre courte = optionsFenetre();
    courte.attenteRetourEdition = 100;
    poserOptionsFenetre(courte);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int avant = rechargements;
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        const QString provisoire = dossier.filePath(QStringLiteral(".vrai-modif.tif.tmp"));
        {
            QFile t(provisoire);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write(QByteArray(100 + i, 'r'));
        }
        ASSERT_EQ(std::rename(QFile::encodeName(provisoire).constData(), QFile::encodeName(tiff).constData()), 0);
        ASSERT_TRUE(arl_attente::attendreQue([&] { return rechargements == avant + 1; }, 5000));
        EXPECT_TRUE(w.attendreEtat(texte("Retour d'édition\u00a0: vrai-modif.tif actualisé au catalogue")));
        EXPECT_EQ(ServicesTestAccess::fichiersSurveilles(w.f), QStringList{tiff});
    }
}

TEST_F(ExterneFenetreTest, RefusalsAndTheChooserPrepareNothing) {
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"vrai.jpg"}}), 1);

    w.choisir({});
    w.f.espaceSynchro().editInExternalApp();
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Édition externe\u00a0: aucune photo visée")));

    // The stored application was deleted: the chooser opens first, in the
    // applications folder; cancelling it leaves everything as it was.
    const QString parti = dossier.filePath(QStringLiteral("parti.desktop"));
    QSettings().setValue(QStringLiteral("editionExterne/app"), parti);
    w.choisir({QStringLiteral("vrai.jpg")});
    testsservices::Utilisateur u;
    QStringList vu;
    u.fichier(QString(), &vu);
    w.f.espaceSynchro().editInExternalApp();
    ASSERT_TRUE(u.attendre());
    EXPECT_EQ(vu, (QStringList{texte("Choisir l'application d'édition externe"), QStringLiteral("/usr/share/applications"),
                               QStringLiteral("Applications (*.desktop)")}));
    EXPECT_FALSE(ServicesTestAccess::preparation(w.f));
    EXPECT_EQ(QSettings().value(QStringLiteral("editionExterne/app")).toString(), parti);
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("vrai-modif.tif"))));

    // Chosen through its entry: stored and named.
    const QString entree = editeur("choisi", script());
    u.fichier(entree);
    testsservices::entree(w.f, texte("Choisir l'application d'édition externe…"))->trigger();
    ASSERT_TRUE(u.attendre());
    EXPECT_EQ(QSettings().value(QStringLiteral("editionExterne/app")).toString(), entree);
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Application d'édition externe\u00a0: Éditeur choisi")));
}

TEST_F(ExterneFenetreTest, RevealOpensTheFolderWithoutAFileManagerOrSaysTheFileIsMissing) {
    AttrapeAdressesExterne attrape;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &attrape, "ouvrir");
    testsservices::Fenetre w;
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"vrai.jpg"}, {"perdu.jpg"}}), 2);

    w.choisir({});
    w.f.espaceSynchro().revealSelectionInFinder();
    w.choisir({QStringLiteral("perdu.jpg")});
    w.f.espaceSynchro().revealSelectionInFinder();
    EXPECT_TRUE(testsservices::etat(w.f).contains(
        texte("Afficher dans le gestionnaire de fichiers\u00a0: fichier introuvable (perdu.jpg)")));
    EXPECT_TRUE(attrape.ouvertes.isEmpty());

    // This test process has no file manager on its bus: the folder opens.
    w.choisir({QStringLiteral("vrai.jpg")});
    w.f.espaceSynchro().revealSelectionInFinder();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !attrape.ouvertes.isEmpty(); }, 5000));
    EXPECT_EQ(attrape.ouvertes, QList<QUrl>{QUrl::fromLocalFile(dossier.path())});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace vantorel

#include "externe_test.moc"
