# The remote panels talk to the fake server peer, scripted with the helpers of
# the hardware tests.
target_link_libraries(test_ui PRIVATE fakeserver)
target_link_libraries(test_ui PRIVATE remotetestserver)
