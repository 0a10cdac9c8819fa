#pragma once

// Answering the real desktop's message boxes and dialogs (QtDesktop, X11Desktop)
// in a test, as each is shown: a Show event of a dialog window queues the
// answer, which runs inside the dialog's own event loop. Tests of the program
// itself answer through the scripted desktop instead (scripteddesktop.h).

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace velmo::test
{

// While it lives, hands every dialog the program shows to `answer`, once.
class DialogAnswerer : public QObject
{
  public:
    explicit DialogAnswerer(std::function<void(QDialog &)> answer) : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow()) {
                const QPointer<QDialog> shown = dialog;
                QTimer::singleShot(0, this, [this, shown] {
                    if (shown && shown->isVisible())
                        m_answer(*shown);
                });
            }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(QDialog &)> m_answer;
};

// While it lives, acknowledges every message box and keeps its text.
class MessageCatcher
{
  public:
    MessageCatcher()
        : m_answerer([this](QDialog &dialog) {
              if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                  m_texts << box->text();
                  box->accept();
              }
          })
    {
    }
    QStringList texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }

  private:
    QStringList m_texts;
    DialogAnswerer m_answerer;
};

} // namespace velmo::test
