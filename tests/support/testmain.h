#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <type_traits>

#include "xvfbserver.h"

// main() for the test programs that QTEST_MAIN does not fit: those that run
// a second test class in the copy of themselves started on a private X
// server, and those that need shared OpenGL contexts.
namespace TestMain {

// The application a test program runs in.
enum class Application {
    Widgets,                  // QApplication
    WidgetsSharingGlContexts, // QApplication after Qt::AA_ShareOpenGLContexts, which Qt WebEngine needs
    Gui,                      // QGuiApplication
};

template <class Test>
int exec(int argc, char **argv)
{
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Runs Test, or X11Test in the copy of this program that
// XvfbServer::runThisProgram starts.
template <class Test, class X11Test, Application application = Application::Widgets>
int runWithX11Rerun(int argc, char **argv)
{
    if (application == Application::WidgetsSharingGlContexts)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::conditional_t<application == Application::Gui, QGuiApplication, QApplication> app(argc, argv);
    if (qEnvironmentVariableIsSet(XvfbServer::kRerunVariable))
        return exec<X11Test>(argc, argv);
    return exec<Test>(argc, argv);
}

} // namespace TestMain

// OV_TEST_MAIN_WITH_X11_RERUN(TestClass, X11TestClass[, TestMain::Application::...])
#define OV_TEST_MAIN_WITH_X11_RERUN(...)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return TestMain::runWithX11Rerun<__VA_ARGS__>(argc, argv);                                                     \
    }

#define OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestClass)                                                                    \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication app(argc, argv);                                                                                  \
        return TestMain::exec<TestClass>(argc, argv);                                                                  \
    }
