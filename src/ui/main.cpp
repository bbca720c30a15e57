#include "ui/common/QtInteraction.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KinoRax");
    return 0;
}
