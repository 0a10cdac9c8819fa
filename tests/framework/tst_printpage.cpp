#include <QtTest>
class TestPrintPage : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(TestPrintPage)
#include "tst_printpage.moc"
