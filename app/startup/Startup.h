#pragma once

// The whole life of the program, from the application object to the end of the
// event loop; main() only calls it, and ends the process right after
// (core/ProcessEnd.h): the application object goes without waiting for the
// host lookups Qt may still run.
int runApplication(int argc, char** argv);
