// Precompiled for the test programs of the UI libraries: those of every test
// program, the UI libraries' Qt headers and QtTest.
#include "tests.h"
#include "widgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
