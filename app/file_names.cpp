#include "app/file_names.h"

std::string ChangeFileExt(std::string_view path, std::string_view newExtension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const std::size_t stemEnd = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
  std::string result(path.substr(0, stemEnd));
  result += newExtension;
  return result;
}

std::string ResultPathForPointFile(std::string_view pointFilePath) {
  return ChangeFileExt(pointFilePath, "_tovrel.dat");
}

std::string CfgPathForExecutable(std::string_view executablePath) {
  return ChangeFileExt(executablePath, ".cfg");
}
