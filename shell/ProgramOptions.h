#pragma once

// Options of the main program that several screens share. The main screen reads
// "IntroVideoOnStart" at start and plays the intro show when it is on; the options dialog
// edits it.
extern bool g_introVideoOnStart;
