#pragma once

#include <QString>

#include <functional>

// The file dialogs of the application, in one place so that a test can
// give the answer a user would pick without a modal loop.
class OVFileDialog
{
public:
    enum class Mode { Open, Save };
    // Answers a dialog instead of showing it: gets the mode, caption, start
    // (folder, or proposed file) and filter; an empty answer is a cancel.
    using Responder = std::function<QString(Mode, const QString &caption, const QString &start,
                                            const QString &filter)>;

    // The chosen file, empty when the dialog was cancelled. No parent.
    static QString getOpenFileName(const QString &caption, const QString &folder,
                                   const QString &filter);
    static QString getSaveFileName(const QString &caption, const QString &proposedFile,
                                   const QString &filter);

    // An empty responder shows real dialogs again.
    static void setResponder(Responder responder);
};
