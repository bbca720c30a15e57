#pragma once

#include <QDialog>

namespace kr {

// "About WinKINO-RAX": the program's name, version and licence.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The version the build was made from ("2.0.0").
    static QString Version();
};

} // namespace kr
