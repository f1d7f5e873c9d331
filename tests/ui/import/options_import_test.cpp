// The import dialogs' switches as each value of the environment gives them,
// read again at each call.

#include "ui/import/options_import.h"

#include <gtest/gtest.h>

#include "tests/support/variable_environnement.h"

#include <QtGlobal>

using Variable = arl_essai::VariableEnvironnement;

namespace oi = vantorel::options_import;

TEST(OptionsImport, BothPathsAreTakenAsGivenAtEachCall) {
    for (const char* valeur : {static_cast<const char*>(nullptr), "", "/media/carte/DCIM",
                               "/tmp/\xc3\xa9t\xc3\xa9 2024/Lightroom Catalog.lrcat"}) {
        SCOPED_TRACE(valeur != nullptr ? valeur : "unset");
        Variable dossier("ARL_IMPORT_DIR", valeur);
        Variable lrcat("ARL_LRCAT_PATH", valeur);
        const QString donne = QString::fromLocal8Bit(valeur != nullptr ? valeur : "");
        EXPECT_EQ(oi::dossierDepart(), donne);
        EXPECT_EQ(oi::catalogueLightroomDepart(), donne);
    }
}
