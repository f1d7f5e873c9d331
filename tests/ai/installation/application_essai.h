#pragma once
// The one application object of an installation test program: a widgets
// application on the offscreen platform, kept as test programs do.

#include <QApplication>

namespace arl_test {

inline void applicationEssai() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nom[] = "installation";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
}

}  // namespace arl_test
