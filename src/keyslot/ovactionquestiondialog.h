#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;

// The question asked before a key's action is deleted or replaced: a text,
// a confirm button, "Cancel" and the box "AskNoMore" that switches the
// question off.
class OVActionQuestionDialog : public QDialog
{
    Q_OBJECT

public:
    // The check box and the buttons are named "AskNoMore", `confirmName`
    // and "Cancel", so that a test finds them in the modal loop too.
    OVActionQuestionDialog(const QString &text, const QString &confirmText,
                           const QString &confirmName);

    // Runs the dialog; true when confirmed. The box counts only then.
    bool ask();
    bool askNoMoreTicked() const;

    // The two questions a key asks; true when the user confirmed. "AskNoMore"
    // ticked with the confirmation switches that question off.
    static bool askDeleteAction();
    static bool askReplaceAction();

    // Answers the built dialog instead of its modal loop: a test clicks a
    // button, ticks the box or leaves the dialog unanswered (closed). An
    // empty responder shows real dialogs again.
    using Responder = std::function<void(QDialog &dialog)>;
    static void setResponder(Responder responder);

private:
    QCheckBox *m_askNoMore = nullptr;
};
