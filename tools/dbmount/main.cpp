// Dbmount: attaches the database shipped with an installation
// (DataBase/DataBase.db of the program directory) as the embedded database
// zuvava_Vud. No arguments; silent on success, exit code 0. A failure is
// shown in one box titled "信息" (on stderr without a display); exit code 1.

#include "tools/dbmount/Dbmount.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    const bool display = DbmountHasDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (display)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return RunDbmount(display);
}
