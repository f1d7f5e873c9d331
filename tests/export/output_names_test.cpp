// Exported files' names across programs: several processes export one photo
// into one folder at once, each keeps its own temporary file to the end and
// delivers its own whole picture with its own metadata; a temporary file that
// no process holds is removed. The writers write through the descriptor that
// created the temporary file: one swapped for a link by someone else leaves
// the link's target alone, and a full disk is named as such.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "export/output_names.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter {
namespace {

using namespace testexport;

// What a child export was told: its width and its copyright tell its file apart.
int largeurDuRang(int rang) { return 64 + 8 * rang; }
QString copyrightDuRang(int rang) { return QStringLiteral("Enfant %1").arg(rang); }

QString copyrightDe(const QString& chemin) {
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(chemin).toStdString());
        image->readMetadata();
        const auto exif = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Copyright"));
        if (exif != image->exifData().end()) return QString::fromStdString(exif->toString());
        const auto xmp = image->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.rights"));
        if (xmp != image->xmpData().end()) return QString::fromStdString(xmp->toString());
    } catch (const std::exception&) {
    }
    return {};
}

// The child: one export of the photo, stopped once its name and temporary
// file are taken until the parent says "go" on its standard input.
TEST(NomsEntreProgrammes, DISABLED_Enfant) {
    const char* dossier = std::getenv("ARL_ENFANT_DOSSIER");
    const char* photo = std::getenv("ARL_ENFANT_PHOTO");
    const char* rang = std::getenv("ARL_ENFANT_RANG");
    ASSERT_TRUE(dossier != nullptr && photo != nullptr && rang != nullptr);
    applicationGraphique();
    ExportSettings s;
    s.destinationDir = QString::fromLocal8Bit(dossier);
    s.overwrite = std::getenv("ARL_ENFANT_ECRASER") != nullptr;
    s.resizeMode = 3;
    s.resizeWidth = largeurDuRang(std::atoi(rang));
    s.copyright = copyrightDuRang(std::atoi(rang));
    const RappelEtape rappel = [](Etape e) {
        if (e != Etape::Ecriture) return;
        std::cout << "pret" << std::endl;
        std::string ligne;
        std::getline(std::cin, ligne);
    };
    const ExportResult r = exportPhoto(recordDe(QString::fromLocal8Bit(photo)), s, nullptr, &rappel);
    std::cout << "resultat " << (r.ok ? "ok " : "echec ") << (r.ok ? r.outputPath : r.error).toStdString()
              << std::endl;
}

struct Enfant {
    std::unique_ptr<QProcess> processus;
    QByteArray sortie;
};

// Four exports in four processes, all holding their temporary files at
// once; `auMilieu` runs then, before they go on. Their results, by rank.
std::vector<QString> exporterEnQuatreProcessus(const QString& photo, const QString& sortie, bool ecraser,
                                               const std::function<void()>& auMilieu) {
    std::vector<Enfant> enfants(4);
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ARL_ENFANT_DOSSIER", sortie);
        env.insert("ARL_ENFANT_PHOTO", photo);
        env.insert("ARL_ENFANT_RANG", QString::number(i));
        if (ecraser) env.insert("ARL_ENFANT_ECRASER", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=NomsEntreProgrammes.DISABLED_Enfant"});
        EXPECT_TRUE(p->waitForStarted(30000));
        enfants[std::size_t(i)].processus = std::move(p);
    }
    // Every one has its name and temporary file (or has finished).
    for (Enfant& e : enfants) {
        while (!e.sortie.contains("pret\n") && !e.sortie.contains("resultat ")) {
            if (!e.processus->waitForReadyRead(60000)) break;
            e.sortie += e.processus->readAllStandardOutput();
        }
    }
    auMilieu();
    for (Enfant& e : enfants) {
        e.processus->write("go\n");
        e.processus->closeWriteChannel();
    }
    std::vector<QString> resultats;
    for (Enfant& e : enfants) {
        EXPECT_TRUE(e.processus->waitForFinished(120000));
        e.sortie += e.processus->readAllStandardOutput();
        const qsizetype at = e.sortie.indexOf("resultat ");
        resultats.push_back(at < 0 ? QString("aucun résultat\u00a0: ") + QString::fromUtf8(e.sortie)
                                   : QString::fromUtf8(e.sortie.mid(at + 9).split('\n').first()));
    }
    return resultats;
}

TEST(NomsEntreProgrammes, FourProcessesExportingOnePhotoEachDeliverTheirOwnFile) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 160, 120);
    const QString sortie = dossier.filePath("sortie");
    QDir().mkpath(sortie);
    // Left by writers that are gone: no one holds them.
    ecrireOctets(sortie + "/IMG_0042.jpg.arl-tmp", "reste");
    ecrireOctets(sortie + "/IMG_0042.jpg.00112233aabbccdd.arl-tmp", "reste");

    for (bool ecraser : {false, true}) {
        SCOPED_TRACE(ecraser ? "overwrite" : "numbered names");
        QStringList temporairesTenus;
        const std::vector<QString> resultats = exporterEnQuatreProcessus(photo, sortie, ecraser, [&] {
            temporairesTenus = fichiersDe(sortie).filter(".arl-tmp");
            // One more export here while they hold theirs: it removes none of them.
            QString raison;
            auto nom = detail::NomReserve::reserver(QDir(sortie), "IMG_0042", "", "jpg", ecraser, &raison);
            ASSERT_TRUE(nom.has_value()) << raison.toStdString();
            nom->abandonner();
            EXPECT_EQ(fichiersDe(sortie).filter(".arl-tmp"), temporairesTenus);
        });
        // Four temporary files of their own, the stale ones gone.
        EXPECT_EQ(temporairesTenus.size(), 4) << temporairesTenus.join(" ").toStdString();
        EXPECT_FALSE(temporairesTenus.contains("IMG_0042.jpg.arl-tmp"));
        EXPECT_FALSE(temporairesTenus.contains("IMG_0042.jpg.00112233aabbccdd.arl-tmp"));

        QStringList chemins;
        for (int i = 0; i < 4; ++i) {
            const QString& r = resultats[std::size_t(i)];
            ASSERT_TRUE(r.startsWith("ok ")) << i << " " << r.toStdString();
            chemins << r.mid(3);
        }
        if (!ecraser) {
            // Each its own whole picture, with its own metadata.
            EXPECT_EQ(QSet<QString>(chemins.begin(), chemins.end()).size(), 4) << chemins.join(" ").toStdString();
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                const QByteArray octets = lireOctets(chemins[i]);
                EXPECT_TRUE(octets.endsWith("\xFF\xD9"));
                EXPECT_EQ(lireImage(chemins[i]).width(), largeurDuRang(i));
                EXPECT_EQ(copyrightDe(chemins[i]), copyrightDuRang(i));
            }
        } else {
            // One name, replaced whole: the last one's picture with its metadata.
            for (const QString& c : chemins) EXPECT_EQ(c.toStdString(), (sortie + "/IMG_0042.jpg").toStdString());
            const int largeur = lireImage(sortie + "/IMG_0042.jpg").width();
            const int rang = (largeur - 64) / 8;
            ASSERT_TRUE(rang >= 0 && rang < 4 && largeurDuRang(rang) == largeur) << largeur;
            EXPECT_EQ(copyrightDe(sortie + "/IMG_0042.jpg"), copyrightDuRang(rang));
            EXPECT_TRUE(lireOctets(sortie + "/IMG_0042.jpg").endsWith("\xFF\xD9"));
        }
        EXPECT_EQ(fichiersDe(sortie).filter(".arl-tmp"), QStringList());
    }
}

TEST(NomsEntreProgrammes, OnlyATemporaryFileNoProcessHoldsIsStale) {
    QTemporaryDir dossier;
    const QString sortie = dossier.path();
    // Held by another open file description (as another process would):
    // kept; the same name unheld: removed.
    const QString tenu = sortie + "/IMG_7.jpg.0123456789abcdef.arl-tmp";
    const QString libre = sortie + "/IMG_7.jpg.fedcba9876543210.arl-tmp";
    const QString autre = sortie + "/IMG_7.jpg.fichier.arl-tmp";  // not a temporary file's name
    for (const QString& c : {tenu, libre, autre}) ecrireOctets(c, "x");
    const int fd = ::open(QFile::encodeName(tenu).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QString raison;
    auto nom = detail::NomReserve::reserver(QDir(sortie), "IMG_7", "", "jpg", false, &raison);
    ASSERT_TRUE(nom.has_value()) << raison.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tenu));
    EXPECT_FALSE(QFileInfo::exists(libre));
    EXPECT_TRUE(QFileInfo::exists(autre));
    // Its own temporary file: an unguessable name, locked while it is held.
    const QString propre = QFileInfo(nom->temporaire()).fileName();
    EXPECT_TRUE(QRegularExpression("^IMG_7\\.jpg\\.[0-9a-f]{16}\\.arl-tmp$").match(propre).hasMatch()) << propre.toStdString();
    const int autreFd = ::open(QFile::encodeName(nom->temporaire()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(autreFd, 0);
    EXPECT_NE(::flock(autreFd, LOCK_EX | LOCK_NB), 0);
    ::close(autreFd);
    ::close(fd);
}

TEST(EcrituresParDescripteur, AnEditThatCannotBeWrittenWholePutsTheFileBackOrRefusesIt) {
    QTemporaryDir dossier;
    const std::string ancien(1000, 'a');
    const std::string nouveau(200000, 'b');
    for (bool remettre : {true, false}) {
        SCOPED_TRACE(remettre ? "former content given" : "no former content");
        QString raison;
        auto nom = detail::NomReserve::reserver(QDir(dossier.path()), "IMG_1", "", "jpg", false, &raison);
        ASSERT_TRUE(nom.has_value()) << raison.toStdString();
        ASSERT_EQ(::write(nom->descripteur(), ancien.data(), ancien.size()), ssize_t(ancien.size()));
        const std::string chemin = QFile::encodeName(nom->temporaire()).toStdString();
        ASSERT_EQ(detail::descripteurTemporaire(chemin), nom->descripteur());
        // The file-size limit stands in for a full disk.
        struct rlimit avant {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit petit = avant;
        petit.rlim_cur = 100000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petit), 0);
        std::string pourquoi;
        const bool ecrit = detail::reecrireTemporaire(chemin, {nouveau}, remettre ? ancien : std::string_view(), &pourquoi);
        ::setrlimit(RLIMIT_FSIZE, &avant);
        std::signal(SIGXFSZ, signal);
        EXPECT_FALSE(ecrit);
        EXPECT_EQ(pourquoi, std::strerror(EFBIG));
        QString final;
        if (remettre) {
            // The file as it was, delivered.
            ASSERT_TRUE(nom->finaliser(&final, &raison)) << raison.toStdString();
            EXPECT_EQ(enChaine(lireOctets(final)), ancien);
        } else {
            // Half rewritten: never delivered.
            EXPECT_FALSE(nom->finaliser(&final, &raison));
            EXPECT_EQ(raison, QStringLiteral("fichier incomplet : ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
            EXPECT_EQ(fichiersDe(dossier.path()), QStringList{"IMG_1.jpg"});
        }
        EXPECT_EQ(detail::descripteurTemporaire(chemin), -1);
    }
}

// The formats written by each kind of writer (Qt's image writers, the PNG
// encoder, libtiff for the DNG).
std::vector<ExportSettings::Format> formatsEcrits() {
    std::vector<ExportSettings::Format> f{ExportSettings::Jpeg, ExportSettings::Tiff, ExportSettings::Png,
                                          ExportSettings::DngLineaire};
    for (ExportSettings::Format autre : {ExportSettings::WebP, ExportSettings::Avif})
        if (QImageWriter::supportedImageFormats().contains(detail::formatEtExtension(autre).nom)) f.push_back(autre);
    return f;
}

TEST(EcrituresParDescripteur, ATemporaryFileSwappedByAnotherProgramIsNeverDelivered) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 96, 64);
    const QString victime = dossier.filePath("notes.txt");
    for (ExportSettings::Format format : formatsEcrits()) {
        for (bool lien : {true, false}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << (lien ? ", a link" : ", a file"));
            ecrireOctets(victime, "notes privées");
            const QString sortie = dossier.filePath(QString("sortie%1%2").arg(int(format)).arg(lien));
            // Between the creation of the temporary file and its writing, its
            // name now leads elsewhere.
            const RappelEtape rappel = [&](Etape e) {
                if (e != Etape::Ecriture) return;
                const QStringList t = fichiersDe(sortie).filter(".arl-tmp");
                ASSERT_EQ(t.size(), 1);
                const QByteArray nom = QFile::encodeName(sortie + "/" + t.first());
                ASSERT_EQ(::unlink(nom.constData()), 0);
                if (lien)
                    ASSERT_EQ(::symlink(QFile::encodeName(victime).constData(), nom.constData()), 0);
                else
                    ecrireOctets(QFile::decodeName(nom), "pas la photo");
            };
            ExportSettings s;
            s.destinationDir = sortie;
            s.format = format;
            const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, &rappel);
            EXPECT_EQ(lireOctets(victime), "notes privées");
            EXPECT_FALSE(r.ok) << r.outputPath.toStdString();
            EXPECT_TRUE(r.error.startsWith("Impossible de finaliser le fichier exporté\u00a0: ") &&
                        r.error.contains("a été remplacé par un autre programme"))
                << r.error.toStdString();
            // Nothing delivered; what took the name is left to its owner.
            EXPECT_EQ(fichiersDe(sortie).filter(".arl-tmp").size(), fichiersDe(sortie).size());
        }
    }
}

// A small tmpfs, unmounted at the end.
struct PetitDisque {
    QTemporaryDir dossier;
    bool monte = false;
    explicit PetitDisque(const char* taille) {
        monte = ::mount("tmpfs", QFile::encodeName(dossier.path()).constData(), "tmpfs", 0, taille) == 0;
    }
    ~PetitDisque() {
        if (monte) ::umount2(QFile::encodeName(dossier.path()).constData(), MNT_DETACH);
    }
};

TEST(EcrituresParDescripteur, AFullDiskIsNamedAndLeavesNothingBehind) {
    applicationGraphique();
    PetitDisque disque("size=64k");
    if (!disque.monte) GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 1000, 700);  // noise: every writer's file is far past 64 KiB
    const QString plein = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (ExportSettings::Format format : formatsEcrits()) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        ExportSettings s;
        s.destinationDir = disque.dossier.path();
        s.format = format;
        s.depth = 16;
        const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(plein)) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("Unknown error")) << r.error.toStdString();
        EXPECT_EQ(fichiersDe(disque.dossier.path()), QStringList());
    }
}

}  // namespace
}  // namespace vantorel::exporter
