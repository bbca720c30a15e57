/*
 * Shows the lines of a TSBMLInformation in a read-only, width-wrapped text box, each line appended
 * in the colour of its kind, with a single Ok button that accepts the dialog.
 */
#include "ui/shell/SBMLInformationForm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kr {

namespace {

// Any kind other than conversion, warning or error falls to black; warnings use a dark green.
QColor LineColour(SBMLLineKind kind) {
    switch (kind) {
    case SBMLLineKind::Conversion:
        return Qt::blue;
    case SBMLLineKind::Warning:
        return QColor(0x00, 0x80, 0x00);
    case SBMLLineKind::Error:
        return Qt::red;
    default:
        return Qt::black;
    }
}

} // namespace

TSBMLInformationForm::TSBMLInformationForm(const TSBMLInformation& information, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("SBML Information");
    setObjectName("SBMLInformationForm");
    text_ = new QTextEdit(this);
    text_->setObjectName("SBMLInformationText");
    text_->setReadOnly(true);
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    for (const TSBMLInformationLine& line : information.Lines()) {
        // The colour set just before each append is the one that appended line is drawn in, so the
        // colour follows each line's own kind.
        text_->setTextColor(LineColour(line.Kind));
        text_->append(QString::fromStdString(line.Text));
    }
    // Appending leaves the cursor at the end; moving it back makes the dialog open on the first
    // line.
    text_->moveCursor(QTextCursor::Start);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(720, 480);
}

} // namespace kr
