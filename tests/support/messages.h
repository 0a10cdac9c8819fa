#pragma once

// Answering the program's messages in a test: a print failure under the
// offscreen platform, or one a fault test provokes.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace velmo::test
{

// While it lives, answers every application-modal message and keeps its text.
class MessageCatcher
{
  public:
    MessageCatcher()
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts << box->text();
                box->accept();
            }
        });
        m_poll.start();
    }
    QStringList texts() const { return m_texts; }
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.last(); }

  private:
    QTimer m_poll;
    QStringList m_texts;
};

} // namespace velmo::test
