# The window on a remote receiver talks to the fake server peer, scripted with
# the helpers of the hardware tests.
target_link_libraries(test_mainwindow PRIVATE fakeserver)
target_link_libraries(test_mainwindow PRIVATE remotetestserver)
# The close with a driver that has a control panel of its own.
add_dependencies(test_mainwindow SyntheticPanel)
# A window manager's close request (tests/support/WindowManagerClose.h).
target_include_directories(test_mainwindow PRIVATE ${Qt5Gui_PRIVATE_INCLUDE_DIRS})
# The window's longest cases (the action sequences, the floods) take a minute and
# more under a sanitizer on a loaded machine, and the sequences over five minutes
# on a machine half as fast: each case's bound is generous.
set(test_timeout 600)
