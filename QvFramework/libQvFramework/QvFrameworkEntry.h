#pragma once

// The entry points of the product framework that the program calls.

// Creates the process-wide framework object (once); returns true.
bool Qv_init();
// The modal About, Support and update panels; each creates the framework object when there is none.
void fc_aboutPanel(const char* version);
void fc_supportPanel(const char* version);
void fc_updatePanel();
