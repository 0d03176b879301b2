# The receive chain with its receivers: no library above the back-ends.
set(test_libs hardware)
# The remote receiver's sound test talks to the fake server peer, scripted with
# the helper of the hardware tests.
target_link_libraries(test_sound PRIVATE fakeserver)
target_link_libraries(test_sound PRIVATE remotetestserver)
# On PipeWire a sink suspended while a stream plays into it goes on running: the
# case that holds the sink up that way cannot hold it up there, and stays out of
# the PipeWire run.
set(pipewire_left_out "PlaysAgainOnceTheSoundServerTakesAudioAgain")
