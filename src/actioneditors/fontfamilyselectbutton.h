#pragma once

#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>

// The font family selector of the title editor, and the registry of the
// fonts built into the application: the 25 files under ":/fonts/", one of
// which is the application's default font.
class FontFamilySelectButton : public QPushButton
{
    Q_OBJECT

public:
    // Registers the 25 font files (again, under new ids, when called again)
    // and rebuilds the list of their families, newest registration first.
    static void initExternalFont();
    // The first family of the default font, or the application font's
    // family when the default font did not register.
    static QString getDefaultFontFamilyName();
    static int getDefaultFontID() { return defaultFontID; }
    // (application font id, family) of each file that registered.
    static QList<QPair<int, QString>> getExternalFonts() { return externalFonts; }

private:
    static QList<QPair<int, QString>> externalFonts;
    static int defaultFontID;
};
