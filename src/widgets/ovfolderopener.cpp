/*
 * Hands the folder to FileOpener and reacts only in the callback: when the opener reports the
 * folder was not opened, a warning box shows failureText with the folder in native separators; a
 * successful open shows nothing.
 */
#include "widgets/ovfolderopener.h"

#include <QDir>

#include "OVCommon/src/fileopener.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/ui/custommessagebox.h"

void OVFolderOpener::open(const QString &folder, QObject *context)
{
    FileOpener::open(folder, context, [folder](bool opened) {
        if (opened)
            return;
        // The box has no parent widget and only an OK button.
        CustomMessageBox::showWarning(
            LanguageUtilities::instance(nullptr), nullptr,
            Utilities::getCurrentLanguageSceneName(QStringLiteral("Warning"), QStringLiteral("警告")),
            failureText(folder), QMessageBox::Ok, QMessageBox::Ok);
    });
}

QString OVFolderOpener::failureText(const QString &folder)
{
    return QStringLiteral("The folder %1 could not be opened: no program on this computer "
                          "opens folders.")
        .arg(QDir::toNativeSeparators(folder));
}
