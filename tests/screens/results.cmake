# The band reports, the drive panels and the explanations. Printing under the
# offscreen platform fails at once against a server that is not there, and the
# tests answer the message that tells it.
set(velmo_results_env CUPS_SERVER=/nonexistent/cups.sock)
velmo_test(tst_reports SOURCES tst_reports.cpp results_fixture.h LIBS velmo_screens velmo_test_desktop
           LABELS screens ENV ${velmo_results_env})
velmo_test(tst_drivepanels SOURCES tst_drivepanels.cpp results_fixture.h LIBS velmo_screens velmo_test_desktop
           LABELS screens)
velmo_test(tst_explanations SOURCES tst_explanations.cpp results_fixture.h LIBS velmo_screens velmo_test_desktop
           LABELS screens ENV ${velmo_results_env})
velmo_test(tst_results_content SOURCES tst_results_content.cpp results_fixture.h
           LIBS velmo_screens velmo_test_desktop LABELS screens content)

# A run of the screenshot tool over every screen: each must give a picture.
add_test(NAME screenshots COMMAND screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(screenshots PROPERTIES
                     ENVIRONMENT "QT_QPA_PLATFORM=${VELMO_OFFSCREEN};XDG_RUNTIME_DIR=${VELMO_RUNTIME_DIR}"
                     LABELS screens)
