/*
 * Moves the settings between three forms: the window's texts, the fixed-size record, and the bytes
 * on disk. FillCfgRecord and WriteCfgFile make up the saving path, ReadCfgFile and
 * CfgFieldsFromRecord the loading one, with CfgRecord passed between them. Failures come back as
 * return values, and no state is kept between calls.
 */
#include "app/cfg_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "app/cfg_number_text.h"
#include "app/file_names.h"
#include "files/file_handle.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"

namespace {

bool ReadFully(int fd, unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Zero means the end of the file: with 300 bytes, the first read can give 300 and the next 0,
    // so a short file fails here instead of looping.
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes a finished rename survive a crash of the machine; a folder that cannot be synced
// leaves the rename as durable as the file system makes it anyway.
void SyncFolder(const std::string& folder) {
  const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) {
    ::fsync(dir.Get());
  }
}

// Creates the folders of `folder` that are missing, readable by the user alone as a
// configuration folder should be. An error shows when the file is opened.
void MakeFolders(const std::string& folder) {
  // Starts at 1 so that a leading '/' never yields an empty name. "/a/b" makes "/a", then, with no
  // slash left, the whole "/a/b" and stops.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

bool FillCfgRecord(const CfgFields& fields, char decimalSeparator, CfgRecord& record) {
  if (!SetCfgPathField(record.poc_path, fields.pocPath) ||
      !SetCfgPathField(record.out_path, fields.outPath)) {
    return false;
  }
  const std::optional<double> inradius = ParseLocaleNumber(fields.inradius, decimalSeparator);
  if (!inradius) {
    return false;
  }
  record.inradius = *inradius;
  const std::optional<double> outradius = ParseLocaleNumber(fields.outradius, decimalSeparator);
  if (!outradius) {
    return false;
  }
  record.outradius = *outradius;
  // The order gx, gy, bod, nte, faa, pom must match the list in CfgFieldsFromRecord, or columns
  // swap on reload.
  record.col_gx = fields.columns[0];
  record.col_gy = fields.columns[1];
  record.col_bod = fields.columns[2];
  record.col_nte = fields.columns[3];
  record.col_faa = fields.columns[4];
  record.col_pom = fields.columns[5];
  const std::optional<std::int32_t> minPoints = ParseInteger(fields.minPoints);
  if (!minPoints) {
    return false;
  }
  record.min_points = *minPoints;
  return true;
}

CfgFields CfgFieldsFromRecord(const CfgRecord& record, char decimalSeparator) {
  CfgFields fields;
  fields.pocPath = CfgPathFieldText(record.poc_path);
  fields.outPath = CfgPathFieldText(record.out_path);
  fields.inradius = RenderCfgNumber(record.inradius, decimalSeparator);
  fields.outradius = RenderCfgNumber(record.outradius, decimalSeparator);
  fields.columns = {record.col_gx,  record.col_gy,  record.col_bod,
                    record.col_nte, record.col_faa, record.col_pom};
  fields.minPoints = std::to_string(record.min_points);
  return fields;
}

CfgReadResult ReadCfgFile(const std::string& path, CfgRecord& record) {
  struct stat info {};
  // ENOTDIR, a plain file where a folder is expected, also counts as missing. Other stat errors go
  // on to the open, whose failure gives kFailed.
  if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return CfgReadResult::kMissing;
  }
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    return CfgReadResult::kFailed;
  }
  CfgBytes bytes{};
  if (!ReadFully(file.Get(), bytes.data(), bytes.size())) {
    return CfgReadResult::kFailed;
  }
  // Assigned only after a full read, which keeps the caller's record untouched on failure.
  record = DecodeCfgRecord(bytes);
  return CfgReadResult::kRead;
}

bool WriteCfgFile(const std::string& path, const CfgRecord& record) {
  // The process id keeps two copies of the program that close at once from sharing a file.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  const CfgBytes bytes = EncodeCfgRecord(record);
  MakeFolders(FolderOf(path));
  // O_TRUNC empties a leftover of the same name, and O_NOFOLLOW refuses a symbolic link there. The
  // umask narrows 0666.
  Descriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file) {
    return false;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  const bool written =
      WriteFully(file.Get(), bytes.data(), bytes.size()) && ::fsync(file.Get()) == 0;
  // Close comes first so that it runs even after a failed write, and its own error counts too. The
  // rename is reached only when both succeeded.
  if (file.Close() != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}
