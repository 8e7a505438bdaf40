#pragma once

#include <QPointer>
#include <QWidget>

class OVMultiActionListWidget;
class QLabel;
class QPaintEvent;
class QPushButton;

// The page that replaces the device canvas while a multi-action key is
// edited: a return button above the list of the key's items. The list's
// selection tells which item the property inspector edits; -1 with the
// key's UUID stands for the multi-action itself.
class OVMultiActionConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVMultiActionConfigWidget(QWidget *parent);

    // Binds the page to a multi-action key slot (null unbinds) and rebuilds
    // its rows; no row is selected afterwards.
    void setMultiActionPointer(QObject *key);

public slots:
    // Shows a new title in row `row`; a row that does not exist is ignored.
    void setMultiActionTitle(const QString &title, int row);

signals:
    void sigMultiActionConfigCompleted();
    void sigShowMultiActionDelaysConfigWidget();
    void sigHideMultiActionDelaysConfigWidget();
    void sigMultiActionCurrentItemChanged(int index, const QString &uuid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildTitleBar();

    QWidget *m_titleBar = nullptr;
    QPushButton *m_returnButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    OVMultiActionListWidget *m_list = nullptr;
    QPointer<QObject> m_key;
};
