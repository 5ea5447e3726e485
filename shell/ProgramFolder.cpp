// The plug-ins' program folder and the filter of their file dialogs.
#include "ProgramFolder.h"

#include <filesystem>
#include <system_error>

const char ProgramFolder[] = "./VARNEX programs";
const char ProgramFilter[] = "VARNEX programs|*.vxp";

void CreateProgramFolder() {
  std::error_code ignored;
  std::filesystem::create_directories(ProgramFolder, ignored);
}
