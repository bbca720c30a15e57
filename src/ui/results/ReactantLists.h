#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace kr {

// Two lists of variable names side by side with ">>" and "<<" between them: the selected
// items move across, and after every move both lists are sorted by character code.
class TReactantLists : public QWidget {
    Q_OBJECT
public:
    TReactantLists(const QString& leftTitle, const QString& rightTitle, QWidget* parent = nullptr);

    void SetItems(const std::vector<std::string>& left, const std::vector<std::string>& right);
    std::vector<std::string> LeftItems() const;
    std::vector<std::string> RightItems() const;

    QListWidget* Left() const { return left_; }
    QListWidget* Right() const { return right_; }
    QPushButton* MoveRightButton() const { return toRight_; }
    QPushButton* MoveLeftButton() const { return toLeft_; }
    // Selects the named items of a list (as a user's clicks would).
    static void SelectNames(QListWidget* list, const std::vector<std::string>& names);

signals:
    void Moved();

private:
    void Move(QListWidget* from, QListWidget* to);

    QListWidget* left_;
    QListWidget* right_;
    QPushButton* toRight_;
    QPushButton* toLeft_;
};

} // namespace kr
