// The smallest C host: calls the library, and looks a libyuv function up on the library's handle.

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <zev/base64.h>

int main(void) {
  char text[16];
  Base64encode(text, "camera", 6);
  printf("C host: camera is %s\n", text);

  void* library = dlopen("libZEVCommonUtils.so", RTLD_NOW);
  return strcmp(text, "Y2FtZXJh") == 0 && library && dlsym(library, "NV21ToRAW") ? 0 : 1;
}
