#pragma once

// The entry points of the product framework that the program calls. Each makes the
// process-wide framework object when there is none yet; a null text counts as empty.

// Makes the process-wide framework object (once); returns true.
bool Qv_init();

void fc_aboutPanel(const char* profilerVersion);
void fc_supportPanel(const char* profilerVersion);
void fc_updatePanel();

void Qv_aboutPanel(const char* profilerVersion);
void Qv_showSupport(const char* profilerVersion);
void Qv_searchUpdate();
