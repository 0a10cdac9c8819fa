#pragma once

// Included before each test source of the Windows runner (tests/windows): its
// QTEST_MAIN, QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN enlists the test class
// with the runner instead of defining main(), so that the sources stay as
// they are and one statically linked executable holds them all.

#include <QtTest>

namespace velmo::test::runner
{

struct Entry {
    const char *name;
    void (*initMain)();
    int (*run)(int argc, char **argv);
};

int enlist(Entry entry);

template <typename TestObject> int runClass(int argc, char **argv)
{
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace velmo::test::runner

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define VELMO_ENLIST(TestObject)                                                                   \
    namespace                                                                                      \
    {                                                                                              \
    const int enlisted##TestObject =                                                               \
        velmo::test::runner::enlist({#TestObject, &QTest::Internal::callInitMain<TestObject>,      \
                                     &velmo::test::runner::runClass<TestObject>});                 \
    }
#define QTEST_MAIN(TestObject) VELMO_ENLIST(TestObject)
#define QTEST_GUILESS_MAIN(TestObject) VELMO_ENLIST(TestObject)
#define QTEST_APPLESS_MAIN(TestObject) VELMO_ENLIST(TestObject)
