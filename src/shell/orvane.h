#pragma once

#include <QMainWindow>

// The main window. So far it holds only the start-up preparation of the data
// folders and the database; the window itself comes with the application
// shell.
class Orvane : public QMainWindow
{
    Q_OBJECT

public:
    // Runs first at every start: carries out a pending data reset (keeping
    // the language and the current device), creates the missing data folders
    // and the edition's device table and the current model's profile-order
    // table in DataCache.db.
    static void checkRuntimeEnvironment();
};
