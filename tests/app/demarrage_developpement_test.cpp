/*
 * Checks that argumentsValeursFacultatives puts an empty string after --develop-first when the
 * list ends there or another option follows, and leaves a given value alone.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/startup.h"

namespace vantorel {
namespace {

TEST(DemarrageDeveloppement, DevelopFirstGetsAnEmptyPresetNameWhenGivenNone) {
    struct Cas {
        QStringList entree, sortie;
    };
    const QString d = QStringLiteral("--develop-first");
    // The lone {d} stays unchanged: the option sits at index 0, the program name's place.
    for (const Cas& c : {Cas{{"prog", d}, {"prog", d, ""}},
                         Cas{{"prog", d, "--catalog", "c.vtcat"}, {"prog", d, "", "--catalog", "c.vtcat"}},
                         Cas{{"prog", d, "Chaud"}, {"prog", d, "Chaud"}},
                         Cas{{d}, {d}},
                         Cas{{"prog", "--detail-first"}, {"prog", "--detail-first"}}})
        EXPECT_EQ(demarrage::argumentsValeursFacultatives(c.entree), c.sortie) << c.entree.join(' ').toStdString();
}

}  // namespace
}  // namespace vantorel
