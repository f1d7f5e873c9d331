#pragma once
// Shared by the gallery widgets' tests: the library views' offscreen
// application, the classic theme before each test, and a catalogue made in
// code in a temporary folder.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/shell/widgets/theme.h"

namespace arl_publier {

// The no-break space of French texts.
inline const QString kNb = QStringLiteral("\u00a0");

// The library views' offscreen application, settings in a temporary INI store.
inline QApplication& application() { return arl_vues::application(); }

class PublierTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        vantorel::theme::poserTheme(0);
        ASSERT_TRUE(dossier.isValid());
        std::string erreur;
        catalogue = vantorel::Catalog::open(QFile::encodeName(dossier.filePath("t.vtcat")).toStdString(), &erreur);
        ASSERT_TRUE(catalogue) << erreur;
    }
    // A master photo record of that file name under the test folder (the file need not exist).
    std::int64_t photo(const QString& nom) {
        vantorel::PhotoRecord r;
        r.file_path = QFile::encodeName(dossier.filePath(nom)).toStdString();
        r.file_name = QFileInfo(nom).fileName().toStdString();
        const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
        r.ext = nom.mid(point + 1).toLower().toStdString();
        const std::optional<std::int64_t> id = catalogue->addPhoto(r);
        EXPECT_TRUE(id);
        return id.value_or(-1);
    }

    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue;
};

// HOME in a temporary folder for its lifetime (the wizard looks for cloud
// drives there), the settings cleared on both ends.
class MaisonTemporaire {
public:
    MaisonTemporaire() : avant_(qgetenv("HOME")) {
        QSettings().clear();
        qputenv("HOME", QFile::encodeName(dossier_.path()));
    }
    ~MaisonTemporaire() {
        qputenv("HOME", avant_);
        QSettings().clear();
    }
    bool isValid() const { return dossier_.isValid(); }
    QString path() const { return dossier_.path(); }

private:
    QTemporaryDir dossier_;
    QByteArray avant_;
};

// The child of that object name; a failure when there is none.
template <class T>
T* enfantNomme(const QObject& parent, const char* nom) {
    T* t = parent.findChild<T*>(QLatin1String(nom));
    EXPECT_TRUE(t) << nom;
    return t;
}

}  // namespace arl_publier
