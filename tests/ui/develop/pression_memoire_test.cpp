// The memory-pressure level from the kernel's figures, and the poll that
// signals changes of level only.

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/pression_memoire.h"

namespace vantorel {
namespace {

// MemFree stays at 100 kB whatever the arguments, so a level worked out from it would see 0.01 %
// of 1000000 kB and fail the calm case.
QByteArray meminfo(long total, long disponible) {
    return QStringLiteral("MemTotal:       %1 kB\nMemFree:         100 kB\nMemAvailable:   %2 kB\n")
        .arg(total)
        .arg(disponible)
        .toLatin1();
}

// The figures come as text so that "19.99" reaches the parser exactly as written. Only avg10
// varies; the longer averages stay at zero and cannot raise the level.
QByteArray psi(const char* certains, const char* tous) {
    return QStringLiteral("some avg10=%1 avg60=0.00 avg300=0.00 total=1\nfull avg10=%2 avg60=0.00 avg300=0.00 total=1\n")
        .arg(QLatin1String(certains), QLatin1String(tous))
        .toLatin1();
}

TEST(PressionMemoire, LevelFromAvailableMemoryAndStallFigures) {
    struct Cas {
        const char* nom;
        QByteArray mem;
        QByteArray pression;
        int niveau;
    };
    // Memory limits are strict and stall limits inclusive: 100000 of 1000000 kB is still 0 and
    // 99999 gives 1, while "some" at exactly 20.00 already gives 1. One source missing does not
    // silence the other, and an unreadable figure counts as no pressure.
    const Cas cas[] = {
        {"calm", meminfo(1000000, 500000), psi("0.00", "0.00"), 0},
        {"10 % available", meminfo(1000000, 100000), psi("0.00", "0.00"), 0},
        {"under 10 %", meminfo(1000000, 99999), psi("0.00", "0.00"), 1},
        {"5 % available", meminfo(1000000, 50000), psi("0.00", "0.00"), 1},
        {"under 5 %", meminfo(1000000, 49999), psi("0.00", "0.00"), 2},
        {"some at 20", meminfo(1000000, 500000), psi("20.00", "0.00"), 1},
        {"some under 20", meminfo(1000000, 500000), psi("19.99", "9.99"), 0},
        {"full at 10", meminfo(1000000, 500000), psi("0.00", "10.00"), 2},
        {"nothing readable", QByteArray(), QByteArray(), 0},
        {"no MemAvailable", QByteArray("MemTotal: 1000 kB\n"), psi("25.00", "0.00"), 1},
        {"no pressure file", meminfo(1000000, 10), QByteArray(), 2},
        {"garbled", QByteArray("MemTotal: x kB\nMemAvailable: 1 kB\n"), QByteArray("some avg10=abc\n"), 0},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(SourcePressionMemoire::niveauDepuis(k.mem, k.pression), k.niveau);
    }
}

TEST(PressionMemoire, PollSignalsChangesOfLevelOnly) {
    arl_dev::application();
    testsupport::TempDir dossier;
    const std::string mem = dossier.file("meminfo"), pression = dossier.file("pressure");
    const auto ecrire = [](const std::string& chemin, const QByteArray& texte) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next poll reads it.
        std::ofstream(chemin, std::ios::binary | std::ios::trunc) << texte.toStdString();
    };
    ecrire(mem, meminfo(1000000, 500000));
    ecrire(pression, psi("0.00", "0.00"));
    SourcePressionMemoire source(nullptr, QString::fromStdString(mem), QString::fromStdString(pression));
    EXPECT_EQ(source.minuteur()->interval(), 2000);
    QSignalSpy changements(&source, &SourcePressionMemoire::niveauChange);
    source.sonder();
    EXPECT_EQ(changements.count(), 0);
    ecrire(pression, psi("30.00", "0.00"));
    // The second poll finds level 1 again and must add no signal.
    source.sonder();
    source.sonder();
    ASSERT_EQ(changements.count(), 1);
    EXPECT_EQ(changements[0][0].toInt(), 1);
    // 1000 of 1000000 kB is 0.1 %, hence level 2, although the stall figure still in place gives
    // only 1: the worse one wins.
    ecrire(mem, meminfo(1000000, 1000));
    source.sonder();
    ASSERT_EQ(changements.count(), 2);
    EXPECT_EQ(changements[1][0].toInt(), 2);
    // Files that went away read as nothing: back to normal.
    std::remove(mem.c_str());
    // Both files have to go: the 30.00 left in this one would still give level 1.
    std::remove(pression.c_str());
    source.sonder();
    EXPECT_EQ(source.niveau(), 0);
}

}  // namespace
}  // namespace vantorel
