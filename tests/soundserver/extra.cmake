# The engine on a sound server of the program's own, which its tests end, start
# again and reconfigure: no shared sink, no library above the engine.
set(test_libs engine)
set(lock OWN_SOUND_SERVER)
# A case waits for the tone to come back after each fault, on a loaded machine.
set(test_timeout 300)
