# The engine on a sound server of the program's own, which its tests end, start
# again and reconfigure: no shared sink, no library above the engine.
set(test_libs engine)
set(lock OWN_SOUND_SERVER)
# A case waits for the tone to come back after each fault, on a loaded machine.
set(test_timeout 300)
# On PipeWire the sound does not come back after the server restarts (nothing is
# heard again in that process, "audio is discarded"): until it does, the restart
# cases stay out of the PipeWire run, where they would also silence every case
# after them in their process.
set(pipewire_left_out "Restarted")
