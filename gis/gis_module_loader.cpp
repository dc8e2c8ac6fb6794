#include "gis/gis_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

const GisModule& OpenGisModule() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw GisModuleError("cannot load the GIS module: the program's own path is unknown (" +
                         error.message() + ")");
  }
  const std::string path =
      (program.parent_path() / TOVREL_GIS_MODULE_FROM_BINDIR / kGisModuleFile)
          .lexically_normal()
          .string();
  const auto fail = [&path](const char* cause) {
    std::string reason = cause != nullptr ? cause : "unknown cause";
    // The loader's text mostly begins with the file's name, said already.
    if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
    throw GisModuleError("cannot load the GIS module " + path + ": " + reason);
  };
  // Its symbols stay its own (RTLD_LOCAL). Bound lazily, as the program's own libraries are:
  // GDAL and PROJ export thousands of functions, of which a run calls few. A module that fails
  // is left loaded: the program ends on the error.
  void* const handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) fail(dlerror());
  using Entry = const GisModule* (*)(const char*);
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kGisModuleEntry));
  if (entry == nullptr) fail(dlerror());
  const GisModule* const module = entry(TOVREL_VERSION);
  if (module == nullptr) fail("not the module of tovrel-density " TOVREL_VERSION);
  return *module;
}

}  // namespace

const GisModule& LoadGisModule() {
  static const GisModule& module = OpenGisModule();
  return module;
}
