#pragma once
// One offscreen application for the fonts and image plug-ins, shared by the
// tests of the library.

#include <QGuiApplication>

namespace vantorel::gallery::testing_tools {

inline QGuiApplication& guiApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "vt_publish_tests";
        static char* argv[] = {nom, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

}  // namespace vantorel::gallery::testing_tools
