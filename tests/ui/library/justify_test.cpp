/*
 * Checks the geometry of the thumbnail grid, with rows justified from the photos' ratios and rows
 * of square cells. Tables of worked layouts fix the exact pixels, and a run over 2000 random
 * ratios checks what must hold for any input: cells and rows follow one another with a gap of 4,
 * and complete rows end exactly at the width. Degenerate input such as no photos, no width or
 * useless ratios has its own cases.
 */
#include "ui/library/justify.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace vantorel::justify {
namespace {

// Position and width of one cell; its row gives y and height.
struct CelluleAttendue {
    int x, width;
};

TEST(Justify, JustifiedRowsFromTheRatios) {
    struct Case {
        const char* nom;
        std::vector<double> ratios;
        int width;
        std::vector<Row> rows;
        std::vector<CelluleAttendue> items;
        int totalHeight;
    };
    // First case: four ratios of 1.5 sum to 6, and 1000 less three gaps of 4 leaves 988, so the
    // height is 988 / 6, rounded to 165, and each cell is 247 wide. The portrait left over keeps
    // the target height of 200 and is 150 wide.
    const Case cases[] = {
        {"four wide photos close a row, the portrait one is the final row",
         {1.5, 1.5, 1.5, 1.5, 0.75},
         1000,
         {{0, 4, 0, 165, false}, {4, 1, 169, 200, true}},
         {{0, 247}, {251, 247}, {502, 247}, {753, 247}, {0, 150}},
         369},
        {"zero and negative ratios count as 1.5",
         {1.5, 0, -1, 2.0},
         1000,
         {{0, 4, 0, 152, false}},
         {{0, 228}, {232, 228}, {464, 228}, {696, 304}},
         152},
        {"a panorama alone is raised to the minimum height",
         {10},
         1000,
         {{0, 1, 0, 120, false}},
         {{0, 1000}},
         120},
        {"no ratios", {}, 1000, {}, {}, 0},
        {"no width: items sized to the input, no rows", {1.5, 1.5}, 0, {}, {{0, 0}, {0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const Layout l = layoutJustified(c.ratios, c.width, 4, 200, 120, 320);
        ASSERT_EQ(l.rows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(l.rows[r].firstItem, c.rows[r].firstItem);
            EXPECT_EQ(l.rows[r].count, c.rows[r].count);
            EXPECT_EQ(l.rows[r].y, c.rows[r].y);
            EXPECT_EQ(l.rows[r].height, c.rows[r].height);
            EXPECT_EQ(l.rows[r].lastIncomplete, c.rows[r].lastIncomplete);
        }
        ASSERT_EQ(l.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(l.items[i].x, c.items[i].x) << i;
            EXPECT_EQ(l.items[i].width, c.items[i].width) << i;
        }
        EXPECT_EQ(l.totalHeight, c.totalHeight);
    }
}

TEST(Justify, FullRowsFillTheWidthExactly) {
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> ratio(0.3, 3.5);
    std::vector<double> ratios(2000);
    for (double& r : ratios) r = ratio(alea);
    for (const int largeur : {317, 1000, 2555}) {
        const Layout l = layoutJustified(ratios, largeur, 4, 200, 120, 320);
        int suivant = 0, y = 0;
        for (const Row& r : l.rows) {
            EXPECT_EQ(r.firstItem, suivant);
            EXPECT_EQ(r.y, y);
            int x = 0;
            for (int i = r.firstItem; i < r.firstItem + r.count; ++i) {
                EXPECT_EQ(l.items[size_t(i)].x, x);
                EXPECT_GE(l.items[size_t(i)].width, 1);
                x += l.items[size_t(i)].width + 4;
            }
            if (!r.lastIncomplete) {
                // x has already counted a gap after the last cell, hence the 4 taken off.
                EXPECT_EQ(x - 4, largeur);
            }
            suivant += r.count;
            y += r.height + 4;
        }
        EXPECT_EQ(suivant, int(ratios.size()));
        EXPECT_EQ(l.totalHeight, y - 4);
    }
}

TEST(Justify, DistributedWidths) {
    // 300 less two gaps leaves 292; three times 97 is 291, and the spare pixel goes to the first
    // cell.
    EXPECT_EQ(distributeRowWidths({1.0, 1.0, 1.0}, 100, 300, 4), (std::vector<int>{98, 97, 97}));
    // Too narrow: one pixel each, the excess taken back from the wider cells.
    EXPECT_EQ(distributeRowWidths({1.0, 5.0, 1.0}, 100, 4, 4), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(distributeRowWidths({}, 100, 300, 4).empty());
    EXPECT_EQ(naturalRowWidths({1.5, 0.001, 0.75}, 200), (std::vector<int>{300, 1, 150}));
}

TEST(Justify, SquareCells) {
    // A cell of 196 and its gap advance by 200, so 1000 holds five columns and 12 photos make rows
    // of 5, 5 and 2.
    const Layout l = layoutSquare(12, 1000, 4, 200);
    ASSERT_EQ(l.rows.size(), 3u);
    const int ys[3] = {0, 200, 400}, counts[3] = {5, 5, 2};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(l.rows[size_t(r)].y, ys[r]);
        EXPECT_EQ(l.rows[size_t(r)].count, counts[r]);
        EXPECT_EQ(l.rows[size_t(r)].height, 196);
        EXPECT_EQ(l.rows[size_t(r)].lastIncomplete, r == 2);
    }
    EXPECT_EQ(l.items[6].x, 200);
    EXPECT_EQ(l.items[6].width, 196);
    EXPECT_EQ(l.totalHeight, 596);
    EXPECT_TRUE(layoutSquare(0, 1000, 4, 200).rows.empty());
    // Without a width the items still exist, one per photo, but no row does.
    EXPECT_EQ(layoutSquare(3, 0, 4, 200).items.size(), 3u);
    EXPECT_TRUE(layoutSquare(3, 0, 4, 200).rows.empty());
}

}  // namespace
}  // namespace vantorel::justify
