#pragma once
// The Qt application the automatic editing's tests need (settings, resources,
// translations), made once for the test program.

#include <QCoreApplication>

namespace vantorel::autoedit::testauto {

inline void assurerApplication() {
    static int argc = 1;
    static char nom[] = "vt_auto_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

}  // namespace vantorel::autoedit::testauto
