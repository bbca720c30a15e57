/*
 * A fixed-width About dialog showing the program name in large bold type, the build's version
 * string, a one-line purpose and a word-wrapped licence note above a single Ok button.
 */
#include "ui/shell/AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef KR_VERSION
// A build that does not define KR_VERSION reports "unknown" as its version.
#define KR_VERSION "unknown"
#endif

namespace kr {

QString TAboutBox::Version() {
    return KR_VERSION;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About WinKINO-RAX");
    setObjectName("AboutBox");
    auto* name = new QLabel("WinKINO-RAX", this);
    name->setObjectName("AboutName");
    QFont font = name->font();
    font.setBold(true);
    // The name is 1.6 times the label's default size; for example, 9 pt becomes 14.4 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    name->setFont(font);
    auto* version = new QLabel("Version " + Version(), this);
    version->setObjectName("AboutVersion");
    auto* purpose = new QLabel("A simulator of biochemical reaction networks.", this);
    auto* licence = new QLabel("Distributed under the licence that accompanies it, without any "
                               "warranty.",
                               this);
    licence->setObjectName("AboutLicence");
    licence->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    for (QLabel* label : {name, version, purpose, licence})
        layout->addWidget(label);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // With the width fixed, the word-wrapped licence label breaks its lines within 380 pixels, and
    // the height follows from that.
    setFixedWidth(380);
}

} // namespace kr
