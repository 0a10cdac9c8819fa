# The road of one test: main menu, question pages, profile.
velmo_test(tst_road SOURCES tst_road.cpp LIBS velmo_screens velmo_test_desktop LABELS screens
           ENV CUPS_SERVER=/nonexistent/cups.sock)
velmo_test(tst_roaddesign SOURCES tst_roaddesign.cpp LIBS velmo_screens velmo_test_desktop LABELS screens)
