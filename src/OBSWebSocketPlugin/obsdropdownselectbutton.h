#pragma once

#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QString>

class QMenu;

// A button whose text is the shown choice and whose left-button release
// opens a menu of its options right below it. Choosing an option other
// than the shown one emits selectChange. Options keep their insertion
// order; duplicates are allowed.
class OBSDropDownSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OBSDropDownSelectButton(QWidget *parent);
    ~OBSDropDownSelectButton() override;

    void insertOBSOperation(const QString &option);
    void insertOBSOperation(const QList<QString> &options);
    // Removes the first equal option; when it was the shown text, the text
    // becomes the first remaining option (or empty).
    void removeOBSOperation(const QString &option);
    // Removes every option; the shown text stays.
    void clearOBSOperation();
    // Builds the menu from the options, runs it below the button and takes
    // the choice.
    void refreshMenuBar();

    QList<QString> getOperations() const { return m_operations; }

signals:
    void selectChange(const QString &option);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    QIcon m_selectedIcon;
    QString m_currentOperation;
    QList<QString> m_operations;
};
