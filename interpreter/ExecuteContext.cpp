// Run context: building, resetting and tearing down the evaluation and run contexts.
#include "Execute.h"

#include "Unit5.h"

#include <QObject>

#include <ctime>

TVariables::TVariables(QWidget* plugin, THostParams params, THostCallback callback)
    : Plugin(plugin), Params(params), Callback(callback) {
  Files = new TFileList;
  VarStack = new Tstack;
  Grafs = new TGrafList;
  Grafs->Owner = plugin;
}

TVariables::~TVariables() { Destroy(); }

// Frees what the context owns. A borrowed stack or graph list must have been put back by the borrower first.
void TVariables::Destroy() {
  if (VarStack) {
    ClearStack(*VarStack);
    delete VarStack;
    VarStack = nullptr;
  }
  if (Grafs) {
    CloseAllGraphs(*Grafs);
    delete Grafs;
    Grafs = nullptr;
  }
  if (Files) {
    CloseAllFiles(*Files);
    delete Files;
    Files = nullptr;
  }
}

int32_t TVariables::CallHost(int32_t message, int32_t wparam, int32_t lparam, void* data) const {
  if (!Callback) return HostFailure;
  return Callback(reinterpret_cast<intptr_t>(Plugin), message, wparam, lparam, data);
}

TExecute::TExecute(QWidget* plugin, THostParams params, THostCallback callback)
    : TVariables(plugin, params, callback) {
  SeedRandom(static_cast<uint32_t>(time(nullptr)));
  Prog = new TProgram;
  Console = new TForm5(plugin);
  // Should the main window delete its children first, the context must not delete the Console again.
  QObject::connect(Console, &QObject::destroyed, [this] { Console = nullptr; });
  ResetRunContext(*this);
  Prog->FileName = "NewProgram.vxp";
  Prog->Named = 0;
  SetProgramEncoding(*this, Prog->Encoding);
}

TExecute::~TExecute() {
  if (Prog) {
    ClearProgram(*Prog);
    delete Prog;
    Prog = nullptr;
  }
  delete Console;
  Console = nullptr;
  // The stack, the graphs and the files go in that order; the base's teardown then finds nothing left.
  Destroy();
}

void SetProgramEncoding(TExecute& context, platform::TTextEncoding encoding) {
  if (context.Prog) context.Prog->Encoding = encoding;
  if (context.Console) context.Console->Lines.Encoding = encoding;
}

void ResetRunContext(TExecute& context) {
  if (context.Files) CloseAllFiles(*context.Files);
  if (context.Console) context.Console->ClearConsole();
  if (context.Grafs) CloseAllGraphs(*context.Grafs);
  if (context.VarStack) ClearStack(*context.VarStack);
  if (context.Prog) {
    context.Prog->CommandIndex = 0;
    context.Prog->LineIndex = 0;
  }
  context.ErrorCode = 0;
  context.DelayUntil = 0;
  context.Eval.FailedRoot = -1;
}
