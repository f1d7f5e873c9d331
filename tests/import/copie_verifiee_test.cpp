/*
 * Exercises copying photos off a card with real files: the block copy and its digest, its
 * failures, free space, temporary files, and the searches that avoid copying a photo again. A copy
 * goes to a temporary that is held as long as its handle lives; once let go, a later cleaning may
 * remove it. The copy calls back after each block, and the tests use that moment to stop it,
 * shrink the source or take the card away. The searches compare sizes first, then quick
 * fingerprints, then full contents, and the count of hashed bytes shows how much was read.
 */
#include "import/copie_verifiee.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "catalog/catalog.h"
#include "import/bilan_carte.h"
#include "import/import_logic.h"
#include "tests/import/import_test_support.h"

using namespace vantorel;

namespace {

constexpr qint64 kMio = 1048576;

// Gives repeatable bytes: the same size and seed produce the same content, and different seeds
// different content. The top byte of each step is taken because the low bits of such a generator
// repeat quickly. With no short repetition, a block that is lost, doubled or out of place changes
// the digest.
QByteArray motif(qint64 taille, int graine) {
    QByteArray b(int(taille), Qt::Uninitialized);
    quint32 x = 2654435761u * quint32(graine + 1);
    for (qint64 i = 0; i < taille; ++i) {
        x = x * 1664525u + 1013904223u;
        b[int(i)] = char(x >> 24);
    }
    return b;
}

// An ASSERT here ends this helper, not the calling test. Existing content is replaced, and the
// file is closed and flushed on return.
void ecrire(const QString& chemin, const QByteArray& contenu) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    ASSERT_EQ(f.write(contenu), contenu.size());
}

// A file that cannot be opened reads as empty, so existence has to be checked apart where an empty
// file is expected.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An outside reference for the digest, so that the copy is not compared with its own hashing code.
// The tool prints the digest, then the name; the first field is kept.
QString sha256sum(const QString& chemin) {
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {chemin});
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// The mask can only be read by setting another one, so it is put back at once. It belongs to the
// whole process.
unsigned umaskCourant() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return unsigned(m);
}

// Keeps the permission bits alone. The structure starts zeroed, so a failed stat gives 0 and not a
// random mode.
unsigned modeDe(const QString& chemin) {
    struct ::stat st {};
    ::stat(QFile::encodeName(chemin).constData(), &st);
    return unsigned(st.st_mode) & 0777;
}

}  // namespace

TEST(VerifiedCopy, CopiesInBlocksWithTheDigestOfSha256sum) {
    arl_import::application();
    QTemporaryDir dossier;
    const QString source = dossier.path() + QStringLiteral("/DSC_0001.NEF");
    // Two full blocks of 4 MiB and a tail of 1 MiB + 1 byte, so that a partial last block is
    // covered as well.
    ecrire(source, motif(9 * kMio + 1, 1));

    // Onto a private temporary file, as copies are made.
    const TemporaireCopie tenu = creerFichierTemporaireCopie(dossier.path());
    const QString cible = tenu.chemin();
    ASSERT_FALSE(cible.isEmpty());
    EXPECT_TRUE(QFileInfo(cible).fileName().startsWith(QStringLiteral(".ardelune-copie-")));
    // The temporary already has the mode of an ordinary new file. It is then narrowed to 0600 on
    // purpose, so that the same check after the copy shows the copy itself restoring the mode.
    EXPECT_EQ(modeDe(cible), 0666u & ~umaskCourant());
    ::chmod(QFile::encodeName(cible).constData(), 0600);

    std::vector<qint64> blocs;
    ContexteCopie contexte;
    // Receives the running total of bytes, not the size of the block.
    contexte.apresBloc = [&](qint64 fait) { blocs.push_back(fait); };
    QByteArray digest;
    QString erreur;
    bool disparue = false;
    ASSERT_TRUE(copierParBlocs(source, cible, &digest, &erreur, &disparue, contexte)) << erreur.toStdString();
    EXPECT_EQ(blocs, (std::vector<qint64>{4 * kMio, 8 * kMio, 9 * kMio + 1}));
    EXPECT_EQ(QString::fromLatin1(digest), sha256sum(source));
    // The digest is tied to both ends: sha256sum of the source above, and a fresh hash of what was
    // written here.
    EXPECT_EQ(import_logic::sha256File(cible), QString::fromLatin1(digest));
    EXPECT_EQ(lire(cible), lire(source));
    EXPECT_FALSE(disparue);
    // The rename keeps them: a copy is as readable as any new file.
    EXPECT_EQ(modeDe(cible), 0666u & ~umaskCourant());

    // Without verification nothing is hashed: the digest of no bytes.
    contexte.verifierCopie = false;
    // The callback is optional; an empty one is simply not called.
    contexte.apresBloc = nullptr;
    ASSERT_TRUE(copierParBlocs(source, cible, &digest, &erreur, &disparue, contexte));
    EXPECT_EQ(digest, QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(lire(cible), lire(source));

    const QString vide = dossier.path() + QStringLiteral("/vide.jpg");
    ecrire(vide, {});
    contexte.verifierCopie = true;
    // A photo of less than one block, hashed on the copying thread.
    const QString photo = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D3100_DSC_0007.JPG");
    // The sample photo may be missing from the test data; this part is then passed over without
    // failing.
    if (QFile::exists(photo)) {
        const QString copie = dossier.path() + QStringLiteral("/DSC_0007.JPG");
        ASSERT_TRUE(copierParBlocs(photo, copie, &digest, &erreur, &disparue, contexte)) << erreur.toStdString();
        EXPECT_EQ(QString::fromLatin1(digest), sha256sum(photo));
        EXPECT_EQ(lire(copie), lire(photo));
    }

    // An empty photo is a valid copy even with verification on: the target is created and the
    // digest is that of no bytes.
    ASSERT_TRUE(copierParBlocs(vide, dossier.path() + QStringLiteral("/copie-vide"), &digest, &erreur, &disparue,
                               contexte));
    EXPECT_EQ(digest, QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // Checked apart from the size, because QFileInfo also reports size 0 for a file that does not
    // exist.
    EXPECT_TRUE(QFileInfo(dossier.path() + QStringLiteral("/copie-vide")).exists());
    EXPECT_EQ(QFileInfo(dossier.path() + QStringLiteral("/copie-vide")).size(), 0);
}

TEST(VerifiedCopy, FailuresSayWhyAndWhetherTheCardWentAway) {
    arl_import::application();
    QTemporaryDir dossier;
    const QString d = dossier.path();
    const QString carte = d + QStringLiteral("/carte");
    QDir().mkpath(carte);
    const QString source = carte + QStringLiteral("/IMG_0001.CR3");
    const QByteArray contenu = motif(9 * kMio + 1, 2);
    // Only root passes folder permissions; sysfs refuses new files to all.
    QString lectureSeule = d + QStringLiteral("/lecture-seule");
    QDir().mkpath(lectureSeule);
    ::chmod(QFile::encodeName(lectureSeule).constData(), 0555);
    if (::geteuid() == 0) lectureSeule = QStringLiteral("/sys");

    // Read by the copy through a pointer while the callback changes it; each case sets it again
    // before starting.
    std::atomic<bool> arret{false};
    struct Cas {
        const char* nom;
        QString cible;
        std::function<void(qint64)> apresBloc;  // acts after the first block
        bool arretAvant;
        bool carteRetiree;  // the card's root is gone when the read fails
        const char* erreur;
        bool disparue;
        qint64 ecrits;  // bytes left in the target (-1: no target)
    };
    const QString cible = d + QStringLiteral("/copie");
    // Cuts the source to 5 MiB once the first 4 MiB are copied. The next read finds 1 MiB and then
    // the end, so the target stops at 5 MiB.
    auto retrecir = [&](qint64) { ::truncate(QFile::encodeName(source).constData(), 5 * kMio); };
    // A stop is noticed between blocks: set beforehand it leaves an empty target, set after the
    // first block it leaves 4 MiB. The partial file stays in place, so removing it falls to the
    // caller. The same shortened source appears twice, with and without the card's root, to show
    // that the error text stays the same and only the "gone" flag changes.
    const Cas cas[] = {
        {"arrêt avant le premier bloc", cible, nullptr, true, false, "copie arrêtée", false, 0},
        {"arrêt avant le deuxième bloc", cible, [&](qint64) { arret = true; }, false, false, "copie arrêtée", false,
         4 * kMio},
        {"source raccourcie", cible, retrecir, false, false, "lecture incomplète sur la carte", false, 5 * kMio},
        {"source raccourcie, carte retirée", cible, retrecir, false, true, "lecture incomplète sur la carte", true,
         5 * kMio},
        {"source absente, carte retirée", cible, nullptr, false, true, "lecture impossible sur la carte", true, -1},
        {"destination en lecture seule", lectureSeule + QStringLiteral("/copie"), nullptr, false, false,
         "écriture impossible dans la destination (droits insuffisants\u00a0?)", false, -1},
        {"disque plein", QStringLiteral("/dev/full"), nullptr, false, false, "écriture interrompue (disque plein\u00a0?)",
         false, -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QDir().mkpath(carte);
        QFile::remove(cible);
        // Derived from the expected text: "lecture impossible sur la carte" is the one message
        // containing "impossible sur". The write failure says "impossible dans" and keeps its
        // source.
        const bool absente = QByteArray(c.erreur).contains("impossible sur");
        if (!absente) ecrire(source, contenu);
        else QFile::remove(source);
        arret = c.arretAvant;
        // Stands for the card's mount point, apart from the folder holding the source. Removing it
        // makes the card look gone without touching the source.
        const QString racine = d + QStringLiteral("/montage");
        QDir().mkpath(racine);
        ContexteCopie contexte;
        contexte.arret = &arret;
        contexte.racineCarte = racine;
        // The lambda carries its own flag, hence mutable, so the action runs after the first block
        // and not after later ones.
        contexte.apresBloc = [&, premier = true](qint64 fait) mutable {
            if (premier && c.apresBloc) {
                c.apresBloc(fait);
                if (c.carteRetiree) QDir(racine).removeRecursively();
            }
            premier = false;
        };
        // A missing source never reaches a block, so the callback cannot remove the root; it has
        // to go before the copy starts.
        if (absente && c.carteRetiree) QDir(racine).removeRecursively();
        // A marker value: a failed copy must leave the caller's digest as it was.
        QByteArray digest("inchangé");
        QString erreur;
        bool disparue = false;
        EXPECT_FALSE(copierParBlocs(source, c.cible, &digest, &erreur, &disparue, contexte));
        EXPECT_EQ(erreur, QString::fromUtf8(c.erreur));
        EXPECT_EQ(disparue, c.disparue);
        EXPECT_EQ(digest, QByteArray("inchangé"));
        if (c.ecrits >= 0) {
            EXPECT_EQ(QFileInfo(cible).size(), c.ecrits);
        }
    }
    ::chmod(QFile::encodeName(d + QStringLiteral("/lecture-seule")).constData(), 0755);
}

TEST(VerifiedCopy, FreeSpaceOfTheNearestExistingFolderAndTemporaryFolders) {
    QTemporaryDir dossier;
    struct ::statvfs vfs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dossier.path()).constData(), &vfs), 0);
    // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root, in
    // units of f_frsize.
    const qint64 attendu = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    // Allow for other writers on the same volume meanwhile.
    const qint64 pas = 64 * kMio;
    // None of these date folders exists yet, so the measure climbs to the temporary folder, as it
    // must for a destination still to be created.
    EXPECT_NEAR(double(espaceLibre(dossier.path() + QStringLiteral("/2024/01/02"))), double(attendu), double(pas));
    EXPECT_NEAR(double(espaceLibre(dossier.path())), double(attendu), double(pas));
    // A negative result means that nothing could be measured, which keeps it distinct from a full
    // disk at 0.
    EXPECT_LT(espaceLibre(QString()), 0);

    // Both handles stay alive together, so the two names have to differ while both folders exist.
    const TemporaireCopie tenu1 = creerDossierTemporaireCopie(dossier.path());
    const TemporaireCopie tenu2 = creerDossierTemporaireCopie(dossier.path());
    const QString t1 = tenu1.chemin(), t2 = tenu2.chemin();
    ASSERT_FALSE(t1.isEmpty());
    EXPECT_NE(t1, t2);
    EXPECT_TRUE(QFileInfo(t1).isDir());
    // The temporary lies directly in the folder asked for, so renaming a copy into place there
    // does not cross file systems.
    EXPECT_EQ(QFileInfo(t1).absolutePath(), dossier.path());
    EXPECT_TRUE(QFileInfo(t1).fileName().startsWith(QStringLiteral(".ardelune-copie-")));
    EXPECT_EQ(QFileInfo(t1).fileName().size(), int(std::strlen(".ardelune-copie-XXXXXX")));
    // A missing parent is not created; the handle comes back with an empty path, which is how
    // failure is told.
    EXPECT_TRUE(creerDossierTemporaireCopie(dossier.path() + QStringLiteral("/absent")).chemin().isEmpty());
    EXPECT_TRUE(creerFichierTemporaireCopie(dossier.path() + QStringLiteral("/absent")).chemin().isEmpty());
}

// Sources that are no plain file, or change while they are copied: refused
// at once or at the end of the copy, with their own reason, the copy bounded
// by the size the source had when it was opened.
TEST(VerifiedCopy, SourcesThatAreNoPlainFileOrChangeWhileCopiedAreRefused) {
    arl_import::application();
    QTemporaryDir dossier;
    const QString d = dossier.path();
    const QByteArray contenu = motif(9 * kMio + 1, 3);
    const QString fifo = d + QStringLiteral("/tube");
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here.
    // Together with the endless /dev/zero, it is why the time taken is checked below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString source = d + QStringLiteral("/DSC_0002.NEF");
    const char* const kNonOrdinaire = "pas un fichier ordinaire (tube, périphérique ou dossier)";
    const char* const kModifiee = "source modifiée pendant la copie (taille ou date changée), copie retirée";
    struct Cas {
        const char* nom;
        QString lienVers;                       // the source is a link to this; empty: the plain file
        std::function<void(qint64)> apresBloc;  // acts after the first block
        const char* erreur;                     // null: copied
        bool refusee;
        qint64 ecritsMax;  // bytes the target may hold at most
    };
    // Adds 1 MiB after the first block. The target may still hold no more than the original 9 MiB
    // + 1, which shows that the copy does not chase a growing file.
    const auto ajouter = [&](qint64) {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(int(kMio), 'x'));
    };
    const auto reecrire = [&](qint64) {
        // The same size, other bytes, a later modification time.
        QFile f(source);
        // Writes inside the second block, which runs from 4 to 8 MiB. Since the size stays the
        // same, only the modification time can give the change away, so it is set explicitly
        // rather than left to the clock's precision. UTIME_OMIT leaves the access time alone.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(6 * kMio);
        f.write("autre");
        f.close();
        const struct timespec temps[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), temps, 0);
    };
    // The same cut as in the card test, but no card root is set here, so the reason given is a
    // modified source and not an incomplete read.
    const auto couper = [&](qint64) { ::truncate(QFile::encodeName(source).constData(), 5 * kMio); };
    const Cas cas[] = {
        {"lien vers /dev/zero", QStringLiteral("/dev/zero"), nullptr, kNonOrdinaire, true, 0},
        {"tube nommé", fifo, nullptr, kNonOrdinaire, true, 0},
        {"lien vers un dossier", d, nullptr, kNonOrdinaire, true, 0},
        {"source qui grandit", {}, ajouter, kModifiee, true, 9 * kMio + 1},
        {"source réécrite", {}, reecrire, kModifiee, true, 9 * kMio + 1},
        {"source raccourcie hors carte", {}, couper, kModifiee, true, 5 * kMio},
        {"lien vers une photo", source, nullptr, nullptr, false, 9 * kMio + 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Written afresh each time, because the earlier cases grow, change or cut this very file.
        ecrire(source, contenu);
        QString lu = source;
        // The link is followed before its kind is judged: one leading to a photo is copied, while
        // one leading to a device, a pipe or a folder is refused.
        if (!c.lienVers.isEmpty()) {
            lu = d + QStringLiteral("/lien.jpg");
            QFile::remove(lu);
            ASSERT_TRUE(QFile::link(c.lienVers, lu));
        }
        const QString cible = d + QStringLiteral("/copie");
        QFile::remove(cible);
        ContexteCopie contexte;
        contexte.apresBloc = [&, premier = true](qint64 fait) mutable {
            if (premier && c.apresBloc) c.apresBloc(fait);
            premier = false;
        };
        QByteArray digest;
        QString erreur;
        // Starts as the opposite of the expected value, so the check below fails unless the copy
        // sets the flag in both directions.
        bool disparue = false, refusee = !c.refusee;
        QElapsedTimer chrono;
        chrono.start();
        const bool ok = copierParBlocs(lu, cible, &digest, &erreur, &disparue, contexte, &refusee);
        // A generous limit: it is there to catch a copy that blocks or never ends, not to measure
        // speed.
        EXPECT_LT(chrono.elapsed(), 5000);
        EXPECT_EQ(ok, c.erreur == nullptr) << erreur.toStdString();
        if (c.erreur != nullptr) {
            EXPECT_EQ(erreur, QString::fromUtf8(c.erreur));
        } else {
            EXPECT_EQ(lire(cible), contenu);
        }
        EXPECT_EQ(refusee, c.refusee);
        EXPECT_FALSE(disparue);
        // An upper bound only. A target that was never created reports size 0 and passes as well.
        EXPECT_LE(QFileInfo(cible).size(), c.ecritsMax);
    }
}

TEST(VerifiedCopy, TemporariesAreHeldWhileTheyLiveAndRemovedOnceAbandoned) {
    QTemporaryDir dossier;
    const QString d = dossier.path();
    // Held in optionals so that the test can end each hold at a chosen moment with reset().
    std::optional<TemporaireCopie> fichier(creerFichierTemporaireCopie(d));
    std::optional<TemporaireCopie> carte(creerDossierTemporaireCopie(d));
    ASSERT_FALSE(fichier->chemin().isEmpty());
    ASSERT_FALSE(carte->chemin().isEmpty());
    // Writing through another handle does not end the hold: both must survive the cleaning below.
    ecrire(fichier->chemin(), motif(kMio, 4));
    ecrire(carte->chemin() + QStringLiteral("/0-IMG_0001.JPG"), motif(kMio, 5));
    // Left by imports that ended abruptly: made as they were, never held.
    QByteArray modele = QFile::encodeName(d + QStringLiteral("/.ardelune-copie-XXXXXX"));
    // mkstemp and mkdtemp replace the X characters in the buffer itself, so it must be writable
    // and holds the real name afterwards.
    const int fd = ::mkstemp(modele.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString abandonne = QFile::decodeName(modele);
    ecrire(abandonne, motif(kMio, 6));
    QByteArray modeleDossier = QFile::encodeName(d + QStringLiteral("/.ardelune-copie-XXXXXX"));
    ASSERT_NE(::mkdtemp(modeleDossier.data()), nullptr);
    const QString dossierAbandonne = QFile::decodeName(modeleDossier);
    // A file inside means that the abandoned folder has to be removed with its contents.
    ecrire(dossierAbandonne + QStringLiteral("/3-IMG_0004.JPG"), motif(kMio, 7));
    // Never taken for one: other names, a link (never followed), deeper down.
    const QStringList autres = {d + QStringLiteral("/.ardelune-copie-autre"), d + QStringLiteral("/photo.jpg"),
                                d + QStringLiteral("/2024/.ardelune-copie-AbC123")};
    for (const QString& a : autres) {
        QDir().mkpath(QFileInfo(a).path());
        ecrire(a, "reste");
    }
    // Six characters follow the prefix, so the name does fit; what spares it is being a link.
    const QString lien = d + QStringLiteral("/.ardelune-copie-lien01");
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/photo.jpg"), lien));

    // One abandoned file and one abandoned folder, the folder counting once whatever it contains.
    EXPECT_EQ(retirerTemporairesCopieAbandonnes(d), 2);
    EXPECT_FALSE(QFileInfo::exists(abandonne));
    EXPECT_FALSE(QFileInfo::exists(dossierAbandonne));
    EXPECT_TRUE(QFileInfo::exists(fichier->chemin()));
    EXPECT_TRUE(QFileInfo::exists(carte->chemin() + QStringLiteral("/0-IMG_0001.JPG")));
    for (const QString& a : autres) EXPECT_TRUE(QFileInfo::exists(a)) << a.toStdString();
    EXPECT_TRUE(QFileInfo(lien).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("/photo.jpg")));

    // Let go: abandoned in their turn.
    const QString cheminFichier = fichier->chemin(), cheminCarte = carte->chemin();
    fichier.reset();
    carte.reset();
    // A count of 2 also shows that ending a hold does not delete anything: both were still there
    // to be cleaned up.
    EXPECT_EQ(retirerTemporairesCopieAbandonnes(d), 2);
    EXPECT_FALSE(QFileInfo::exists(cheminFichier));
    EXPECT_FALSE(QFileInfo::exists(cheminCarte));
    EXPECT_EQ(retirerTemporairesCopieAbandonnes(d + QStringLiteral("/absent")), 0);
}

namespace {

// The order matters: the tests below refer to these photos by index, and their expected lists and
// byte counts depend on it.
const char* const kPhotosCarte[] = {"Canon_EOS_RP__MG_0633.JPG", "Nikon_D90_DSC_0010.JPG",
                                    "Olympus_C-5050_PB180005.JPG", "Pentax_xist_DL_IMGP6675.JPG",
                                    "Canon_EOS5D-MIII__K6A7944.JPG"};

QString photoReelle(const char* nom) { return QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") + QString::fromLatin1(nom); }

// The file must exist at this moment, as its size is read from the disk. A failure is recorded
// against the test and gives -1.
std::int64_t cataloguer(Catalog& catalogue, const QString& chemin) {
    PhotoRecord r;
    r.file_path = chemin.toStdString();
    r.file_name = QFileInfo(chemin).fileName().toStdString();
    r.ext = QFileInfo(chemin).suffix().toLower().toStdString();
    r.file_size = QFileInfo(chemin).size();
    std::string erreur;
    const auto id = catalogue.addPhoto(r, &erreur);
    EXPECT_TRUE(id.has_value()) << erreur;
    return id.value_or(-1);
}

}  // namespace

TEST(CardPreCheck, DropsPhotosWhoseContentIsCataloguedAndChecksTheSpace) {
    arl_import::application();
    for (const char* nom : kPhotosCarte)
        if (!QFile::exists(photoReelle(nom))) GTEST_SKIP() << "no test photos";
    QTemporaryDir dossier;
    const QString d = dossier.path();
    QDir().mkpath(d + QStringLiteral("/carte/DCIM/100CANON"));
    QDir().mkpath(d + QStringLiteral("/Photos/2023"));
    QStringList carte;
    qint64 octets[5] = {};
    for (int i = 0; i < 5; ++i) {
        carte << d + QStringLiteral("/carte/DCIM/100CANON/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(photoReelle(kPhotosCarte[i]), carte.last()));
        octets[i] = QFileInfo(carte.last()).size();
    }
    auto catalogue = Catalog::open((d + QStringLiteral("/t.vtcat")).toStdString());
    ASSERT_TRUE(catalogue);
    // 1: the same content under another name. 2: the same, its stored
    // fingerprint unknown. 3: its twin deleted since. 4: the same size and the
    // same first and last 128 KiB, one byte apart in the middle. 5: nothing.
    const auto copieDe = [&](int i, const char* nom) {
        // The copy takes over the permissions of the sample, which may be read-only, so writing is
        // allowed explicitly; one of these copies is altered below.
        const QString c = d + QStringLiteral("/Photos/2023/") + QString::fromLatin1(nom);
        EXPECT_TRUE(QFile::copy(photoReelle(kPhotosCarte[i]), c));
        QFile::setPermissions(c, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return c;
    };
    cataloguer(*catalogue, copieDe(0, "vacances-001.jpg"));
    const std::int64_t inconnue = cataloguer(*catalogue, copieDe(1, "vacances-002.jpg"));
    const QString supprimee = copieDe(2, "vacances-003.jpg");
    // Catalogued first and deleted afterwards, so the record remains without a file behind it.
    cataloguer(*catalogue, supprimee);
    ASSERT_TRUE(QFile::remove(supprimee));
    const QString voisine = copieDe(3, "vacances-004.jpg");
    {
        QFile f(voisine);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Reading moves the position forward, hence the second seek before writing. XOR with a
        // non-zero value always changes the byte, and the size stays the same. It is done before
        // cataloguing, so the record describes the altered file.
        f.seek(octets[3] / 2);
        const char c = f.read(1)[0];
        f.seek(octets[3] / 2);
        f.write(QByteArray(1, char(c ^ 0x5a)));
    }
    cataloguer(*catalogue, voisine);
    std::string erreur;
    // An empty fingerprint is how the catalogue marks one as unknown; the loop below confirms that
    // it was stored that way.
    ASSERT_TRUE(catalogue->setEmpreintesContenu({{inconnue, ""}}, &erreur)) << erreur;
    for (const auto& e : catalogue->empreintesContenu()) {
        if (e.id == inconnue) {
            ASSERT_TRUE(e.unique_hash.empty());
        }
    }

    // A value of 0 or more replaces the measured free space, while -1 asks for the real measure.
    const struct {
        const char* nom;
        qint64 libresImposes;
        bool ok;
    } cas[] = {{"assez de place", 1LL << 40, true}, {"place mesurée", -1, true}, {"aucune place", 0, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The call removes entries from this list and fills in the summary, so each case starts
        // from the full card and an empty summary.
        QStringList fichiers = carte;
        import_logic::BilanCarte bilan;
        QStringList extra;
        qint64 haches = 0;
        // The destination does not exist yet, so in the measured case the space comes from a
        // folder above it.
        EXPECT_EQ(preparerCarte(*catalogue, fichiers, bilan, extra, d + QStringLiteral("/Import/neuf"),
                                c.libresImposes, &haches),
                  c.ok);
        // The order of the card is kept. Index 2 stays because its twin is gone from the disk and
        // cannot be compared; index 3 stays because the full contents differ by one byte.
        EXPECT_EQ(fichiers, (QStringList{carte[2], carte[3], carte[4]}));
        EXPECT_EQ(bilan.dejaAuCatalogue, 2);
        EXPECT_EQ(bilan.aCopier, 3);
        // Counts just the three photos that remain, so those already catalogued never make the
        // space seem short.
        EXPECT_EQ(bilan.octetsACopier, octets[2] + octets[3] + octets[4]);
        EXPECT_EQ(bilan.espaceInsuffisant, !c.ok);
        if (c.libresImposes >= 0) {
            EXPECT_EQ(bilan.octetsLibres, c.libresImposes);
        } else {
            EXPECT_GT(bilan.octetsLibres, 0);
        }
        if (c.ok) {
            EXPECT_TRUE(extra.isEmpty());
        } else {
            ASSERT_EQ(extra.size(), 1);
            EXPECT_TRUE(extra[0].startsWith(QString::fromUtf8("Espace insuffisant sur la destination")));
        }
        // Quick fingerprints of the four card files that have a master of
        // their size and of the master whose fingerprint was unknown, and full
        // contents only where those agree (two twins and the near twin, each
        // on both sides); the deleted twin is not read.
        EXPECT_EQ(haches, 5 * 262144 + 2 * (octets[0] + octets[1] + octets[3]));
    }
}

TEST(CardPreCheck, ANonMatchingCandidateCostsOneQuickFingerprint) {
    arl_import::application();
    QTemporaryDir dossier;
    const QString d = dossier.path();
    // Uncompressed RAW files: every photo of the camera has the same size.
    constexpr qint64 kTaille = 3 * kMio;
    auto catalogue = Catalog::open((d + QStringLiteral("/t.vtcat")).toStdString());
    ASSERT_TRUE(catalogue);
    // Twenty masters of the same size, with seeds apart from those of the card, so that size alone
    // rules nothing out.
    for (int i = 0; i < 20; ++i) {
        const QString c = d + QStringLiteral("/cat-%1.NEF").arg(i);
        ecrire(c, motif(kTaille, 100 + i));
        cataloguer(*catalogue, c);
    }
    // A master off the local disk: a sparse file stands for a cloud
    // placeholder (no blocks allocated); it is never read.
    const QString nuage = d + QStringLiteral("/nuage.NEF");
    {
        QFile f(nuage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kTaille));
    }
    const std::int64_t idNuage = cataloguer(*catalogue, nuage);
    std::string erreur;
    // With the fingerprint unknown, comparing would mean reading the file. The byte count at the
    // end shows that this does not happen for a placeholder.
    ASSERT_TRUE(catalogue->setEmpreintesContenu({{idNuage, ""}}, &erreur));
    QStringList carte;
    for (int i = 0; i < 3; ++i) {
        carte << d + QStringLiteral("/DSC_%1.NEF").arg(i);
        ecrire(carte.last(), motif(kTaille, 200 + i));
    }
    // A card photo identical to the placeholder's size and zeros: never taken
    // for it, since the placeholder's content is not here to compare.
    carte << d + QStringLiteral("/DSC_zero.NEF");
    // Reading the sparse file would give exactly these zeros, so a check that did read it would
    // wrongly drop this photo.
    ecrire(carte.last(), QByteArray(int(kTaille), '\0'));

    QStringList fichiers = carte;
    import_logic::BilanCarte bilan;
    QStringList extra;
    // Starting at -1 shows that the counter is set by the call and not added to.
    qint64 haches = -1;
    EXPECT_TRUE(preparerCarte(*catalogue, fichiers, bilan, extra, d, 1LL << 40, &haches));
    EXPECT_EQ(fichiers, carte);
    EXPECT_EQ(bilan.dejaAuCatalogue, 0);
    // One quick fingerprint for each of the 4 card photos, 1 MiB in all instead of 12 MiB of
    // content. The 20 masters cost nothing, as their stored fingerprints are used.
    EXPECT_EQ(haches, 4 * 262144);
}

// The copies an earlier import made, found by the quick fingerprint of the
// source against those the catalogue holds below the destination.
TEST(CopyResume, CopiesAnEarlierImportMadeAreFoundBelowTheDestination) {
    arl_import::application();
    for (const char* nom : kPhotosCarte)
        if (!QFile::exists(photoReelle(nom))) GTEST_SKIP() << "no test photos";
    QTemporaryDir dossier;
    const QString d = dossier.path();
    auto catalogue = Catalog::open((d + QStringLiteral("/t.vtcat")).toStdString());
    ASSERT_TRUE(catalogue);
    QStringList sources;
    for (int i = 0; i < 5; ++i) {
        sources << d + QStringLiteral("/source/IMG_%1.JPG").arg(i + 1);
        QDir().mkpath(d + QStringLiteral("/source"));
        ASSERT_TRUE(QFile::copy(photoReelle(kPhotosCarte[i]), sources.last()));
    }
    const QString destination = d + QStringLiteral("/Photos");
    // Copies a source to the given path and catalogues it there, as an earlier import would have
    // left it, and returns the path for the checks.
    const auto placer = [&](int i, const QString& chemin) {
        QDir().mkpath(QFileInfo(chemin).path());
        EXPECT_TRUE(QFile::copy(sources[i], chemin));
        cataloguer(*catalogue, chemin);
        return chemin;
    };
    // 0: copied before under another name, in a date folder. 1: catalogued
    // beside the destination ("Photos2"), not below it. 2: its copy deleted
    // since. 3: the same size, another content. 4: nothing.
    const QString copie0 = placer(0, destination + QStringLiteral("/2024/01/02/photo-001.JPG"));
    // "Photos2" begins with the same letters as "Photos", so a plain comparison of path beginnings
    // would wrongly accept it.
    placer(1, d + QStringLiteral("/Photos2/IMG_2.JPG"));
    ASSERT_TRUE(QFile::remove(placer(2, destination + QStringLiteral("/IMG_3.JPG"))));
    const QString autre = destination + QStringLiteral("/autre.JPG");
    // The same size gets it past the first filter, leaving the fingerprint to tell the two apart.
    ecrire(autre, motif(QFileInfo(sources[3]).size(), 9));
    cataloguer(*catalogue, autre);

    // One entry per source, in the same order, and an empty string where no copy was found, so the
    // caller can pair the lists by index.
    EXPECT_EQ(copiesDejaImportees(*catalogue, sources, destination),
              (QStringList{copie0, QString(), QString(), QString(), QString()}));
    // A trailing slash on the destination makes no difference.
    EXPECT_EQ(copiesDejaImportees(*catalogue, sources, destination + QStringLiteral("/")),
              (QStringList{copie0, QString(), QString(), QString(), QString()}));
    // Without a destination the list itself is empty, not five empty entries, so its length has to
    // be checked before indexing.
    EXPECT_EQ(copiesDejaImportees(*catalogue, sources, QString()), QStringList());
}
