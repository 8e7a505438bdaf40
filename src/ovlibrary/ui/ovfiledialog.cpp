/*
 * Opens file dialogs without a parent window. When a test responder is set, it returns the
 * responder's answer instead and tells the responder whether an open or a save dialog was asked
 * for. Either way, an empty string means the dialog was cancelled.
 */
#include "ovlibrary/ui/ovfiledialog.h"

#include <QFileDialog>

namespace {
// Both dialogs share this one responder, which starts out empty on first use.
OVFileDialog::Responder &responder()
{
    static OVFileDialog::Responder answer;
    return answer;
}
} // namespace

void OVFileDialog::setResponder(Responder answer)
{
    responder() = std::move(answer);
}

QString OVFileDialog::getOpenFileName(const QString &caption, const QString &folder,
                                      const QString &filter)
{
    if (responder())
        return responder()(Mode::Open, caption, folder, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

QString OVFileDialog::getSaveFileName(const QString &caption, const QString &proposedFile,
                                      const QString &filter)
{
    if (responder())
        return responder()(Mode::Save, caption, proposedFile, filter);
    return QFileDialog::getSaveFileName(nullptr, caption, proposedFile, filter);
}
