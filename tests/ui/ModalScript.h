#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kr {

// Answers the modal windows in turn: each step waits for a window of its type to become
// the active modal window and acts on it.
class TModalScript : public QObject {
public:
    template <typename T> void On(std::function<void(T*)> action) {
        steps_.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                          [action](QWidget* w) { action(static_cast<T*>(w)); }});
    }
    void Start() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (busy_ || next_ >= steps_.size()) return;
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !steps_[next_].match(w)) return;
            busy_ = true;
            steps_[next_++].act(w);
            busy_ = false;
            // A step that failed leaves its window open: close it and stop, so that the
            // test ends with its failure instead of waiting for a user.
            if (::testing::Test::HasFatalFailure() && QApplication::activeModalWidget() == w) {
                next_ = steps_.size() + 1;
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        timer_.start(10);
    }
    bool Done() const { return next_ == steps_.size(); } // false after a failed step

private:
    struct Step {
        std::function<bool(QWidget*)> match;
        std::function<void(QWidget*)> act;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    QTimer timer_;
};

} // namespace kr
