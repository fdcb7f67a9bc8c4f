// The mouse wheel as arrow keys, for every window of the program: a wheel turned away from
// the user becomes the Up arrow, any other turn the Down arrow, given to the widget with the
// focus (else the one under the wheel). Grids thus move one row per notch.
#pragma once

// Installs the application's filter once; later calls do nothing.
void InstallWheelToArrow();
