#pragma once

#include <QList>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QMouseEvent;

// The drop-down button that picks the application a profile is bound to.
// Its menu lists "None", the applications it was filled with and
// "Other..."; the current choice stands second, under "None", set apart by
// a separator. An identifier is an application's path, "*" for the default
// profile, or the text of "None".
class AppIdentifierSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AppIdentifierSelectButton(QWidget *parent = nullptr);
    ~AppIdentifierSelectButton() override;

    // Shows `identifier` as the current choice; an empty one changes nothing.
    void setSelectedItem(const QString &identifier);
    // Appends an entry.
    void addItem(QString item);
    // Replaces all entries.
    void setItem(QList<QString> items);
    // Runs the menu under the button and reports the user's choice.
    void showMenu();

    QString selectedItem() const { return m_selection; }
    // The entries in the order the menu shows them.
    QList<QString> shownItems() const { return m_shown; }

signals:
    // The user chose `identifier` (empty for "None").
    void sigOptionsChanged(const QString &identifier);

protected:
    // Left button only; the standard button handling stays out, so the
    // button shows no pressed state and emits no clicked().
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString textOf(const QString &identifier) const;
    void chooseOtherApplication();

    QString m_selection;
    QList<QString> m_shown;
    QList<QString> m_base;
    QMenu *m_menu;
};

// The right half of the scene page of the settings window: which
// application the selected profile is bound to, whether it is its device's
// default profile, and the notice of a binding another profile lost. It
// only announces the chosen identifier; the profile editor stores it.
class OVProfileConfigurator : public QWidget
{
    Q_OBJECT

public:
    explicit OVProfileConfigurator(QWidget *parent = nullptr);

    // Fills the selector once with the running applications; the program
    // itself and paths that are no executable file are left out.
    void initAppIdentifier(const QList<QString> &paths);
    // A profile with the binding `identifier` was selected.
    void showProfileConfigurator(const QString &identifier);
    // No profile is selected.
    void showSelectProfileTips();
    // Another profile lost its binding: shown until the next selection.
    void onConflictDetected(const QString &message);

signals:
    // "*", empty, or an application's path.
    void sigAppIdentifierChanged(const QString &identifier);

public slots:
    void onSelectAppIdentifier(const QString &identifier);
    void onDefaultProfileCheckBoxStateChanged(int state);

private:
    void connectCheckBox();

    QLabel *m_hintLabel;
    QWidget *m_bindingBlock;
    QLabel *m_explanationLabel;
    QLabel *m_applicationLabel;
    AppIdentifierSelectButton *m_selector;
    QLabel *m_warningIcon;
    QLabel *m_conflictLabel;
    QCheckBox *m_defaultCheckBox;
    QLabel *m_defaultTipsLabel;
    QMetaObject::Connection m_checkBoxConnection;
};
