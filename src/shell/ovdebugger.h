#pragma once

#include <QMainWindow>

class QTextEdit;

// The user-visible log: the messages of the log file, caught up on every
// show and followed while shown, and the lines that arrive through
// onPrintLog while shown; each with its time, the oldest gone after 1000.
class OVDebugger : public QMainWindow
{
    Q_OBJECT

public:
    explicit OVDebugger(QWidget *parent = nullptr);

    QTextEdit *textView() const { return m_textView; }
    static constexpr int kMaximumLines = 1000;

public slots:
    void onPrintLog(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onLogLine(quint64 number, const QString &line);
    void scrollToEnd();

    QTextEdit *m_textView = nullptr;
    bool m_paused = true;
    quint64 m_logShown = 0; // number of the last log-file message shown
};
