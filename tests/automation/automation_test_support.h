#pragma once
// Shared by the automation tests: one offscreen application whose default
// settings are INI files in a temporary folder, and small photo files.

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

namespace vantorel::testautomation {

inline QGuiApplication& applicationAutomation() {
    static QTemporaryDir* reglages = new QTemporaryDir;
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages->path());
        static int argc = 1;
        static char nom[] = "vt_automation_tests";
        static char* argv[] = {nom, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        QCoreApplication::setOrganizationName("Ardelune Essais");
        QCoreApplication::setApplicationName("Automatisation");
        return a;
    }();
    return *app;
}

inline void ecrireTexte(const QString& chemin, const QByteArray& texte) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texte);
}

inline void ecrirePhoto(const QString& chemin, int w = 48, int h = 32) {
    QImage im(w, h, QImage::Format_RGB888);
    im.fill(QColor(120, 140, 90));
    im.setColorSpace(QColorSpace::SRgb);
    ASSERT_TRUE(im.save(chemin, "JPEG", 92));
}

}  // namespace vantorel::testautomation
