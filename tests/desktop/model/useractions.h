// The property of the desktop program: any sequence of user actions keeps its promises. One
// call runs the program once under a random sequence (RapidCheck generates and shrinks it).
#pragma once

void RunRandomSequence();
// How many actions the runs so far have done (the shrinking's runs included).
long long ActionsDone();
