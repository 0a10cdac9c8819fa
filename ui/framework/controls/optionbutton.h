#pragma once

// An option: one of the five answers of an item, a push-style radio button.

#include <QPushButton>

namespace velmo::ui
{

// Screen readers see an option as a radio button with its checked state.
// Each option is a tab stop; the arrow keys move within its group and choose.
class OptionButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit OptionButton(QWidget *parent = nullptr);
    // Code may clear an option even though the user cannot empty a group.
    void clear();
    // The options of this one's frame that the user can reach, left to right.
    QList<OptionButton *> group() const;
    // What a screen reader hears; kept here rather than as the widget's
    // accessible name, whose every change is an event a reader must answer.
    void setSpoken(const QString &name, const QString &question);
    QString spokenName() const { return m_spokenName; }
    QString question() const { return m_question; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

  private:
    QString m_spokenName;
    QString m_question;
};

} // namespace velmo::ui
