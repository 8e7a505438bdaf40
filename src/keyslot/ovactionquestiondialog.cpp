/*
 * Builds a small modal question with a wrapped text, an "AskNoMore" check box, a confirm button
 * and "Cancel", and answers it either through its own modal loop or through a process-wide
 * responder that a test installs. Callers construct the dialog, call ask(), and only then read
 * askNoMoreTicked(). The two static askers follow that order and, when the user confirms with the
 * box ticked, switch off the matching query flag in Utilities.
 */
#include "keyslot/ovactionquestiondialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "widgets/windowplacement.h"

namespace {

// A function-local static, so every dialog shares one responder; it is an empty std::function
// until setResponder stores one.
OVActionQuestionDialog::Responder &responder()
{
    static OVActionQuestionDialog::Responder current;
    return current;
}

} // namespace

// A null parent makes the dialog a top-level window; CustomizeWindowHint with
// WindowCloseButtonHint asks for a title bar with only a close button.
OVActionQuestionDialog::OVActionQuestionDialog(const QString &text, const QString &confirmText,
                                               const QString &confirmName)
    : QDialog(nullptr, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(OVCoreConfiguration::getSoftwareName());
    setMinimumSize(200, 120);
    WindowPlacement::placeWhenShown(this);

    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    // Kept as a member because callers read the box after ask() has returned.
    m_askNoMore = new QCheckBox(
        LanguageUtilities::translated(QStringLiteral("AskNoMore"), QStringLiteral("不再询问")), this);
    m_askNoMore->setObjectName(QStringLiteral("AskNoMore"));
    m_askNoMore->setStyleSheet(QStringLiteral("QCheckBox:focus { outline: none; }"));
    auto *confirm = new QPushButton(confirmText, this);
    auto *cancel = new QPushButton(
        LanguageUtilities::translated(QStringLiteral("Cancel"), QStringLiteral("取消")), this);
    confirm->setObjectName(confirmName);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Confirm accepts and Cancel rejects; closing the window also rejects, through QDialog.
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    // Stretch factor 1 gives the label any extra height, keeping the box and buttons at the
    // bottom.
    layout->addWidget(label, 1);
    layout->addWidget(m_askNoMore);
    layout->addLayout(buttons);
}

bool OVActionQuestionDialog::ask()
{
    // The result is preset to Rejected, so a responder that clicks nothing reads as unanswered;
    // clicking confirm runs accept() and sets Accepted. exec() is never run on this path.
    if (responder()) {
        setResult(QDialog::Rejected);
        responder()(*this);
        return result() == QDialog::Accepted;
    }
    return exec() == QDialog::Accepted;
}

bool OVActionQuestionDialog::askNoMoreTicked() const { return m_askNoMore->isChecked(); }

void OVActionQuestionDialog::setResponder(Responder responder)
{
    ::responder() = std::move(responder);
}

bool OVActionQuestionDialog::askDeleteAction()
{
    OVActionQuestionDialog dialog(
        LanguageUtilities::translated(QStringLiteral("SureDeleteOperation"),
                                      QStringLiteral("确定要删除此操作吗？")),
        LanguageUtilities::translated(QStringLiteral("Delete"), QStringLiteral("删除")),
        QStringLiteral("Delete"));
    // The box is read only after a confirmation, so ticking it and then cancelling keeps the
    // question on.
    const bool confirmed = dialog.ask();
    if (confirmed && dialog.askNoMoreTicked())
        Utilities::setShowQueryDeleteActionDialogFlag(false);
    return confirmed;
}

bool OVActionQuestionDialog::askReplaceAction()
{
    OVActionQuestionDialog dialog(
        LanguageUtilities::translated("SureRelpaceOperation", QStringLiteral("确定要替换当前操作吗？")),
        LanguageUtilities::translated("Replace", QStringLiteral("替换")), QStringLiteral("Replace"));
    // Same rule as the delete question: the flag changes only on confirm with the box ticked.
    const bool replaceIt = dialog.ask();
    if (replaceIt && dialog.askNoMoreTicked())
        Utilities::setShowQueryReplaceActionDialogFlag(false);
    return replaceIt;
}
