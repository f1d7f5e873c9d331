#pragma once
// The Qt application the automatic editing's tests need (settings, resources,
// translations), made once for the test program.

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <string>

namespace vantorel::autoedit::testauto {

inline void assurerApplication() {
    static int argc = 1;
    static char nom[] = "vt_auto_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Points the default settings store at an empty INI file under dossier.
inline void isolerReglages(const std::string& dossier, const char* application) {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dossier));
    QCoreApplication::setOrganizationName("arl-test-auto");
    QCoreApplication::setApplicationName(application);
    QSettings().clear();
}

}  // namespace vantorel::autoedit::testauto
