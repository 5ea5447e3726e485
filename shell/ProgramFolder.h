// The folder beside the host where both plug-ins keep the VARNEX programs, and the filter of their file dialogs.
#pragma once

extern const char ProgramFolder[];  // "./VARNEX programs", relative to the working folder
extern const char ProgramFilter[];  // "VARNEX programs|*.vxp"

// Makes the folder (and any missing parents) when it is not there yet; a failure is left to the first file
// operation to report.
void CreateProgramFolder();
