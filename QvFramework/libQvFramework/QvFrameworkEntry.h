#pragma once

// The entry points of the product framework that the program calls. Each makes the
// process-wide framework object when there is none yet; a null text counts as empty.

// C linkage: the entry points keep their plain, undecorated names.
#ifdef __cplusplus
extern "C" {
#endif

// Makes the process-wide framework object (once); returns true.
bool Qv_init();

void fc_aboutPanel(const char* profilerVersion);
void fc_supportPanel(const char* profilerVersion);
void fc_updatePanel();

void Qv_aboutPanel(const char* profilerVersion);
void Qv_showSupport(const char* profilerVersion);
void Qv_searchUpdate();

#ifdef __cplusplus
}
#endif
