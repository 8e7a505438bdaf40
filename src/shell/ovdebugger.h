#pragma once

#include <QMainWindow>

class QTextEdit;

// The user-visible log: lines arrive through onPrintLog and are kept, with
// their time, only while the window is shown; the oldest go after 1000.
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
    QTextEdit *m_textView = nullptr;
    bool m_paused = true;
};
