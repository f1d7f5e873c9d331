/*
 * Checks that markers noted from several threads at once are all counted, and that the last one is
 * read back with its number, text and UTC time.
 */
#include "ui/shell/widgets/passage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vantorel::diag {
namespace {

TEST(Passage, TheLastMarkerWithItsTimeFromAnyThread) {
    const qint64 avant = dernierPassage().numero;
    const QDateTime debut = QDateTime::currentDateTimeUtc();
    std::vector<std::thread> fils;
    for (int i = 0; i < 4; ++i)
        fils.emplace_back([] {
            for (int j = 0; j < 100; ++j) noterPassage(QStringLiteral("dossiers\u00a0: stat par dossier (hors fil UI)"));
        });
    // Joined first, so that the next marker is surely the last.
    for (auto& f : fils) f.join();
    noterPassage(QStringLiteral("dossiers\u00a0: résultat posté au fil UI"));
    const Passage p = dernierPassage();
    // 4 threads × 100 markers + 1 = 401, counted from avant because the process may have noted
    // others.
    EXPECT_EQ(p.numero, avant + 401);
    EXPECT_EQ(p.texte, QStringLiteral("dossiers\u00a0: résultat posté au fil UI"));
    EXPECT_EQ(p.instant.timeSpec(), Qt::UTC);
    EXPECT_GE(p.instant, debut);
}

}  // namespace
}  // namespace vantorel::diag
