// The program: its application and module objects, and the start of the run.
#include "platform/toolkit/resource.h"
#include "resources/resources.h"
#include "shell/kv_app.h"

CKvZozOriVaradidApp theApp;
CKvZozOriVaradidModule theModule;

int main(int argc, char** argv) {
  // The application's name (the profile's too) is a string of the resources.
  AfxSetResourceModule(&KvResources());
  return AfxWinMain(argc, argv);
}
