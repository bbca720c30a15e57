// The main window's placement in the settings file: restored at start-up, stored at the end.
#include "ui/shell/MainForm.h"

#include "settings/Options.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kr {

namespace {

QMargins FrameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// `frame` moved and, where it must, made smaller so that it lies inside `area`.
QRect FitInto(QRect frame, const QRect& area) {
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    return frame;
}

} // namespace

void TKINORAXMainForm::RestoreWindowPlacement() {
    // The work area of the screen, unless a placement is stored; the whole window, frame
    // included, stays on the screen.
    const QScreen* screen = this->screen();
    const QRect work = screen ? screen->availableGeometry() : frameGeometry();
    TWindowPlacement current;
    current.left = work.left();
    current.top = work.top();
    current.width = work.right() + 1;
    current.height = work.bottom() + 1;
    const TWindowPlacement stored = options_.ReadMainWindowPlacement(current);
    QRect frame = work;
    if (stored.RestoredWidth() > 200 && stored.RestoredHeight() > 200)
        frame = QRect(stored.left, stored.top, stored.RestoredWidth(), stored.RestoredHeight());
    if (screen) {
        const QScreen* there = QGuiApplication::screenAt(frame.center());
        frame = FitInto(frame, (there ? there : screen)->availableGeometry());
    }
    ApplyFrameGeometry(frame);
    if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
    if (stored.state == 2) setWindowState(Qt::WindowMaximized);
}

void TKINORAXMainForm::ApplyFrameGeometry(const QRect& frame) {
    const QMargins margins = FrameMargins(*this);
    const QRect client = frame.marginsRemoved(margins);
    setGeometry(client);
    // Until the window shows, the desktop may not have told its frame yet: the placement is
    // applied again once it has.
    pendingFrame_.reset();
    if (margins.isNull()) pendingFrame_ = {frame, client};
}

void TKINORAXMainForm::FrameKnown() {
    if (!pendingFrame_) return;
    const TPendingFrame pending = *pendingFrame_;
    // Resized meanwhile (by the user, or maximised): that placement stands. (Its position
    // the desktop may have changed itself, to make room for the frame.)
    if (size() != pending.Client.size() || isMaximized() || isMinimized() || isFullScreen()) {
        pendingFrame_.reset();
        return;
    }
    const QMargins margins = FrameMargins(*this);
    if (margins.isNull()) return; // not known yet, or a window without a frame
    pendingFrame_.reset();
    const QRect client = pending.Frame.marginsRemoved(margins);
    if (client != geometry()) setGeometry(client);
}

void TKINORAXMainForm::StoreWindowPlacement() {
    // The restored window's outer edges: a maximised window keeps its normal geometry,
    // which counts without the frame.
    const bool normal = !isMaximized() && !isMinimized() && !isFullScreen();
    const QRect frame =
        normal ? frameGeometry() : normalGeometry().marginsAdded(FrameMargins(*this));
    TWindowPlacement placement;
    placement.left = frame.left();
    placement.top = frame.top();
    placement.width = frame.right() + 1;
    placement.height = frame.bottom() + 1;
    placement.state = isMaximized() ? 2 : 0;
    placement.cwidth = width();
    placement.cheight = height();
    options_.WriteMainWindowPlacement(placement);
}

} // namespace kr
