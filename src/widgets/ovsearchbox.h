#pragma once

#include <QLineEdit>
#include <QString>

class QAction;
class QPushButton;

// The search line: a search symbol in front, a clear button at the end
// while there is text. Every text change is announced as a search or as
// its end.
class OVSearchBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit OVSearchBox(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigSearchContentChanged(const QString &searchContent);
    void sigCancelSearch();

private slots:
    void onSearchContentChanged(const QString &searchContent);

private:
    QAction *m_searchAction = nullptr;
    QPushButton *m_clearButton = nullptr;
};
