#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QMenu;
class QMouseEvent;

// The font family selector of the title editor, and the registry of the
// fonts built into the application: the 25 files under ":/fonts/", one of
// which is the application's default font. The menu lists exactly those
// families, marks the one shown and reports a pick of another.
class FontFamilySelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit FontFamilySelectButton(QWidget *parent);
    ~FontFamilySelectButton() override;

    // Registers the 25 font files (again, under new ids, when called again)
    // and rebuilds the list of their families, newest registration first.
    // Titles stored with a family name the files were once known by draw in
    // the family shipped at that file's path.
    static void initExternalFont();
    // The first family of the default font, or the application font's
    // family when the default font did not register.
    static QString getDefaultFontFamilyName();
    static int getDefaultFontID() { return defaultFontID; }
    // (application font id, family) of each file that registered.
    static QList<QPair<int, QString>> getExternalFonts() { return externalFonts; }
    // Test seam: the files registered in place of the built-in ones; an
    // empty list restores them.
    static void overrideFontFilesForTesting(const QStringList &paths);

    // Lists the families, marks the current one, runs the menu under the
    // button and reports a pick of another family.
    void refreshMenuBar();

signals:
    void selectFontFamily(const QString &family);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static QList<QPair<int, QString>> externalFonts;
    static int defaultFontID;

    QIcon m_checkIcon;
    QString m_currentFamily;
    QMenu *m_menu = nullptr;
    QStringList m_families;
};
